// Reading RTF: the Windows rich edit dialect, other writers' files, and damaged input.
#include "richedit/RtfReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// A header with two fonts and two colours around a body; the dump's base is font 0
// at 12 points, so only differences show.
const std::string kHead = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}"
                          "{\\f1\\fnil\\fcharset2 Symbol;}}"
                          "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";

// Wraps a body in kHead and a closing brace, then dumps it against font 0 at the default size, so
// fields that are unchanged print nothing. With a base given, the dump has no base line, unlike
// the document tests, which pass none.
std::string Body(const std::string &body) {
  TRtfCharFormat base;
  base.Font = 0;
  return DumpRtfDocument(ReadRtf(kHead + body + "}"), base);
}

// Reads in binary mode so CR LF pairs reach the reader as written. RTF_FIXTURES is prepended as it
// stands, so it must end with a separator. A missing file yields an empty string, which ReadRtf
// refuses with ERtfError.
std::string ReadFile(const std::string &name) {
  std::ifstream in(std::string(RTF_FIXTURES) + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One table row. The instantiation lambda turns name into the generated test's suffix, so it must
// be a valid identifier, unique within its table; body goes inside kHead.
struct Case {
  const char *name;
  std::string body;
  std::string dump;
};

// Parameterised over Case; each INSTANTIATE below supplies one table of rows.
class RtfReaderCases : public testing::TestWithParam<Case> {};

TEST_P(RtfReaderCases, Dump) {
  EXPECT_EQ(Body(GetParam().body), GetParam().dump);
}

const Case kCharacterCases[] = {
    {"PlainText", "hello", "para[{hello}]\n"},
    {"ParSplits", "a\\par b", "para[{a}]\npara[{b}]\n"},
    {"TrailingParAddsNothing", "a\\par\r\n", "para[{a}]\n"},
    {"EmptyParagraphKept", "a\\par\\par ", "para[{a}]\npara[]\n"},
    {"BackslashNewlineIsPar", "a\\\nb", "para[{a}]\npara[{b}]\n"},
    {"RawLineEndsAreNotText", "a\r\nb\nc", "para[{abc}]\n"},
    {"BoldOnOff", "a\\b b\\b0 c", "para[{a} b{b} {c}]\n"},
    {"GroupRestoresFormat", "a{\\b\\i b}c", "para[{a} b,i{b} {c}]\n"},
    {"PlainResets", "\\b\\i\\fs40 a\\plain b", "para[b,i,fs=20{a} {b}]\n"},
    {"FontAndSize", "\\f1\\fs21 a", "para[f=Symbol,fs=10.5{a}]\n"},
    {"UnknownFontIsDefault", "\\f1 a\\f9 b", "para[f=Symbol{a} {b}]\n"},
    {"ColourAndHighlight", "\\cf1\\highlight2 a\\cf0\\highlight0 b",
     "para[cf=FF0000,hl=0000FF{a} {b}]\n"},
    {"BackgroundIsHighlight", "\\cb2 a", "para[hl=0000FF{a}]\n"},
    {"ColourOutOfRangeIsAuto", "\\cf7 a", "para[{a}]\n"},
    {"UnderlineKinds", "\\uldb a\\ulnone b\\ulw c\\ul0 d", "para[u{a} {b} u{c} {d}]\n"},
    {"UnderlineColourIsNotUnderline", "\\ulc1 a", "para[{a}]\n"},
    {"StrikeOut", "\\strike a\\strike0 b\\striked1 c", "para[s{a} {b} s{c}]\n"},
    {"SubAndSuper", "H\\sub 2\\nosupersub O e\\super x\\super0 !",
     "para[{H} sub{2} {O e} super{x} {!}]\n"},
    {"UpAndDown", "a\\up6 b\\up0 c\\dn4 d", "para[{a} super{b} {c} sub{d}]\n"},
    {"Protected", "\\protect a\\protect0 b", "para[protect{a} {b}]\n"},
    {"LineAndTab", "a\\line b\\tab c", "para[{a\\nb\\tc}]\n"},
    {"HexIsWindows1252", "caf\\'e9 \\'80\\'93x\\'94",
     "para[{caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9Cx\xE2\x80\x9D}]\n"},
    {"RawHighBytesAreWindows1252", "caf\xE9", "para[{caf\xC3\xA9}]\n"},
    {"EscapedSymbols", "\\{a\\}\\\\", "para[{\\{a\\}\\\\}]\n"},
    {"SpecialCharacters", "\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\~.",
     "para[{"
     "\xE2\x80\x94\xE2\x80\x93\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\xA2\xC2\xA0."
     "}]\n"},
    {"UnicodeSkipsOneFallback", "\\u1071?x", "para[{\xD0\xAFx}]\n"},
    {"UnicodeSkipsHexFallback", "\\u1071\\'3fx", "para[{\xD0\xAFx}]\n"},
    {"UcTwo", "\\uc2\\u1071??x", "para[{\xD0\xAFx}]\n"},
    {"UcZero", "\\uc0\\u1071 x", "para[{\xD0\xAFx}]\n"},
    {"UcIsScopedToGroup", "{\\uc2 a}\\u1071?b",
     "para[{a\xD0\xAF"
     "b}]\n"},
    {"FallbackEndsAtGroup", "\\uc3\\u1071?{b}",
     "para[{\xD0\xAF"
     "b}]\n"},
    {"NegativeUnicode", "\\u-3913?", "para[{\xEF\x82\xB7}]\n"},
    {"SurrogatePair", "\\u-10179?\\u-8704?!", "para[{\xF0\x9F\x98\x80!}]\n"},
    {"LoneLowSurrogateIsReplaced", "a\\u-8704?b",
     "para[{a\xEF\xBF\xBD"
     "b}]\n"},
    {"ControlCharactersAreNotText", "a\\'01\\u2?\\u0?\\'09b", "para[{a\\tb}]\n"},
    {"BadHexIsIgnored", "a\\'zzb\\'4", "para[{azzb}]\n"},
    {"StarredDestinationSkipped", "a{\\*\\unknown b{c}\\bin2 }}}d", "para[{ad}]\n"},
    {"UnknownWordKeepsText", "a{\\unknownword b}c", "para[{abc}]\n"},
    {"KnownDestinationsSkipped", "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}{\\header h}a",
     "para[{a}]\n"},
    {"HiddenTextIsText", "a\\v b\\v0 c", "para[{abc}]\n"},
    {"TableCellsAndRows", "\\trowd a\\cell b\\cell\\row c", "para[{a\\tb\\t}]\npara[{c}]\n"},
    {"NestedTableCellsAndRows", "\\trowd a\\nestcell b\\nestcell\\nestrow c",
     "para[{a\\tb\\t}]\npara[{c}]\n"},
};
// The lambda makes each row's name the generated test's name; gtest rejects names that repeat or
// are not identifiers within one instantiation.
INSTANTIATE_TEST_SUITE_P(Characters, RtfReaderCases, testing::ValuesIn(kCharacterCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Paragraph format holds until \pard, and the format in force at \par belongs to the paragraph
// that \par ends. In a \pn group, \pnindent360 shows as +360, and \pnstart3 with text ( before and
// ) after shows (3). Without a \pn group, a \pntext that is a bullet or a number still makes a
// list: the first number, 3., is kept for the next item too. Text such as (a) stays ordinary text.
const Case kParagraphCases[] = {
    {"Alignment", "\\qc a\\par\\pard\\qr b\\par\\pard\\qj c\\par\\pard\\ql d",
     "para(qc)[{a}]\npara(qr)[{b}]\npara(qj)[{c}]\npara[{d}]\n"},
    {"FormatPersistsUntilPard", "\\qc a\\par b\\par\\pard c",
     "para(qc)[{a}]\npara(qc)[{b}]\npara[{c}]\n"},
    {"FormatAtParApplies", "a\\qc\\par", "para(qc)[{a}]\n"},
    {"Indents", "\\li720\\ri360\\fi-360\\sb120\\sa240 a",
     "para(li=720 ri=360 fi=-360 sb=120 sa=240)[{a}]\n"},
    {"LineSpacing", "\\sl360\\slmult1 a", "para(sl=360mult)[{a}]\n"},
    {"Tabs", "\\tx720\\tqr\\tx1440\\tqc\\tx2000\\tqdec\\tx3000 a",
     "para(tx=720 txr=1440 txc=2000 txdec=3000)[{a}]\n"},
    {"PnBullet",
     "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-"
     "720\\li720 "
     "one\\par{\\pntext\\f1\\'B7\\tab}two\\par\\pard three",
     "para(li=720 fi=-720 bullet(\xE2\x80\xA2))[{one}]\npara(li=720 fi=-720 "
     "bullet(\xE2\x80\xA2))[{two}]\n"
     "para[{three}]\n"},
    {"PnNumbers",
     "\\pard{\\pntext\\f0 "
     "1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent360\\pnstart1\\pndec{\\pntxta.}}one\\par"
     "{\\pntext\\f0 2.\\tab}two\\par",
     "para(dec(1.)+360)[{one}]\npara(dec(1.)+360)[{two}]\n"},
    {"PnLettersAndRoman",
     "{\\*\\pn\\pnlvlbody\\pnlcltr\\pnstart3{\\pntxtb(}{\\pntxta)}}a\\par\\pard{\\*"
     "\\pn\\pnlvlbody\\pnucrm}b",
     "para(lcltr((3)))[{a}]\npara(ucrm(1))[{b}]\n"},
    {"PntextOnlyBullet", "{\\pntext\\f1\\'B7\\tab}a\\par\\pard{\\pntext \\bullet\\tab}b",
     "para(bullet(\xE2\x80\xA2))[{a}]\npara(bullet(\xE2\x80\xA2))[{b}]\n"},
    {"PntextOnlyNumbersFormOneList", "{\\pntext 3.\\tab}a\\par{\\pntext 4.\\tab}b",
     "para(dec(3.))[{a}]\npara(dec(3.))[{b}]\n"},
    {"PntextOtherIsKeptAsText", "{\\pntext (a)\\tab}x", "para[{(a)\\tx}]\n"},
    {"ListtextAsLibreOfficeWrites", "{\\listtext\\pard\\plain \\u8226\\'95\\tab}\\ls1 item",
     "para(bullet(\xE2\x80\xA2))[{item}]\n"},
};
INSTANTIATE_TEST_SUITE_P(Paragraphs, RtfReaderCases, testing::ValuesIn(kParagraphCases),
                         [](const auto &row) { return std::string(row.param.name); });

// \bin3 takes the next three bytes raw, so in PictureBinaryData the bytes } { x after the space
// are picture data, the next } closes the picture, and y is text. Hex digits pair into bytes with
// line breaks ignored: 8950 4e47 is 4 bytes, and 123 is 1 byte with the odd digit dropped. \object
// counts only as the first thing in its group. A \* right after it skips the rest of that group,
// leaving an empty object, and an object's tables and result text never reach the document.
const Case kInlineCases[] = {
    {"Hyperlink",
     "{\\field{\\*\\fldinst{HYPERLINK \"http://x.org/a b\"}}{\\fldrslt{\\ul\\cf1 site}}} after",
     "para[u,cf=FF0000,link=http://x.org/a b{site} { after}]\n"},
    {"HyperlinkBareAndSwitches",
     "{\\field{\\*\\fldinst HYPERLINK http://y.org \\\\o \"tip\"}{\\fldrslt y}}",
     "para[link=http://y.org{y}]\n"},
    {"HyperlinkToAnchor", "{\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt up}}",
     "para[link=#top{up}]\n"},
    {"HyperlinkWithoutLineBreaks",
     "{\\field{\\*\\fldinst HYPERLINK \"a\\line b\\tab c\"}{\\fldrslt x}}", "para[link=abc{x}]\n"},
    {"OtherFieldKeepsResultOnly", "{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}", "para[{3}]\n"},
    {"PngPicture",
     "a{\\pict\\pngblip\\picw2\\pich3\\picwgoal30\\pichgoal45\\picscalex50\\picscaley75 "
     "8950\r\n4e47}b",
     "para[{a} pict(png 2x3 goal=30x45 scale=50x75 4b) {b}]\n"},
    {"JpegDibWmf",
     "{\\pict\\jpegblip ffd8}{\\pict\\dibitmap0\\picw1\\pich1 28}{\\pict\\wmetafile8 0100}",
     "para[pict(jpeg 0x0 2b) pict(dib 1x1 1b) pict(wmf 0x0 2b)]\n"},
    {"PictureBinaryData", "{\\pict\\pngblip\\bin3 }{x}y", "para[pict(png 0x0 3b) {y}]\n"},
    {"PictureOddHexDigitDropped", "{\\pict\\pngblip 123}", "para[pict(png 0x0 1b)]\n"},
    {"ShapePictureWithoutFallback",
     "{\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict{\\pict\\wmetafile8 11}}",
     "para[pict(png 0x0 1b)]\n"},
    {"Object",
     "a{\\object\\objemb\\objw100\\objh200{\\*\\objclass Paint.Picture}{\\*\\objdata 0102}"
     "{\\result{\\pict\\dibitmap0\\picw1\\pich1 28}}}b",
     "para[{a} object(Paint.Picture 2b pict(dib 1x1 1b)) {b}]\n"},
    {"ObjectWordAfterTextIsNoObject", "{x\\object{\\*\\objclass P}y}", "para[{xy}]\n"},
    {"SpaceBeforeObjectWordIsText", "{ \\object{\\*\\objclass P}}", "para[{ }]\n"},
    {"ObjectEndsWhenItsGroupIsSkipped", "{\\object\\*\\x a}{\\b b}c",
     "para[object( 0b) b{b} {c}]\n"},
    {"TablesInsideObjectIgnored",
     "{\\object{\\colortbl;\\red0\\green0\\blue9;}{\\fonttbl{\\f7 X;}}}\\cf1\\f7 a",
     "para[object( 0b) cf=FF0000{a}]\n"},
    {"ObjectResultTextIsNotDuplicated", "{\\object{\\*\\objclass X}{\\result hidden}}",
     "para[object(X 0b)]\n"},
};
// Same naming scheme as the other tables, under its own prefix.
INSTANTIATE_TEST_SUITE_P(Inlines, RtfReaderCases, testing::ValuesIn(kInlineCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Whole documents in other code pages, dumped with their base font.
struct DocumentCase {
  const char *name;
  // A complete document, header included, because these cases need their own code page and font
  // table.
  std::string rtf;
  std::string dump;
};

class RtfReaderDocuments : public testing::TestWithParam<DocumentCase> {};

// Dumped with no base, so the first line is base(default font name and size), and runs show
// differences from that.
TEST_P(RtfReaderDocuments, Dump) {
  EXPECT_EQ(DumpRtfDocument(ReadRtf(GetParam().rtf)), GetParam().dump);
}

// A code page 932 header: font 0, with charset 128, has its name as hex bytes in that code page.
// Font 1 has charset 2, so its \'B7 reads as a bullet even under code page 932.
const std::string kShiftJisHead =
    "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 "
    "\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}{\\f1\\fcharset2 Symbol;}}";

// In CyrillicRunsBesideWesternOnes the document is 1252, but font 1 has charset 204, so
// \'cc\'e8\'f0 decode in that font's character set while caf\'e9 in font 0 stays Western. The two
// fonts share a name, yet the second run still shows f=Arial because it uses a different font
// entry.
const DocumentCase kDocumentCases[] = {
    {"FontNameAndTextInShiftJis", kShiftJisHead + "\\'82\\'a0\\'83A}",
     "base(\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D "
     "12)\npara[{\xE3\x81\x82\xE3\x82\xA2}]\n"},
    {"SymbolBulletUnderShiftJis",
     kShiftJisHead +
         "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'B7}}x\\par}",
     "base(\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D "
     "12)\npara(bullet(\xE2\x80\xA2))[{x}]\n"},
    {"ListtextInItsFontUnderShiftJis", kShiftJisHead + "{\\listtext\\pard\\plain\\f1\\'B7\\tab}x}",
     "base(\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D "
     "12)\npara(bullet(\xE2\x80\xA2))[{x}]\n"},
    {"CyrillicRunsBesideWesternOnes",
     "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss\\fcharset0 "
     "Arial;}{\\f1\\fswiss\\fcharset204 "
     "Arial;}}\\f0 caf\\'e9 \\f1\\'cc\\'e8\\'f0}",
     "base(Arial 12)\npara[{caf\xC3\xA9 } f=Arial{\xD0\x9C\xD0\xB8\xD1\x80}]\n"},
};
INSTANTIATE_TEST_SUITE_P(Codepages, RtfReaderDocuments, testing::ValuesIn(kDocumentCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Hex is read in either case: 0D0A and 1a0a both decode, giving eight bytes in all.
TEST(RtfReader, PictureBytesAreDecoded) {
  const TRtfDocument doc = ReadRtf(kHead + "{\\pict\\pngblip 89504e470D0A1a0a}}");
  ASSERT_EQ(doc.Pictures.size(), 1u);
  EXPECT_EQ(doc.Pictures[0].Data, "\x89PNG\r\n\x1A\n");
}

TEST(RtfReader, ObjectKeepsItsBytes) {
  // objw and objh come after objclass here, and the objdata group holds CR LF around its hex.
  const std::string object =
      "{\\object\\objemb{\\*\\objclass Package}\\objw10\\objh20{\\*\\objdata\r\n"
      "01050000\r\n}{\\result{\\pict\\pngblip 00}}}";
  const TRtfDocument doc = ReadRtf(kHead + "x" + object + "y}");
  ASSERT_EQ(doc.Objects.size(), 1u);
  const TRtfObject &o = doc.Objects[0];
  // Raw is the object's group exactly as it appeared in the input, line breaks included, while
  // Data is the hex decoded with white space skipped.
  EXPECT_EQ(o.Raw, object);
  EXPECT_EQ(o.ClassName, "Package");
  EXPECT_EQ(o.Data, std::string("\x01\x05\x00\x00", 4));
  EXPECT_EQ(o.Width, 10);
  EXPECT_EQ(o.Height, 20);
  EXPECT_TRUE(o.HasResult);
}

// When input ends inside an object, Raw is closed with a } for each group still open: the first
// tail gets two. With \bin1, the first } is taken as data, the second closes objdata, and one } is
// added for the object. A lone trailing backslash is dropped.
TEST(RtfReader, CutOffObjectIsClosed) {
  struct {
    std::string tail, raw;
  } cases[] = {
      {"{\\object{\\*\\objclass P}{\\*\\objdata 0102",
       "{\\object{\\*\\objclass P}{\\*\\objdata 0102}}"},
      // Binary data that the file does not hold is dropped with its \bin.
      {"{\\object{\\*\\objdata\\bin9 }}", "{\\object{\\*\\objdata}}"},
      {"{\\object{\\*\\objdata\\bin1 }}", "{\\object{\\*\\objdata\\bin1 }}}"},
      {"{\\object{\\*\\objclass P\\", "{\\object{\\*\\objclass P}}"},
  };
  for (const auto &c : cases) {
    // All tails share one test, so the trace names the one that failed.
    SCOPED_TRACE(c.tail);
    const TRtfDocument doc = ReadRtf(kHead + c.tail);
    ASSERT_EQ(doc.Objects.size(), 1u);
    EXPECT_EQ(doc.Objects[0].Raw, c.raw);
  }
}

// These font entries have no braces and each ends at its ;. The third entry's \panose and \falt
// groups are skipped, leaving the name Verdana. \deff1 makes Arial CE the base. \cf1 names the
// empty second colour entry, so run b has no cf.
TEST(RtfReader, FontAndColourTables) {
  const TRtfDocument doc = ReadRtf(
      "{\\rtf1\\deff1{\\fonttbl\\f0\\froman\\fprq2 Times New Roman;\\f1\\fswiss\\fcharset238 "
      "Arial CE;{\\f5{\\*\\panose 020b}{\\*\\falt Helv}Verdana;}}"
      "{\\colortbl\\red1\\green2\\blue3;;}\\cf0 a\\f5\\cf1 b}");
  ASSERT_EQ(doc.Fonts.size(), 3u);
  EXPECT_EQ(doc.Fonts[0].Name, "Times New Roman");
  EXPECT_EQ(doc.Fonts[0].Family, "froman");
  EXPECT_EQ(doc.Fonts[0].Pitch, 2);
  EXPECT_EQ(doc.Fonts[1].Name, "Arial CE");
  EXPECT_EQ(doc.Fonts[1].CharSet, 238);
  EXPECT_EQ(doc.Fonts[2].Name, "Verdana");
  EXPECT_EQ(doc.DefaultFont, 1);
  // A table that does not start with ";" has a real colour at index 0.
  EXPECT_EQ(DumpRtfDocument(doc), "base(Arial CE 12)\npara[cf=010203{a} f=Verdana{b}]\n");
}

// IsRtf accepts white space before the brace and between the brace and \rtf, but nothing else
// there. ReadRtf throws ERtfError with this message on input that is not RTF, is empty or has a
// truncated header.
TEST(RtfReader, NotRtfIsRefused) {
  try {
    ReadRtf("plain text\r\n");
    FAIL() << "plain text was read as RTF";
  } catch (const ERtfError &e) {
    EXPECT_STREQ(e.what(), "Not an RTF document");
  }
  EXPECT_THROW(ReadRtf(""), ERtfError);
  EXPECT_THROW(ReadRtf("{\\rt"), ERtfError);
  EXPECT_NO_THROW(ReadRtf("\r\n {\\rtf1 x}"));
  EXPECT_TRUE(IsRtf("  {\\rtf1"));
  EXPECT_FALSE(IsRtf("{\\urtf1"));
  // Blanks between the brace and the word, as some writers put them.
  EXPECT_TRUE(IsRtf("{ \\rtf1"));
  EXPECT_TRUE(IsRtf("\r\n{\r\n\t\\rtf1"));
  EXPECT_FALSE(IsRtf("{ x\\rtf1"));
  EXPECT_FALSE(IsRtf("{ "));
}

struct Damaged {
  const char *name;
  std::string rtf;
  std::string dump;
};

class RtfReaderDamaged : public testing::TestWithParam<Damaged> {};

// Inputs carry their own headers instead of kHead, and the base Font is -1 rather than Body's 0;
// dumps show only what the reader recovers.
TEST_P(RtfReaderDamaged, ReadsWhatMakesSense) {
  TRtfCharFormat base;
  base.Font = -1;
  EXPECT_EQ(DumpRtfDocument(ReadRtf(GetParam().rtf), base), GetParam().dump);
}

const Damaged kDamaged[] = {
    {"StopsAtClosingBrace", "{\\rtf1 a}b{c}", "para[{a}]\n"},
    {"ExtraClosingBraces", "{\\rtf1 a}}}}", "para[{a}]\n"},
    {"CutOffInGroup", "{\\rtf1 a{\\b b", "para[{a} b{b}]\n"},
    {"CutOffInWord", "{\\rtf1 a\\pa", "para[{a}]\n"},
    {"CutOffAfterBackslash", "{\\rtf1 a\\", "para[{a}]\n"},
    {"CutOffInHex", "{\\rtf1 a\\'e", "para[{a}]\n"},
    {"CutOffInPicture", "{\\rtf1 a{\\pict\\pngblip 0102", "para[{a} pict(png 0x0 2b)]\n"},
    {"CutOffInSkippedGroup", "{\\rtf1 a{\\*\\x b", "para[{a}]\n"},
    {"HugeBinLength", "{\\rtf1 a{\\pict\\bin99999999999999 xy}", "para[{a} pict(png 0x0 3b)]\n"},
    {"NegativeBinLength", "{\\rtf1 {\\pict\\bin-5 00}b}", "para[pict(png 0x0 1b) {b}]\n"},
    {"HugeParameters", "{\\rtf1\\fs99999999999999999 a\\u99999999999 b\\uc999999 c}",
     "para[fs=1638{ac}]\n"},
    {"OverlongWord",
     "{\\rtf1 \\" + std::string(5000, 'a') + "1 x\\" + std::string(100, 'b') + " y}",
     "para[{xy}]\n"},
    {"NulBytes", std::string("{\\rtf1 a\0b}", 11), "para[{ab}]\n"},
};
INSTANTIATE_TEST_SUITE_P(Damaged, RtfReaderDamaged, testing::ValuesIn(kDamaged),
                         [](const auto &row) { return std::string(row.param.name); });

// One hundred thousand groups nest around \b x. The dump needs each closing brace to restore the
// format, so only x is bold and the final b is plain.
TEST(RtfReader, HundredThousandNestedGroups) {
  const std::size_t n = 100000;
  const std::string rtf = "{\\rtf1 a" + std::string(n, '{') + "\\b x" + std::string(n, '}') + "b}";
  TRtfCharFormat base;
  base.Font = -1;
  EXPECT_EQ(DumpRtfDocument(ReadRtf(rtf), base), "para[{a} b{x} {b}]\n");
}

// At a nesting depth of 5000, a starred group and a font table both yield nothing, while plain
// text y at the same depth is kept.
TEST(RtfReader, DestinationBeyondNestingLimitIsSkipped) {
  const std::size_t n = 5000;
  const std::string rtf = "{\\rtf1 a" + std::string(n, '{') +
                          "{\\*\\x hidden}{\\fonttbl{\\f0 F;}}y" + std::string(n, '}') + "b}";
  TRtfCharFormat base;
  base.Font = -1;
  EXPECT_EQ(DumpRtfDocument(ReadRtf(rtf), base), "para[{ayb}]\n");
}

// A note as the Windows rich edit control writes it.
TEST(RtfReader, WindowsRichEditNote) {
  // Dumped with no base, so the first line is the note's default font and size. The expected
  // output covers bullets, numbered items, tabs, a line break, a link, a picture and an object.
  const TRtfDocument doc = ReadRtf(ReadFile("richedit-note.rtf"));
  EXPECT_EQ(DumpRtfDocument(doc),
            "base(Arial 10)\n"
            "para(qc)[b{Shopping list}]\n"
            "para[{Buy } b{milk} {, } i{eggs} {, } u{bread} {, } s{butter} {, H} sub{2} {O, m} "
            "super{2} {.}]\n"
            "para(li=720 fi=-720 bullet(\xE2\x80\xA2))[{red } cf=FF0000{apples}]\n"
            "para(li=720 fi=-720 bullet(\xE2\x80\xA2))[hl=FFFF00{highlighted} { pears}]\n"
            "para(li=720 fi=-720 dec(1.))[{first}]\n"
            "para(li=720 fi=-720 dec(1.))[{second}]\n"
            "para(tx=1440 txr=4320)[{Name\\tPrice\\nline two}]\n"
            "para[f=Courier New,fs=12{caf\xC3\xA9 \xE2\x82\xAC 5 \xD0\xAF \xF0\x9F\x98\x80}]\n"
            "para[u,cf=0000FF,link=http://www.example.com/{www.example.com}]\n"
            "para[pict(png 1x1 goal=300x300 69b) { } object(Paint.Picture 4b pict(dib 1x1 "
            "goal=300x300 44b))]\n");
}

} // namespace

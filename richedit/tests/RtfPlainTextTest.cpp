// Plain text of RTF without a document model, in Windows-1252 and in UTF-8.
#include "richedit/RtfPlainText.h"

#include "foundation/QVCodepage.h"
#include "richedit/RtfReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Wraps a body in a full header with font, colour, style and info tables, so every case also
// checks that these destinations leave no text. The body follows \fs20 and a space, and one
// closing brace is added.
std::string Rtf(const std::string &body) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
         "{\\colortbl ;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
         "{\\info{\\title Title}{\\author Me}}\\viewkind4\\uc1\\pard\\f0\\fs20 " +
         body + "}";
}

// ansi is the expected RtfToPlainText output, in Windows-1252; utf8 is the expected
// RtfToPlainTextUtf8 output.
struct Case {
  const char *name;
  std::string body;
  std::string ansi;
  std::string utf8;
};

class RtfPlainTextCases : public testing::TestWithParam<Case> {};

TEST_P(RtfPlainTextCases, BothEncodings) {
  EXPECT_EQ(RtfToPlainText(Rtf(GetParam().body)), GetParam().ansi);
  EXPECT_EQ(RtfToPlainTextUtf8(Rtf(GetParam().body)), GetParam().utf8);
}

const Case kCases[] = {
    {"Text", "hello \\b world\\b0 !", "hello world!", "hello world!"},
    {"Paragraphs", "a\\par b\\par", "a\r\nb\r\n", "a\r\nb\r\n"},
    {"LineTabAndSpecials", "a\\line b\\tab c\\emdash\\bullet\\~d",
     "a\r\nb\tc\x97\x95\xA0"
     "d",
     "a\r\nb\tc\xE2\x80\x94\xE2\x80\xA2\xC2\xA0"
     "d"},
    {"SectionPageAndTable", "a\\sect b\\page c\\cell d\\cell\\row", "a\r\nb\r\nc\td\t\r\n",
     "a\r\nb\r\nc\td\t\r\n"},
    {"RawLineEndsIgnored", "a\r\nb\nc\rd", "abcd", "abcd"},
    {"Escapes", "\\{x\\}\\\\", "{x}\\", "{x}\\"},
    {"Hex", "caf\\'e9 \\'80", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
    {"RawHighByte", "caf\xE9", "caf\xE9", "caf\xC3\xA9"},
    {"UnicodeInWindows1252", "\\u233?\\u8364?", "\xE9\x80", "\xC3\xA9\xE2\x82\xAC"},
    {"UnicodeOutsideWindows1252", "\\u1071?x", "?x", "\xD0\xAFx"},
    {"UnicodeHexFallbackSkipped", "\\u1071\\'3f!", "?!", "\xD0\xAF!"},
    {"UcTwoAndZero", "\\uc2\\u1071??\\uc0\\u1071 x", "??x", "\xD0\xAF\xD0\xAFx"},
    {"UcScopedToGroup", "{\\uc2 a}\\u1071?b", "a?b",
     "a\xD0\xAF"
     "b"},
    {"SurrogatePair", "\\u-10179?\\u-8704?", "?", "\xF0\x9F\x98\x80"},
    {"HyperlinkKeepsResult",
     "see {\\field{\\*\\fldinst{HYPERLINK \"http://x/\"}}{\\fldrslt{\\ul x.org}}} now",
     "see x.org now", "see x.org now"},
    {"ListNumbersLeftOut",
     "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'B7}}item\\par{\\listtext "
     "2.\\tab}two",
     "item\r\ntwo", "item\r\ntwo"},
    {"PictureWithBinarySkipped", "a{\\pict\\pngblip\\bin4 }}{x89504e47}b", "ab", "ab"},
    // The editor shows an object as its picture or icon, as the reader reads it.
    {"ObjectLeavesNoText",
     "a{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0102}{\\result{\\pict 00}r}}b", "ab",
     "ab"},
    {"StarredAndUnknown", "a{\\*\\foo x{y}}{\\unknown z}b", "azb", "azb"},
    {"NonBreakingHyphen", "a\\_b", "a-b",
     "a\xE2\x80\x91"
     "b"},
    {"FollowingTextAfterEnd", "a}trailing{\\rtf1 more", "a", "a"},
    {"BadHex", "a\\'zz\\'4", "azz", "azz"},
    {"ControlCharactersAreNotText", "a\\'01\\u2?\\u0?\\'09b", "a\tb", "a\tb"},
    {"CutOffInGroup", "a{\\b b", "ab", "ab"},
};
INSTANTIATE_TEST_SUITE_P(PlainText, RtfPlainTextCases, testing::ValuesIn(kCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Input on which the extractor and the reader once disagreed: both must give the
// text in the row (the extractor in UTF-8, the reader through its document).
struct AgreementCase {
  const char *name;
  std::string body;
  std::string text;
};

class RtfTextAgreementCases : public testing::TestWithParam<AgreementCase> {};

// RtfDocumentText joins the reader's document into text of the same form as the extractor's UTF-8
// output, so each row's one text serves both.
TEST_P(RtfTextAgreementCases, ExtractorAndReader) {
  const std::string rtf = Rtf(GetParam().body);
  EXPECT_EQ(RtfToPlainTextUtf8(rtf), GetParam().text);
  EXPECT_EQ(RtfDocumentText(ReadRtf(rtf)), GetParam().text);
}

const AgreementCase kAgreementCases[] = {
    {"BinaryIsNoFallback", "\\u1071\\bin1 x?z", "\xD0\xAFz"},
    {"FallbackTakesStarredWord", "a\\u1071\\*\\foo b",
     "a\xD0\xAF"
     "b"},
    {"ControlByteIsAFallback", "\\u1071\x01z", "\xD0\xAFz"},
    {"UnicodeOutOfRangeIsNoCharacter", "\\u70000?x", "x"},
    {"UnicodeLineFeedIsNoBreak", "a\\u10?b", "ab"},
    {"NonBreakingHyphen", "a\\_b",
     "a\xE2\x80\x91"
     "b"},
    {"UcWithoutNumberIsZero", "\\uc\\u1071?x", "\xD0\xAF?x"},
    {"BraceEndsAStar", "\\*{x}\\foo y", "xy"},
    {"StarredFieldKeepsItsResult", "{\\*\\field{\\*\\fldinst x}{\\fldrslt y}}", "y"},
    {"StarredFieldResultIsText", "a{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\*\\fldrslt Link}}b",
     "aLinkb"},
    {"StarAfterTextSkipsNothing", "{\\b x\\*\\foo y}z", "xyz"},
    {"StarAfterAWordSkipsNothing", "{\\b\\* bold}", " bold"},
    {"StarAfterLineBreaksOpensTheGroup", "a{\r\n\\*\\foo hidden}b", "ab"},
    {"StarredShapePictureIsRead", "{\\*\\shppict z}", "z"},
    {"DestinationInDocumentGroupIgnored", "a\\stylesheet b\\*\\foo c", "abc"},
    {"ObjectDataOutsideObjectSkipped", "a{\\objdata 0102}b", "ab"},
    {"ObjectWordNotFirstIsNoObject", "{x\\object y}", "xy"},
    {"OtherNumberTextStartsParagraph", "a\\par{\\pntext (a)\\tab}x", "a\r\n(a)\tx"},
    {"NumberTextDroppedInList", "{\\pntext (a)\\tab}{\\*\\pn\\pnlvlbody\\pnlcltr}x", "x"},
    {"PardEndsList", "{\\*\\pn\\pndec}a\\par\\pard{\\pntext (b)}c", "a\r\n(b)c"},
    {"UnicodeFallbackInListFormat", "{\\*\\pn\\u1071\\pndec}{\\pntext (c)}x", "(c)x"},
    {"NumberTextAtDocumentEnd", "a\\par{\\pntext (e)}", "a\r\n(e)"},
    {"CellInNumberTextIsTab", "{\\pntext (d)\\cell}x", "(d)\tx"},
    {"SurrogatePairNeverSpansBraces", "a\\u-10179?{}\\u-8704?b",
     "a\xEF\xBF\xBD\xEF\xBF\xBD"
     "b"},
    {"BinaryCountHasTenDigits", "a{\\*\\foo\\bin00000000001 {}b}c", "ac"},
};
INSTANTIATE_TEST_SUITE_P(Agreement, RtfTextAgreementCases, testing::ValuesIn(kAgreementCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Whole documents, read by both: code pages, destinations meant for readers
// without a feature, headers with blanks.
struct DocumentCase {
  const char *name;
  std::string rtf;
  std::string text; // UTF-8
};

class RtfDocumentAgreementCases : public testing::TestWithParam<DocumentCase> {};

// IsRtf must accept each header first, including blanks before \rtf. The Windows-1252 check reuses
// the UTF-8 text through Utf8ToAnsi, so rows list only one form.
TEST_P(RtfDocumentAgreementCases, ExtractorAndReader) {
  const std::string &rtf = GetParam().rtf;
  ASSERT_TRUE(IsRtf(rtf));
  EXPECT_EQ(RtfToPlainTextUtf8(rtf), GetParam().text);
  EXPECT_EQ(RtfDocumentText(ReadRtf(rtf)), GetParam().text);
  // The Windows-1252 text is the same with "?" for what that code page lacks.
  EXPECT_EQ(RtfToPlainText(rtf), Utf8ToAnsi(GetParam().text));
}

// Fonts: f0 Windows-1252, f1 Cyrillic, f2 Shift JIS, f3 without a character set.
const std::string kFonts = "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fswiss\\fcharset204 "
                           "Arial;}{\\f2\\fnil\\fcharset128 MS Mincho;}{\\f3 Times;}}";

// The code page of a byte comes from \cpg before \fcharset, and from \fcharset before the
// document's \ansicpg; charset 1 and a missing charset both take the document's. \deff picks the
// font before any \f, \plain returns to it, and a group end restores the font. The Shift JIS and
// Big5 rows show a hex lead joining a literal trail letter. \pntext with no \pn after it stays as
// text, decoded in its own font.
const DocumentCase kDocumentCases[] = {
    // Code pages.
    {"AnsicpgDecodesHexBytes", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}",
     "\xD0\x9F\xD1\x80\xD0\xB8"},
    {"RawHighBytesInTheDocumentsCodepage", "{\\rtf1\\ansi\\ansicpg1251 \xCF\xF0\xE8}",
     "\xD0\x9F\xD1\x80\xD0\xB8"},
    {"FontCharsetOverridesTheDocuments",
     "{\\rtf1\\ansi\\ansicpg1252" + kFonts + "\\f0\\'e9\\f1\\'e9}", "\xC3\xA9\xD0\xB9"},
    {"FontWithoutCharsetTakesTheDocuments", "{\\rtf1\\ansi\\ansicpg1251" + kFonts + "\\f3\\'e9}",
     "\xD0\xB9"},
    {"DefaultCharsetTakesTheDocuments",
     "{\\rtf1\\ansi\\ansicpg1253{\\fonttbl{\\f0\\fcharset1 A;}}\\f0\\'e1}", "\xCE\xB1"},
    {"CpgOverridesCharset", "{\\rtf1{\\fonttbl{\\f0\\fcharset0\\cpg1253 X;}}\\f0\\'e1}",
     "\xCE\xB1"},
    {"DefaultFontGivesTheCodepage", "{\\rtf1\\deff1" + kFonts + "\\'e9}", "\xD0\xB9"},
    {"GroupRestoresTheFont", "{\\rtf1" + kFonts + "\\f0{\\f1\\'e9}\\'e9}", "\xD0\xB9\xC3\xA9"},
    {"PlainReturnsToTheDefaultFont", "{\\rtf1\\deff0" + kFonts + "\\f1\\'e9\\plain\\'e9}",
     "\xD0\xB9\xC3\xA9"},
    {"UnknownFontNumberIsTheDefaultFont", "{\\rtf1\\deff1" + kFonts + "\\f9\\'e9}", "\xD0\xB9"},
    {"ShiftJisFromTwoHexBytes", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", "\xE3\x81\x82"},
    {"ShiftJisLeadThenLiteralTrail", "{\\rtf1" + kFonts + "\\f2\\'83A}", "\xE3\x82\xA2"},
    {"Big5LeadsThenLiteralTrails", "{\\rtf1\\ansicpg950 \\'a7A\\'a6n}", "\xE4\xBD\xA0\xE5\xA5\xBD"},
    {"GbkFont", "{\\rtf1{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0\\'c4\\'e3\\'ba\\'c3}",
     "\xE4\xBD\xA0\xE5\xA5\xBD"},
    {"HangulFont", "{\\rtf1{\\fonttbl{\\f0\\fcharset129 Gulim;}}\\f0\\'c7\\'d1\\'b1\\'b9}",
     "\xED\x95\x9C\xEA\xB5\xAD"},
    {"Utf8Codepage", "{\\rtf1\\ansicpg65001 \\'d0\\'96}", "\xD0\x96"},
    {"MacRoman", "{\\rtf1\\mac \\'8e}", "\xC3\xA9"},
    {"Pc437", "{\\rtf1\\pc \\'c9\\'cd\\'bb}", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},
    {"Pca850", "{\\rtf1\\pca \\'92}", "\xC3\x86"},
    {"Dos866", "{\\rtf1\\ansicpg866 \\'8f}", "\xD0\x9F"},
    {"ThaiFont", "{\\rtf1{\\fonttbl{\\f0\\fcharset222 Tahoma;}}\\f0\\'e4\\'b7\\'c2}",
     "\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2"},
    {"CentralEuropeanFont", "{\\rtf1{\\fonttbl{\\f0\\fcharset238 Arial CE;}}\\f0\\'b9\\'9f}",
     "\xC4\x85\xC5\xBA"},
    {"DocumentCodepageZeroIgnored", "{\\rtf1\\ansicpg0 \\'e9}", "\xC3\xA9"},
    {"NumberTextInItsFont", "{\\rtf1\\ansicpg932" + kFonts + "\\f2{\\pntext\\f1 (\\'e9)\\tab}x}",
     "(\xD0\xB9)\tx"},
    // \uN wins over its fallback bytes, whatever their code page; what cannot be
    // joined is U+FFFD.
    {"UnicodeWinsOverDoubleByteFallback", "{\\rtf1\\ansicpg932\\uc2\\u12354\\'82\\'a0x}",
     "\xE3\x81\x82x"},
    {"UnicodeWinsOverFallbackByte", "{\\rtf1\\ansicpg1251\\u1046\\'c6}", "\xD0\x96"},
    {"StrayLeadBeforeAWord", "{\\rtf1\\ansicpg932 a\\'82\\par b}", "a\xEF\xBF\xBD\r\nb"},
    {"StrayLeadBeforeAscii", "{\\rtf1\\ansicpg932 \\'821}",
     "\xEF\xBF\xBD"
     "1"},
    {"LeadNeverJoinsAcrossABrace", "{\\rtf1\\ansicpg932 \\'82{\\'a0}}", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"LoneHighSurrogateBeforeText", "{\\rtf1 \\u-10179?x}", "\xEF\xBF\xBDx"},
    {"LoneHighSurrogateBeforeAWord", "{\\rtf1 \\u-10179?\\tab x}", "\xEF\xBF\xBD\tx"},
    // Text for readers that lack a feature is left out; \upr's \ud is read.
    {"NoNestTablesTextLeftOut", "{\\rtf1 a{\\nonesttables b\\par}c}", "ac"},
    {"NestedTableRowRead",
     "{\\rtf1 a\\nestcell{\\*\\nesttableprops\\trowd\\nestrow}"
     "{\\nonesttables\\par}b}",
     "a\t\r\nb"},
    {"ListOutsideItsTable",
     "{\\rtf1 a{\\list\\listtemplateid1{\\listlevel{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
     "{\\listname Roman;}\\listid1}c}",
     "ac"},
    {"ListOverrideOutsideItsTable", "{\\rtf1 a{\\listoverride\\listid1 x\\ls1}c}", "ac"},
    {"UprFirstGroupLeftOut", "{\\rtf1 {\\upr{caf\\'e9}{\\*\\ud{caf\\u233?}}}}", "caf\xC3\xA9"},
    {"UprGroupAfterLineBreak", "{\\rtf1 {\\upr\r\n{old}{\\*\\ud{new}}}}", "new"},
    {"UprWithoutGroupSkipsNothing", "{\\rtf1 \\upr x}", "x"},
    // A header may have blanks between the brace and \rtf.
    {"BlankBeforeRtfWord", "{ \\rtf1 x}", "x"},
    {"LineBreaksAroundTheBrace", "\r\n{\r\n\t\\rtf1\\ansi x}", "x"},
};
INSTANTIATE_TEST_SUITE_P(Documents, RtfDocumentAgreementCases, testing::ValuesIn(kDocumentCases),
                         [](const auto &row) { return std::string(row.param.name); });

// Bytes are decoded in their own code page and then written as Windows-1252. A double-byte
// character becomes one ?, and the lone lead at the end becomes another.
TEST(RtfPlainText, OtherCodepagesInWindows1252) {
  // What Windows-1252 holds stays, the rest becomes "?".
  EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansicpg1250 \\'f3d\\'9f}"), "\xF3"
                                                                 "d?");
  EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansicpg1251 \\'cf\\'f0\\'e8 x}"), "??? x");
  EXPECT_EQ(RtfToPlainText("{\\rtf1\\mac \\'8e\\'d0}"), "\xE9\x96");
  EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansicpg932 \\'82\\'a0\\'82}"), "??");
}

// Input without an RTF header is returned unchanged; the UTF-8 form reads it as Windows-1252, so a
// lone high byte becomes two bytes.
TEST(RtfPlainText, NotRtfIsReturnedAsIs) {
  EXPECT_EQ(RtfToPlainText("line one\r\ncaf\xE9"), "line one\r\ncaf\xE9");
  EXPECT_EQ(RtfToPlainTextUtf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(RtfToPlainTextUtf8("line one\r\ncaf\xE9\tx"), "line one\r\ncaf\xC3\xA9\tx");
  EXPECT_EQ(RtfToPlainText(""), "");
}

// Every prefix, from empty to whole, must give text no longer than itself. \bin3 takes the three
// braces after it as data, so they open no groups.
TEST(RtfPlainText, CutOffEverywhereNeverFails) {
  const std::string rtf =
      Rtf("a{\\pict\\bin3 {{{}\\u1071?b\\'e9{\\field{\\*\\fldinst x}{\\fldrslt y}}");
  for (std::size_t n = 0; n <= rtf.size(); ++n) {
    const std::string text = RtfToPlainText(rtf.substr(0, n));
    EXPECT_LE(text.size(), n) << n;
  }
  EXPECT_EQ(RtfToPlainText(rtf), "a?b\xE9y");
}

// A hundred thousand nested groups must still give their text. A \bin count larger than the rest
// of the input takes all of it, so nothing after it, not even b, is text.
TEST(RtfPlainText, HundredThousandNestedGroupsAndHugeBin) {
  const std::size_t n = 100000;
  EXPECT_EQ(RtfToPlainText("{\\rtf1 a" + std::string(n, '{') + "x" + std::string(n, '}') + "b}"),
            "axb");
  EXPECT_EQ(RtfToPlainText("{\\rtf1 a{\\pict\\bin99999999999999999 xyz}b}"), "a");
  EXPECT_EQ(RtfToPlainText("{\\rtf1 a\\bin99999999999 xyz}"), "a");
}

// The extractor and the reader agree on the text of every fixture.
TEST(RtfPlainText, AgreesWithTheReader) {
  // Only .rtf files in the fixture directory count, and at least three must be found, so an empty
  // or wrong directory fails rather than passing.
  int count = 0;
  for (const auto &entry : std::filesystem::directory_iterator(RTF_FIXTURES)) {
    if (entry.path().extension() != ".rtf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string rtf(std::istreambuf_iterator<char>(in), {});
    const std::string fromModel = RtfDocumentText(ReadRtf(rtf));
    std::string extracted = RtfToPlainTextUtf8(rtf);
    // Only a single trailing CRLF may differ, and only on the extractor's side; any other mismatch
    // fails.
    if (extracted == fromModel + "\r\n") extracted = fromModel; // a closing \par
    EXPECT_EQ(extracted, fromModel);
    ++count;
  }
  EXPECT_GE(count, 3);
}

} // namespace

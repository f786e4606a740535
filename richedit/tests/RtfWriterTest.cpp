// Writing RTF: the exact dialect, escaping, and reading our own output back.
#include "richedit/RtfWriter.h"

#include "richedit/RtfPlainText.h"
#include "richedit/RtfReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps CR LF bytes as they are, so the round trip feeds ReadRtf the exact file
// contents.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Registers Arial as font 0 and adds the text at Size 20, which the writer puts out as \fs20.
// AddText on an empty document creates the first paragraph, which later tests reach as
// Paragraphs[0].
TRtfDocument OneParagraph(const std::string &utf8) {
  TRtfDocument doc;
  doc.FontIndex("Arial");
  TRtfCharFormat f;
  f.Size = 20;
  doc.AddText(utf8, f);
  return doc;
}

// Color 0x0000FF comes out as \red255\green0\blue0, so the low byte is red. The colour table opens
// with an empty auto entry, which makes that colour \cf1. Only changes are written: the second run
// adds just \cf1\b, and the centred paragraph repeats no run format because x keeps the same bold,
// colour and size.
TEST(RtfWriter, WritesTheRichEditDialect) {
  TRtfDocument doc = OneParagraph("Hello ");
  doc.Fonts[0].Family = "fswiss";
  TRtfCharFormat bold;
  bold.Size = 20;
  bold.Bold = true;
  bold.Color = 0x0000FF;
  doc.AddText("world", bold);
  TRtfParaFormat centred;
  centred.Align = TRtfAlign::Center;
  doc.AddParagraph(centred);
  doc.AddText("x", bold);
  EXPECT_EQ(WriteRtf(doc), "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033"
                           "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
                           "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                           "\\viewkind4\\uc1\\pard\\fs20 Hello \\cf1\\b world\\par\r\n"
                           "\\pard\\qc x\\par\r\n"
                           "}\r\n");
}

struct Escape {
  const char *name;
  std::string utf8;
  std::string rtf; // the body between "\pard\fs20" and "\par"
};

class RtfWriterEscapes : public testing::TestWithParam<Escape> {};

TEST_P(RtfWriterEscapes, Text) {
  const std::string rtf = WriteRtf(OneParagraph(GetParam().utf8));
  // 10 is the length of \pard\fs20, so the body starts at the space that ends \fs20 unless the
  // text begins with a control word, as in TabFirst. The body ends just before the closing \par.
  const std::size_t start = rtf.find("\\pard\\fs20") + 10;
  EXPECT_EQ(rtf.substr(start, rtf.find("\\par\r\n}") - start), GetParam().rtf);
}

const Escape kEscapes[] = {
    {"Ascii", "abc", " abc"},
    {"Braces", "{a}", " \\{a\\}"},
    {"Backslash", "a\\b", " a\\\\b"},
    {"Latin1", "caf\xC3\xA9", " caf\\'e9"},
    {"Windows1252Extra", "\xE2\x82\xAC\xE2\x80\x9C", " \\'80\\'93"},
    {"Cyrillic", "\xD0\xAF", " \\u1071?"},
    {"AboveBmp", "\xF0\x9F\x98\x80", " \\u-10179?\\u-8704?"},
    {"HighBmpIsNegative", "\xEF\xBF\xBD", " \\u-3?"},
    {"TabAndLine", "a\tb\nc", " a\\tab b\\line c"},
    {"TabFirst", "\tb", "\\tab b"},
    {"ControlCharactersDropped",
     "a\x01"
     "b\rc",
     " abc"},
    {"BrokenUtf8BecomesReplacement", "a\xC3", " a\\u-3?"},
};
INSTANTIATE_TEST_SUITE_P(Escapes, RtfWriterEscapes, testing::ValuesIn(kEscapes),
                         [](const auto &row) { return std::string(row.param.name); });

// Start 2 in lower roman gives ii for the first item, then iii and iv: each paragraph's \pntext
// carries its own number. The \pn group with style, start and text after is checked on the first
// item.
TEST(RtfWriter, NumbersListItems) {
  TRtfDocument doc;
  doc.FontIndex("Arial");
  TRtfParaFormat roman;
  roman.Numbering.Style = TRtfNumberStyle::LowerRoman;
  roman.Numbering.TextAfter = ".";
  roman.Numbering.Start = 2;
  for (const char *text : {"a", "b", "c"}) {
    doc.AddParagraph(roman);
    doc.AddText(text, TRtfCharFormat());
  }
  const std::string rtf = WriteRtf(doc);
  EXPECT_NE(
      rtf.find("{\\pntext ii.\\tab}{\\*\\pn\\pnlvlbody\\pnlcrm\\pnstart2\\pnindent0{\\pntxta .}}"),
      std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\pntext iii.\\tab}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\pntext iv.\\tab}"), std::string::npos);
}

// FontIndex with charset 2 adds Symbol as font 1, so the bullet is written as the byte b7 in that
// font, both in \pntext and in \pntxtb. Reading it back gives an equal document.
TEST(RtfWriter, SymbolBulletAsTheControlWritesIt) {
  TRtfDocument doc;
  doc.FontIndex("Arial");
  TRtfParaFormat bullet;
  bullet.Numbering.Style = TRtfNumberStyle::Bullet;
  bullet.Numbering.Bullet = "\xE2\x80\xA2";
  bullet.Numbering.Font = doc.FontIndex("Symbol", 2);
  doc.AddParagraph(bullet);
  doc.AddText("item", TRtfCharFormat());
  const std::string rtf = WriteRtf(doc);
  EXPECT_NE(rtf.find("{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}"),
            std::string::npos)
      << rtf;
  EXPECT_EQ(ReadRtf(rtf), doc);
}

// Data holds braces, a backslash and NUL bytes, and all of them must survive hex encoding. Raw is
// set only by reading, so it is cleared before comparing with the object built here; a document
// that was read writes Raw back verbatim.
TEST(RtfWriter, ProgramMadeObjectReadsBack) {
  TRtfDocument doc = OneParagraph("x");
  TRtfObject object;
  object.ClassName = "Package";
  object.Data = std::string("\x01\x05\x00\x00{}\\", 7);
  object.Width = 600;
  object.Height = 400;
  object.HasResult = true;
  object.Result.Kind = TRtfPictureKind::Png;
  object.Result.Data = "\x89PNG";
  doc.AddObject(object, doc.Paragraphs[0].Runs[0].Format);
  const TRtfDocument back = ReadRtf(WriteRtf(doc));
  ASSERT_EQ(back.Objects.size(), 1u);
  TRtfObject read = back.Objects[0];
  EXPECT_FALSE(read.Raw.empty());
  read.Raw.clear();
  EXPECT_EQ(read, object);
  // Written again, the object is its raw bytes, unchanged.
  EXPECT_NE(WriteRtf(back).find(back.Objects[0].Raw), std::string::npos);
}

TEST(RtfWriter, LinksBecomeFields) {
  TRtfDocument doc = OneParagraph("see ");
  TRtfCharFormat link;
  link.Size = 20;
  link.Underline = true;
  link.Link = "http://example.com/?q=\"x\"";
  doc.AddText("here", link);
  doc.AddText(" now", doc.Paragraphs[0].Runs[0].Format);
  const std::string rtf = WriteRtf(doc);
  EXPECT_NE(rtf.find("{\\field{\\*\\fldinst{HYPERLINK "
                     "\"http://example.com/?q=%22x%22\"}}{\\fldrslt{\\ul here}}}"),
            std::string::npos)
      << rtf;
  const TRtfDocument back = ReadRtf(rtf);
  ASSERT_EQ(back.Paragraphs.size(), 1u);
  ASSERT_EQ(back.Paragraphs[0].Runs.size(), 3u);
  EXPECT_EQ(back.Paragraphs[0].Runs[1].Format.Link, "http://example.com/?q=%22x%22");
  EXPECT_FALSE(back.Paragraphs[0].Runs[2].Format.Underline); // the field's format stays inside
}

// Every fixture, read, written and read again, is the same document, and writing is
// a fixed point.
TEST(RtfWriter, RoundTripOfEveryFixture) {
  // At least three fixtures must be found, so an empty or wrong RTF_FIXTURES directory cannot pass
  // with no checks run. The last check makes a second write byte-identical to the first.
  int count = 0;
  for (const auto &entry : std::filesystem::directory_iterator(RTF_FIXTURES)) {
    if (entry.path().extension() != ".rtf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const TRtfDocument doc = ReadRtf(ReadFile(entry.path().string()));
    const std::string written = WriteRtf(doc);
    const TRtfDocument back = ReadRtf(written);
    EXPECT_EQ(DumpRtfDocument(back), DumpRtfDocument(doc));
    EXPECT_TRUE(back == doc);
    EXPECT_EQ(WriteRtf(back), written);
    ++count;
  }
  EXPECT_GE(count, 3);
}

// Text in other scripts is written as \uN in a Windows-1252 document, so that
// every reader, ours and others, reads it back the same.
struct Script {
  const char *name;
  std::string utf8;
};

class RtfWriterScripts : public testing::TestWithParam<Script> {};

TEST_P(RtfWriterScripts, RoundTripAsUnicode) {
  const TRtfDocument doc = OneParagraph(GetParam().utf8);
  const std::string rtf = WriteRtf(doc);
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252\\", 0), 0u);
  for (const char c : rtf)
    ASSERT_LT(static_cast<unsigned char>(c), 0x80) << rtf;
  EXPECT_EQ(ReadRtf(rtf), doc);
  EXPECT_EQ(RtfToPlainTextUtf8(rtf), GetParam().utf8 + "\r\n");
}

const Script kScripts[] = {
    {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, caf\xC3\xA9"},
    {"Greek", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},
    {"Japanese",
     "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF \xE6\x97\xA5\xE6\x9C\xAC"},
    {"Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD"},
    {"Korean", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
    {"BeyondTheBasicPlane", "\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E"},
};
INSTANTIATE_TEST_SUITE_P(Scripts, RtfWriterScripts, testing::ValuesIn(kScripts),
                         [](const auto &row) { return std::string(row.param.name); });

// A document read from a Cyrillic file keeps its font's character set: in that
// font even a Windows-1252 letter must be \uN, or readers would take \'e9 as a
// Cyrillic letter.
TEST(RtfWriter, FontOfAnotherCodepageGetsNoBytes) {
  const TRtfDocument doc =
      ReadRtf("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}"
              "\\f0 \\'cf\\'f0\\'e8 caf\\u233?}");
  ASSERT_EQ(doc.Fonts.size(), 1u);
  EXPECT_EQ(doc.Fonts[0].CharSet, 204);
  const std::string rtf = WriteRtf(doc);
  EXPECT_NE(rtf.find("\\u1055?\\u1088?\\u1080? caf\\u233?"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("\\'"), std::string::npos) << rtf;
  EXPECT_EQ(ReadRtf(rtf), doc);
  EXPECT_EQ(RtfToPlainTextUtf8(rtf), "\xD0\x9F\xD1\x80\xD0\xB8 caf\xC3\xA9\r\n");
}

TEST(RtfWriter, FontNamesKeepTheirCharacters) {
  TRtfDocument doc;
  doc.FontIndex("A{b}\\c\xC3\xA9;");
  doc.FontIndex("\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D", 128); // "ＭＳ 明朝"
  const std::string rtf = WriteRtf(doc);
  EXPECT_NE(rtf.find("{\\f0\\fnil\\fcharset0 A\\{b\\}\\\\c\\'e9;}"), std::string::npos) << rtf;
  // In a font of another code page than 1252 every character beyond ASCII is \uN.
  EXPECT_NE(rtf.find("{\\f1\\fnil\\fcharset128 \\u-211?\\u-205? \\u26126?\\u26397?;}"),
            std::string::npos)
      << rtf;
  // Names are UTF-8; only the ";" that would end one is lost.
  const TRtfDocument back = ReadRtf(rtf);
  ASSERT_EQ(back.Fonts.size(), 2u);
  EXPECT_EQ(back.Fonts[0].Name, "A{b}\\c\xC3\xA9");
  EXPECT_EQ(back.Fonts[1].Name, doc.Fonts[1].Name);
}

// An empty document still writes an empty font table, but no colour table and no paragraph;
// reading that back gives a default TRtfDocument.
TEST(RtfWriter, EmptyDocument) {
  const std::string rtf = WriteRtf(TRtfDocument());
  EXPECT_EQ(rtf,
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl}\r\n\\viewkind4\\uc1}\r\n");
  EXPECT_EQ(ReadRtf(rtf), TRtfDocument());
}

} // namespace

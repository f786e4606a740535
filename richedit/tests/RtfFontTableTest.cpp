// The font table as the reader and the plain-text extractor read it: fonts,
// names in UTF-8, code pages, the default font.
#include "richedit/RtfFontTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fonts of a table, one "name/family/charset/code page" each, "|" between.
std::string Dump(const TRtfFontTable &table) {
  std::string out;
  for (std::size_t i = 0; i < table.Fonts().size(); ++i) {
    const TRtfFont &f = table.Fonts()[i];
    if (!out.empty()) out += "|";
    // Codepage is asked by position in the table, not by font number; 0 means the document's code
    // page applies.
    out += f.Name + "/" + f.Family + "/" + std::to_string(f.CharSet) + "/" +
           std::to_string(table.Codepage(static_cast<int>(i)));
  }
  return out;
}

struct Case {
  const char *name;
  std::string table; // what follows "\fonttbl", up to and with its "}"
  std::string fonts;
};

class RtfFontTableCases : public testing::TestWithParam<Case> {};

// Read starts at offset 0 with 1251 as the document's code page and returns the offset just past
// the table's closing brace. The appended "after" proves it stops there. closed tells whether that
// brace was found.
TEST_P(RtfFontTableCases, Read) {
  TRtfFontTable table;
  bool closed = false;
  const std::string in = GetParam().table + "after";
  const std::size_t end = table.Read(in, 0, 1251, closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(in.substr(end), "after");
  EXPECT_EQ(Dump(table), GetParam().fonts);
}

// Fonts without a character set report 0, not the 1251 passed in, yet NameInTheDocumentsCodepage
// shows 1251 still decodes the name. FirstFontOfANumberWins drops a repeated \f number entirely,
// so C is the second font.
const Case kCases[] = {
    {"GroupPerFont",
     "{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}{\\f1\\fswiss\\fcharset204 Arial;}}",
     "Times New Roman/froman/0/1252|Arial/fswiss/204/1251"},
    {"WithoutGroups", "\\f0\\fnil Courier;\\f1\\fcharset238 Helv;}",
     "Courier/fnil/0/0|Helv/fnil/238/1250"},
    {"NameEndsWithItsGroup", "{\\f0 Arial}{\\f1 Tahoma}}", "Arial/fnil/0/0|Tahoma/fnil/0/0"},
    {"AlternativeNameAndPanoseSkipped",
     "{\\f0\\fswiss{\\*\\panose 020b0604}Verdana{\\*\\falt Helv};}}", "Verdana/fswiss/0/0"},
    {"CpgOverridesCharset", "{\\f0\\fcharset0\\cpg1253 X;}}", "X/fnil/0/1253"},
    {"WithoutCharsetTakesTheDocuments", "{\\f0 Times;}}", "Times/fnil/0/0"},
    {"DefaultCharsetTakesTheDocuments", "{\\f0\\fcharset1 Times;}}", "Times/fnil/1/0"},
    {"NameInItsCharset", "{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}",
     "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D/fnil/128/932"},
    {"NameInTheDocumentsCodepage", "{\\f0 \\'c0\\'f0\\'e8\\'e0\\'eb;}}",
     "\xD0\x90\xD1\x80\xD0\xB8\xD0\xB0\xD0\xBB/fnil/0/0"},
    {"UnicodeNameSkipsItsFallback", "{\\f0\\fcharset128\\uc2 \\u-211\\'82\\'6c;}}",
     "\xEF\xBC\xAD/fnil/128/932"},
    {"FirstFontOfANumberWins", "{\\f1 A;}{\\f1 B;}{\\f2 C;}}", "A/fnil/0/0|C/fnil/0/0"},
    {"EscapedCharacters", "{\\f0 A\\{b\\}\\\\c;}}", "A{b}\\c/fnil/0/0"},
    {"BinaryDataInASkippedGroup", "{\\f0 A{\\*\\foo\\bin3 }}}}B;}}", "AB/fnil/0/0"},
    {"SpacesTrimmed", "{\\f0   Arial  ;}}", "Arial/fnil/0/0"},
    {"TextBeforeAnyFontIgnored", " stray;{\\f0 Y;}}", "Y/fnil/0/0"},
    {"EmptyTable", "}", ""},
};
INSTANTIATE_TEST_SUITE_P(Tables, RtfFontTableCases, testing::ValuesIn(kCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A table cut off inside a name returns the input's full length, and sets closed to false although
// it started true. The partial name is still kept as a font.
TEST(RtfFontTable, CutOffTableKeepsItsFonts) {
  TRtfFontTable table;
  bool closed = true;
  const std::string in = "{\\f0 Arial;}{\\f1 Tah";
  EXPECT_EQ(table.Read(in, 0, 1252, closed), in.size());
  EXPECT_FALSE(closed);
  EXPECT_EQ(Dump(table), "Arial/fnil/0/0|Tah/fnil/0/0");
}

// Before any Read, lookups give -1 and code page 0. A default set before the table is remembered
// until its font exists. An unknown number then maps to the default font's position, and a default
// with no font keeps the earlier one.
TEST(RtfFontTable, DefaultFontAndUnknownNumbers) {
  TRtfFontTable table;
  EXPECT_EQ(table.IndexOf(0), -1);
  EXPECT_EQ(table.DefaultIndex(), -1);
  EXPECT_EQ(table.DocumentDefault(), 0);
  EXPECT_EQ(table.Codepage(-1), 0);
  table.SetDefault(5); // \deff before the table
  bool closed = false;
  table.Read("{\\f3 A;}{\\f5 B;}}", 0, 1252, closed);
  EXPECT_EQ(table.IndexOf(3), 0);
  EXPECT_EQ(table.IndexOf(5), 1);
  EXPECT_EQ(table.DefaultIndex(), 1);
  EXPECT_EQ(table.IndexOf(9), 1); // an unknown number is the default font
  // Changing the default also changes where unknown numbers go.
  table.SetDefault(3);
  EXPECT_EQ(table.IndexOf(9), 0);
  table.SetDefault(7); // no such font: the default stays
  EXPECT_EQ(table.DefaultIndex(), 0);
}

} // namespace

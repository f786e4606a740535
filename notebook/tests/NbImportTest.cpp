// Import: the delimited-text field rules, the header row of address books,
// the encodings, the entries a file gives, and failures that leave the list
// as it was.
#include "notebook/NbImport.h"

#include "foundation/QVStream.h"
#include "foundation/QVSysUtils.h"
#include "notebook/NbCrypt.h"
#include "notebook/NbData.h"
#include "richedit/RtfPlainText.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestJson.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Rows as "[a|b]" a line: the fields of each row.
std::string Dump(const std::vector<std::vector<std::string>> &rows) {
  // Builds one line per row: the fields joined by "|" inside brackets, so a row with no fields
  // shows as "[]" and an empty field as nothing between two bars. For example, {{"a",""},{}} gives
  // "[a|]\n[]\n".
  std::string out;
  for (const auto &row : rows) {
    out += '[';
    for (std::size_t i = 0; i < row.size(); ++i)
      out += (i ? "|" : "") + row[i];
    out += "]\n";
  }
  return out;
}

// One splitter case: text is split with delimiter, and rows is the expected result in Dump's form,
// so a case fails by showing the whole row layout.
struct SplitCase {
  const char *name;
  std::string text;
  char delimiter;
  std::string rows;
};

class NbSplitCases : public testing::TestWithParam<SplitCase> {};

// Uses the two-argument form of NbSplitDelimited, where a run of tabs gives one break
// (TabsCountAsOne). The column-keeping form is covered separately below.
TEST_P(NbSplitCases, Rows) {
  EXPECT_EQ(Dump(NbSplitDelimited(GetParam().text, GetParam().delimiter)), GetParam().rows);
}

// Cases for the default split. Quoted fields may hold the delimiter, line breaks (CRLF read back
// as "\n") and doubled quotes. Characters below the space are skipped at a field's start and end
// an unquoted field. Text after a closing quote starts a new field. An unclosed quote runs to the
// line end, or up to a quote on a later line.
const SplitCase kSplitCases[] = {
    {"CommaQuotedFieldAndEmptyField", "Smith,\"Doe, John\",,555", ',', "[Smith|Doe, John||555]\n"},
    {"TabsCountAsOne", "Smith\t\"Doe, John\"\t\t555", '\t', "[Smith|Doe, John|555]\n"},
    {"DoubledQuoteIsOneQuote", "\"say \"\"hi\"\"\",x", ',', "[say \"hi\"|x]\n"},
    {"SpacesBelongToTheField", " a , b ", ',', "[ a | b ]\n"},
    {"LeadingControlCharactersSkipped",
     "\t\x01"
     "a,b",
     ',', "[a|b]\n"},
    {"RowOfControlCharactersIsEmpty", "a\r\n\t\t\r\nb", ',', "[a]\n[]\n[b]\n"},
    {"TrailingCommaGivesEmptyField", "a,b,", ',', "[a|b|]\n"},
    {"TextAfterClosingQuoteStartsAField", "\"ab\"cd,e", ',', "[ab|cd|e]\n"},
    {"ControlCharacterEndsUnquotedField",
     "ab\x02"
     "cd,e",
     ',', "[ab|cd|e]\n"},
    {"QuotedLineBreakStaysInField", "\"12 Main St\r\nSpringfield\",555\r\nnext", ',',
     "[12 Main St\nSpringfield|555]\n[next]\n"},
    {"UnclosedQuoteRunsToLineEnd", "\"open,field\r\nb,c", ',', "[open,field]\n[b|c]\n"},
    {"QuoteOfALaterLineCloses", "\"a\n\"b\n\"c", ',', "[a\n|b]\n[c]\n"},
    {"UnclosedAfterUnclosed", "\"a\"\"\n\"\"\"\"b", ',', "[a\"]\n[\"|b]\n"},
    {"EvenQuoteRunIsDoubledQuotes", "\"a\"\"\",b", ',', "[a\"|b]\n"},
    {"CrOnlyLineEnds", "a,b\rc,d\r", ',', "[a|b]\n[c|d]\n"},
    {"TabInsideQuotesKept", "\"a\tb\"\tc", '\t', "[a\tb|c]\n"},
    {"CommaInTabFileIsText", "a,b\tc", '\t', "[a,b|c]\n"},
    {"EmptyText", "", ',', ""},
};
// The case name becomes the gtest name, so each name must be a plain identifier and unique within
// its table.
INSTANTIATE_TEST_SUITE_P(Fields, NbSplitCases, testing::ValuesIn(kSplitCases),
                         [](const auto &row) { return std::string(row.param.name); });

// With the third argument true, a tab pair keeps its empty field and a leading tab gives an empty
// first field. In the default mode, "\t\t" counts as one break and a leading control character is
// skipped.
TEST(NbSplitDelimited, ColumnsKeepEmptyTabFields) {
  EXPECT_EQ(Dump(NbSplitDelimited("a\t\tc\n\tb", '\t', true)), "[a||c]\n[|b]\n");
}

// A row of fields and whether NbIsHeaderRow is expected to call it a header row.
struct HeaderCase {
  const char *name;
  std::vector<std::string> fields;
  bool header;
};

class NbHeaderCases : public testing::TestWithParam<HeaderCase> {};

TEST_P(NbHeaderCases, Detected) {
  EXPECT_EQ(NbIsHeaderRow(GetParam().fields), GetParam().header);
}

// Header rows in the column styles of several address books count as headers, even with one column
// or a trailing empty label. A row holding a mail address, a number with digits, semicolon-joined
// labels, plain words or only empty fields is expected to be data.
const HeaderCase kHeaderCases[] = {
    {"Outlook",
     {"Title", "First Name", "Middle Name", "Last Name", "E-mail Address", "Business Phone",
      "Home Country/Region", "Assistant's Phone"},
     true},
    {"Google",
     {"Name", "Given Name", "E-mail 1 - Type", "E-mail 1 - Value", "Phone 1 - Value"},
     true},
    {"Thunderbird",
     {"First Name", "Last Name", "Display Name", "Primary Email", "Work ZipCode", "Web Page 1",
      "Custom 4", ""},
     true},
    {"Yahoo", {"First", "Middle", "Last", "Email", "Yahoo! Phone", "Alternate Email 1"}, true},
    {"OneColumn", {"Primary Email"}, true},
    {"Contact", {"John Doe", "John", "Doe", "john@doe.invalid"}, false},
    {"MailAddressIsData", {"Name", "a@b.c"}, false},
    {"SemicolonJoinedNames", {"Display Name;First Name"}, false},
    {"Words", {"Smith", "Doe, John", "", "555"}, false},
    {"AllEmpty", {"", ""}, false},
    {"NumbersAreData", {"Home", "555 1234"}, false},
};
// The gtest names come from each case's name, as in the other tables.
INSTANTIATE_TEST_SUITE_P(Rows, NbHeaderCases, testing::ValuesIn(kHeaderCases),
                         [](const auto &row) { return std::string(row.param.name); });

// With a header row the contact's name, from its name columns, comes first
// and titles the entry; the other fields follow with their column's label.
TEST(NbDelimitedEntries, HeaderLabelsFieldsAndLeavesEmptyOnesOut) {
  // "John" and "Doe" from the two name columns join with a space into the title "John Doe". Empty
  // E-mail fields are dropped, and the ",,," row adds no entry but is counted once in EmptyRows.
  // The final CRLF does not count as another empty row.
  const TNbDelimitedEntries result = NbDelimitedEntries(
      "First Name,Last Name,E-mail Address,Home Phone\r\nJohn,Doe,,555\r\n,,,\r\n", ',');
  EXPECT_TRUE(result.HeaderRow);
  EXPECT_EQ(Dump(result.Entries), "[John Doe|Home Phone: 555]\n");
  EXPECT_EQ(result.EmptyRows, 1);
}

// The empty E-mail field between two tabs must be kept, or "friend" would shift under E-mail. So
// header files are split in the column-keeping mode.
TEST(NbDelimitedEntries, TabHeaderKeepsColumns) {
  const TNbDelimitedEntries result =
      NbDelimitedEntries("Name\tE-mail\tNotes\nAnn\t\tfriend\n", '\t');
  EXPECT_TRUE(result.HeaderRow);
  EXPECT_EQ(Dump(result.Entries), "[Ann|Notes: friend]\n");
  // Without a name column the first field with text titles the entry.
  EXPECT_EQ(Dump(NbDelimitedEntries("E-mail\tNotes\nann@example.org\tfriend\n", '\t').Entries),
            "[E-mail: ann@example.org|Notes: friend]\n");
}

// Without a header, each field is kept as it stands with no label, and the first field titles the
// entry.
TEST(NbDelimitedEntries, OtherFirstRowIsAnEntry) {
  const TNbDelimitedEntries result = NbDelimitedEntries("John Doe,John,john@doe.invalid\n", ',');
  EXPECT_FALSE(result.HeaderRow);
  EXPECT_EQ(Dump(result.Entries), "[John Doe|John|john@doe.invalid]\n");
}

// Raw file bytes, the UTF-8 they should decode to, and the encoding name NbDecodeImportText should
// report.
struct DecodeCase {
  const char *name;
  std::string bytes;
  std::string utf8;
  std::string encoding;
};

class NbDecodeCases : public testing::TestWithParam<DecodeCase> {};

// Both the text and the reported encoding name are checked, so a right text found through the
// wrong guess still fails.
TEST_P(NbDecodeCases, Text) {
  const TNbDecodedText text = NbDecodeImportText(GetParam().bytes);
  EXPECT_EQ(text.Utf8, GetParam().utf8);
  EXPECT_EQ(text.Encoding, GetParam().encoding);
}

// Byte-order marks are stripped. Valid UTF-8 without a mark is taken as UTF-8, and a UTF-16
// surrogate pair becomes one four-byte UTF-8 character. Broken input becomes EF BF BD, the
// replacement character: a lone surrogate, or a bad byte after a UTF-8 mark. Text that is not
// valid UTF-8 and has no mark, including an overlong form, is read whole as Windows-1252, so 0x80
// gives the euro sign.
const DecodeCase kDecodeCases[] = {
    {"Utf8WithMark",
     "\xEF\xBB\xBF"
     "caf\xC3\xA9",
     "caf\xC3\xA9", "UTF-8"},
    {"Utf8WithoutMark", "caf\xC3\xA9", "caf\xC3\xA9", "UTF-8"},
    {"Utf16LittleEndian",
     std::string("\xFF\xFE"
                 "a\0\xE9\0",
                 6),
     "a\xC3\xA9", "UTF-16LE"},
    {"Utf16BigEndianSurrogatePair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80",
     "UTF-16BE"},
    {"Utf16LoneSurrogate", std::string("\xFF\xFE\x00\xD8", 4), "\xEF\xBF\xBD", "UTF-16LE"},
    {"Windows1252", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC", "Windows-1252"},
    {"OverlongIsNotUtf8", "\xC0\xAF", "\xC3\x80\xC2\xAF", "Windows-1252"},
    {"MarkedUtf8WithDamage",
     "\xEF\xBB\xBF"
     "a\xFF",
     "a\xEF\xBF\xBD", "UTF-8"},
};
// The gtest names again come from the case names.
INSTANTIATE_TEST_SUITE_P(Bytes, NbDecodeCases, testing::ValuesIn(kDecodeCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The entries of folder 0 as "title: plain text" a line, the text's line ends as "/".
std::string Entries(const TNbDataList &list) {
  // Lists only folder 0, one entry a line as "id title: text". Since each paragraph of the plain
  // text ends in CRLF, a one-line entry shows as "Old/".
  std::string out;
  const TNbData &folder = list.Folders(0);
  for (int i = 0; i < folder.Count(); ++i) {
    const TNbObject *entry = folder.Items(i);
    std::string plain = RtfToPlainTextUtf8(entry->Content);
    // Searches again from the start after each replacement. A lone CR or LF is left as it is.
    for (std::size_t at; (at = plain.find("\r\n")) != std::string::npos;)
      plain.replace(at, 2, "/");
    out += entry->Id() + " " + entry->Title + ": " + plain + "\n";
  }
  return out;
}

// Each test starts with one entry, id "1" titled "Old". This lets imported ids be seen to follow
// it, and lets a failure be seen to leave it alone.
class NbImportFileTest : public testing::Test {
protected:
  TempDir dir;
  TNbDataList list;
  // nbmReplace with id "1" puts the seed entry in folder 0 before any import runs.
  void SetUp() override { list.PutEntry("1", "Old", nbmReplace, 0, 0, "{\\rtf1 Old\\par}"); }
};

TEST_F(NbImportFileTest, CommaFileGivesAnEntryPerRow) {
  // The blank middle row is counted in EmptyRows and gives no entry. The two real rows get ids 2
  // and 3 after the seeded 1. Each field becomes one line of the text, so the empty third field
  // shows as "//".
  const std::string source = dir.Write("a.csv", "Smith,\"Doe, John\",,555\r\n\r\nAnn\r\n");
  const TNbImportReport report = NbImportFile(list, source, TNbImportFormat::Comma);
  EXPECT_EQ(report.Added, 2);
  EXPECT_EQ(report.EmptyRows, 1);
  EXPECT_EQ(report.Ids, (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(Entries(list), "1 Old: Old/\n2 Smith: Smith/Doe, John//555/\n3 Ann: Ann/\n");
}

TEST_F(NbImportFileTest, TabFileDropsEmptyField) {
  // In the default tab mode the two tabs make one break, so unlike the comma file no empty line
  // appears between "Doe, John" and "555".
  const std::string source = dir.Write("a.txt", "Smith\t\"Doe, John\"\t\t555\n");
  NbImportFile(list, source, TNbImportFormat::Tab);
  EXPECT_EQ(Entries(list), "1 Old: Old/\n2 Smith: Smith/Doe, John/555/\n");
}

TEST_F(NbImportFileTest, Utf16FileWithTitleOutsideWindows1252) {
  // "Ωmega,x" in UTF-16LE: the title has "?" where Windows-1252 lacks the
  // letter, the text keeps it.
  const std::string source = dir.Write("u.csv", std::string("\xFF\xFE\xA9\x03m\0,\0x\0", 10));
  // The report names the encoding the bytes were read as, here taken from the UTF-16LE mark.
  const TNbImportReport report = NbImportFile(list, source, TNbImportFormat::Comma);
  EXPECT_EQ(report.Encoding, "UTF-16LE");
  EXPECT_EQ(Entries(list), "1 Old: Old/\n2 ?m: \xCE\xA9m/x/\n");
}

TEST_F(NbImportFileTest, TextAndRtfFilesAreOneEntryEach) {
  // A text file becomes one entry titled by its first line. Braces and the backslash must survive
  // the trip into RTF and back as literal text.
  NbImportFile(list, dir.Write("t.txt", "Title line\r\nsecond {brace} \\ line\r\n"),
               TNbImportFormat::Text);
  // An RTF file is also one entry, titled by its first paragraph. The \cf1 colour, red 255 in the
  // colour table, is expected as the entry's Color.
  NbImportFile(list,
               dir.Write("r.rtf", "{\\rtf1\\ansi{\\colortbl;\\red255\\green0\\blue0;}"
                                  "\\cf1 Red title\\par body\\par}"),
               TNbImportFormat::Rtf);
  EXPECT_EQ(Entries(list), "1 Old: Old/\n2 Title line: Title line/second {brace} \\ line/\n"
                           "3 Red title: Red title/body/\n");
  EXPECT_EQ(list.Folders(0).Items(2)->Color, 0x0000FF); // $00BBGGRR
}

TEST_F(NbImportFileTest, DataFileMergedWithRenumbering) {
  // Data-file entries carry their id and title in the comment markers. Id 1 collides with the
  // seeded entry and is renumbered to the next free id 2, while 9 is free and kept. Report.Ids
  // lists the ids actually given.
  const std::string source =
      dir.Write("old.dat", "<!--*NB*1*--><!--*NBT*One*-->\r\n{\\rtf1 One\\par}\r\n"
                           "<!--*NB*9*--><!--*NBT*Nine*-->\r\n{\\rtf1 Nine\\par}\r\n");
  const TNbImportReport report = NbImportFile(list, source, TNbImportFormat::DataFile);
  EXPECT_EQ(report.Ids, (std::vector<std::string>{"2", "9"}));
  EXPECT_EQ(Entries(list), "1 Old: Old/\n2 One: One/\n9 Nine: Nine/\n");
}

TEST_F(NbImportFileTest, DataFileUnderAnotherPasswordChangesNothing) {
  // The file is enciphered with one password and the list carries another. The import must throw
  // ENbDataCrypt before adding anything.
  const std::string source = dir.Write(
      "enc.dat", NbEncipher("<!--*NB*5*--><!--*NBT*S*-->\r\nx\r\n", "secret", TNbCipher::Legacy));
  list.Password = "other";
  EXPECT_THROW(NbImportFile(list, source, TNbImportFormat::DataFile), ENbDataCrypt);
  EXPECT_EQ(Entries(list), "1 Old: Old/\n");
}

// A format, the file's content and a piece of text the error message must contain.
struct FailureCase {
  const char *name;
  TNbImportFormat format;
  std::string file; // made in the folder unless empty
  std::string message;
};

class NbImportFailures : public NbImportFileTest,
                         public testing::WithParamInterface<FailureCase> {};

TEST_P(NbImportFailures, MessageAndNothingAdded) {
  // An empty file field points at a path that is never written, so the open itself fails.
  const std::string path =
      GetParam().file.empty() ? dir.File("missing.csv") : dir.Write("f", GetParam().file);
  // Catches any std::exception and only checks that the message contains the expected text, so the
  // exception's type is not pinned.
  try {
    NbImportFile(list, path, GetParam().format);
    FAIL() << "no error";
  } catch (const std::exception &e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
  EXPECT_EQ(Entries(list), "1 Old: Old/\n");
}

// A plain-text file read as a data file is expected to fail with the password message, like a data
// file under the wrong password.
const FailureCase kFailureCases[] = {
    {"MissingFile", TNbImportFormat::Comma, "", "Cannot open file"},
    {"VCardWithoutCards", TNbImportFormat::VCard, "hello\r\n", "holds no vCard"},
    {"DataFileThatIsNoDataFile", TNbImportFormat::DataFile, "just text\r\n", "Invalid password"},
};
INSTANTIATE_TEST_SUITE_P(Files, NbImportFailures, testing::ValuesIn(kFailureCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(NbImportFileTest, FolderIsRefused) {
  // A folder path must be refused with EFOpenError and leave the seeded entry alone.
  EXPECT_THROW(NbImportFile(list, dir.Path(), TNbImportFormat::Text), EFOpenError);
  EXPECT_EQ(Entries(list), "1 Old: Old/\n");
}

TEST_F(NbImportFileTest, FileLargerThanTheLimitIsRefusedBeforeReading) {
  // A sparse file of 2 GiB: no disk is used, and the reader refuses it by size.
  const std::string path = dir.File("huge.csv");
  // 2 << 30 bytes is 2 GiB. Extending a one-byte file this far leaves a hole, so no data is
  // actually written.
  std::filesystem::resize_file(dir.Write("huge.csv", "a"), std::uintmax_t{2} << 30);
  try {
    NbImportFile(list, path, TNbImportFormat::Comma);
    FAIL() << "no error";
  } catch (const EReadError &e) {
    EXPECT_NE(std::string(e.what()).find("is too large"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Entries(list), "1 Old: Old/\n");
}

TEST_F(NbImportFileTest, BinaryJunkGivesExactRows) {
  // Two hundred thousand bytes of fixed pseudo-random noise, so every run feeds the reader the
  // same junk.
  std::string junk;
  std::uint32_t seed = 7;
  for (int i = 0; i < 200000; ++i) {
    // A linear congruential step. Its top byte, seed >> 24, is taken each round because the low
    // bits of such a generator repeat quickly.
    seed = seed * 1103515245u + 12345u;
    junk += static_cast<char>(seed >> 24);
  }
  const std::string path = dir.Write("junk.csv", junk);
  const TNbImportReport report = NbImportFile(list, path, TNbImportFormat::Comma);
  // Each row with text gives an entry, as the reader splits the decoded text.
  const auto rows = NbSplitDelimited(NbDecodeImportText(junk).Utf8, ',');
  // Counts rows of the default split that have at least one field. The import is expected to add
  // exactly these and skip the empty ones.
  int withText = 0;
  for (const auto &row : rows)
    withText += row.empty() ? 0 : 1;
  EXPECT_EQ(report.Added, withText);
  // The folder holds the seeded entry plus the added ones, so nothing else may appear or be lost.
  EXPECT_EQ(list.Folders(0).Count(), 1 + withText);
}

TEST_F(NbImportFileTest, HundredThousandRows) {
  // Each row has a name, a quoted street and a number, so no header is found and the first field
  // titles each entry.
  std::string text;
  for (int i = 0; i < 100000; ++i)
    text += "Person " + std::to_string(i) + ",\"Elm Street " + std::to_string(i) + "\",555\r\n";
  const TNbImportReport report =
      NbImportFile(list, dir.Write("big.csv", text), TNbImportFormat::Comma);
  EXPECT_EQ(report.Added, 100000);
  // Index 100000 is the last entry, because index 0 is the seeded "Old". Its id, 100001, shows the
  // numbering ran on without gaps.
  EXPECT_EQ(list.Folders(0).Items(100000)->Title, "Person 99999");
  EXPECT_EQ(list.Folders(0).Items(100000)->Id(), "100001");
}

TEST(NbPlainLinesToRtf, ReadsBackAsTheLines) {
  // Braces, a backslash, a tab and an empty line must all read back exactly, each line ending in
  // CRLF.
  const std::string rtf = NbPlainLinesToRtf({"a {b}", "", "c\\d\te"});
  EXPECT_EQ(RtfToPlainTextUtf8(rtf), "a {b}\r\n\r\nc\\d\te\r\n");
}

} // namespace

namespace {

// A spreadsheet written by LibreOffice Calc as CSV and as tab-separated text
// (UTF-8), imported: the header row labels the fields, the cell with a line
// break stays one field, quotes and commas inside cells are kept.
TEST(NbImportLibreOffice, CalcCsvAndTsv) {
  // The test needs a LibreOffice install. The macro skips without one, or fails when running in
  // CI.
  if (!HaveLibreOffice()) QV_SKIP_OR_FAIL_IN_CI("soffice is not installed");
  TempDir dir;
  // Wraps XML in a string-typed spreadsheet cell of the flat OpenDocument format.
  const auto cell = [](const std::string &xml) {
    return "<table:table-cell office:value-type=\"string\">" + xml + "</table:table-cell>";
  };
  const std::string row1 = cell("<text:p>First Name</text:p>") +
                           cell("<text:p>Home Street</text:p>") + cell("<text:p>Notes</text:p>");
  // Two text:p paragraphs in one cell give a line break inside that cell's field. The quotes and
  // the comma in the third cell must survive CSV quoting.
  const std::string row2 = cell("<text:p>Zo\xC3\xAB</text:p>") +
                           cell("<text:p>1 Main St</text:p><text:p>Apt 2</text:p>") +
                           cell("<text:p>says \"hi\", often</text:p>");
  // An empty cell in Bob's row leaves his Home Street field empty, so it must not appear in his
  // entry.
  const std::string row3 =
      cell("<text:p>Bob</text:p>") + "<table:table-cell/>" + cell("<text:p>x;y, z</text:p>");
  // Writes the sheet as a flat OpenDocument file, which LibreOffice converts below.
  dir.Write("book.fods",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
            "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body>"
            "<office:spreadsheet><table:table table:name=\"Contacts\"><table:table-row>" +
                row1 + "</table:table-row><table:table-row>" + row2 +
                "</table:table-row><table:table-row>" + row3 +
                "</table:table-row></table:table></office:spreadsheet></office:body>"
                "</office:document>\n");
  // 44 or 9: the delimiter; 34: the quote; 76: UTF-8.
  const std::pair<const char *, const char *> kConversions[] = {
      {"csv", "csv:Text - txt - csv (StarCalc):44,34,76"},
      {"tsv", "tsv:Text - txt - csv (StarCalc):9,34,76"}};
  // Each conversion is imported into a fresh list, so the two results are checked separately
  // against the same expectation.
  for (const auto &[extension, filter] : kConversions) {
    const TLibreOfficeConversion converted = LibreOfficeConvert(dir, "book.fods", filter);
    ASSERT_EQ(converted.failure, "") << extension;
    // The converted file is looked for in the out folder under the temporary directory.
    const std::string path = dir.File(std::string("out/book.") + extension);
    TNbDataList list;
    const TNbImportReport report = NbImportFile(
        list, path, extension[0] == 'c' ? TNbImportFormat::Comma : TNbImportFormat::Tab);
    EXPECT_TRUE(report.HeaderRow) << extension;
    // The title holds "\xEB", ë in Windows-1252, while the text keeps the UTF-8 form. The
    // first-name column titles the entry and heads the text without a label.
    EXPECT_EQ(Entries(list), "1 Zo\xEB: Zo\xC3\xAB/Home Street: 1 Main "
                             "St/Apt 2/Notes: says \"hi\", often/\n"
                             "2 Bob: Bob/Notes: x;y, z/\n")
        << extension << ":\n"
        << converted.bytes;
  }
}

} // namespace

namespace {

// The rows of the contact exports of the corpus, split with the comma by
// columns (as files with a header row are read), against Python's csv module
// on the same text: every field the same, but that a line break is "\n"
// however it was written (a lone CR too). The Shift_JIS file (read as
// Windows-1252 here) and the one with semicolons are left to other tests, and
// in thunderbird_tab_comma_mixed.csv a tab ends a field by our rule (a
// character below the space), where Python keeps it in the field.
TEST(NbImportCorpus, CommaRowsAsPythonsCsvReadsThem) {
  // Reads the CSV files of the corpus folder. The test is skipped when the corpus is absent.
  const std::filesystem::path folder = std::filesystem::path(QV_CORPUS_DIR) / "csv";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
  int files = 0;
  std::string differing;
  for (const auto &file : std::filesystem::directory_iterator(folder)) {
    const std::filesystem::path path = file.path();
    // Each .csv file has a neighbouring ".ref.json" file holding its delimiter, its encoding and
    // the rows to expect.
    if (path.extension() != ".csv") continue;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::ifstream refIn(path.string() + ".ref.json", std::ios::binary);
    const Json reference =
        JsonReader(std::string(std::istreambuf_iterator<char>(refIn), {})).Read();
    if (reference["delimiter"].text != "," || reference["encoding"].text == "shift_jis" ||
        path.filename() == "thunderbird_tab_comma_mixed.csv")
      continue;
    ++files;
    // Splits in column-keeping mode, like a file with a header row.
    const auto rows = NbSplitDelimited(NbDecodeImportText(bytes).Utf8, ',', true);
    std::vector<std::vector<std::string>> theirs;
    for (const Json &row : reference["rows"].items) {
      theirs.emplace_back();
      for (const Json &field : row.items) {
        std::string text = field.text;
        // CRLF is turned into "\n" before lone CRs are. In the other order, each CRLF would become
        // two line breaks.
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
          text.replace(at, 2, "\n");
        std::replace(text.begin(), text.end(), '\r', '\n');
        theirs.back().push_back(text);
      }
    }
    // Collects every differing file instead of stopping at the first one, so one run shows all the
    // mismatches.
    if (rows != theirs)
      differing += path.filename().string() + ":\n" + Dump(rows) + "reference:\n" + Dump(theirs);
  }
  // Requires at least 20 files to have been compared, so a corpus that is nearly all skipped does
  // not pass.
  EXPECT_GE(files, 20);
  EXPECT_EQ(differing, "");
}

// ---- progress inside one file ----------------------------------------------

// Every call of the progress callback, and a cancel at the call that first
// reaches cancelAt (of the total).
struct TProgressLog {
  // Each (done, total) pair in the order the import reported it.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Calls;
  double CancelAt = 2; // past the end: never
  TNbImportProgress Callback() {
    // Captures this, so the log must outlive the import call it is passed to.
    return [this](std::uint64_t done, std::uint64_t total) {
      Calls.emplace_back(done, total);
      // Returns false, asking to cancel, at the first call where done reaches CancelAt of total.
      // For example, with total 1000 and CancelAt 0.75, the call with done 750 or more answers
      // false.
      return static_cast<double>(done) < CancelAt * static_cast<double>(total);
    };
  }
};

// A comma file of rows rows, about 100 bytes each.
std::string ManyRows(int rows) {
  // Each row is a name, a street padded with 60 "x", and a number, ending in CRLF.
  std::string text;
  for (int i = 0; i < rows; ++i)
    text += "Name " + std::to_string(i) + ",Street " + std::string(60, 'x') + ",555-" +
            std::to_string(i) + "\r\n";
  return text;
}

struct ProgressCase {
  const char *name;
  TNbImportFormat format;
  std::string file; // written as "source"
  std::size_t minCalls;
};

class NbImportProgressCases : public NbImportFileTest,
                              public testing::WithParamInterface<ProgressCase> {};

// Per case: how many calls at least must come, and the file to import.
TEST_P(NbImportProgressCases, ClimbsThroughTheFileToItsEnd) {
  const ProgressCase &c = GetParam();
  const std::string source = dir.Write("source", c.file);
  TProgressLog log;
  // The empty braces pass the default for the fourth argument, ahead of the progress callback.
  NbImportFile(list, source, c.format, {}, log.Callback());
  ASSERT_GE(log.Calls.size(), c.minCalls);
  // Progress runs over twice the file size: reading is one half and making the entries the other.
  const std::uint64_t total = 2 * c.file.size();
  // The first call must report 0 done, and the last must report the whole total, for every format.
  EXPECT_EQ(log.Calls.front(), std::make_pair(std::uint64_t{0}, total));
  EXPECT_EQ(log.Calls.back(), std::make_pair(total, total));
  bool readWhole = false;
  for (std::size_t i = 1; i < log.Calls.size(); ++i) {
    // Done may stay the same between calls but never go back, and total must stay the same
    // throughout.
    EXPECT_LE(log.Calls[i - 1].first, log.Calls[i].first) << "call " << i;
    EXPECT_EQ(log.Calls[i].second, total);
    // Some call must report exactly the file size, which marks the end of reading, halfway through
    // the total.
    readWhole = readWhole || log.Calls[i].first == c.file.size();
  }
  EXPECT_TRUE(readWhole) << "the reading's end is told";
}

// The three small files need at least the start, the end of reading and the end.
const ProgressCase kProgressCases[] = {
    // 12 MB: three pieces read, then the entries in steps of 1/256.
    {"LargeCommaFile", TNbImportFormat::Comma, ManyRows(120000), 4 + 256},
    {"SmallTextFile", TNbImportFormat::Text, "one line\r\n", 3},
    {"RtfFile", TNbImportFormat::Rtf, "{\\rtf1\\ansi Hello\\par}", 3},
    {"DataFile", TNbImportFormat::DataFile,
     "<!--*NB*1*--><!--*NBT*A*--><!--*NBC*clBlack*-->\r\n{\\rtf1 A\\par}\r\n", 3},
};

INSTANTIATE_TEST_SUITE_P(Formats, NbImportProgressCases, testing::ValuesIn(kProgressCases),
                         [](const auto &row) { return std::string(row.param.name); });

struct CancelCase {
  const char *name;
  double cancelAt; // of the total: reading is the first half
};

class NbImportCancelCases : public NbImportFileTest,
                            public testing::WithParamInterface<CancelCase> {};

TEST_P(NbImportCancelCases, LeavesTheListAsItWas) {
  // Roughly 6 MB, so progress is reported many times in both halves.
  const std::string source = dir.Write("big.csv", ManyRows(60000));
  // Cleared so the test can tell whether a cancelled import marked the folder as changed.
  list.Folders(0).Modified = false;
  TProgressLog log;
  log.CancelAt = GetParam().cancelAt;
  try {
    NbImportFile(list, source, TNbImportFormat::Comma, {}, log.Callback());
    ADD_FAILURE() << "not cancelled";
  } catch (const EAbort &e) {
    // EAbort is expected to carry this exact message.
    EXPECT_STREQ(e.what(), "Operation aborted");
  }
  EXPECT_EQ(Entries(list), "1 Old: Old/\n");
  EXPECT_FALSE(list.Folders(0).Modified);
  // The cancel was heard at once: no call after the one answered false.
  ASSERT_FALSE(log.Calls.empty());
  // The last call reported must be the one that answered false, with done at or past the cancel
  // point. So no call comes after the cancel.
  EXPECT_GE(static_cast<double>(log.Calls.back().first),
            GetParam().cancelAt * static_cast<double>(log.Calls.back().second));
}

// 0.1 cancels during reading, 0.75 during the making of entries, and 1.0 at the final call where
// done equals total. Even that last moment must leave the list and its Modified flag unchanged.
const CancelCase kCancelCases[] = {
    {"WhileReading", 0.1},
    {"WhileMakingTheEntries", 0.75},
    {"AtTheLastCallBeforeAdding", 1.0},
};

INSTANTIATE_TEST_SUITE_P(Moments, NbImportCancelCases, testing::ValuesIn(kCancelCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace

// Notebook records and data files: the text format, the id index, the merge
// modes, loading, merging and saving folders.
#include "notebook/NbData.h"

#include "foundation/QVColors.h"
#include "notebook/tests/CheapStrongCost.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

namespace {

// A folder as text: "id|title|colour|content" per entry, CR LF shown as "/".
std::string Dump(const TNbData &folder) {
  // Each item is "[id|title|colour|content]", with items joined by single spaces. Content is
  // rewritten so a test can tell whether every line end became CR LF: "x\r\ny\n" dumps as "x/y?".
  std::string out;
  for (int i = 0; i < folder.Count(); ++i) {
    const TNbObject *e = folder.Items(i);
    const std::string_view text = e->Content;
    std::string content;
    for (std::size_t k = 0; k < text.size(); ++k) {
      // compare() takes at most two characters from k, so at the last character it cannot match.
      // The ++k skips the LF of a pair, so the pair yields one "/" and no "?".
      if (text.compare(k, 2, "\r\n") == 0) {
        content += '/';
        ++k;
      } else if (text[k] == '\r' || text[k] == '\n') {
        content += '?'; // a line end that was not made CR LF
      } else {
        content += text[k];
      }
    }
    // The separator goes only between items, so an empty folder dumps as "".
    if (!out.empty()) out += ' ';
    out += "[" + e->Id() + "|" + e->Title + "|" + ColorToString(e->Color) + "|" + content + "]";
  }
  return out;
}

// The three markers always come out in the order id, title, colour, each closed by "*-->". Tests
// that need another order or a missing marker spell the text out instead.
std::string Header(const std::string &id, const std::string &title, const std::string &color) {
  return "<!--*NB*" + id + "*--><!--*NBT*" + title + "*--><!--*NBC*" + color + "*-->";
}

// Each case reads one header and the content "body\r\n". Markers match in any letter case and any
// order. A colour may be a name, "$" hex or decimal, and anything unparseable becomes 0. A missing
// marker leaves the title empty, and so does a value with no "*-->" after it. A value runs to the
// first "*-->", so "a*b" keeps its inner star. Title bytes are kept as given.
TEST(NbObject, HeaderValues) {
  struct Case {
    const char *name;
    std::string header;
    std::string id, title;
    TColor color;
  } cases[] = {
      {"plain", Header("12", "Shopping", "clTeal"), "12", "Shopping", 0x808000},
      {"markers_in_any_case", "<!--*nb*7*--><!--*nbt*Case Kept*--><!--*Nbc*clred*-->", "7",
       "Case Kept", 0x0000FF},
      {"markers_in_any_order", "<!--*NB*3*--><!--*NBC*$00FF8000*--><!--*NBT*t*-->", "3", "t",
       0x00FF8000},
      {"decimal_colour", Header("1", "a", "255"), "1", "a", 255},
      {"system_colour", Header("1", "a", "clWindowText"), "1", "a", 0x80000008},
      {"bad_colour_is_black", Header("1", "a", "teal-ish"), "1", "a", 0},
      {"missing_title_marker", "<!--*NB*9*--><!--*NBC*clRed*-->", "9", "", 0x0000FF},
      {"value_without_end_marker", "<!--*NB*9*--><!--*NBT*no end", "9", "", 0},
      {"value_up_to_next_end_marker", "<!--*NB*a*b*--><!--*NBT*x*-->*-->", "a*b", "x", 0},
      {"windows_1252_title", Header("1", "Caf\xE9 \x80", "clNone"), "1", "Caf\xE9 \x80",
       0x1FFFFFFF},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TNbObject entry;
    // Header and content are passed apart, and the content must come back verbatim, CR LF
    // included.
    entry.ReadFromText(c.header, "body\r\n");
    EXPECT_EQ(entry.Id(), c.id);
    EXPECT_EQ(entry.Title, c.title);
    EXPECT_EQ(entry.Color, c.color);
    // A freshly read entry shows the colour it stores.
    EXPECT_EQ(entry.DisplayColor, c.color);
    EXPECT_EQ(entry.Content, "body\r\n");
    EXPECT_FALSE(entry.IsFolder);
  }
}

// WriteToText emits the header markers, CR LF, the content with whitespace (spaces, tabs, line
// ends) trimmed from both ends, then one CR LF. A colour that has a name is written by name. Any
// other colour is written as "$" and eight hex digits.
TEST(NbObject, RecordTextByteForByte) {
  TNbObject entry;
  entry.SetValues("5", "Title", false, 0x00FF8000, " \r\n\tFirst line\r\nsecond \r\n\r\n");
  std::string text;
  entry.WriteToText(text);
  EXPECT_EQ(text, "<!--*NB*5*-->"          // id
                  "<!--*NBT*Title*-->"     // title
                  "<!--*NBC*$00FF8000*-->" // colour without a name
                  "\r\n"
                  "First line\r\nsecond" // content trimmed at both ends
                  "\r\n");

  // Empty content still produces an empty line, so the record ends in two CR LFs.
  TNbObject empty;
  empty.SetValues("6", "", false, 0x008000, "");
  text.clear();
  empty.WriteToText(text);
  EXPECT_EQ(text, "<!--*NB*6*--><!--*NBT**--><!--*NBC*clGreen*-->\r\n\r\n");

  // Photo entries add the image and local markers after the colour, and a true flag is written as
  // "true".
  TNbThnObject photo;
  photo.SetValues("2", "Beach", false, 0, "{\\rtf1 x}");
  photo.ImageFile = "pics/beach.jpg";
  photo.Local = true;
  text.clear();
  photo.WriteToText(text);
  EXPECT_EQ(text, "<!--*NB*2*--><!--*NBT*Beach*--><!--*NBC*clBlack*-->"
                  "<!--*NBIMG*pics/beach.jpg*-->" // image file
                  "<!--*NBL*true*-->"             // local flag
                  "\r\n{\\rtf1 x}\r\n");
}

// The NBL value decides Local. Empty gives false. Text starting with t or T gives true, and text
// starting with f or F gives false. An integer gives true unless it is zero. Other text, such as
// "yes", gives false.
TEST(NbThnObject, LocalFlag) {
  struct Case {
    const char *name, *value;
    bool local;
  } cases[] = {{"empty", "", false},          {"true", "true", true},    {"upper_T", "T", true},
               {"tiny_t", "tomato", true},    {"false", "false", false}, {"f", "F", false},
               {"number", "2", true},         {"zero", "0", false},      {"negative", "-1", true},
               {"not_a_number", "yes", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TNbThnObject photo;
    // The same header line carries the photo markers after the three ordinary ones; the content is
    // empty.
    photo.ReadFromText(Header("1", "p", "0") + "<!--*NBIMG*a.jpg*--><!--*NBL*" + c.value + "*-->",
                       "");
    EXPECT_EQ(photo.ImageFile, "a.jpg");
    EXPECT_EQ(photo.Local, c.local);
  }
}

// GetCaption format letters: "i" is the id, "t" the title, "it" is id " - " title, "d" a short
// date and "dd" a long date read from a "yyyy/mm/dd" id. An impossible date falls back to the id.
// A non-numeric year counts as 0, so "abcd/05/06" gives "05/06/00". Missing parts default to 1, so
// "2007" gives "01/01/07".
TEST(NbObject, Captions) {
  // Pins the time locale so the day and month names in the long-date case do not depend on the
  // machine running the test.
  std::setlocale(LC_TIME, "C");
  struct Case {
    const char *name, *id, *format, *caption;
  } cases[] = {
      {"id", "2004/05/06", "i", "2004/05/06"},
      {"title", "2004/05/06", "t", "Pay day"},
      {"diary_style", "2004/05/06", "it", "2004/05/06 - Pay day"},
      {"short_date", "2004/05/06", "dt", "05/06/04 - Pay day"},
      {"long_date", "2004/05/06", "ddt", "Thursday, 6 May 2004 - Pay day"},
      {"impossible_date_shows_the_id", "2004/02/30", "dt", "2004/02/30 - Pay day"},
      {"year_not_a_number", "abcd/05/06", "dt", "05/06/00 - Pay day"},
      {"short_id_takes_defaults", "2007", "dt", "01/01/07 - Pay day"},
      {"numeric_id", "17", "it", "17 - Pay day"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TNbObject entry;
    entry.SetValues(c.id, "Pay day", false, 0, "");
    EXPECT_EQ(entry.GetCaption(c.format), c.caption);
  }
  // A folder's caption is its title whatever format letters are asked for.
  TNbObject folder;
  folder.SetValues("", "Work", true, 0, "");
  EXPECT_EQ(folder.GetCaption("dt"), "Work");

  // For a photo the image file takes the place of the id in the caption.
  TNbThnObject photo;
  photo.SetValues("3", "Beach", false, 0, "");
  photo.ImageFile = "beach.jpg";
  EXPECT_EQ(photo.GetCaption("i"), "beach.jpg");
  EXPECT_EQ(photo.GetCaption("t"), "Beach");
  EXPECT_EQ(photo.GetCaption("it"), "beach.jpg - Beach");
}

// A record starts only where a line begins with the id marker. CR LF, lone LF and lone CR each end
// a line and are stored as CR LF. For "\r\nx\n\r\ry\r\n" after the header, x, two empty lines and
// y give "x///y/". Text before the first record is dropped. A marker further along a line stays
// content. A header that starts with the title marker yields no record at all.
TEST(NbDataList, RecordsInText) {
  struct Case {
    const char *name;
    std::string text;
    const char *dump;
  } cases[] = {
      {"crlf", Header("1", "a", "clRed") + "\r\nx\r\ny\r\n" + Header("2", "b", "0") + "\r\nz\r\n",
       "[1|a|clRed|x/y/] [2|b|clBlack|z/]"},
      {"lf_only", Header("1", "a", "0") + "\nx\ny\n", "[1|a|clBlack|x/y/]"},
      {"cr_only", Header("1", "a", "0") + "\rx\ry\r", "[1|a|clBlack|x/y/]"},
      {"mixed_and_empty_lines", Header("1", "a", "0") + "\r\nx\n\r\ry\r\n", "[1|a|clBlack|x///y/]"},
      {"last_line_without_end", Header("1", "a", "0") + "\r\nx", "[1|a|clBlack|x/]"},
      {"header_without_content", Header("1", "a", "0"), "[1|a|clBlack|]"},
      {"lines_before_first_record_ignored", "junk\r\nmore\r\n" + Header("1", "a", "0") + "\r\n",
       "[1|a|clBlack|]"},
      {"marker_not_at_column_one_is_content",
       Header("1", "a", "0") + "\r\nx " + Header("2", "b", "0") + "\r\n",
       "[1|a|clBlack|x <!--*NB*2*--><!--*NBT*b*--><!--*NBC*0*-->/]"},
      {"title_marker_first_gives_nothing", "<!--*NBT*t*--><!--*NB*1*-->\r\nx\r\n", ""},
      {"empty", "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TNbDataList list;
    // Reading into folder 0 with nbmKeep; every case, even the empty text, leaves the folder
    // marked Modified.
    list.ReadEntriesFromText(c.text, 0, nbmKeep);
    EXPECT_EQ(Dump(list.Folders(0)), c.dump);
    EXPECT_TRUE(list.Folders(0).Modified);
  }
}

// A file with the id 1 twice and a third record, read with each merge mode
// into a folder that already holds 1 and 4.
TEST(NbDataList, MergeModes) {
  // Two records share id 1, so each mode must settle the clash within the file as well as against
  // the folder.
  const std::string file = Header("1", "first", "0") + "\r\nA\r\n" + Header("1", "second", "0") +
                           "\r\nB\r\n" + Header("3", "third", "0") + "\r\nC\r\n";
  struct Case {
    const char *name;
    int mode;
    const char *dump;
  } cases[] = {
      {"keep", nbmKeep, "[1|old|clBlack|o] [4|four|clBlack|f] [3|third|clBlack|C/]"},
      {"replace", nbmReplace, "[1|second|clBlack|B/] [4|four|clBlack|f] [3|third|clBlack|C/]"},
      {"renumber", nbmRenumber,
       "[1|old|clBlack|o] [4|four|clBlack|f] [5|first|clBlack|A/] [6|second|clBlack|B/] "
       "[3|third|clBlack|C/]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("in.dat", file);
    TNbDataList list;
    // PutEntry takes id, title, mode, folder index, colour and content.
    list.PutEntry("1", "old", nbmKeep, 0, 0, "o");
    list.PutEntry("4", "four", nbmKeep, 0, 0, "f");
    // Cleared so the check after the merge shows that the merge itself set the flag.
    list.Folders(0).Modified = false;
    list.MergeFile(dir.File("in.dat"), 0, c.mode);
    EXPECT_EQ(Dump(list.Folders(0)), c.dump);
    EXPECT_TRUE(list.Folders(0).Modified); // a merge is not a load
  }
}

// Unlike a merge, LoadFolder first drops the folder's entries (id 9 is gone). Of two equal ids it
// keeps the first. It leaves the folder unmodified and marked Loaded.
TEST(NbDataList, LoadKeepsTheFirstOfTwoIds) {
  TempDir dir;
  dir.Write("d.dat", Header("2004/05/06", "one", "0") + "\r\nA\r\n" +
                         Header("2004/05/06", "two", "0") + "\r\nB\r\n");
  TNbDataList list;
  list.PutEntry("9", "gone", nbmKeep, 0, 0, "");
  list.LoadFolder(dir.File("d.dat"), 0);
  EXPECT_EQ(Dump(list.Folders(0)), "[2004/05/06|one|clBlack|A/]");
  EXPECT_FALSE(list.Folders(0).Modified);
  EXPECT_TRUE(list.Folders(0).Loaded);
}

// A large file (mapped) replaces the folder's old entries and ends up as a
// small file would leave it: the first of two equal ids kept, contents shared
// with the file's bytes, and new content replaces a slice without touching
// the others.
TEST(NbDataList, LargeFileLoad) {
  std::string text;
  int records = 0;
  // Appends records of about 1 KB until the text reaches 9 MiB. The ids are 0, 1, 2 and so on, and
  // each body repeats the letter 'a' + id % 26. records ends up as the number of such records.
  for (; text.size() < (std::size_t{9} << 20); ++records)
    text += Header(std::to_string(records), "t" + std::to_string(records), "clTeal") + "\r\n" +
            std::string(1000, 'a' + records % 26) + "\r\n";
  // A late duplicate of id 5 must be dropped, so the folder's count stays at records.
  text += Header("5", "again", "0") + "\r\nlater\r\n";
  TempDir dir;
  dir.Write("big.dat", text);
  // The same text read from memory with nbmKeep is the reference the mapped load must match.
  TNbDataList expected;
  expected.ReadEntriesFromText(text, 0, nbmKeep);

  TNbDataList list;
  // An entry that the load must remove; at 253 its id is no longer found.
  list.PutEntry("old", "gone", nbmKeep, 0, 0, "x");
  list.LoadFolder(dir.File("big.dat"), 0);
  TNbData &folder = list.Folders(0);
  ASSERT_EQ(folder.Count(), records);
  EXPECT_EQ(Dump(folder), Dump(expected.Folders(0)));
  EXPECT_EQ(list.FindEntryById("old"), nullptr);
  // id 5 still belongs to its first record, "t5", not to the later "again".
  EXPECT_EQ(list.FindEntryById("5")->Title, "t5");
  EXPECT_FALSE(folder.Modified);
  TNbObject *first = folder.Items(0);
  TNbObject *second = folder.Items(1);
  EXPECT_TRUE(first->Content.Shared());
  // Assigning new content detaches this entry from the file's bytes. The next line checks that,
  // and the one after checks that the neighbour still reads its own slice.
  first->Content = std::string("new\r\n");
  EXPECT_FALSE(first->Content.Shared());
  // Record 1's body is the letter 'a' + 1 = 'b'.
  EXPECT_EQ(second->Content, std::string(1000, 'b') + "\r\n");
  // The largest numeric id is records - 1, so the next free one is records.
  EXPECT_EQ(list.NextNumericId(), std::to_string(records));
}

// With an IdGenerator set, renumbering a clashing id takes the generator's value instead of the
// next numeric id.
TEST(NbDataList, DiaryMergeTakesTheGeneratorsId) {
  TempDir dir;
  dir.Write("old.dat", Header("2004/05/06", "imported", "0") + "\r\nI\r\n");
  TNbDataList list;
  list.IdGenerator = [] { return std::string("2010/01/02"); }; // the calendar's date
  list.PutEntry("2004/05/06", "mine", nbmKeep, 0, 0, "M");
  list.MergeFile(dir.File("old.dat"), 0, nbmRenumber);
  EXPECT_EQ(Dump(list.Folders(0)), "[2004/05/06|mine|clBlack|M] [2010/01/02|imported|clBlack|I/]");
}

TEST(NbDataList, PutEntry) {
  TNbDataList list;
  // The fifth argument becomes both the stored and the displayed colour.
  TNbObject *a = list.PutEntry("1", "a", nbmKeep, 0, clWhite, "x");
  EXPECT_EQ(a->DisplayColor, clWhite);
  list.Folders(0).Modified = false;
  // With keep, an existing id returns the existing entry unchanged, yet the folder still counts as
  // modified.
  EXPECT_EQ(list.PutEntry("1", "b", nbmKeep, 0, 0, "y"), a);
  EXPECT_TRUE(list.Folders(0).Modified); // modified in every case
  EXPECT_EQ(a->Title, "a");
  // Replace overwrites title and content in the same object rather than making a new one.
  EXPECT_EQ(list.PutEntry("1", "c", nbmReplace, 0, 0, "z"), a);
  EXPECT_EQ(Dump(list.Folders(0)), "[1|c|clBlack|z]");
  // Renumber adds a new entry under NextNumericId; "1" is the largest numeric id, so the new one
  // is "2".
  TNbObject *renumbered = list.PutEntry("1", "d", nbmRenumber, 0, 0, "w");
  EXPECT_EQ(renumbered->Id(), "2");
  EXPECT_EQ(list.Folders(0).Count(), 2);

  // Replacing an entry that lives in another folder marks that folder too.
  TNbData &second = list.AddFolder();
  list.PutEntry("7", "in second", nbmKeep, 1, 0, "");
  list.Folders(0).Modified = second.Modified = false;
  // The id is found in folder 1, so the replace changes the entry there even though folder 0 was
  // named. Folder 0 gains nothing.
  list.PutEntry("7", "changed", nbmReplace, 0, 0, "");
  EXPECT_TRUE(second.Modified);
  EXPECT_EQ(second.Items(0)->Title, "changed");
  EXPECT_EQ(list.Folders(0).Count(), 2);
}

// FindEntry matches ids exactly, letter case included. When an id is in several folders, a later
// folder wins. Within one folder, the first entry wins. A miss returns null and sets both indexes
// to -1.
TEST(NbDataList, FindAndLocate) {
  TNbDataList list;
  list.AddFolder();
  list.PutEntry("a", "folder 0 first", nbmKeep, 0, 0, "");
  // The lambda is called at once to build the second entry that shares id "a". It is added
  // directly, not through PutEntry.
  list.Folders(0).Add([] {
    auto e = std::make_unique<TNbObject>();
    e->SetValues("a", "folder 0 second", false, 0, "");
    return e;
  }());
  auto later = std::make_unique<TNbObject>();
  later->SetValues("a", "folder 1", false, 0, "");
  list.Folders(1).Add(std::move(later));

  int f = 0, e = 0;
  TNbObject *found = list.FindEntry("a", f, e);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Title, "folder 1"); // a later folder wins
  EXPECT_EQ(f, 1);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(list.FindEntry("A", f, e), nullptr); // case matters
  EXPECT_EQ(f, -1);
  EXPECT_EQ(e, -1);

  // Removing folder 1's entry leaves folder 0's two entries with id "a" as the only candidates.
  list.Folders(1).Delete(0);
  found = list.FindEntry("a", f, e);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Title, "folder 0 first"); // the first in the folder
  EXPECT_EQ(list.FindEntryById("a"), found);

  // Changing an id is seen by the index.
  found->SetId("b");
  EXPECT_EQ(list.FindEntryById("a")->Title, "folder 0 second");
  EXPECT_EQ(list.FindEntryById("b"), found);

  TNbObject *second = list.Folders(0).Items(1);
  EXPECT_TRUE(list.LocateEntry(second, f, e));
  // Encodes folder 0, entry 1 as 0 * 10 + 1.
  EXPECT_EQ(f * 10 + e, 1);
  TNbObject stranger;
  EXPECT_FALSE(list.LocateEntry(&stranger, f, e));
  // IndexOfFolderEntry maps a folder's own FolderEntry object back to that folder's index. An
  // ordinary entry gives -1.
  EXPECT_EQ(list.IndexOfFolderEntry(&list.Folders(1).FolderEntry()), 1);
  EXPECT_EQ(list.IndexOfFolderEntry(second), -1);
  EXPECT_TRUE(list.Folders(1).FolderEntry().IsFolder);
}

// NextNumericId is one more than the largest id that reads fully as an integer, across all
// folders. An empty list gives "1". Dates, "12x" and "$FF" are not counted, so the ids here give 7
// + 1 = 8. "-40" is counted but is smaller.
TEST(NbDataList, NextNumericId) {
  TNbDataList list;
  EXPECT_EQ(list.NextNumericId(), "1");
  for (const char *id : {"1", "2", "7", "2004/05/06", "-40", "12x", "$FF"})
    list.PutEntry(id, "", nbmKeep, 0, 0, "");
  EXPECT_EQ(list.NextNumericId(), "8");
  list.AddFolder();
  list.PutEntry("30", "", nbmKeep, 1, 0, "");
  EXPECT_EQ(list.NextNumericId(), "31");
  // The maximum is worked out again from what remains, not remembered.
  list.Folders(1).Delete(0); // the largest goes, the next is smaller again
  EXPECT_EQ(list.NextNumericId(), "8");
  // An id too large for 64 bits is not treated as a number, so it does not raise the next id.
  list.PutEntry("99999999999999999999", "", nbmKeep, 0, 0, ""); // beyond 64 bits: not a number
  EXPECT_EQ(list.NextNumericId(), "8");
}

// A new list holds one folder that is Loaded and unmodified. Clear marks the folder modified only
// when it removed something. Extract hands the entry out as a unique_ptr, drops it from the id
// index and marks the folder modified. Bad entry or folder indexes throw std::out_of_range.
TEST(NbDataList, FolderFlags) {
  TNbDataList list;
  TNbData &folder = list.Folders(0);
  EXPECT_TRUE(folder.Loaded);
  EXPECT_FALSE(folder.Modified);
  folder.Clear();
  EXPECT_FALSE(folder.Modified); // it held nothing
  list.PutEntry("1", "", nbmKeep, 0, 0, "");
  list.PutEntry("2", "", nbmKeep, 0, 0, "");
  folder.Modified = false;
  auto taken = folder.Extract(0);
  EXPECT_TRUE(folder.Modified);
  EXPECT_EQ(taken->Id(), "1");
  EXPECT_EQ(list.FindEntryById("1"), nullptr);
  folder.Modified = false;
  folder.Clear();
  EXPECT_TRUE(folder.Modified);
  EXPECT_THROW(folder.Delete(0), std::out_of_range);
  EXPECT_THROW(list.Folders(3), std::out_of_range);
}

// Deleting a folder removes it from its parent's Children and makes its children top-level. Later
// folders move down one index. Deleting the only folder leaves one new, empty, Loaded folder.
TEST(NbDataList, DeleteFolderUnlinksItAndNeverLeavesTheListEmpty) {
  TNbDataList list;
  TNbData &top = list.Folders(0);
  TNbData &middle = list.AddFolder();
  TNbData &bottom = list.AddFolder();
  middle.Parent = &top;
  top.Children = {&middle};
  bottom.Parent = &middle;
  middle.Children = {&bottom};
  list.DeleteFolder(1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(top.Children.empty());
  EXPECT_EQ(bottom.Parent, nullptr); // its child is top-level now
  EXPECT_EQ(&list.Folders(1), &bottom);
  // Removes top, so bottom becomes the only folder; the next steps then delete the last one.
  list.DeleteFolder(0);
  list.PutEntry("1", "", nbmKeep, 0, 0, "");
  list.DeleteFolder(0);
  ASSERT_EQ(list.Count(), 1); // the last one gives way to a new, empty folder
  EXPECT_EQ(list.Folders(0).Count(), 0);
  EXPECT_TRUE(list.Folders(0).Loaded);
  EXPECT_THROW(list.DeleteFolder(1), std::out_of_range);
}

// Entries whose ids are in SaveFolder's second argument are not written; here that is id 1. Saving
// clears Modified. Content is written trimmed, and an empty entry still gets its empty line.
// Loading gives the content a trailing CR LF, and saving again trims it off, so the two files
// match byte for byte.
TEST(NbDataList, SaveLoadRoundTripWithDefaultsLeftOut) {
  TempDir dir;
  TNbDataList list;
  list.PutEntry("1", "Help topic", nbmKeep, 0, 0, "default");
  list.PutEntry("2", "Mine", nbmKeep, 0, 0x00FF8000, "  {\\rtf1 mine}\r\n\r\n");
  list.PutEntry("3", "", nbmKeep, 0, 0, "");
  ASSERT_TRUE(list.SaveFolder(dir.File("n.dat"), {"1"}, 0));
  EXPECT_FALSE(list.Folders(0).Modified);
  EXPECT_EQ(dir.Read("n.dat"), Header("2", "Mine", "$00FF8000") + "\r\n{\\rtf1 mine}\r\n" +
                                   Header("3", "", "clBlack") + "\r\n\r\n");

  TNbDataList back;
  back.LoadFolder(dir.File("n.dat"), 0);
  EXPECT_EQ(Dump(back.Folders(0)), "[2|Mine|$00FF8000|{\\rtf1 mine}/] [3||clBlack|/]");
  // Saved again, the trailing CR LF of the read content is trimmed away.
  ASSERT_TRUE(back.SaveFolder(dir.File("again.dat"), {}, 0));
  EXPECT_EQ(dir.Read("again.dat"), dir.Read("n.dat"));
}

TEST(NbDataList, LoadFromLinesAndMissingFile) {
  TNbDataList list;
  // Lines before the first header are ignored, each content line gains CR LF, and a load from
  // lines leaves the folder unmodified.
  list.LoadFolderFromLines({"ignored", Header("1", "Topic", "clBlue"), "line 1", "line 2"}, 0);
  EXPECT_EQ(Dump(list.Folders(0)), "[1|Topic|clBlue|line 1/line 2/]");
  EXPECT_FALSE(list.Folders(0).Modified);

  TempDir dir;
  // A missing file does not throw. The load just leaves the folder empty and unmodified.
  list.LoadFolder(dir.File("missing.dat"), 0);
  EXPECT_EQ(list.Folders(0).Count(), 0);
  EXPECT_FALSE(list.Folders(0).Modified);
  list.PutEntry("5", "", nbmKeep, 0, 0, "");
  // Merging a missing file changes nothing.
  list.MergeFile(dir.File("missing.dat"), 0, nbmRenumber);
  EXPECT_EQ(list.Folders(0).Count(), 1);
}

// A password that fails to decipher the file throws ENbDataCrypt. On a load, the folder is left
// empty and unmodified. On a merge, the folder keeps what it held. Passwords differ by letter
// case, and a list with no password also throws on the enciphered file.
TEST(NbDataList, WrongPassword) {
  TempDir dir;
  TNbDataList writer;
  writer.Password = "secret";
  writer.PutEntry("1", "hidden", nbmKeep, 0, 0, "text");
  ASSERT_TRUE(writer.SaveFolder(dir.File("s.dat"), {}, 0));

  TNbDataList reader;
  reader.Password = "Secret";
  reader.PutEntry("8", "before", nbmKeep, 0, 0, "");
  try {
    reader.LoadFolder(dir.File("s.dat"), 0);
    FAIL() << "no exception";
  } catch (const ENbDataCrypt &e) {
    EXPECT_STREQ(e.what(), "Invalid password for crypted file");
  }
  EXPECT_EQ(reader.Folders(0).Count(), 0);
  EXPECT_FALSE(reader.Folders(0).Modified); // nothing would save over the file

  reader.PutEntry("8", "kept", nbmKeep, 0, 0, "");
  EXPECT_THROW(reader.MergeFile(dir.File("s.dat"), 0, nbmRenumber), ENbDataCrypt);
  EXPECT_EQ(Dump(reader.Folders(0)), "[8|kept|clBlack|]");

  TNbDataList noPassword; // an enciphered file read as plain text
  EXPECT_THROW(noPassword.LoadFolder(dir.File("s.dat"), 0), ENbDataCrypt);

  reader.Password = "secret";
  reader.LoadFolder(dir.File("s.dat"), 0);
  EXPECT_EQ(Dump(reader.Folders(0)), "[1|hidden|clBlack|text/]");
}

// A set password does not stop plain files from loading. The save after it writes an enciphered
// file with no readable markers, and that file loads back.
TEST(NbDataList, PasswordOnPlainFiles) {
  TempDir dir;
  const std::string plain = Header("1", "old", "0") + "\r\nx\r\n";
  dir.Write("p.dat", plain);
  TNbDataList list;
  list.Password = "p";
  list.LoadFolder(dir.File("p.dat"), 0); // still reads
  EXPECT_EQ(Dump(list.Folders(0)), "[1|old|clBlack|x/]");
  list.PutEntry("1", "new", nbmReplace, 0, 0, "y");
  ASSERT_TRUE(list.SaveFolder(dir.File("p.dat"), {}, 0));
  const std::string saved = dir.Read("p.dat");
  EXPECT_EQ(saved.size() % 7, 0u);
  EXPECT_EQ(saved.find("<!--*NB"), std::string::npos);
  list.LoadFolder(dir.File("p.dat"), 0);
  EXPECT_EQ(Dump(list.Folders(0)), "[1|new|clBlack|y/]");
}

// Writing with the strong cipher needs both settings, so tests set them together here.
void WriteStrong(TNbDataList &list, const std::string &password) {
  list.Password = password;
  list.Cipher = TNbCipher::Strong;
}

// A list set to the strong cipher writes strong files, in chunks across the
// save's pieces, and any list with the password reads them.
TEST(NbDataList, StrongCipherSaveAndLoad) {
  const TCheapStrongCost cost;
  TempDir dir;
  TNbDataList writer;
  WriteStrong(writer, "secret");
  // 3000 entries of 1000 bytes each make about 3 MB.
  for (int i = 1; i <= 3000; ++i) // about 3 MB: several save pieces, many chunks
    writer.PutEntry(std::to_string(i), "entry " + std::to_string(i), nbmKeep, 0, 0,
                    std::string(1000, static_cast<char>('a' + i % 26)));
  ASSERT_TRUE(writer.SaveFolder(dir.File("s.dat"), {}, 0));
  const std::string file = dir.Read("s.dat");
  // NbIsStrongFile tells the format from the bytes alone, and no title text appears in them.
  EXPECT_TRUE(NbIsStrongFile(file.data(), file.size()));
  EXPECT_EQ(file.find("entry 1"), std::string::npos);

  TNbDataList reader; // the legacy cipher for writing; reading finds the kind itself
  reader.Password = "secret";
  reader.LoadFolder(dir.File("s.dat"), 0);
  EXPECT_EQ(reader.Folders(0).Count(), 3000);
  EXPECT_TRUE(reader.FolderText(0, {}) == writer.FolderText(0, {})); // 3 MB: no dump
  EXPECT_FALSE(reader.Folders(0).Modified);
  TNbDataList fromBytes;
  fromBytes.Password = "secret";
  // LoadFolderFromBytes reads bytes already in memory through the same format detection as a file
  // load.
  fromBytes.LoadFolderFromBytes(file, 0);
  EXPECT_EQ(fromBytes.Folders(0).Count(), 3000);
  // Encrypt and Decrypt with the writer's strong setting round-trip a single record's text.
  const std::string encrypted = writer.Encrypt("<!--*NB*1*-->\r\n");
  EXPECT_TRUE(NbIsStrongFile(encrypted.data(), encrypted.size()));
  EXPECT_EQ(writer.Decrypt(encrypted), "<!--*NB*1*-->\r\n");
}

// A strong file that cannot be read leaves the folder empty and unmodified,
// with the message that says why.
TEST(NbDataList, StrongFilesThatCannotBeRead) {
  const TCheapStrongCost cost;
  TempDir dir;
  TNbDataList writer;
  WriteStrong(writer, "secret");
  writer.PutEntry("1", "hidden", nbmKeep, 0, 0, "text");
  ASSERT_TRUE(writer.SaveFolder(dir.File("s.dat"), {}, 0));
  std::string damaged = dir.Read("s.dat");
  // Drops the last byte, so the file is one byte short of what its chunk announces.
  damaged.resize(damaged.size() - 1);
  dir.Write("cut.dat", damaged);

  struct Case {
    const char *name;
    const char *password;
    const char *file;
    std::string message;
  } cases[] = {
      {"wrong_password", "Secret", "s.dat", "Invalid password for crypted file"},
      {"no_password", "", "s.dat", "Invalid password for crypted file"},
      {"cut_short", "secret", "cut.dat",
       "The crypted file is damaged or was changed: chunk 1 at byte 108 claims " +
           std::to_string(damaged.size() - 111) + " bytes, but only " +
           std::to_string(damaged.size() - 112) + " follow (the file was cut short)."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TNbDataList reader;
    reader.Password = c.password;
    reader.PutEntry("8", "before", nbmKeep, 0, 0, "");
    try {
      reader.LoadFolder(dir.File(c.file), 0);
      ADD_FAILURE() << "no exception";
    } catch (const ENbDataCrypt &e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(reader.Folders(0).Count(), 0);
    EXPECT_FALSE(reader.Folders(0).Modified);
    EXPECT_FALSE(reader.Folders(0).Loaded);
  }
}

// Plain and legacy files keep loading when the list writes strong files, and
// the next save makes them strong.
TEST(NbDataList, StrongCipherStillReadsOlderFiles) {
  const TCheapStrongCost cost;
  TempDir dir;
  dir.Write("plain.dat", Header("1", "plain", "0") + "\r\nx\r\n");
  // NbEncipher with password "p" makes a file in the legacy format, for comparison with the plain
  // one.
  dir.Write("legacy.dat", NbEncipher(Header("2", "legacy", "0") + "\r\ny\r\n", "p"));
  TNbDataList list;
  WriteStrong(list, "p");
  list.LoadFolder(dir.File("plain.dat"), 0);
  EXPECT_EQ(Dump(list.Folders(0)), "[1|plain|clBlack|x/]");
  list.LoadFolder(dir.File("legacy.dat"), 0);
  EXPECT_EQ(Dump(list.Folders(0)), "[2|legacy|clBlack|y/]");
  // Saving over the legacy file with this list writes it in the strong format.
  ASSERT_TRUE(list.SaveFolder(dir.File("legacy.dat"), {}, 0));
  const std::string saved = dir.Read("legacy.dat");
  EXPECT_TRUE(NbIsStrongFile(saved.data(), saved.size()));
  list.LoadFolder(dir.File("legacy.dat"), 0);
  EXPECT_EQ(Dump(list.Folders(0)), "[2|legacy|clBlack|y/]");
}

// Saving into a folder that does not exist fails and calls OnSaveError with the path. Returning
// false gives up: SaveFolder returns false, the folder stays modified and no file appears.
TEST(NbDataList, FailedSaveAsksAndStaysModified) {
  TempDir dir;
  const std::string path = dir.File("sub/n.dat"); // its folder does not exist yet
  TNbDataList list;
  list.PutEntry("1", "a", nbmKeep, 0, 0, "x");
  std::vector<std::string> asked;
  list.OnSaveError = [&](const std::string &file) {
    asked.push_back(file);
    return false; // Cancel
  };
  EXPECT_FALSE(list.SaveFolder(path, {}, 0));
  EXPECT_EQ(asked, std::vector<std::string>{path});
  EXPECT_TRUE(list.Folders(0).Modified);
  EXPECT_FALSE(std::filesystem::exists(path));

  // Retry after the cause is gone writes the file.
  list.OnSaveError = [&](const std::string &file) {
    asked.push_back(file);
    std::filesystem::create_directory(dir.File("sub"));
    return true;
  };
  EXPECT_TRUE(list.SaveFolder(path, {}, 0));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_FALSE(list.Folders(0).Modified);
  EXPECT_EQ(dir.Read("sub/n.dat"), Header("1", "a", "clBlack") + "\r\nx\r\n");
}

TEST(NbDataList, PhotoListsMakePhotoEntries) {
  // Passing true makes the list create photo entries everywhere: records read from text, each
  // folder's own entry and entries added by PutEntry.
  TNbDataList list(true);
  list.ReadEntriesFromText(Header("1", "p", "0") + "<!--*NBIMG*x.jpg*--><!--*NBL*1*-->\r\n", 0,
                           nbmKeep);
  auto *photo = dynamic_cast<TNbThnObject *>(list.Folders(0).Items(0));
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->ImageFile, "x.jpg");
  EXPECT_TRUE(photo->Local);
  EXPECT_NE(dynamic_cast<TNbThnObject *>(&list.Folders(0).FolderEntry()), nullptr);
  EXPECT_NE(dynamic_cast<TNbThnObject *>(list.PutEntry("2", "", nbmKeep, 0, 0, "")), nullptr);
}

} // namespace

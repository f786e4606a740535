// The notebook module on a real editor, entry list and search edit: storing
// and switching, new entries, defaults, deleting, finding, and the file.
#include "notebook/qt/NbModule.h"

#include "foundation/QVColors.h"
#include "foundation/QVHost.h"
#include "foundation/QVSysUtils.h"
#include "notebook/NbCrypt.h"
#include "notebook/NbFindCache.h"
#include "notebook/NbStrongCipher.h"
#include "notebook/qt/NbPrint.h"
#include "notebook/tests/CheapStrongCost.h"
#include "richedit/RtfPlainText.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVCtrl.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"
#include "testsupport/WidgetSupport.h"

#include <QLineEdit>
#include <QPrinter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

std::string Record(const std::string &id, const std::string &title, const std::string &text) {
  return "<!--*NB*" + id + "*--><!--*NBT*" + title + "*--><!--*NBC*clBlack*-->\r\n" +
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + text + "\\par}\r\n";
}

// The list's captions, "|" between them.
std::string Captions(const TQVCustomListBox &list) {
  std::string out;
  for (int i = 0; i < list.count(); ++i)
    out += (i ? "|" : "") + list.ItemText(i);
  return out;
}

// A section: a window with the editor, the list and the search edit, and its
// module bound to them as the main window binds its sections.
struct TSection {
  QWidget window;
  TQVRichEditOLE *editor = new TQVRichEditOLE(&window);
  TQVListBox *list = new TQVListBox(&window);
  QLineEdit *search = new QLineEdit(&window);
  TNbModule module;

  TSection() {
    editor->setGeometry(0, 0, 300, 200);
    list->setGeometry(300, 0, 150, 200);
    search->setGeometry(300, 200, 150, 20);
    module.SetNbEdit(editor);
    module.SetSearchBox(list);
    module.SearchEdit = search;
    window.resize(450, 220);
    window.show();
  }
  // Clicks the list item with the caption, as a user picks an entry.
  void Pick(const std::string &caption) {
    for (int i = 0; i < list->count(); ++i)
      if (list->ItemText(i) == caption) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(i)).center());
        return;
      }
    ADD_FAILURE() << "no item " << caption << " in " << Captions(*list);
  }
  void Type(const QString &text) {
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, text);
  }
  std::string Text() const { return editor->toPlainText().toStdString(); }
};

// What the file holds: "id=title" per entry.
std::string FileEntries(const std::string &path, const std::string &password = "") {
  TNbDataList list;
  list.Password = password;
  list.LoadFolder(path, 0);
  std::string out;
  for (int i = 0; i < list.Folders(0).Count(); ++i)
    out += (i ? " " : "") + list.Folders(0).Items(i)->Id() + "=" + list.Folders(0).Items(i)->Title;
  return out;
}

// Answers the message dialog with answer and counts the questions.
struct TAnswer {
  TQVHostRestorer restore;
  int asked = 0;
  explicit TAnswer(int answer) {
    Host().MessageDialog = [this, answer](const std::string &, const std::string &, int,
                                          const TQVMsgButtons &, int) {
      ++asked;
      return answer;
    };
  }
};

TEST(NbModule, SwitchingStoresEveryKeystrokeAndTheFileKeepsIt) {
  TempDir dir;
  const std::string path =
      dir.Write("notes.dat", Record("1", "Apples", "Apples") + Record("2", "Pears", "Pears"));
  TSection s;
  s.module.TitleFormat = "t";
  s.list->SetSortStyle(TQVSortStyle::soAscending);
  s.module.LoadFromFile(path);
  EXPECT_EQ(Captions(*s.list), "Apples|Pears");
  EXPECT_EQ(s.module.CurrentId(), "1"); // item 0 is shown after loading
  EXPECT_EQ(s.Text(), "Apples");

  s.Type(" and more");
  s.Pick("Pears");
  EXPECT_EQ(s.module.CurrentId(), "2");
  EXPECT_EQ(s.Text(), "Pears");
  EXPECT_EQ(Captions(*s.list), "Apples and more|Pears") << "the caption follows the first line";

  s.Type(" too");
  EXPECT_TRUE(WriteScreenshot(s.window, "notebook-module"));
  ASSERT_TRUE(s.module.SaveToFile(path, false)); // stores the shown entry first
  EXPECT_EQ(FileEntries(path), "1=Apples and more 2=Pears too");
}

TEST(NbModule, TypingIntoAnEmptySectionMakesANewEntryWithTitleAndColour) {
  TempDir dir;
  TSection s;
  s.module.TitleFormat = "it";
  constexpr TColor clRed = 0x0000FF;
  s.module.DefaultFont = TNbDefaultFont{QFont("Sans", 12), clRed};
  s.module.LoadFromFile(dir.File("missing.dat"));
  EXPECT_EQ(s.list->count(), 0);
  EXPECT_EQ(s.module.CurrentId(), "1") << "the new entry's id waits for the first keystroke";
  EXPECT_FALSE(s.editor->isReadOnly());

  s.Type("Shopping");
  QTest::keyClick(s.editor, Qt::Key_Return);
  s.Type("milk");
  s.module.NewEntryCommand();
  EXPECT_EQ(Captions(*s.list), "1 - Shopping");
  const TNbObject *entry = s.module.DataList().FindEntryById("1");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Color, clRed) << "colour of the first character";
  EXPECT_EQ(s.module.CurrentId(), "2");
  EXPECT_EQ(s.Text(), "");

  s.module.NewEntryCommand(); // nothing typed: no empty entry comes of it
  EXPECT_EQ(s.module.DataList().Folders(0).Count(), 1);
  ASSERT_TRUE(s.module.SaveToFile(dir.File("notes.dat"), false));
  EXPECT_EQ(FileEntries(dir.File("notes.dat")), "1=Shopping");
}

TEST(NbModule, DiaryIdsComeFromTheCalendarHook) {
  TempDir dir;
  const std::string path = dir.Write("diary.dat", Record("2004/05/06", "Rain", "Rain"));
  TSection s;
  s.module.TitleFormat = "it";
  s.list->SetSortStyle(TQVSortStyle::soDiaryDescending);
  std::string selectedDay = "2004/05/07";
  s.module.DataList().IdGenerator = [&] { return selectedDay; };
  s.module.LoadFromFile(path);

  s.module.ShowId("2004/05/07"); // a day without an entry: an empty page for it
  EXPECT_EQ(s.module.CurrentId(), "2004/05/07");
  EXPECT_EQ(s.Text(), "");
  s.Type("Sun");
  selectedDay = "2004/05/01";
  s.module.ShowId("2004/05/01");
  EXPECT_EQ(Captions(*s.list), "2004/05/07 - Sun|2004/05/06 - Rain");
  s.module.ShowId("2004/05/06");
  EXPECT_EQ(s.Text(), "Rain");
  EXPECT_EQ(s.list->currentRow(), 1) << "the shown day is selected in the list";
}

TEST(NbModule, DuplicateIdsAndDefaultEntries) {
  TempDir dir;
  const std::string path =
      dir.Write("notes.dat", Record("1", "First", "First") + Record("1", "Second", "Second"));
  {
    TSection diaryLike; // without defaults the first record of an id wins
    diaryLike.module.TitleFormat = "t";
    diaryLike.module.LoadFromFile(path);
    EXPECT_EQ(Captions(*diaryLike.list), "First");
  }
  constexpr TColor clBlue = 0xFF0000;
  TSection notes;
  notes.module.TitleFormat = "t";
  notes.module.LoadDefault = true;
  notes.module.DefaultColor = clNone;
  notes.module.SetDefaultData(
      {"<!--*NB*1*--><!--*NBT*Welcome*--><!--*NBC*clBlue*-->", "{\\rtf1 Welcome\\par}"});
  notes.list->SetSortStyle(TQVSortStyle::soAscending);
  notes.module.LoadFromFile(path);
  EXPECT_EQ(Captions(*notes.list), "First|Second|Welcome") << "both records kept, renumbered";
  const TNbObject *welcome = notes.module.DataList().FindEntryById("1");
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(welcome->Title, "Welcome");
  EXPECT_EQ(welcome->DisplayColor, clBlue) << "DefaultColor clNone: the entry's own colour";

  notes.Pick("Welcome");
  EXPECT_TRUE(notes.editor->isReadOnly()) << "a default entry cannot be edited";
  TAnswer yes(mrYes);
  QTest::keyClick(notes.list, Qt::Key_Delete);
  EXPECT_EQ(Captions(*notes.list), "First|Second|Welcome") << "nor deleted";
  ASSERT_TRUE(notes.module.SaveToFile(path, true));
  const std::string saved = FileEntries(path);
  EXPECT_EQ(saved.find("Welcome"), std::string::npos) << "nor written: " << saved;
}

TEST(NbModule, SavingWithoutChangesWritesNothingUntilForced) {
  TempDir dir;
  const std::string path = dir.Write("notes.dat", Record("1", "One", "One"));
  TSection s;
  s.module.TitleFormat = "t";
  s.module.LoadFromFile(path);
  // Another program's file, with line ends a save would not write: the
  // entries are merged in, the file stays as it is.
  std::string other = Record("7", "Changed elsewhere", "x");
  for (std::size_t at; (at = other.find("\r\n")) != std::string::npos;)
    other.replace(at, 2, "\n");
  dir.Write("notes.dat", other);
  ASSERT_TRUE(s.module.SaveToFile(path, false));
  EXPECT_EQ(dir.Read("notes.dat"), other) << "nothing modified, nothing written";
  EXPECT_EQ(Captions(*s.list), "Changed elsewhere");
  ASSERT_TRUE(s.module.SaveToFile(path, true));
  EXPECT_EQ(dir.Read("notes.dat"), Record("7", "Changed elsewhere", "x"));
}

TEST(NbModule, DeleteKeyAsksAndDeletesTheSelectedEntry) {
  TempDir dir;
  const std::string path =
      dir.Write("notes.dat", Record("1", "Keep", "Keep") + Record("2", "Drop", "Drop"));
  TSection s;
  s.module.TitleFormat = "t";
  s.module.LoadFromFile(path);
  s.Pick("Drop");
  {
    TAnswer no(mrNo);
    QTest::keyClick(s.list, Qt::Key_Delete);
    EXPECT_EQ(no.asked, 1);
    EXPECT_EQ(Captions(*s.list), "Keep|Drop");
  }
  {
    TAnswer yes(mrYes);
    QTest::keyClick(s.list, Qt::Key_Delete, Qt::ShiftModifier); // only the bare key deletes
    EXPECT_EQ(yes.asked, 0);
    QTest::keyClick(s.list, Qt::Key_Delete);
    EXPECT_EQ(yes.asked, 1);
  }
  EXPECT_EQ(Captions(*s.list), "Keep");
  EXPECT_EQ(s.Text(), "") << "a new entry follows";
  ASSERT_TRUE(s.module.SaveToFile(path, false));
  EXPECT_EQ(FileEntries(path), "1=Keep");

  TSection help; // a read-only module deletes nothing and asks nothing
  help.module.TitleFormat = "t";
  help.module.ReadOnly = true;
  help.module.LoadFromFile(path);
  TAnswer yes(mrYes);
  help.Pick("Keep");
  QTest::keyClick(help.list, Qt::Key_Delete);
  EXPECT_EQ(yes.asked, 0);
  EXPECT_EQ(Captions(*help.list), "Keep");
}

// What the file holds: "id=text" per entry, the text plain with its line
// ends as "/", and "|" between entries.
std::string FileTexts(const std::string &path, const std::string &password = "") {
  TNbDataList list;
  list.Password = password;
  list.LoadFolder(path, 0);
  std::string out;
  for (int i = 0; i < list.Folders(0).Count(); ++i) {
    const TNbObject *entry = list.Folders(0).Items(i);
    std::string text = RtfToPlainText(entry->Content.View());
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
      text.pop_back();
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
      text.replace(at, 2, "/");
    out += (i ? "|" : "") + entry->Id() + "=" + text;
  }
  return out;
}

// An entry is picked and deleted, and the user types into the page that
// follows. The new page's id comes from the id generator: the diary's is the
// day (fixed here at 2024/06/01), the notes' the largest id plus one.
struct TDeleteThenTypeCase {
  const char *Name;
  const char *File[3][2]; // id and text of each record; a null id ends the list
  bool DiaryIds;
  const char *Deleted;  // the caption picked and deleted
  const char *Shown;    // the editor's text after the delete
  const char *Expected; // FileTexts after typing " and more" and saving
};

constexpr TDeleteThenTypeCase kDeleteThenTypeCases[] = {
    {"TodayHasAnEntryWhichTakesTheTyping",
     {{"2024/06/01", "Sunny"}, {"2024/05/31", "Rain"}},
     true,
     "2024/05/31",
     "Sunny",
     "2024/06/01=Sunny and more"},
    {"TodayHasNoEntryAndGetsANewOne",
     {{"2024/05/30", "Fog"}, {"2024/05/31", "Rain"}},
     true,
     "2024/05/31",
     "",
     "2024/05/30=Fog|2024/06/01= and more"},
    {"NumericIdsTakeTheLargestPlusOne",
     {{"1", "Apples"}, {"2", "Pears"}, {"3", "Plums"}},
     false,
     "2",
     "",
     "1=Apples|3=Plums|4= and more"},
};

class NbModuleDeleteThenType : public testing::TestWithParam<TDeleteThenTypeCase> {};

TEST_P(NbModuleDeleteThenType, TheNewPageNeverReplacesAnEntryTheUserDidNotOpen) {
  const TDeleteThenTypeCase &c = GetParam();
  TempDir dir;
  std::string text;
  for (const auto &record : c.File)
    if (record[0]) text += Record(record[0], record[1], record[1]);
  const std::string path = dir.Write("section.dat", text);
  TSection s;
  s.module.TitleFormat = "i";
  if (c.DiaryIds) s.module.DataList().IdGenerator = [] { return std::string("2024/06/01"); };
  s.module.LoadFromFile(path);

  s.Pick(c.Deleted);
  ASSERT_EQ(s.module.CurrentId(), c.Deleted);
  {
    TAnswer yes(mrYes);
    QTest::keyClick(s.list, Qt::Key_Delete);
    ASSERT_EQ(yes.asked, 1);
  }
  EXPECT_EQ(s.Text(), c.Shown);
  s.Type(" and more");
  ASSERT_TRUE(s.module.SaveToFile(path, false));
  EXPECT_EQ(FileTexts(path), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NbModuleDeleteThenType, testing::ValuesIn(kDeleteThenTypeCases),
                         [](const auto &row) { return std::string(row.param.Name); });

TEST(NbModule, AnEntryThatTakesTheNewPagesIdMeanwhileKeepsItsTextAndGetsTheTyping) {
  TempDir dir;
  const std::string path = dir.Write("diary.dat", Record("2024/05/31", "Rain", "Rain"));
  const std::string merged = dir.Write("merged.dat", Record("2024/06/01", "Sunny", "Sunny"));
  TSection s;
  s.module.TitleFormat = "i";
  s.module.DataList().IdGenerator = [] { return std::string("2024/06/01"); };
  s.module.LoadFromFile(path);
  s.module.NewEntryCommand();
  ASSERT_EQ(s.module.CurrentId(), "2024/06/01");
  ASSERT_EQ(s.Text(), "");

  // The day gets an entry by another way while its blank page is open.
  s.module.DataList().MergeFile(merged, 0, nbmKeep);
  s.Type(" and more");
  ASSERT_TRUE(s.module.SaveToFile(path, false));
  EXPECT_EQ(FileTexts(path), "2024/05/31=Rain|2024/06/01=Sunny/ and more");
  EXPECT_EQ(s.Text(), "Sunny\n and more") << "the day's entry is shown with what was typed";
  EXPECT_EQ(s.module.DataList().Folders(0).Count(), 2);
}

TEST(NbModule, AFileThatCannotBeReadIsNeverOverwritten) {
  TempDir dir;
  TNbDataList writer;
  writer.Password = "secret";
  writer.PutEntry("1", "Private", nbmReplace, 0, 0, "{\\rtf1 Private\\par}");
  ASSERT_TRUE(writer.SaveFolder(dir.File("notes.dat"), {}, 0));
  const std::string before = dir.Read("notes.dat");

  TSection s;
  s.module.TitleFormat = "t";
  s.module.LoadDefault = true;
  s.module.SetDefaultData({"<!--*NB*1*--><!--*NBT*Welcome*--><!--*NBC*clBlue*-->", "Hi"});
  s.module.DataList().Password = "wrong";
  EXPECT_THROW(s.module.LoadFromFile(dir.File("notes.dat")), ENbDataCrypt);
  EXPECT_FALSE(s.module.Loaded());
  EXPECT_EQ(s.list->count(), 0);
  EXPECT_TRUE(s.editor->isReadOnly());
  s.editor->setReadOnly(false); // even text that reached the editor is not saved over the file
  s.Type("typed");
  EXPECT_FALSE(s.module.SaveToFile(dir.File("notes.dat"), true));
  EXPECT_EQ(dir.Read("notes.dat"), before);

  s.module.DataList().Password = "secret";
  s.module.LoadFromFile(dir.File("notes.dat"));
  EXPECT_TRUE(s.module.Loaded());
  EXPECT_EQ(Captions(*s.list), "Welcome|Private");
}

TEST(NbModule, ExportTakesTheListedEntriesAndReportsEachFileThatFails) {
  TempDir dir;
  const std::string path = dir.Write("notes.dat", Record("1", "Tea", "Tea time") +
                                                      Record("2", "Coffee", "Coffee break"));
  TSection s;
  s.module.TitleFormat = "t";
  s.list->SetSortStyle(TQVSortStyle::soAscending);
  s.module.LoadFromFile(path);
  s.Type(" now"); // shown entry, typed into: exported as typed

  s.module.ExportEntries(dir.File("all.txt"), 3, nbkAll);
  const std::string all = dir.Read("all.txt");
  EXPECT_LT(all.find("Coffee break now"), all.find("Tea time")) << all;

  s.search->setText("tea");
  s.module.SetShowAll(false);
  std::filesystem::create_directory(dir.File("each"));
  dir.Write("each/Tea.txt", "someone else's file");
  s.module.ExportEntries(dir.File("each"), 1, nbkListed);
  EXPECT_EQ(dir.Read("each/Tea.txt"), "someone else's file") << "never overwritten";
  EXPECT_EQ(dir.Read("each/Tea1.txt"), "Tea time\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("each/Coffee break now.txt")));

  TAnswer ok(mrOk);
  s.module.ExportEntries(dir.File("no-such-folder/x.rtf"), 2, nbkAll);
  EXPECT_EQ(ok.asked, 1) << "Cannot save is shown";
}

TEST(NbModule, FindListsTheMatchesAndShowAllListsEverything) {
  TempDir dir;
  const std::string path = dir.Write("notes.dat", Record("1", "Cafe", "Caf\\'e9 {\\b cr}\\'e8me") +
                                                      Record("2", "Tea", "Tea"));
  TSection s;
  s.module.TitleFormat = "t";
  s.module.LoadFromFile(path);
  s.search->setText(QString::fromUtf8("CAFÉ CRÈME"));
  s.module.SetShowAll(false);
  EXPECT_EQ(Captions(*s.list), "Cafe");
  EXPECT_EQ(s.module.CurrentId(), "1");
  s.module.SetShowAll(true);
  EXPECT_EQ(Captions(*s.list), "Cafe|Tea");
}

TEST(NbModule, FindTextsAreMadeAfterLoadingBeforeAnyFind) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 2000; ++i)
    text += Record(std::to_string(i), "t", "Entry {\\i number} " + std::to_string(i));
  const std::string path = dir.Write("notes.dat", text);
  {
    // A module that goes at once leaves its texts to be made and dropped.
    TSection gone;
    gone.module.LoadFromFile(path);
  }
  TSection s;
  s.module.LoadFromFile(path);
  const TNbData &folder = s.module.DataList().Folders(0);
  const auto allMade = [&] {
    for (int i = 0; i < folder.Count(); ++i)
      if (!folder.Items(i)->Content.FindText()) return false;
    return true;
  };
  EXPECT_TRUE(QTest::qWaitFor(allMade, 10000));
  EXPECT_EQ(*folder.Items(1)->Content.FindText(), "entry number 2\r\n");
}

// A plain notes file of more than kNbMinKeptContent: 1,100 notes of about
// 1 KB, note 7 "Caf\'e9 au lait".
std::string LargeNotes() {
  std::string text;
  for (int i = 1; i <= 1100; ++i)
    text += Record(std::to_string(i), "n" + std::to_string(i),
                   (i == 7 ? "Caf\\'e9 au lait " : "Tea ") + std::string(1000, 'x'));
  return text;
}

TEST(NbModule, TheTextsForFindingAreKeptBesideTheFileAndTakenAtTheNextLoad) {
  TempDir dir;
  const std::string path = dir.Write("notes.dat", LargeNotes());
  const std::string kept = NbFindCachePath(path);
  {
    TSection s;
    s.module.TitleFormat = "t";
    s.module.LoadFromFile(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(kept); }, 20000));
  }
  // A kept text is taken for content of its size and hash: one doctored to
  // say "espresso" shows that a find typed at once reads it, not the RTF.
  const TNbFindCache file = TNbFindCache::Read(kept);
  ASSERT_EQ(file.Count(), 1100u);
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Caf\\'e9 au lait " +
                          std::string(1000, 'x') + "\\par}\r\n";
  const auto cafe = file.Find(rtf.size(), NbContentHash(rtf), 6);
  ASSERT_TRUE(cafe) << "note 7's content as the data file holds it";
  EXPECT_EQ(cafe->substr(0, 13), "caf\xC3\xA9 au lait");
  NbWriteFindCache(kept, {{rtf.size(), NbContentHash(rtf), "espresso"}});

  TSection s;
  s.module.TitleFormat = "t";
  s.module.LoadFromFile(path);
  s.search->setText("ESPRESSO");
  s.module.SetShowAll(false);
  EXPECT_EQ(Captions(*s.list), "n7");
  s.search->setText(QString::fromUtf8("caf\xC3\xA9"));
  s.module.SetShowAll(false);
  EXPECT_EQ(Captions(*s.list), "") << "note 7 has the kept text";
  s.search->setText("TEA");
  s.module.SetShowAll(false);
  EXPECT_EQ(s.list->count(), 1099) << "the others made theirs from the RTF";
}

TEST(NbModule, ALegacyEncipheredFileKeepsNoTextsBesideIt) {
  TempDir dir;
  const std::string path = dir.Write("notes.dat", NbEncipher(LargeNotes(), "secret"));
  const std::string kept = NbFindCachePath(path);
  NbWriteFindCache(kept, {});
  TSection s;
  s.module.DataList().Password = "secret";
  s.module.LoadFromFile(path);
  EXPECT_FALSE(std::filesystem::exists(kept)) << "removed at the load";
  s.search->setText("tea");
  s.module.SetShowAll(false);
  EXPECT_EQ(s.list->count(), 1099);
  QTest::qWait(500); // the texts made ahead, and no file written for them
  EXPECT_FALSE(std::filesystem::exists(kept));

  // One written meanwhile goes when the file is saved.
  NbWriteFindCache(kept, {});
  s.module.DataList().Folders(0).Modified = true;
  ASSERT_TRUE(s.module.SaveToFile(path, false));
  EXPECT_FALSE(std::filesystem::exists(kept));
  EXPECT_EQ(dir.Read("notes.dat").find("Tea"), std::string::npos) << "enciphered";
}

// A strong file keeps its texts under its own cipher and password: nothing of
// its words stands beside it in the clear, and the next load takes them.
TEST(NbModule, AStrongFileKeepsItsTextsUnderItsOwnCipher) {
  const TCheapStrongCost cheap;
  TempDir dir;
  const std::string path =
      dir.Write("notes.dat", NbEncipher(LargeNotes(), "secret", TNbCipher::Strong));
  const std::string kept = NbFindCachePath(path);
  {
    TSection s;
    s.module.DataList().Password = "secret";
    s.module.DataList().Cipher = TNbCipher::Strong;
    s.module.LoadFromFile(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(kept); }, 20000));
  }
  const std::string bytes = dir.Read("notes.dat.find");
  EXPECT_TRUE(NbIsStrongFile(bytes.data(), bytes.size()));
  // Each text holds "tea" and a thousand x: a few bytes may come out alike by
  // chance, a run of them only in the clear.
  EXPECT_EQ(bytes.find("tea " + std::string(16, 'x')), std::string::npos) << "in the clear";
  EXPECT_EQ(TNbFindCache::Read(kept).Count(), 0u) << "not as a plain file";
  EXPECT_EQ(TNbFindCache::Read(kept, "wrong").Count(), 0u);
  const TNbFindCache file = TNbFindCache::Read(kept, "secret");
  ASSERT_EQ(file.Count(), 1100u);

  // Note 7's kept text doctored to say "espresso": a find typed at once after
  // the next load reads it, not the RTF.
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Caf\\'e9 au lait " +
                          std::string(1000, 'x') + "\\par}\r\n";
  ASSERT_TRUE(file.Find(rtf.size(), NbContentHash(rtf), 6));
  NbWriteFindCache(kept, {{rtf.size(), NbContentHash(rtf), "espresso"}}, "secret");
  TSection s;
  s.module.TitleFormat = "t";
  s.module.DataList().Password = "secret";
  s.module.DataList().Cipher = TNbCipher::Strong;
  s.module.LoadFromFile(path);
  s.search->setText("ESPRESSO");
  s.module.SetShowAll(false);
  EXPECT_EQ(Captions(*s.list), "n7");

  // Saved under the strong cipher, the texts stay.
  s.module.DataList().Folders(0).Modified = true;
  ASSERT_TRUE(s.module.SaveToFile(path, false));
  EXPECT_TRUE(std::filesystem::exists(kept));
}

// The text of each page of a PDF, as pdftotext reads it.
std::vector<std::string> PdfPages(const std::string &pdf) {
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(
      ::popen(("pdftotext -q '" + pdf + "' - 2>/dev/null").c_str(), "r"), ::pclose);
  std::string text;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
    text += buffer;
  std::vector<std::string> pages;
  std::size_t from = 0;
  for (std::size_t ff; (ff = text.find('\f', from)) != std::string::npos; from = ff + 1)
    pages.push_back(text.substr(from, ff - from));
  return pages;
}

TEST(NbModule, PrintsEntriesOnPagesOfTheirOwnOrContinuously) {
  if (std::system("pdftotext -v >/dev/null 2>&1") != 0)
    QV_SKIP_OR_FAIL_IN_CI("pdftotext (poppler-utils) is missing");
  TempDir dir;
  const std::string path = dir.Write("diary.dat", Record("2004/05/06", "Rain", "Rain all day") +
                                                      Record("2004/05/07", "Sun", "Sunny"));
  TSection s;
  s.module.TitleFormat = "it"; // the diary: each entry's date heads it
  s.list->SetSortStyle(TQVSortStyle::soDiaryAscending);
  s.module.LoadFromFile(path);
  const auto print = [&](const std::string &name, TNbPrintOptions options, int kind) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.File(name)));
    return s.module.PrintEntries(printer, "Diary", options, kind);
  };

  ASSERT_TRUE(print("each.pdf", {}, nbkAll));
  const auto each = PdfPages(dir.File("each.pdf"));
  ASSERT_EQ(each.size(), 2u);
  // Each page: the date line, then the entry.
  EXPECT_LT(each[0].find("2004/05/06"), each[0].find("Rain all day")) << each[0];
  EXPECT_EQ(each[0].find("Sunny"), std::string::npos) << each[0];
  EXPECT_LT(each[1].find("2004/05/07"), each[1].find("Sunny")) << each[1];

  TNbPrintOptions continuous;
  continuous.Continuous = true;
  continuous.Left = continuous.Right = 2.5;
  continuous.Centimetres = true;
  ASSERT_TRUE(print("continuous.pdf", continuous, nbkAll));
  const auto one = PdfPages(dir.File("continuous.pdf"));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_LT(one[0].find("Rain all day"), one[0].find("Sunny"));

  TAnswer ok(mrOk);
  EXPECT_FALSE(print("no-such-folder/x.pdf", {}, nbkAll));
  EXPECT_EQ(ok.asked, 1) << "Printing Error! is shown";
}

TEST(NbModule, MarginsInTwips) {
  TNbPrintOptions inches{1, 0.5, 0.75, 2, false, false, 1};
  EXPECT_EQ(NbMarginTwips(inches), QMargins(1440, 720, 1080, 2880));
  TNbPrintOptions centimetres{1, 2.54, 0, 10, true, false, 1};
  // 0.3937 inch to the centimetre, truncated: 566.928 and 1439.99...
  EXPECT_EQ(NbMarginTwips(centimetres), QMargins(566, 1439, 0, 5669));
}

// ---- a data file that another copy of the book also writes ----------------

// Another device: the same file read, changed and written back whole through a
// rename, as a sync tool brings it. puts: {id, text} (an empty text deletes).
void OtherDevice(const std::string &path,
                 const std::vector<std::pair<std::string, std::string>> &puts,
                 const std::string &password = "", TNbCipher cipher = TNbCipher::Legacy) {
  TNbDataList list;
  list.Password = password;
  list.Cipher = cipher;
  list.LoadFolder(path, 0);
  for (const auto &[id, text] : puts) {
    int index = -1;
    if (text.empty()) {
      if (list.Folders(0).FindFirst(id, index)) list.Folders(0).Delete(index);
      continue;
    }
    const std::string record = Record(id, text, text);
    const std::size_t content = record.find("\r\n") + 2;
    list.PutEntry(id, text, nbmReplace, 0, 0, record.substr(content));
  }
  ASSERT_TRUE(list.SaveFolder(path, {}, 0));
}

class NbModuleSyncTest : public testing::Test {
protected:
  void Load(const std::string &records, const std::string &password = "",
            TNbCipher cipher = TNbCipher::Legacy) {
    TNbDataList writer;
    writer.Password = password;
    writer.Cipher = cipher;
    writer.ReadEntriesFromText(records, 0, nbmKeep);
    ASSERT_TRUE(writer.SaveFolder(path, {}, 0));
    s.module.TitleFormat = "t";
    s.module.DataList().Password = password;
    s.module.DataList().Cipher = cipher;
    s.module.LoadFromFile(path);
  }

  TempDir dir;
  std::string path = dir.File("notes.dat");
  TSection s;
};

TEST_F(NbModuleSyncTest, SaveKeepsTheOtherDevicesEditsBesideMine) {
  Load(Record("1", "Apples", "Apples") + Record("2", "Pears", "Pears") +
       Record("3", "Plums", "Plums"));
  OtherDevice(path, {{"1", "Apples from the phone"}, {"3", ""}, {"4", "Figs"}});
  s.Pick("Pears");
  s.Type(" ripe");
  TAnswer none(mrCancel);
  ASSERT_TRUE(s.module.SaveToFile(path, false));
  EXPECT_EQ(none.asked, 0);
  EXPECT_EQ(FileTexts(path), "1=Apples from the phone|2=Pears ripe|4=Figs");
  // The book shows what the file holds, and the entry typed on stays current.
  EXPECT_EQ(Captions(*s.list), "Apples from the phone|Pears ripe|Figs");
  EXPECT_EQ(s.module.CurrentId(), "2");
  EXPECT_EQ(s.Text(), "Pears ripe");
}

TEST_F(NbModuleSyncTest, EntryEditedOnBothDevicesIsKeptTwice) {
  Load(Record("1", "Apples", "Apples") + Record("2", "Pears", "Pears"));
  s.Pick("Pears");
  s.Type(" here");
  OtherDevice(path, {{"2", "Pears there"}});
  ASSERT_TRUE(s.module.SaveToFile(path, false));
  EXPECT_EQ(FileEntries(path),
            "1=Apples 2=Pears here 3=Pears there (conflicting copy from another device)");
  EXPECT_EQ(FileTexts(path), "1=Apples|2=Pears here|3=Pears there");
  EXPECT_EQ(Captions(*s.list),
            "Apples|Pears here|Pears there (conflicting copy from another device)");
  EXPECT_EQ(s.module.CurrentId(), "2");
  // Saved again, nothing is copied a second time.
  s.Type("!");
  ASSERT_TRUE(s.module.SaveToFile(path, false));
  EXPECT_EQ(FileTexts(path), "1=Apples|2=Pears here!|3=Pears there");
}

TEST_F(NbModuleSyncTest, StrongFileMergesUnderItsPasswordAndStaysStrong) {
  const TCheapStrongCost cost;
  Load(Record("1", "Apples", "Apples") + Record("2", "Pears", "Pears"), "pw", TNbCipher::Strong);
  s.Pick("Apples");
  s.Type(" here");
  OtherDevice(path, {{"2", "Pears there"}, {"5", "Kiwis"}}, "pw", TNbCipher::Strong);
  ASSERT_TRUE(s.module.SaveToFile(path, false));
  EXPECT_EQ(FileTexts(path, "pw"), "1=Apples here|2=Pears there|5=Kiwis");
  const std::string bytes = dir.Read("notes.dat");
  EXPECT_TRUE(NbIsStrongFile(bytes.data(), bytes.size()));
}

TEST_F(NbModuleSyncTest, UnchangedBookTakesTheFileQuietly) {
  Load(Record("1", "Apples", "Apples") + Record("2", "Pears", "Pears"));
  s.Pick("Pears");
  OtherDevice(path, {{"2", "Pears there"}, {"1", ""}});
  const std::string written = dir.Read("notes.dat");
  EXPECT_TRUE(s.module.SyncWithFile(path));
  EXPECT_EQ(Captions(*s.list), "Pears there");
  EXPECT_EQ(s.Text(), "Pears there");
  EXPECT_FALSE(s.module.DataList().Folders(0).Modified);
  EXPECT_FALSE(s.module.SyncWithFile(path));
  // Nothing here to write: the other device's file stays as it came.
  ASSERT_TRUE(s.module.SaveToFile(path, false));
  EXPECT_EQ(dir.Read("notes.dat"), written);
}

TEST_F(NbModuleSyncTest, CurrentEntryDeletedThereGivesANewPage) {
  Load(Record("1", "Apples", "Apples") + Record("2", "Pears", "Pears"));
  s.Pick("Pears");
  OtherDevice(path, {{"2", ""}});
  EXPECT_TRUE(s.module.SyncWithFile(path));
  EXPECT_EQ(Captions(*s.list), "Apples");
  EXPECT_EQ(s.Text(), "");
  EXPECT_EQ(s.module.CurrentId(), "2"); // the id is free again
}

TEST_F(NbModuleSyncTest, FileUnderAnotherPasswordIsNotWrittenOver) {
  Load(Record("1", "Apples", "Apples"), "old");
  OtherDevice(path, {}, "old"); // read under the old password...
  TNbDataList recrypt;
  recrypt.Password = "old";
  recrypt.LoadFolder(path, 0);
  recrypt.Password = "new"; // ...and written under a new one
  ASSERT_TRUE(recrypt.SaveFolder(path, {}, 0));
  const std::string theirs = dir.Read("notes.dat");
  s.Pick("Apples");
  std::vector<std::string> asked;
  s.module.DataList().OnSaveError = [&](const std::string &file) {
    asked.push_back(file);
    return false;
  };
  // Unchanged here: nothing to write, so no question.
  EXPECT_TRUE(s.module.SaveToFile(path, false));
  EXPECT_TRUE(asked.empty());
  s.Type(" here");
  EXPECT_FALSE(s.module.SaveToFile(path, false));
  EXPECT_EQ(asked, std::vector<std::string>{path});
  EXPECT_EQ(dir.Read("notes.dat"), theirs);
  EXPECT_TRUE(s.module.DataList().Folders(0).Modified);
  EXPECT_EQ(s.Text(), "Apples here");
}

} // namespace

// A notebook section's find through the window, as a user types it: the
// moment the book opens, once the texts for finding are made, and at the
// next opening, which takes the texts kept beside the notes; in each keyword
// mode, over RTF that writes its accents as \'hh and \uN.
#include "organizer/ui/sections/NotebookSection.h"

#include "notebook/NbData.h"
#include "notebook/NbFindCache.h"
#include "notebook/qt/NbModule.h"
#include "organizer/ui/tests/BookFixture.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVCtrl.h"
#include "testsupport/QtTestApp.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string Note(int id, const std::string &title, const std::string &rtfText) {
  return "<!--*NB*" + std::to_string(id) + "*--><!--*NBT*" + title +
         "*--><!--*NBC*clBlack*-->\r\n{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + rtfText +
         "\\par}\r\n";
}

// Enough notes (over a megabyte) that their texts for finding are kept.
std::string Notes() {
  std::string text = Note(1, "Cafe", "Caf\\'e9 {\\b cr}\\'e8me") +
                     Note(2, "Unicode", "CAF\\u201? au lait, \\u1052?\\u1086?\\u1089?") +
                     Note(3, "Zurich", "Z\\'fcrich {\\i na}\\'efve caf\\u233?") +
                     Note(4, "Split", "bud{\\b get} meet{\\cf1 ing}");
  for (int i = 5; i <= 1100; ++i)
    text += Note(i, "Tea " + std::to_string(i), "green tea " + std::string(1000, 'x'));
  return text;
}

// The captions the Notes list shows, "|" between them, in the list's order.
std::string Listed(TNotebookSection &notes) {
  std::string out;
  for (int i = 0; i < notes.List()->count() && i < 10; ++i)
    out += (i ? "|" : "") + notes.List()->ItemText(i);
  return notes.List()->count() > 10 ? std::to_string(notes.List()->count()) + " notes" : out;
}

struct TFindCase {
  const char *Search; // UTF-8, as typed
  TNbSearchKeywords Mode;
  const char *Listed;
};

const TFindCase kFinds[] = {
    {"CAF\xC3\x89", nbsExact, "Cafe|Unicode|Zurich"},
    {"caf\xC3\xA9 CR\xC3\x88ME", nbsExact, "Cafe"},
    {"\xD0\xBC\xD0\x9E\xD0\xA1", nbsExact, "Unicode"},
    {"budget meeting", nbsExact, "Split"},
    {"z\xC3\xBCrich,na\xC3\xAFve", nbsAll, "Zurich"},
    {"z\xC3\xBCrich,cr\xC3\xA8me", nbsAll, ""},
    {"z\xC3\xBCrich,cr\xC3\xA8me", nbsAny, "Cafe|Zurich"},
    {"GREEN TEA", nbsExact, "1096 notes"},
};

// Opens the book at Notes and finds each case: the first at once.
void FindAll(TBook &book, const char *when) {
  book.ClickArea("TabMap", "notes");
  auto *notes = dynamic_cast<TNotebookSection *>(book.form->Section("notes"));
  ASSERT_NE(notes, nullptr);
  for (const TFindCase &c : kFinds) {
    notes->SetSearchKeywords(c.Mode);
    notes->SearchEdit()->setText(QString::fromUtf8(c.Search));
    QTest::keyClick(notes->SearchEdit(), Qt::Key_Return);
    EXPECT_EQ(Listed(*notes), c.Listed) << when << ": " << c.Search;
  }
}

TEST(NotebookSection, FindsTheSameAtOnceLaterAndFromTheKeptTexts) {
  TBook book;
  book.data.Write("notes.dat", Notes());
  ASSERT_TRUE(book.Show());
  FindAll(book, "typed the moment the book opened");
  FindAll(book, "again");
  // The texts kept beside the notes for the next opening.
  const std::string kept = NbFindCachePath(book.data.File("notes.dat"));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(kept); }, 20000));
  book.form->close();
  Settle();

  TBook next;
  std::filesystem::copy_file(book.data.File("notes.dat"), next.data.File("notes.dat"));
  std::filesystem::copy_file(kept, NbFindCachePath(next.data.File("notes.dat")));
  ASSERT_TRUE(next.Show());
  FindAll(next, "with the kept texts");
  EXPECT_TRUE(next.messages.empty());
}

// Another device's copy of the book, brought into the data folder by a sync
// tool: the file read, the records put in (same id: replaced) and written
// back through a rename.
void OtherDevice(const std::string &path, const std::string &records) {
  TNbDataList list;
  list.LoadFolder(path, 0);
  list.ReadEntriesFromText(records, 0, nbmReplace);
  ASSERT_TRUE(list.SaveFolder(path, {}, 0));
}

std::string FileTitles(const std::string &path) {
  TNbDataList list;
  list.LoadFolder(path, 0);
  std::string out;
  for (int i = 0; i < list.Folders(0).Count(); ++i)
    out += (i ? " " : "") + list.Folders(0).Items(i)->Id() + "=" + list.Folders(0).Items(i)->Title;
  return out;
}

TEST(NotebookSection, TakesInWhatAnotherDeviceWroteAndSavesBothSides) {
  TBook book;
  const std::string path =
      book.data.Write("notes.dat", Note(1, "Apples", "Apples") + Note(2, "Pears", "Pears"));
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "notes");
  auto *notes = dynamic_cast<TNotebookSection *>(book.form->Section("notes"));
  ASSERT_NE(notes, nullptr);
  // Nothing unsaved here: the other device's note shows on its own.
  OtherDevice(path, Note(3, "Figs", "Figs"));
  EXPECT_TRUE(WaitFor([&] { return Listed(*notes) == "Apples|Pears|Figs"; })) << Listed(*notes);
  // Typed here while the other device changes another note; the notes are
  // saved as their tab is left.
  notes->Module()->ShowId("2");
  notes->Editor()->setFocus();
  notes->Editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(notes->Editor(), " ripe");
  OtherDevice(path, Note(1, "Apples there", "Apples there"));
  book.ClickArea("TabMap", "diary");
  EXPECT_EQ(FileTitles(path), "1=Apples there 2=Pears ripe 3=Figs");
  EXPECT_TRUE(book.messages.empty());
}

} // namespace

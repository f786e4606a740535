// The field notebook module on a real tree, editor, fields box and appendix:
// the field edits' layout, splitting entries into fields and appendix,
// joining them back so that nothing typed is lost, which editor shows, and a
// screenshot of the test window.
#include "notebook/qt/NbFieldModule.h"

#include "foundation/QVHost.h"
#include "foundation/QVSysUtils.h"
#include "notebook/NbData.h"
#include "notebook/qt/tests/TreeNodes.h"
#include "richedit/RtfPlainText.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVCtrl.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Builds one entry as the data file holds it: a line of marker comments giving the id, the title
// and a color, then the RTF body on its own line, each line ended by CRLF.
std::string Record(const std::string &id, const std::string &title, const std::string &rtfBody) {
  return "<!--*NB*" + id + "*--><!--*NBT*" + title + "*--><!--*NBC*clBlack*-->\r\n" +
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + rtfBody + "}\r\n";
}

// Builds a folder's header file from the parent's path (empty for the top level), the title, a
// color and whether the folder was open; open folders get entry nodes at load, closed ones do not.
std::string Hdr(const std::string &parentPath, const std::string &title, bool open) {
  return "<!--*NBP*" + parentPath + "*--><!--*NBT*" + title + "*--><!--*NBC*clBlack*-->" +
         "<!--*NBO*" + (open ? "true" : "false") + "*-->";
}

// Contacts has three fields; Notes has none.
void WriteNotebook(const TempDir &dir) {
  dir.Write("Default.dat", "");
  // Ann's body has four paragraphs, so three fill the fields and the fourth, with its bold word,
  // becomes the appendix; Bob's single line leaves his other two fields empty.
  dir.Write(
      "Contacts.DAT",
      Record("1", "Ann", "Ann\\par 555-1234\\par ann@example.org\\par Met at {\\b school}\\par") +
          Record("2", "Bob", "Bob\\par"));
  dir.Write("Contacts.HDR", Hdr("", "Contacts", true));
  // One field name per CRLF line; these three lines give Contacts its three field edits, while
  // Notes, having no such file, shows the editor instead.
  dir.Write("Contacts.FLD", "Name\r\nPhone\r\nE-mail\r\n");
  dir.Write("Notes.DAT", Record("3", "Just a note", "Just a note\\par"));
  dir.Write("Notes.HDR", Hdr("", "Notes", true));
}

// An entry's plain text in the file, lines joined by "|".
std::string SavedText(const std::string &path, const std::string &id) {
  // A fresh list read straight from disk as folder 0, apart from the module, so only what was
  // really saved is seen.
  TNbDataList list;
  list.LoadFolder(path, 0);
  int index = -1;
  const TNbObject *entry = list.Folders(0).FindFirst(id, index);
  if (!entry) return "(none)";
  std::string text = RtfToPlainText(entry->Content.Str());
  std::string out;
  for (char c : text)
    if (c == '\r')
      continue;
    else
      out += c == '\n' ? '|' : c;
  return entry->Title + ": " + out;
}

// Answers every question of the message dialog with answer.
struct TAnswer {
  TQVHostRestorer restore;
  explicit TAnswer(int answer) {
    // The lambda ignores the title, text and buttons, so every question, such as the delete
    // confirmation, gets the same answer while this object lives.
    Host().MessageDialog = [answer](const std::string &, const std::string &, int,
                                    const TQVMsgButtons &, int) { return answer; };
  }
};

// The test window: the tree on the left; on the right either the entry's
// editor or the field panel (the fields box above the appendix).
struct TFieldWindow {
  QWidget window;
  // The widgets are children of window; module is declared after window, so members are destroyed
  // in reverse order and the module goes before the widgets it uses.
  TQVCustomTreeView *tree = new TQVCustomTreeView(&window);
  TQVRichEditOLE *editor = new TQVRichEditOLE(&window);
  QWidget *panel = new QWidget(&window);
  // Both are children of panel, so showing or hiding the panel shows or hides the fields box and
  // the appendix together.
  QScrollArea *box = new QScrollArea(panel);
  TQVRichEditOLE *appendix = new TQVRichEditOLE(panel);
  TNbFieldModule module;

  TFieldWindow() {
    tree->setGeometry(0, 0, 180, 320);
    editor->setGeometry(180, 0, 340, 320);
    panel->setGeometry(180, 0, 340, 320);
    box->setGeometry(0, 0, 340, 100);
    box->setFrameShape(QFrame::NoFrame);
    tree->SetSortStyle(TQVSortStyle::soFolderAscending);
    module.TitleFormat = "t";
    module.DefaultFont = TNbDefaultFont{QFont("DejaVu Sans", 10), 0};
    module.SetNbEdit(editor);
    module.SetSearchTree(tree);
    module.SetFieldsBox(box);
    module.SetAppendix(appendix);
    module.SetFLDControl(panel);
    // The appendix fills what the fields box leaves of the panel.
    QObject::connect(&module, &TNbModule::OnActiveChanged, panel,
                     [this] { appendix->setGeometry(0, box->height(), 340, 320 - box->height()); });
    // 520 is the tree's 180 plus the editor's 340; the screenshot test checks this size.
    window.resize(520, 320);
    window.show();
  }

  QTreeWidgetItem *Node(const std::string &caption) { return FindNode(*tree, caption); }
  void Pick(const std::string &caption) { PickNode(*tree, caption); }
  // Past the last edit this gives nullptr rather than indexing beyond the vector.
  QLineEdit *Field(std::size_t i) {
    return i < module.FieldEdits().size() ? module.FieldEdits()[i] : nullptr;
  }
  // Texts joined by "|", so three edits with only the first filled read "Bob||".
  std::string Fields() {
    std::string out;
    for (std::size_t i = 0; i < module.FieldEdits().size(); ++i)
      out += (i ? "|" : "") + module.FieldEdits()[i]->text().toStdString();
    return out;
  }
  std::string Appendix() const { return appendix->toPlainText().replace('\n', '|').toStdString(); }
  // Types at the end of a field, as a user does after clicking into it.
  void TypeInto(QWidget *widget, const QString &text) {
    widget->setFocus();
    // Moves the cursor to the end without selecting, so keyClicks appends instead of replacing
    // text.
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) edit->end(false);
    if (auto *rich = qobject_cast<QTextEdit *>(widget)) rich->moveCursor(QTextCursor::End);
    QTest::keyClicks(widget, text);
  }
};

// Every test starts from the notebook on disk and a fresh window.
class NbFieldModule : public ::testing::Test {
protected:
  // Each test has its own TempDir, so the files are written anew every time.
  void SetUp() override { WriteNotebook(dir); }
  // Kept out of SetUp so that a test can set ReadOnly or write more files before loading.
  void Load() { w.module.LoadFromFile(dir.Path()); }
  TempDir dir;
  TFieldWindow w;
};

TEST_F(NbFieldModule, FieldEditsAreLaidOutInTheFieldsBoxAndFilledFromTheEntry) {
  Load();
  w.Pick("Ann");
  // ASSERT rather than EXPECT because the code below indexes the three labels and edits.
  ASSERT_EQ(w.module.FieldEdits().size(), 3u);
  ASSERT_EQ(w.module.FieldLabels().size(), 3u);
  EXPECT_EQ(w.Fields(), "Ann|555-1234|ann@example.org");
  EXPECT_EQ(w.Appendix(), "Met at school");
  // The appendix keeps the entry's formatting.
  QTextCursor bold(w.appendix->document()->findBlockByNumber(0));
  // "Met at " is 7 characters, so offset 8 lies after the "s" of "school", inside the bold run.
  bold.setPosition(bold.block().position() + 8); // inside "school"
  EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
  // Filling the appendix from the entry does not count as an edit.
  EXPECT_FALSE(w.appendix->document()->isModified());

  // A label in the module's DefaultFont measures one row's height h. Row i sits at i*(h+8)+8, so
  // the box is 3*(h+8)+16 high; edits start at widest+16 and are box width minus widest minus 24,
  // e.g. widest 50 gives x 66 and width 266 in a 340-wide box.
  QLabel probe("Jj");
  probe.setFont(QFont("DejaVu Sans", 10));
  const int h = probe.sizeHint().height();
  EXPECT_EQ(w.box->height(), 3 * (h + 8) + 16);
  int widest = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const QLabel *label = w.module.FieldLabels()[i];
    EXPECT_EQ(label->pos(), QPoint(8, int(i) * (h + 8) + 8));
    widest = std::max(widest, label->width());
  }
  EXPECT_EQ(w.module.FieldLabels()[2]->text(), "E-mail");
  for (std::size_t i = 0; i < 3; ++i) {
    const QLineEdit *edit = w.Field(i);
    EXPECT_EQ(edit->geometry().topLeft(), QPoint(widest + 16, int(i) * (h + 8) + 8));
    EXPECT_EQ(edit->width(), w.box->width() - widest - 24);
    EXPECT_FALSE(edit->hasFrame());
  }
  EXPECT_TRUE(w.panel->isVisible());
  EXPECT_FALSE(w.editor->isVisible());
}

TEST_F(NbFieldModule, AnEntryWithFewerLinesThanFieldsLeavesTheOthersEmpty) {
  Load();
  w.Pick("Ann");
  w.Pick("Bob");
  // Bob has one line, so the last two fields stay empty and no appendix is left.
  EXPECT_EQ(w.Fields(), "Bob||");
  EXPECT_EQ(w.Appendix(), "");
}

TEST_F(NbFieldModule, AFolderWithoutFieldsShowsTheEditor) {
  Load();
  w.Pick("Just a note");
  EXPECT_FALSE(w.module.HasFields());
  EXPECT_TRUE(w.editor->isVisible());
  EXPECT_FALSE(w.panel->isVisible());
  EXPECT_EQ(w.editor->toPlainText().toStdString(), "Just a note");
  w.Pick("Bob");
  EXPECT_TRUE(w.panel->isVisible());
  EXPECT_FALSE(w.editor->isVisible());
  // Hiding hides both views; showing again brings back only the one that fits the current folder,
  // here the panel.
  w.module.SetEditVisible(false);
  EXPECT_FALSE(w.panel->isVisible());
  EXPECT_FALSE(w.editor->isVisible());
  w.module.SetEditVisible(true);
  EXPECT_TRUE(w.panel->isVisible());
}

TEST_F(NbFieldModule, NothingTypedIntoFieldsOrTheAppendixIsLost) {
  Load();
  const std::string contacts = dir.File("Contacts.DAT");

  // Typed text must survive switching entries and then switching folders before it is ever saved.
  w.Pick("Ann"); // switching entries
  w.TypeInto(w.Field(1), " ext 9");
  w.TypeInto(w.appendix, " and work");
  w.Pick("Bob");
  EXPECT_EQ(w.Fields(), "Bob||");
  w.TypeInto(w.Field(2), "bob@example.org");
  w.Pick("Just a note"); // switching folders
  w.Pick("Ann");
  EXPECT_EQ(w.Fields(), "Ann|555-1234 ext 9|ann@example.org");
  EXPECT_EQ(w.Appendix(), "Met at school and work");

  // Appended to "Ann", so field 0, the first line, renames the entry to "Anne Smith".
  w.TypeInto(w.Field(0), "e Smith"); // saving
  // Unforced saving still writes Contacts because its loaded entries changed.
  ASSERT_TRUE(w.module.SaveToFile(dir.Path(), false));
  EXPECT_EQ(SavedText(contacts, "1"),
            "Anne Smith: Anne Smith|555-1234 ext 9|ann@example.org|Met at school and work|");
  // Without an appendix the last field is the last line.
  EXPECT_EQ(SavedText(contacts, "2"), "Bob: Bob||bob@example.org|");
  EXPECT_EQ(w.Node("Anne Smith")->parent(), w.Node("Contacts"))
      << "field 0 is the first line: the title";

  // Typing into the fields of a selected folder makes a new entry there.
  w.Pick("Contacts");
  // A selected folder shows empty fields that can still be typed into.
  EXPECT_EQ(w.Fields(), "||");
  EXPECT_FALSE(w.Field(0)->isReadOnly());
  w.TypeInto(w.Field(0), "Cy");
  w.TypeInto(w.Field(1), "777");
  w.module.NewEntryCommand();
  ASSERT_TRUE(w.module.SaveToFile(dir.Path(), false));
  // Cy's third field is empty, so the saved text ends in an empty line: "Cy|777||".
  EXPECT_EQ(SavedText(contacts, "4"), "Cy: Cy|777||");
}

TEST_F(NbFieldModule, FieldsFollowTheFoldersAsEntriesMoveAndFoldersGo) {
  Load();
  w.Pick("Bob");
  w.TypeInto(w.Field(1), "555-0000");
  // Into a folder without fields: the editor shows the whole entry.
  w.module.DragDrop(w.Node("Bob"), w.Node("Notes"));
  EXPECT_FALSE(w.module.HasFields());
  EXPECT_TRUE(w.editor->isVisible());
  EXPECT_FALSE(w.panel->isVisible());
  // The empty third field becomes an empty last line, hence the trailing "\n".
  EXPECT_EQ(w.editor->toPlainText().toStdString(), "Bob\n555-0000\n") << "three fields";

  // Answers Yes to the confirmation of the folder deletion below; it holds until the test ends.
  TAnswer yes(mrYes);
  w.Pick("Ann");
  EXPECT_TRUE(w.panel->isVisible());
  w.Pick("Contacts");
  // keyClick sends a press and a release, and the release deletes the selected folder together
  // with its files, the field file among them.
  QTest::keyClick(w.tree, Qt::Key_Delete);
  EXPECT_FALSE(std::filesystem::exists(dir.File("Contacts.FLD")));
  EXPECT_FALSE(w.module.HasFields());
  EXPECT_TRUE(w.editor->isVisible()) << "the folder now shown has no fields";
  EXPECT_FALSE(w.panel->isVisible());

  ASSERT_TRUE(w.module.SaveToFile(dir.Path(), false));
  // Bob, now in Notes, is saved with all three former field lines, the empty one included.
  EXPECT_EQ(SavedText(dir.File("Notes.DAT"), "2"), "Bob: Bob|555-0000||");
}

TEST_F(NbFieldModule, ReadOnlyModulesLockTheFieldsAndTheAppendix) {
  // Set before loading so that the fields and the appendix are made read-only from the start.
  w.module.ReadOnly = true;
  Load();
  w.Pick("Ann");
  EXPECT_TRUE(w.Field(0)->isReadOnly());
  EXPECT_TRUE(w.appendix->isReadOnly());
  EXPECT_EQ(w.Fields(), "Ann|555-1234|ann@example.org");
}

TEST_F(NbFieldModule, ScreenshotOfTheTestWindow) {
  // Kids, a closed child of Contacts, shows as a folder node whose entry Tom is not read yet.
  dir.Write("Kids.DAT", Record("5", "Tom", "Tom\\par"));
  dir.Write("Kids.HDR", Hdr("Contacts", "Kids", false));
  Load();
  w.Pick("Ann");
  w.TypeInto(w.Field(1), " ext 9");
  // Lets pending paint events run before the window is grabbed.
  QTest::qWait(20);
  const QImage shot = w.window.grab().toImage();
  std::filesystem::create_directories(QV_SCREENSHOT_DIR);
  const std::string path = std::string(QV_SCREENSHOT_DIR) + "/field-module.png";
  ASSERT_TRUE(shot.save(QString::fromStdString(path), "PNG"));
  // The grabbed image is in device pixels, so the expected size is scaled by the device pixel
  // ratio.
  EXPECT_EQ(shot.size(), QSize(520, 320) * shot.devicePixelRatio());
}

} // namespace

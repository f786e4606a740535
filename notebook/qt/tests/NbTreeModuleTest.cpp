// The folder notebook module on a real tree and editor: loading folders on
// demand, activating entries, new, rename, move and delete of folders and
// entries, folder icons, find and the entries an export takes.
#include "notebook/qt/NbTreeModule.h"

#include "foundation/QVHost.h"
#include "foundation/QVSysUtils.h"
#include "notebook/NbCrypt.h"
#include "notebook/NbData.h"
#include "notebook/qt/tests/TreeNodes.h"
#include "richedit/RtfPlainText.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVCtrl.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// One entry of a folder's data file: the NB marker with the id, the title, the colour, then a
// minimal RTF body. The text goes into the RTF as it stands, so a backslash or a brace in it would
// be read as RTF syntax.
std::string Record(const std::string &id, const std::string &title, const std::string &text) {
  return "<!--*NB*" + id + "*--><!--*NBT*" + title + "*--><!--*NBC*clBlack*-->\r\n" +
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + text + "\\par}\r\n";
}

// One folder's header file: the parent's path (empty at the top level), the title, the colour and
// whether the folder was open. Tests compare HDR files with this byte for byte, so the field order
// must match what a save writes.
std::string Hdr(const std::string &parentPath, const std::string &title, bool open = false) {
  return "<!--*NBP*" + parentPath + "*--><!--*NBT*" + title + "*--><!--*NBC*clBlack*-->" +
         "<!--*NBO*" + (open ? "true" : "false") + "*-->";
}

// A notebook: Default (two entries), Family with Kids below it, and Work,
// which was open when it was saved.
void WriteNotebook(const TempDir &dir) {
  // Default has no header file and a lowercase ".dat". The other folders use ".DAT" with an ".HDR"
  // beside it. Kids names Family as its parent.
  dir.Write("Default.dat", Record("1", "Apples", "Apples") + Record("2", "Pears", "Pears"));
  dir.Write("Family.DAT", Record("3", "Mum", "Mum"));
  dir.Write("Family.HDR", Hdr("", "Family"));
  dir.Write("Kids.DAT", Record("4", "Tom", "Tom"));
  dir.Write("Kids.HDR", Hdr("Family", "Kids"));
  dir.Write("Work.DAT", Record("5", "Plan", "Plan"));
  dir.Write("Work.HDR", Hdr("", "Work", true));
}

// Each node's state image, in tree order: "Default=1 Apples=-1 ...".
std::string States(TQVCustomTreeView &tree) {
  // Walks every node in tree order, children of closed nodes included. In these tests an entry has
  // -1, a closed folder 1 and an open folder 2.
  std::string out;
  for (QTreeWidgetItemIterator it(&tree); *it; ++it)
    out += (out.empty() ? "" : " ") + (*it)->text(0).toStdString() + "=" +
           std::to_string(TQVCustomTreeView::StateIndex(*it));
  return out;
}

// What a folder's data file holds: "id=title" per entry.
std::string FileEntries(const std::string &path, const std::string &password = "") {
  // Reads the file through a fresh data list as folder 0, with the password given. An empty file
  // gives "".
  TNbDataList list;
  list.Password = password;
  list.LoadFolder(path, 0);
  std::string out;
  for (int i = 0; i < list.Folders(0).Count(); ++i)
    out += (i ? " " : "") + list.Folders(0).Items(i)->Id() + "=" + list.Folders(0).Items(i)->Title;
  return out;
}

// The edit box open on a node's label (a closed one lingers until deleted).
QLineEdit *LabelEditor(const TQVCustomTreeView &tree) {
  // Only a visible line edit counts, because the edit box from an earlier rename can still be a
  // child of the viewport.
  for (QLineEdit *edit : tree.viewport()->findChildren<QLineEdit *>())
    if (edit->isVisible()) return edit;
  return nullptr;
}

// Answers the message dialog with answer and keeps the questions.
struct TAnswer {
  // Declared first, so it is destroyed last, after asked. The host's dialog is restored when the
  // TAnswer goes out of scope.
  TQVHostRestorer restore;
  std::vector<std::string> asked;
  explicit TAnswer(int answer) {
    // Every dialog shown while this lives is recorded by its text and answered the same way.
    Host().MessageDialog = [this, answer](const std::string &text, const std::string &, int,
                                          const TQVMsgButtons &, int) {
      asked.push_back(text);
      return answer;
    };
  }
};

// A test window with the tree, the editor and the search edit, and a tree
// module bound to them.
struct TTreeWindow {
  // The window owns the tree, the editor and the search edit. The module is declared last, so it
  // is destroyed first, while they still exist.
  QWidget window;
  TQVCustomTreeView *tree = new TQVCustomTreeView(&window);
  TQVRichEditOLE *editor = new TQVRichEditOLE(&window);
  QLineEdit *search = new QLineEdit(&window);
  TNbTreeModule module;

  TTreeWindow() {
    tree->setGeometry(0, 0, 200, 300);
    editor->setGeometry(200, 0, 300, 280);
    search->setGeometry(200, 280, 300, 20);
    // Folders are listed before entries, each group by title ascending, which is the order every
    // Dump string below is written in.
    tree->SetSortStyle(TQVSortStyle::soFolderAscending);
    module.TitleFormat = "t";
    module.SetNbEdit(editor);
    module.SetSearchTree(tree);
    module.SearchEdit = search;
    window.resize(500, 300);
    window.show();
  }

  // Finds a folder's index in the data list by its title. When there is none, it records a
  // non-fatal failure and returns -1.
  int Folder(const std::string &title) {
    for (int i = 0; i < module.DataList().Count(); ++i)
      if (module.DataList().Folders(i).FolderEntry().Title == title) return i;
    ADD_FAILURE() << "no folder " << title;
    return -1;
  }
  // Whether the folder's data file has been read.
  bool Loaded(const std::string &title) { return module.DataList().Folders(Folder(title)).Loaded; }
  QTreeWidgetItem *Node(const std::string &caption) { return FindNode(*tree, caption); }
  void Pick(const std::string &caption) { PickNode(*tree, caption); }
  // Opens the picked folder node with the keyboard.
  void Open(const std::string &caption) {
    Pick(caption);
    tree->setFocus();
    // Right on a selected closed folder opens it, which reads its data file.
    QTest::keyClick(tree, Qt::Key_Right);
  }
  void Type(const QString &text) {
    editor->setFocus();
    // The cursor goes to the end, so the typed text adds to what the entry holds.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, text);
  }
  std::string Text() const { return editor->toPlainText().toStdString(); }
  std::string Titles(const std::vector<TNbObject *> &entries) {
    std::string out;
    for (const TNbObject *e : entries)
      out += (out.empty() ? "" : " ") + e->Title;
    return out;
  }
};

// A fresh window over a temporary folder; Load reads the folder.
class NbTreeModule : public ::testing::Test {
protected:
  void Load() { w.module.LoadFromFile(dir.Path()); }
  // dir is declared before w, so the window and module are destroyed before the temporary folder
  // is.
  TempDir dir;
  TTreeWindow w;
};

TEST_F(NbTreeModule, LoadingShowsTheFoldersAndReadsAFolderWhenItIsOpened) {
  WriteNotebook(dir);
  Load();
  // Only the folder that was open has its entries in the tree.
  EXPECT_EQ(Dump(*w.tree), "Default{} Family{Kids{}} Work{Plan}");
  EXPECT_FALSE(w.Loaded("Default")) << "selecting the first folder does not open it";
  EXPECT_FALSE(w.Loaded("Family"));
  EXPECT_FALSE(w.Loaded("Kids"));
  EXPECT_TRUE(w.Loaded("Work"));
  EXPECT_EQ(States(*w.tree), "Default=1 Family=1 Kids=1 Work=2 Plan=-1");
  // A folder shows the expand indicator even when it has nothing in it and has not been read.
  EXPECT_EQ(w.Node("Family")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator)
      << "a folder always shows that it may hold something";

  w.Open("Family");
  EXPECT_TRUE(w.Loaded("Family"));
  EXPECT_FALSE(w.Loaded("Kids"));
  EXPECT_EQ(Dump(*w.tree), "Default{} Family{Kids{} Mum} Work{Plan}");
  // Opening marks the folder open in the data, and the icon follows.
  EXPECT_EQ(TQVCustomTreeView::StateIndex(w.Node("Family")), 2);
  EXPECT_TRUE(w.module.DataList().Folders(w.Folder("Family")).Open);

  QTest::keyClick(w.tree, Qt::Key_Left); // closes it again
  EXPECT_EQ(TQVCustomTreeView::StateIndex(w.Node("Family")), 1);
  EXPECT_FALSE(w.module.DataList().Folders(w.Folder("Family")).Open);
}

TEST_F(NbTreeModule, SelectingEntriesShowsThemAndAForcedSaveLeavesNeverOpenedFoldersAlone) {
  WriteNotebook(dir);
  // Bytes that no save would write: a file that is rewritten shows at once.
  const std::string kids = "\r\n" + Record("4", "Tom", "Tom") + "\r\n\r\n";
  dir.Write("Kids.DAT", kids);
  Load();

  w.Pick("Plan");
  EXPECT_EQ(w.Text(), "Plan");
  EXPECT_EQ(w.module.CurrentId(), "5");
  w.Type(" ahead");
  w.Open("Family");
  w.Pick("Mum");
  EXPECT_EQ(w.Text(), "Mum");
  // After " ahead" is typed, Plan's caption follows its text.
  EXPECT_EQ(w.Node("Plan ahead")->parent(), w.Node("Work")) << "the caption follows the text";
  w.Type(" and Dad");

  ASSERT_TRUE(w.module.SaveToFile(dir.Path(), true));
  EXPECT_EQ(FileEntries(dir.File("Work.DAT")), "5=Plan ahead");
  EXPECT_EQ(FileEntries(dir.File("Family.DAT")), "3=Mum and Dad");
  // Kids was never opened, so even a forced save leaves its data file byte for byte.
  EXPECT_EQ(dir.Read("Kids.DAT"), kids) << "never opened, never written";
  // Family was opened, so its header is saved with the open flag true.
  EXPECT_EQ(dir.Read("Family.HDR"), Hdr("", "Family", true));
  EXPECT_EQ(dir.Read("Kids.HDR"), Hdr("Family", "Kids")) << "headers are written at every save";
}

TEST_F(NbTreeModule, TypingIntoANeverOpenedFolderNeverReplacesItsEntries) {
  dir.Write("Default.dat", Record("1", "Old", "Old"));
  Load();
  EXPECT_FALSE(w.Loaded("Default"));
  // The current entry keeps id 1 although Default was never read.
  EXPECT_EQ(w.module.CurrentId(), "1") << "handed out before the folder's ids were known";
  w.Type("New");
  ASSERT_TRUE(w.module.SaveToFile(dir.Path(), false));
  // The typed text is saved as a new entry 2, beside the entry read from the file, which keeps id
  // 1 and its text.
  EXPECT_EQ(FileEntries(dir.File("Default.dat")), "1=Old 2=New");
  EXPECT_EQ(Dump(*w.tree), "Default{New Old}");
}

TEST_F(NbTreeModule, NewFoldersAsChildAndAtTheTopLevelHaveTheirFileAtOnce) {
  WriteNotebook(dir);
  Load();
  w.Pick("Plan");
  // With an entry selected, the new child goes under that entry's folder, here Work.
  QTreeWidgetItem *child = w.module.NewFolder(true); // the entry's folder is the parent
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->text(0).toStdString(), "New Folder");
  EXPECT_EQ(child->parent(), w.Node("Work"));
  EXPECT_EQ(w.tree->currentItem(), child);
  EXPECT_TRUE(std::filesystem::exists(dir.File("New Folder.DAT")));
  // The data file exists and is empty as soon as the folder is made, before any save.
  EXPECT_EQ(std::filesystem::file_size(dir.File("New Folder.DAT")), 0u);
  EXPECT_EQ(w.module.ActiveFolder(), w.Folder("New Folder")) << "the new folder is selected";
  EXPECT_EQ(TQVCustomTreeView::StateIndex(child), 1);

  QTreeWidgetItem *top = w.module.NewFolder(false);
  // "New Folder" is taken, so the next one is made unique as "New Folder1".
  EXPECT_EQ(top->text(0).toStdString(), "New Folder1");
  EXPECT_EQ(top->parent(), nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir.File("New Folder1.DAT")));

  w.Pick("New Folder");
  w.Type("Inside");
  ASSERT_TRUE(w.module.SaveToFile(dir.Path(), false));
  EXPECT_EQ(dir.Read("New Folder.HDR"), Hdr("Work", "New Folder", true));
  // Ids 1 to 5 are in use, so the entry typed into the new folder gets 6.
  EXPECT_EQ(FileEntries(dir.File("New Folder.DAT")), "6=Inside");
  EXPECT_EQ(dir.Read("New Folder1.HDR"), Hdr("", "New Folder1"));
}

TEST_F(NbTreeModule, FoldersAreRenamedInPlaceAndTheirFilesFollow) {
  WriteNotebook(dir);
  // A folder's .FLD file is renamed along with its .DAT and .HDR.
  dir.Write("Family.FLD", "Name\r\n");
  Load();
  w.Pick("Family");
  w.tree->setFocus();
  QTest::keyClick(w.tree, Qt::Key_F2);
  ASSERT_TRUE(w.tree->IsEditing());
  QLineEdit *editor = LabelEditor(*w.tree);
  ASSERT_NE(editor, nullptr);
  {
    TAnswer yes(mrYes);
    // Delete inside the label editor only edits text, and no delete question is asked.
    QTest::keyClick(editor, Qt::Key_Delete); // edits the label, deletes nothing
    EXPECT_TRUE(yes.asked.empty());
  }
  editor->selectAll();
  QTest::keyClicks(editor, "Home");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents(); // the view takes the text when the key is handled
  EXPECT_FALSE(w.tree->IsEditing());
  EXPECT_EQ(Dump(*w.tree), "Default{} Home{Kids{}} Work{Plan}");
  EXPECT_TRUE(std::filesystem::exists(dir.File("Home.DAT")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("Home.HDR")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("Home.FLD")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("Family.DAT")));
  ASSERT_TRUE(w.module.SaveToFile(dir.Path(), false));
  // Kids's header now names Home as its parent.
  EXPECT_EQ(dir.Read("Kids.HDR"), Hdr("Home", "Kids")) << "the children's parent path follows";

  // A title in use is made unique; the node shows the title it got.
  w.Pick("Kids");
  QTest::keyClick(w.tree, Qt::Key_F2);
  editor = LabelEditor(*w.tree);
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "Work");
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents(); // the view takes the text when the key is handled
  // Renaming Kids to the title Work, which is in use, gives Work1, and the node shows Work1.
  EXPECT_EQ(Dump(*w.tree), "Default{} Home{Work1{} Mum} Work{Plan}");
  EXPECT_TRUE(std::filesystem::exists(dir.File("Work1.DAT")));

  // Entry nodes keep their captions.
  w.Pick("Plan");
  QTest::keyClick(w.tree, Qt::Key_F2);
  // F2 on an entry opens no editor.
  EXPECT_FALSE(w.tree->IsEditing());
}

TEST_F(NbTreeModule, DraggingMovesEntriesAndFoldersButNeverAFolderIntoItself) {
  WriteNotebook(dir);
  Load();
  w.Pick("Plan");
  // Family is read before Plan goes in, so its own entries and Plan end up together. Work, which
  // held Plan, is left empty.
  w.module.DragDrop(w.Node("Plan"), w.Node("Family")); // onto a folder, never opened
  EXPECT_TRUE(w.Loaded("Family")) << "read before anything goes in";
  EXPECT_EQ(Dump(*w.tree), "Default{} Family{Kids{} Mum Plan} Work{}");
  EXPECT_EQ(w.module.ActiveFolder(), w.Folder("Family"));
  EXPECT_EQ(w.tree->currentItem(), w.Node("Plan"));

  // Dropping onto an entry means that entry's folder. Mum is already in Family, so nothing moves.
  w.module.DragDrop(w.Node("Mum"), w.Node("Plan")); // onto an entry: its folder, the same
  EXPECT_EQ(Dump(*w.tree), "Default{} Family{Kids{} Mum Plan} Work{}");
  w.module.DragDrop(w.Node("Mum"), nullptr); // entries do not go to empty space
  EXPECT_EQ(Dump(*w.tree), "Default{} Family{Kids{} Mum Plan} Work{}");

  // A folder goes last under the folder it is dropped on, read first.
  w.module.DragDrop(w.Node("Work"), w.Node("Kids"));
  EXPECT_EQ(Dump(*w.tree), "Default{} Family{Kids{Tom Work{}} Mum Plan}");
  // A folder dropped into its own descendant or onto itself is refused, and the tree does not
  // change.
  w.module.DragDrop(w.Node("Family"), w.Node("Work")); // into its own descendant
  w.module.DragDrop(w.Node("Family"), w.Node("Family"));
  EXPECT_EQ(Dump(*w.tree), "Default{} Family{Kids{Tom Work{}} Mum Plan}");
  // A folder dropped onto empty space moves to the top level, and its subtree goes with it.
  w.module.DragDrop(w.Node("Kids"), nullptr); // empty space: the top level
  EXPECT_EQ(Dump(*w.tree), "Default{} Family{Mum Plan} Kids{Tom Work{}}");
  EXPECT_TRUE(w.Node("Work")->isExpanded()) << "an open folder stays open where it goes";

  ASSERT_TRUE(w.module.SaveToFile(dir.Path(), false));
  EXPECT_EQ(FileEntries(dir.File("Family.DAT")), "3=Mum 5=Plan");
  EXPECT_EQ(FileEntries(dir.File("Work.DAT")), "");
  EXPECT_EQ(dir.Read("Kids.HDR"), Hdr("", "Kids"));
  // Work's header now names Kids as its parent and keeps it open.
  EXPECT_EQ(dir.Read("Work.HDR"), Hdr("Kids", "Work", true));
}

TEST_F(NbTreeModule, DeleteKeyAsksAndDeletesAFolderWithItsOwnFilesOnly) {
  WriteNotebook(dir);
  dir.Write("Kids.FLD", "Name\r\n");
  dir.Write("Family.txt", "not the notebook's");
  Load();
  w.Pick("Family");
  {
    TAnswer no(mrNo);
    QTest::keyClick(w.tree, Qt::Key_Delete);
    ASSERT_EQ(no.asked.size(), 1u);
    EXPECT_EQ(no.asked[0], "Are you sure you want to delete selected entry?");
    // Only Delete without modifiers asks. Shift+Delete asks nothing and deletes nothing.
    QTest::keyClick(w.tree, Qt::Key_Delete, Qt::ShiftModifier); // only the bare key
    EXPECT_EQ(no.asked.size(), 1u);
  }
  EXPECT_EQ(Dump(*w.tree), "Default{} Family{Kids{}} Work{Plan}");
  TAnswer yes(mrYes);
  QTest::keyClick(w.tree, Qt::Key_Delete);
  EXPECT_EQ(Dump(*w.tree), "Default{} Work{Plan}");
  // The deleted folder's files and its subfolders' files go, whatever their extension. Other files
  // in the directory stay, even one named after the folder.
  for (const char *gone : {"Family.DAT", "Family.HDR", "Kids.DAT", "Kids.HDR", "Kids.FLD"})
    EXPECT_FALSE(std::filesystem::exists(dir.File(gone))) << gone;
  for (const char *kept : {"Family.txt", "Work.DAT", "Work.HDR", "Default.dat"})
    EXPECT_TRUE(std::filesystem::exists(dir.File(kept))) << kept;
  EXPECT_EQ(w.module.DataList().Count(), 2);
  ASSERT_NE(w.tree->currentItem(), nullptr);
  // The tree's new current node and the module's active folder agree.
  EXPECT_EQ(w.module.ActiveFolder(), w.module.FolderOfNode(w.tree->currentItem()))
      << "the node that took the selection is shown";

  w.Pick("Plan");
  // yes is still in scope, so this entry's deletion is answered yes too.
  QTest::keyClick(w.tree, Qt::Key_Delete);
  EXPECT_EQ(Dump(*w.tree), "Default{} Work{}");
  // Work's last entry is gone, and it still shows the expand indicator.
  EXPECT_EQ(w.Node("Work")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  ASSERT_TRUE(w.module.SaveToFile(dir.Path(), false));
  EXPECT_EQ(FileEntries(dir.File("Work.DAT")), "");
  // Default was never read, so its file keeps both entries.
  EXPECT_EQ(FileEntries(dir.File("Default.dat")), "1=Apples 2=Pears") << "never opened";
}

TEST_F(NbTreeModule, DeletingTheLastFolderLeavesAnEmptyDefault) {
  dir.Write("Diary.DAT", Record("1", "Day", "Day"));
  dir.Write("Diary.HDR", Hdr("", "Diary"));
  w.module.DeleteConfirmation = false;
  Load();
  EXPECT_EQ(Dump(*w.tree), "Diary{}");
  w.Pick("Diary");
  TAnswer yes(mrYes);
  QTest::keyClick(w.tree, Qt::Key_Delete);
  EXPECT_TRUE(yes.asked.empty()) << "without DeleteConfirmation nothing is asked";
  // Deleting the only folder leaves a new, empty Default as folder 0.
  EXPECT_EQ(Dump(*w.tree), "Default{}");
  EXPECT_FALSE(std::filesystem::exists(dir.File("Diary.DAT")));
  EXPECT_EQ(w.module.DataList().Count(), 1);
  EXPECT_EQ(w.module.ActiveFolder(), 0);
  w.Type("Fresh start");
  ASSERT_TRUE(w.module.SaveToFile(dir.Path(), false));
  // The fresh Default starts its ids at 1.
  EXPECT_EQ(FileEntries(dir.File("Default.dat")), "1=Fresh start");
}

TEST_F(NbTreeModule, FolderIconsShowWhetherAFolderIsOpen) {
  WriteNotebook(dir);
  Load();
  w.Open("Family");
  EXPECT_EQ(States(*w.tree), "Default=1 Family=2 Kids=1 Mum=-1 Work=2 Plan=-1");
  w.module.SetShowFolderIcons(false);
  // Turning the icons off clears every node's state to -1 and removes the icons.
  EXPECT_EQ(States(*w.tree), "Default=-1 Family=-1 Kids=-1 Mum=-1 Work=-1 Plan=-1");
  EXPECT_TRUE(w.Node("Family")->icon(0).isNull());
  w.Open("Kids"); // opening without icons sets none
  EXPECT_EQ(TQVCustomTreeView::StateIndex(w.Node("Kids")), -1);
  w.module.SetShowFolderIcons(true);
  // Kids was opened while the icons were off, and turning them on shows it open.
  EXPECT_EQ(States(*w.tree), "Default=1 Family=2 Kids=2 Tom=-1 Mum=-1 Work=2 Plan=-1");
  EXPECT_FALSE(w.Node("Family")->icon(0).isNull());
}

TEST_F(NbTreeModule, FindListsTheMatchesOfEveryFolderInTheTree) {
  WriteNotebook(dir);
  dir.Write("Kids.DAT", Record("4", "Tom", "Tom likes tea") + Record("6", "Ida", "Ida"));
  dir.Write("Default.dat", Record("1", "Tea", "Green tea") + Record("2", "Pears", "Pears"));
  Load();
  // Uppercase "TEA" finds "Green tea" and "Tom likes tea", so the match ignores case. Ida, Mum,
  // Pears and Plan do not match.
  w.search->setText("TEA");
  w.module.SetShowAll(false);
  // Only matching entries show, with the folders above them. Work has no match and is hidden.
  EXPECT_EQ(Dump(*w.tree), "Default{Tea} Family{Kids{Tom}}");
  EXPECT_TRUE(w.Loaded("Kids")) << "the folders searched are read";
  EXPECT_EQ(w.Titles(w.module.CollectEntries(nbkListed)), "Tea Tom");

  // Picking Tom makes Kids the active folder, so the next find searches only Kids.
  w.module.SearchAll = false; // only the active folder
  w.Pick("Tom");
  w.module.SetShowAll(false);
  EXPECT_EQ(Dump(*w.tree), "Family{Kids{Tom}}");

  w.module.SetShowAll(true);
  // The folders the find read are listed whole.
  EXPECT_EQ(Dump(*w.tree), "Default{Pears Tea} Family{Kids{Ida Tom} Mum} Work{Plan}");
}

TEST_F(NbTreeModule, AFolderThatCannotBeReadIsNeverWrittenOver) {
  WriteNotebook(dir);
  // Work and Family are enciphered with another password than the list's, so they cannot be read.
  // Kids uses the list's password.
  const std::string work = NbEncipher(Record("5", "Plan", "Plan"), "right");
  const std::string family = NbEncipher(Record("3", "Mum", "Mum"), "right");
  dir.Write("Work.DAT", work);
  dir.Write("Family.DAT", family);
  dir.Write("Kids.DAT", NbEncipher(Record("4", "Tom", "Tom"), "wrong"));
  w.module.DataList().Password = "wrong";
  // Work was open: the tree is built, then the failure is passed on.
  EXPECT_THROW(w.module.LoadFromFile(dir.Path()), ENbDataCrypt);
  EXPECT_EQ(Dump(*w.tree), "Default{} Family{Kids{}} Work{}");
  EXPECT_FALSE(w.Loaded("Work"));
  {
    TAnswer ok(mrOk);
    // Opening an unreadable folder shows one error through the message dialog and throws nothing
    // further.
    w.Open("Family"); // the error is shown, the program goes on
    EXPECT_EQ(ok.asked.size(), 1u);
  }
  EXPECT_FALSE(w.Loaded("Family"));
  w.Open("Kids"); // readable: changed, and saved even when another folder fails
  w.Pick("Tom");
  w.Type(" typed");
  w.Pick("Family");
  w.Type("typed");
  {
    TAnswer ok(mrOk);
    // The save stores Kids and then throws for the folders it could not read.
    EXPECT_THROW(w.module.SaveToFile(dir.Path(), true), ENbDataCrypt)
        << "nothing is stored into a folder whose file was not read";
  }
  EXPECT_EQ(w.Text(), "typed") << "what could not be stored stays in the editor";
  // Neither unreadable file is changed.
  EXPECT_EQ(dir.Read("Work.DAT"), work);
  EXPECT_EQ(dir.Read("Family.DAT"), family);
  EXPECT_EQ(FileEntries(dir.File("Kids.DAT"), "wrong"), "4=Tom typed");
}

TEST_F(NbTreeModule, ExportAndPrintTakeTheEntriesInTreeOrder) {
  WriteNotebook(dir);
  Load();
  w.Pick("Plan");
  // The folder of the selected entry, without reading Family.
  EXPECT_EQ(w.Titles(w.module.CollectEntries(nbkFolder)), "Plan");
  EXPECT_FALSE(w.Loaded("Family"));
  // Everything: the whole tree opened, every folder read.
  EXPECT_EQ(w.Titles(w.module.CollectEntries(nbkAll)), "Apples Pears Tom Mum Plan");
  EXPECT_TRUE(w.Loaded("Kids"));
  w.Pick("Family");
  // A folder's entries include those of its subfolders, first.
  EXPECT_EQ(w.Titles(w.module.CollectEntries(nbkFolder)), "Tom Mum") << "with its subfolders";

  w.module.ExportEntries(dir.File("all.txt"), 3, nbkAll);
  const std::string all = dir.Read("all.txt");
  // The exported file keeps the same tree order.
  EXPECT_LT(all.find("Apples"), all.find("Tom"));
  EXPECT_LT(all.find("Mum"), all.find("Plan"));
}

} // namespace

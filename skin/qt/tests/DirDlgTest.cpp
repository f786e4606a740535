// The folder dialog driven through its real window: the walk down InitialDir,
// the edit field, creating a folder, and the current directory afterwards.
#include "skin/qt/DirDlg.h"

#include "foundation/QVRes.h"
#include "testsupport/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs Execute while drive works the window once it is shown; drive ends by
// clicking one of the buttons.
bool Drive(TDirectoryDialog &dialog, const std::function<void(TDirDialog &)> &drive) {
  // look polls up to 100 times, 10 ms apart, so the test gives the window about a second to
  // appear.
  int tries = 0;
  std::function<void()> look = [&] {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      auto *form = qobject_cast<TDirDialog *>(w);
      if (form && form->isVisible()) {
        drive(*form);
        // Rejecting the still-open window lets Execute return, so a failed drive cannot leave the
        // test waiting.
        if (form->isVisible()) { // drive failed before its click
          ADD_FAILURE() << "the window was left open";
          form->reject();
        }
        return;
      }
    }
    if (++tries < 100)
      QTimer::singleShot(10, look);
    else
      ADD_FAILURE() << "the window never showed";
  };
  // A zero delay makes the first look run only once Execute is processing events.
  QTimer::singleShot(0, look);
  return dialog.Execute();
}

// Builds a/b/sub and other under a temporary folder. TearDown restores the working directory
// because the dialog changes it, and the tests check it through Cwd.
class DirDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(Base() + "a/b/sub");
    fs::create_directories(Base() + "other");
  }
  void TearDown() override { fs::current_path(cwd_); }
  // Canonical, so the paths compare equal to those the dialog reports even when the temporary
  // folder lies behind a symbolic link.
  std::string Base() const { return fs::canonical(tmp_.Path()).string() + "/"; }
  static std::string Cwd() { return fs::current_path().string(); }

  TempDir tmp_;
  fs::path cwd_ = fs::current_path();
};

TEST_F(DirDialogTest, WindowTextsAndCancel) {
  // The OK text is overridden to check that the button takes it from the resource. It is restored
  // after the first run.
  QVRes().SetText(RSOK, "Okay");
  TDirectoryDialog dialog;
  dialog.Dir = "/kept/";
  dialog.InitialDir = Base() + "a";
  bool fixed = false;
  QString title, ok, cancel;
  int drives = 0;
  EXPECT_FALSE(Drive(dialog, [&](TDirDialog &form) {
    title = form.windowTitle();
    ok = form.findChild<QPushButton *>("OKBtn")->text();
    cancel = form.findChild<QPushButton *>("CancelBtn")->text();
    fixed = form.minimumSize() == form.maximumSize();
    // findText returns -1 when absent, so the check below means "/" is listed in DriveList.
    drives = form.findChild<QComboBox *>("DriveList")->findText("/");
    form.findChild<QPushButton *>("CancelBtn")->click();
  }));
  QVRes().SetText(RSOK, TQVLanguageResource::DefaultText(RSOK));
  EXPECT_EQ(title.toStdString(), "Select Directory");
  EXPECT_EQ(ok.toStdString(), "Okay");
  EXPECT_EQ(cancel.toStdString(), RS(RSCancel));
  EXPECT_TRUE(fixed); // without foEnableSizing
  EXPECT_GE(drives, 0);
  // Cancel leaves Dir as it was, while the working directory has still moved to InitialDir.
  EXPECT_EQ(dialog.Dir, "/kept/");
  EXPECT_EQ(Cwd() + "/", Base() + "a/"); // cancelled, still at the starting folder

  dialog.Caption = "Install into";
  dialog.Options = foEnableSizing;
  EXPECT_TRUE(Drive(dialog, [&](TDirDialog &form) {
    title = form.windowTitle();
    fixed = form.minimumSize() == form.maximumSize();
    form.OKBtn->click();
  }));
  EXPECT_EQ(title.toStdString(), "Install into");
  EXPECT_FALSE(fixed);
}

TEST_F(DirDialogTest, WalksDownToTheDeepestExistingFolder) {
  TDirectoryDialog dialog;
  // Two missing levels: the tree can only reach a/b, while the edit keeps the full text given.
  dialog.InitialDir = Base() + "a/b/missing/sub";
  std::string listed, edit, current;
  EXPECT_TRUE(Drive(dialog, [&](TDirDialog &form) {
    listed = form.Directory();
    edit = form.DirEdit->text().toStdString();
    current =
        form.DirList->currentIndex().data(QFileSystemModel::FilePathRole).toString().toStdString();
    form.OKBtn->click();
  }));
  EXPECT_EQ(listed, Base() + "a/b");
  EXPECT_EQ(current, Base() + "a/b");
  EXPECT_EQ(edit, Base() + "a/b/missing/sub/");
  EXPECT_EQ(dialog.InitialDir, Base() + "a/b/missing/sub/");
  // Dir and InitialDir receive the edit text with a trailing slash, even though the folder does
  // not exist.
  EXPECT_EQ(dialog.Dir, Base() + "a/b/missing/sub/"); // the edit text, not checked
  EXPECT_EQ(Cwd(), Base() + "a/b");
}

TEST_F(DirDialogTest, ReadOnlyEditFollowsTheTree) {
  TDirectoryDialog dialog;
  dialog.InitialDir = Base() + "a/b";
  // With foReadOnly the edit is disabled and shows the tree's current folder. Moving the selection
  // to sub updates it.
  dialog.Options = foReadOnly;
  bool enabled = true;
  std::string before, after;
  EXPECT_TRUE(Drive(dialog, [&](TDirDialog &form) {
    enabled = form.DirEdit->isEnabled();
    before = form.DirEdit->text().toStdString();
    auto *model = static_cast<QFileSystemModel *>(form.DirList->model());
    form.DirList->setCurrentIndex(model->index(QString::fromStdString(Base() + "a/b/sub")));
    after = form.DirEdit->text().toStdString();
    form.OKBtn->click();
  }));
  EXPECT_FALSE(enabled);
  EXPECT_EQ(before, Base() + "a/b");
  EXPECT_EQ(after, Base() + "a/b/sub");
  EXPECT_EQ(dialog.Dir, Base() + "a/b/sub/");
  // The chosen folder reaches Dir, but the working directory stays where the dialog started.
  EXPECT_EQ(Cwd(), Base() + "a/b"); // the starting folder, not the chosen one
}

TEST_F(DirDialogTest, CreateDirOption) {
  struct Case {
    const char *name;
    std::string edit;    // relative to Base(), or absolute
    std::string dir;     // Dir afterwards
    std::string created; // a folder that must exist afterwards, or ""
  };
  const std::string base = Base();
  // One missing level is created. Two missing levels leave Dir at "/previous" with a trailing
  // slash added. A relative name is created inside a/b, while Dir keeps it relative as "rel/".
  const Case cases[] = {
      {"the tree's folder", base + "a/b", base + "a/b/", ""},
      {"another existing folder", base + "other", base + "other/", ""},
      {"a new folder is created", base + "a/new", base + "a/new/", base + "a/new"},
      {"a relative name inside the tree's folder", "rel", "rel/", base + "a/b/rel"},
      {"two missing levels keep the old value", base + "x/y", "/previous/", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TDirectoryDialog dialog;
    dialog.Dir = "/previous";
    dialog.InitialDir = base + "a/b";
    dialog.Options = foCreateDir;
    EXPECT_TRUE(Drive(dialog, [&](TDirDialog &form) {
      form.DirEdit->setText(QString::fromStdString(c.edit));
      form.OKBtn->click();
    }));
    EXPECT_EQ(dialog.Dir, c.dir);
    if (!c.created.empty()) {
      EXPECT_TRUE(fs::is_directory(c.created));
    }
    // Checked for every case, so the refused x/y never leaves a partial x behind.
    EXPECT_FALSE(fs::exists(base + "x"));
    EXPECT_EQ(Cwd(), base + "a/b");
  }
}

TEST_F(DirDialogTest, WithoutInitialDirTheEditShowsTheCurrentFolder) {
  // With no InitialDir set, the dialog starts at, and returns, the current folder.
  fs::current_path(Base() + "other");
  TDirectoryDialog dialog;
  EXPECT_TRUE(Drive(dialog, [](TDirDialog &form) { form.OKBtn->click(); }));
  EXPECT_EQ(dialog.Dir, Base() + "other/");
  EXPECT_EQ(Cwd(), Base() + "other");
}

} // namespace

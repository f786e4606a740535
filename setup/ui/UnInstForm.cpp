// The uninstaller's window.
#include "setup/ui/UnInstForm.h"

#include "foundation/QVFiles.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "platform/Folders.h"
#include "setup/engine/QVCleanDirs.h"
#include "setup/engine/QVInstallList.h"
#include "setup/engine/QVSetupRun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

namespace {

// kPathRole holds the full path, kFolderRole whether the item is a folder, and kFilledRole whether
// the folder's entries have been read already.
constexpr int kPathRole = Qt::UserRole, kFolderRole = Qt::UserRole + 1,
              kFilledRole = Qt::UserRole + 2;

QTreeWidgetItem *MakeItem(const QString &name, const std::string &path, bool folder) {
  auto *item = new QTreeWidgetItem(QStringList{name});
  item->setData(0, kPathRole, AnsiToQString(path));
  item->setData(0, kFolderRole, folder);
  // The icon provider is created on the first call and shared by every later item.
  static const QFileIconProvider icons;
  item->setIcon(0, icons.icon(folder ? QFileIconProvider::Folder : QFileIconProvider::File));
  // Folders show an expand arrow before they are read, so the user can expand them, which triggers
  // Fill.
  if (folder) item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

} // namespace

// ---- The file tree

TQVFileDirTreeView::TQVFileDirTreeView(QWidget *parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  // Folders are read lazily, the first time each one is expanded.
  connect(this, &QTreeWidget::itemExpanded, this,
          GuardSlot([this](QTreeWidgetItem *item) { Fill(item); }));
}

void TQVFileDirTreeView::SetRoots(const std::vector<std::string> &roots) {
  clear();
  // All roots are stored, including ones that are missing now, so a refresh through Roots() checks
  // each one again. Only roots that exist are shown, with the trailing delimiter removed.
  roots_ = roots;
  for (const std::string &root : roots) {
    if (!DirectoryExists(root)) continue;
    const std::string path = ExcludeDelimiter(root);
    addTopLevelItem(MakeItem(AnsiToQString(path), path, true));
  }
}

std::string TQVFileDirTreeView::PathOf(const QTreeWidgetItem *item) {
  return item ? QStringToAnsi(item->data(0, kPathRole).toString()) : std::string();
}

bool TQVFileDirTreeView::IsFolder(const QTreeWidgetItem *item) {
  return item && item->data(0, kFolderRole).toBool();
}

void TQVFileDirTreeView::Fill(QTreeWidgetItem *folder) {
  // kFilledRole is set before reading, so each folder is read at most once.
  if (!IsFolder(folder) || folder->data(0, kFilledRole).toBool()) return;
  folder->setData(0, kFilledRole, true);
  const QDir dir(AnsiToQString(PathOf(folder)));
  // Hidden and system entries are included, so the tree shows everything a delete would remove.
  const QDir::Filters filter = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
  const QDir::SortFlags sort = QDir::Name | QDir::IgnoreCase;
  // Subfolders come first, then files, each sorted case-insensitively. Because of NoSymLinks, a
  // link to a folder appears in neither list. Child paths are joined with "/".
  for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoSymLinks | filter, sort))
    folder->addChild(MakeItem(name, PathOf(folder) + "/" + QStringToAnsi(name), true));
  for (const QString &name : dir.entryList(QDir::Files | filter, sort))
    folder->addChild(MakeItem(name, PathOf(folder) + "/" + QStringToAnsi(name), false));
  // An empty folder loses its arrow once it has been read.
  if (folder->childCount() == 0)
    folder->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Each depth indents by two spaces and folders end in "/". For example, a root "C:/x" holding
// folder "a" with "f.txt" gives "C:/x/\n  a/\n    f.txt\n". Only folders that have been read show
// their children.
std::string TQVFileDirTreeView::Dump() const {
  std::string out;
  std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *item,
                                                               int depth) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + QStringToAnsi(item->text(0)) +
           (IsFolder(item) ? "/" : "") + "\n";
    for (int i = 0; i < item->childCount(); ++i)
      walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < topLevelItemCount(); ++i)
    walk(topLevelItem(i), 0);
  return out;
}

// ---- The window

TUnInstForm::TUnInstForm(QWidget *parent) : QDialog(parent) {
  setObjectName("UnInstForm");
  setWindowTitle("Removing Program From Your Computer");
  auto *layout = new QVBoxLayout(this);
  ConfirmPanel = new QWidget(this);
  ConfirmPanel->setObjectName("ConfirmPanel");
  auto *confirm = new QHBoxLayout(ConfirmPanel);
  auto *icon = new QLabel(ConfirmPanel);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  confirm->addWidget(icon, 0, Qt::AlignTop);
  QuestionLabel = new QLabel(ConfirmPanel);
  QuestionLabel->setObjectName("QuestionLabel");
  QuestionLabel->setWordWrap(true);
  confirm->addWidget(QuestionLabel, 1);
  auto *answers = new QVBoxLayout;
  YesBtn = new QPushButton("Yes", ConfirmPanel);
  YesBtn->setObjectName("YesBtn");
  NoBtn = new QPushButton("No", ConfirmPanel);
  NoBtn->setObjectName("NoBtn");
  answers->addWidget(YesBtn);
  answers->addWidget(NoBtn);
  answers->addStretch(1);
  confirm->addLayout(answers);
  layout->addWidget(ConfirmPanel);

  ProgressLabel = new QLabel("Initializing...", this);
  ProgressLabel->setObjectName("ProgressLabel");
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  CleanLabel =
      new QLabel("The following files were created before or after the installation.", this);
  CleanLabel->setObjectName("CleanLabel");
  FileTree = new TQVFileDirTreeView(this);
  FileTree->setObjectName("FileTree");
  layout->addWidget(ProgressLabel);
  layout->addWidget(ProgressBar);
  layout->addWidget(CleanLabel);
  layout->addWidget(FileTree, 1);
  auto *buttons = new QHBoxLayout;
  DeleteBtn = new QPushButton("Delete", this);
  DeleteBtn->setObjectName("DeleteBtn");
  DeleteAllBtn = new QPushButton("Delete All", this);
  DeleteAllBtn->setObjectName("DeleteAllBtn");
  CloseBtn = new QPushButton("Close", this);
  CloseBtn->setObjectName("CloseBtn");
  buttons->addWidget(DeleteBtn);
  buttons->addWidget(DeleteAllBtn);
  buttons->addStretch(1);
  buttons->addWidget(CloseBtn);
  layout->addLayout(buttons);
  // The window opens showing only the confirmation panel. Progress, the leftover-file tree and
  // their buttons appear in Remove.
  for (QWidget *w : {static_cast<QWidget *>(ProgressLabel), static_cast<QWidget *>(ProgressBar),
                     static_cast<QWidget *>(CleanLabel), static_cast<QWidget *>(FileTree),
                     static_cast<QWidget *>(DeleteBtn), static_cast<QWidget *>(DeleteAllBtn),
                     static_cast<QWidget *>(CloseBtn)})
    w->hide();
  DeleteBtn->setEnabled(false);
  DeleteAllBtn->setEnabled(false);

  connect(YesBtn, &QPushButton::clicked, this, GuardSlot([this] { Remove(); }));
  connect(NoBtn, &QPushButton::clicked, this, GuardSlot([this] { End(); }));
  connect(CloseBtn, &QPushButton::clicked, this, GuardSlot([this] { End(); }));
  connect(DeleteBtn, &QPushButton::clicked, this, GuardSlot([this] { DeleteSelected(); }));
  connect(DeleteAllBtn, &QPushButton::clicked, this, GuardSlot([this] { DeleteAll(); }));
  // The default asks for a log file starting in the program's folder. A cancelled dialog gives an
  // empty path, which Load then has to reject.
  AskLogPath = [this] {
    return QStringToAnsi(
        QFileDialog::getOpenFileName(this, {}, QString::fromStdString(qvos::ExecutableFolder()),
                                     "Quorvane Uninstall log (*.ui2)"));
  };
  resize(460, 130);
}

bool TUnInstForm::Start(const std::vector<std::string> &args) {
  // The first argument, with quotes stripped, names the log. Only when that is blank is the user
  // asked.
  std::string path = args.empty() ? std::string() : StripQuotes(args.front());
  if (Trim(path).empty() && AskLogPath) path = AskLogPath();
  try {
    Run.Load(path);
  } catch (const ESetupStop &e) {
    MessageDialog(e.what(), e.Caption, e.Icon, MsgButtons(TQVButtonSet::OK), 0);
    return false;
  }
  // While the program still runs, the user can retry or cancel. Each OK waits one second before
  // checking again; Cancel ends with false and no window shown.
  for (std::string refusal = Run.RunningRefusal(); !refusal.empty();
       refusal = Run.RunningRefusal()) {
    if (MessageDialog(refusal, "Warning", mtWarning, MsgButtons(TQVButtonSet::OKCancel), 0) != mrOk)
      return false;
    QThread::sleep(1);
  }
  setWindowTitle("Confirm Uninstall");
  QuestionLabel->setText(AnsiToQString(Run.ConfirmText()));
  show();
  return true;
}

void TUnInstForm::Remove() {
  setWindowTitle("Removing Program From Your Computer");
  // The window switches from confirmation to progress and is recentred, because its size changes.
  ConfirmPanel->hide();
  ProgressLabel->show();
  ProgressBar->show();
  resize(460, 120);
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  Run.Log.OnProgress = [this](TQVCustomUIList &, int stage, const std::string &, int percent) {
    const std::string text = UninstallStageText(stage);
    // A stage with no text keeps the label it had.
    if (!text.empty()) ProgressLabel->setText(AnsiToQString(text));
    ProgressBar->setValue(percent);
    QCoreApplication::processEvents();
  };
  // The last program gone, the Download Assistant that came with it goes too
  // (unless it runs: then it stays, to be removed on its own later, and the
  // exit status says that not everything is gone).
  TQVUninstallReport report;
  // When the assistant is removed as well, its progress goes to the same label and bar.
  report.Starting = [this](TQVUninstallRun &one, bool assistant) {
    if (assistant) one.Log.OnProgress = Run.Log.OnProgress;
  };
  std::string problem;
  // exitCode_ comes from the uninstall and is passed on by End. A problem with the assistant is
  // reported, and the window still goes on to show what was kept and what is left over.
  exitCode_ = UninstallWithAssistant(Run, report, problem);
  if (!problem.empty())
    MessageDialog("Quorvane Download Assistant was not removed: " + problem, "Uninstall", mtWarning,
                  MsgButtons(TQVButtonSet::OK), 0);
  ProgressBar->setValue(100);
  ProgressLabel->setText("Uninstall succesfully completed");
  if (const std::string kept = Run.KeptText(); !kept.empty())
    MessageDialog(kept, "Uninstall", mtInformation, MsgButtons(TQVButtonSet::OK), 0);
  const std::vector<std::string> dirs = Run.CleanDirs();
  // The tree and its buttons appear only when leftover folders exist, and the window grows to make
  // room for them.
  if (!dirs.empty()) {
    FileTree->SetRoots(dirs);
    FileTree->expandAll();
    CleanLabel->show();
    FileTree->show();
    DeleteBtn->show();
    DeleteAllBtn->show();
    DeleteBtn->setEnabled(true);
    DeleteAllBtn->setEnabled(true);
    resize(460, 380);
  }
  CloseBtn->show();
}

void TUnInstForm::DeleteSelected() {
  QTreeWidgetItem *item = FileTree->currentItem();
  if (!item) return;
  const std::string path = TQVFileDirTreeView::PathOf(item);
  // A folder is deleted with its contents only after a Yes. Deleting may remove only part of it,
  // so the whole tree is rebuilt and expanded again, which rereads every folder.
  if (TQVFileDirTreeView::IsFolder(item)) {
    if (MessageDialog("Are you sure you want to delete folder " + path + " and its contents?",
                      "Confirm", mtQuestion, MsgButtons(TQVButtonSet::YesNo), 0) != mrYes)
      return;
    if (!DeleteFiles(path, true, true))
      MessageDialog("Cannot delete " + path, "Warning", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
    FileTree->SetRoots(FileTree->Roots());
    FileTree->expandAll();
    return;
  }
  // A file's item is removed only when the file was actually deleted.
  if (!DeleteFiles(path, false, false)) {
    MessageDialog("Cannot delete " + path, "Warning", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
    return;
  }
  // Deleting a QTreeWidgetItem also takes it out of its parent.
  delete item;
}

void TUnInstForm::DeleteAll() {
  // The roots were checked when the log was read; what they hold now is
  // counted so that the user sees how much goes before it goes.
  std::vector<std::string> roots;
  // The stored roots are filtered again and kept only if they still exist. With none left, nothing
  // is asked or deleted.
  for (const std::string &root : UsableCleanDirs(FileTree->Roots()))
    if (DirectoryExists(root)) roots.push_back(root);
  if (roots.empty()) return;
  if (MessageDialog(DeleteAllQuestion(roots, CountCleanDirs(roots)), "Confirm", mtQuestion,
                    MsgButtons(TQVButtonSet::YesNo), 1) != mrYes)
    return;
  for (const std::string &root : roots)
    DeleteFiles(ExcludeDelimiter(root), true, true);
  // The rebuild shows only roots that still exist, so deleted roots disappear from the tree.
  FileTree->SetRoots(FileTree->Roots());
}

void TUnInstForm::End() {
  hide();
  // Both No and Close end here. Finished carries exitCode_ as Remove set it, or its starting value
  // when nothing was removed.
  emit Finished(exitCode_);
}

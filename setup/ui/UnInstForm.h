// The uninstaller's window: the confirmation, the progress of the removal,
// and the clean-up tree of what is left in the installation's folders, with
// Delete and Delete All.
#pragma once

#include "setup/engine/QVUninstallRun.h"

#include <QDialog>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// TQVFileDirTreeView: each existing root folder with its subfolders and
// files (hidden ones too), folders first, then by name without regard to
// case; a folder's children are listed when it is first expanded.
class TQVFileDirTreeView : public QTreeWidget {
  Q_OBJECT
public:
  explicit TQVFileDirTreeView(QWidget *parent = nullptr);
  void SetRoots(const std::vector<std::string> &roots);
  const std::vector<std::string> &Roots() const { return roots_; }
  static std::string PathOf(const QTreeWidgetItem *item);
  static bool IsFolder(const QTreeWidgetItem *item);
  // One line per shown item, indented by depth ("dir/", "file"), for tests.
  std::string Dump() const;

private:
  void Fill(QTreeWidgetItem *folder);
  std::vector<std::string> roots_;
};

class TUnInstForm : public QDialog {
  Q_OBJECT
public:
  explicit TUnInstForm(QWidget *parent = nullptr);

  // The uninstaller's start-up with the command-line arguments: the log (or
  // the open-file dialog), the checks, then the confirmation. False when the
  // program is to end at once.
  bool Start(const std::vector<std::string> &args);

  TQVUninstallRun Run;

  // The log's open-file dialog; tests put their own here.
  std::function<std::string()> AskLogPath;

signals:
  void Finished(int exitCode); // 0: everything recorded removed

private:
  QWidget *ConfirmPanel = nullptr;
  QLabel *QuestionLabel = nullptr;
  QPushButton *YesBtn = nullptr;
  QPushButton *NoBtn = nullptr;
  QLabel *ProgressLabel = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QLabel *CleanLabel = nullptr;
  TQVFileDirTreeView *FileTree = nullptr;
  QPushButton *DeleteBtn = nullptr;
  QPushButton *DeleteAllBtn = nullptr;
  QPushButton *CloseBtn = nullptr;

  void Remove();
  void DeleteSelected();
  void DeleteAll();
  void End();
  int exitCode_ = 1;
};

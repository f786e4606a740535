// TDirectoryDialog: asks for a folder in a modal window (TDirDialog) with a
// folder tree, the mounted volumes and an editable path.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <string>

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

enum TDirOption : unsigned { foReadOnly = 1, foEnableSizing = 2, foCreateDir = 4 };
using TDirOptions = unsigned; // a set of TDirOption

// The window: "DirList" (the folder tree), "DriveList", "DirEdit" (follows the
// tree), "OKBtn" and "CancelBtn" with the language's texts. Paths are the file
// system's bytes.
class TDirDialog : public QDialog {
  Q_OBJECT
public:
  explicit TDirDialog(QWidget *parent = nullptr);
  // The tree's folder, absolute, without a trailing "/" except for the root.
  std::string Directory() const { return directory_; }
  // Moves the tree to an existing folder; false (and no move) otherwise.
  bool SetDirectory(const std::string &path);
  std::string EditText() const;
  void SetEditText(const std::string &text);

  QTreeView *DirList = nullptr;
  QComboBox *DriveList = nullptr;
  QLineEdit *DirEdit = nullptr;
  QPushButton *OKBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

private:
  void ListChanged(const QString &path);
  QFileSystemModel *model_ = nullptr;
  std::string directory_;
};

class TDirectoryDialog : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)
  Q_PROPERTY(QString Dir READ DirText WRITE SetDirText)
  Q_PROPERTY(QString InitialDir READ InitialDirText WRITE SetInitialDirText)
  Q_PROPERTY(unsigned Options MEMBER Options)
public:
  explicit TDirectoryDialog(QObject *owner = nullptr) : QObject(owner) {}

  std::string Caption; // Windows-1252; empty shows "Select Directory"
  std::string Dir;     // the result, with a trailing "/"
  std::string InitialDir;
  TDirOptions Options = 0;

  // Shows TDirDialog modally; true when confirmed. The tree starts at the
  // deepest existing folder of InitialDir, and the process's current
  // directory is that folder when Execute returns.
  bool Execute(QWidget *parent = nullptr);

private:
  QString CaptionText() const;
  void SetCaptionText(const QString &text);
  QString DirText() const;
  void SetDirText(const QString &text);
  QString InitialDirText() const;
  void SetInitialDirText(const QString &text);
};

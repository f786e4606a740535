// The folder dialog and its window.
#include "skin/qt/DirDlg.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVRes.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Converts between the file system's bytes and QString with Qt's file-name encoding; ToPath does
// the reverse.
QString FromPath(const std::string &path) {
  return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}
std::string ToPath(const QString &path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}
// True only when stat succeeds and reports a directory; a missing path, a plain file or a failed
// stat all give false.
bool IsDirectory(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
// An empty path stays empty: it must not turn into the root folder.
void WithTrailingSlash(std::string &path) {
  if (!path.empty() && path.back() != '/') path += '/';
}

} // namespace

// Builds a folder-only tree that shows just its first column and no header, a box of volume roots,
// and the path edit. The tree's current item is wired to ListChanged and the box to SetDirectory,
// and the dialog starts at the process's current directory.
TDirDialog::TDirDialog(QWidget *parent) : QDialog(parent) {
  setObjectName("DirDialog");
  model_ = new QFileSystemModel(this);
  // AllDirs together with NoDotAndDotDot lists only folders and leaves out "." and "..", so each
  // row of the tree is a real subfolder.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath(QStringLiteral("/"));

  DirList = new QTreeView(this);
  DirList->setObjectName("DirList");
  DirList->setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column)
    DirList->hideColumn(column);
  DirList->header()->hide();

  // The drives of this platform are its mounted volumes.
  DriveList = new QComboBox(this);
  DriveList->setObjectName("DriveList");
  // The std::set sorts the roots and drops duplicates; seeding it with "/" keeps the box from
  // being empty when no volume is reported.
  std::set<QString> roots{QStringLiteral("/")};
  for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
    if (volume.isValid() && volume.isReady()) roots.insert(volume.rootPath());
  for (const QString &root : roots)
    DriveList->addItem(root);

  DirEdit = new QLineEdit(this);
  DirEdit->setObjectName("DirEdit");

  OKBtn = new QPushButton(AnsiToQString(RS(RSOK)), this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(AnsiToQString(RS(RSCancel)), this);
  CancelBtn->setObjectName("CancelBtn");

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(DirEdit);
  layout->addWidget(DirList, 1);
  layout->addWidget(DriveList);
  layout->addLayout(buttons);
  resize(360, 400);

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Moving through the tree updates the stored folder and the edit through ListChanged; an invalid
  // current index leaves both unchanged.
  connect(DirList->selectionModel(), &QItemSelectionModel::currentChanged, this,
          GuardSlot([this](const QModelIndex &current, const QModelIndex &) {
            if (current.isValid()) ListChanged(model_->filePath(current));
          }));
  connect(DriveList, &QComboBox::activated, this,
          GuardSlot([this](int index) { SetDirectory(ToPath(DriveList->itemText(index))); }));
  // Execute later walks the tree from here toward InitialDir.
  SetDirectory(ToPath(QDir::currentPath()));
}

// The path is made absolute and cleaned, for example "/home/a/../b/" becomes "/home/b", before the
// model is asked for it.
bool TDirDialog::SetDirectory(const std::string &path) {
  if (!IsDirectory(path)) return false;
  const QString absolute = QDir::cleanPath(QDir(FromPath(path)).absolutePath());
  const QModelIndex index = model_->index(absolute);
  if (index.isValid()) {
    DirList->setCurrentIndex(index);
    DirList->scrollTo(index);
  }
  ListChanged(absolute); // also when the model cannot show it yet
  return true;
}

// A path equal to the stored folder returns early, which leaves whatever the edit holds untouched.
// Otherwise the drive box selects the volume that holds the path; if that volume's root is not
// listed, the box keeps its current choice.
void TDirDialog::ListChanged(const QString &path) {
  const std::string directory = ToPath(QDir::cleanPath(path));
  if (directory == directory_) return;
  directory_ = directory;
  DirEdit->setText(path);
  const QString root = QStorageInfo(path).rootPath();
  const int drive = DriveList->findText(root);
  if (drive >= 0) DriveList->setCurrentIndex(drive);
}

std::string TDirDialog::EditText() const {
  return ToPath(DirEdit->text());
}

void TDirDialog::SetEditText(const std::string &text) {
  DirEdit->setText(FromPath(text));
}

// Without foEnableSizing the window is locked to its constructed 360x400 size, and the size grip
// is hidden.
bool TDirectoryDialog::Execute(QWidget *parent) {
  TDirDialog form(parent);
  form.setWindowTitle(Caption.empty() ? QStringLiteral("Select Directory")
                                      : AnsiToQString(Caption));
  if (!(Options & foEnableSizing)) form.setFixedSize(form.size());
  form.setSizeGripEnabled(Options & foEnableSizing);

  // The tree walks down InitialDir as far as its folders exist.
  if (!InitialDir.empty()) {
    WithTrailingSlash(InitialDir);
    // The trailing slash added above lets this loop also try the last component. For example,
    // "/a/b" becomes "/a/b/", and the loop tries "/", "/a/" and "/a/b/", stopping at the first one
    // that is not a folder; the tree is left at the deepest folder that exists.
    for (std::size_t slash = InitialDir.find('/'); slash != std::string::npos;
         slash = InitialDir.find('/', slash + 1)) {
      if (!form.SetDirectory(InitialDir.substr(0, slash + 1))) break;
    }
  }
  // Saved so that the current directory can be set back after the chdir calls below.
  const std::string start = form.Directory();

  const bool readOnly = Options & foReadOnly;
  // With foReadOnly the edit is disabled and shows the tree's folder, so the result follows the
  // tree.
  form.DirEdit->setEnabled(!readOnly);
  // Without an InitialDir the edit shows the tree's folder, so that accepting
  // the window as it opens gives that folder and not the root.
  form.SetEditText(!readOnly && !InitialDir.empty() ? InitialDir : form.Directory());

  const bool confirmed = form.exec() == QDialog::Accepted;
  if (confirmed) {
    const std::string edit = form.EditText();
    const std::string listed = form.Directory();
    // When the typed text differs from the tree's folder, it is resolved from that folder: it is
    // entered if it exists, or created with a single mkdir, which makes only its last component,
    // with mode 0777 less the umask. If both fail, Dir keeps its previous value.
    if (Options & foCreateDir) {
      if (edit != listed) {
        // A relative text names a folder inside the tree's folder.
        if (::chdir(listed.c_str()) == 0 &&
            (::chdir(edit.c_str()) == 0 || ::mkdir(edit.c_str(), 0777) == 0))
          Dir = edit;
      } else {
        Dir = listed;
      }
    } else {
      // Without foCreateDir the edit's text is taken as typed, whether or not such a folder
      // exists.
      Dir = edit;
    }
    WithTrailingSlash(Dir);
  }
  // This runs on cancel as well as on confirm, so the directory changes made above never outlast
  // Execute.
  if (::chdir(start.c_str()) != 0) {
    // The starting folder has gone meanwhile; the current directory stays where it is.
  }
  return confirmed;
}

// The caption goes through the ANSI codepage helpers, while the three path properties use the
// file-name encoding of FromPath and ToPath.
QString TDirectoryDialog::CaptionText() const {
  return AnsiToQString(Caption);
}
void TDirectoryDialog::SetCaptionText(const QString &text) {
  Caption = QStringToAnsi(text);
}
QString TDirectoryDialog::DirText() const {
  return FromPath(Dir);
}
void TDirectoryDialog::SetDirText(const QString &text) {
  Dir = ToPath(text);
}
QString TDirectoryDialog::InitialDirText() const {
  return FromPath(InitialDir);
}
void TDirectoryDialog::SetInitialDirText(const QString &text) {
  InitialDir = ToPath(text);
}

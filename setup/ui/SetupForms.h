// The installer's windows: the full-screen main window, the loading window,
// the wizard pages with their Cancel, "< Back" and "Next >" buttons, the
// installing window, the finish page (plain or skinned) and the exit dialog.
// The windows show and collect; TSetupWizard (SetupWizard.h) drives them.
#pragma once

#include <QDialog>
#include <QWidget>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTextEdit;
class TQVRichEdit;
class TQVSkinMap;

// The background over the whole screen in the package's colour.
class TSMainForm : public QWidget {
  Q_OBJECT
public:
  explicit TSMainForm(QWidget *parent = nullptr);
  QLabel *TitleLabel = nullptr;
  QLabel *CopyLabel = nullptr;
  void SetBackground(unsigned color); // 0x00BBGGRR
signals:
  void Clicked(); // the form or a label: the other windows come to the front
protected:
  void mousePressEvent(QMouseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
};

class TSLoadingForm : public QDialog {
  Q_OBJECT
public:
  explicit TSLoadingForm(QWidget *parent = nullptr);
  QProgressBar *ProgressBar = nullptr;
};

// The base of the pages: the page's own area above a row of "< Back",
// "Next >" and "Cancel".
class TTmpForm : public QDialog {
  Q_OBJECT
public:
  TTmpForm(const char *name, const char *caption, QWidget *parent);
  QWidget *Client = nullptr;
  QPushButton *BackBtn = nullptr;
  QPushButton *NextBtn = nullptr;
  QPushButton *CancelBtn = nullptr;
signals:
  void Back();
  void Next();
  void Cancelled();

protected:
  void closeEvent(QCloseEvent *event) override; // the title bar's close is Cancel
  void keyPressEvent(QKeyEvent *event) override;
};

class TWelcomeForm : public TTmpForm {
  Q_OBJECT
public:
  explicit TWelcomeForm(QWidget *parent = nullptr);
  QLabel *Picture = nullptr;
  // Shows the picture and sizes the page to it (height + 40 for the buttons).
  bool SetPicture(const std::string &bytes);
};

class TLicenceForm : public TTmpForm {
  Q_OBJECT
public:
  explicit TLicenceForm(QWidget *parent = nullptr);
  TQVRichEdit *Viewer = nullptr; // read-only: RTF with its formatting, or plain text
  QCheckBox *AcceptCheck = nullptr;
};

class TReadmeForm : public TTmpForm {
  Q_OBJECT
public:
  explicit TReadmeForm(QWidget *parent = nullptr);
  TQVRichEdit *Viewer = nullptr; // as the licence's
};

class TDestForm : public TTmpForm {
  Q_OBJECT
public:
  explicit TDestForm(QWidget *parent = nullptr);
  QLabel *TextLabel = nullptr;
  QLabel *DirLabel = nullptr;
  QPushButton *BrowseBtn = nullptr;
  void ShowDirectory(const std::string &dir); // shortened to the label's width
  std::string Directory;
signals:
  void Browse();
};

class TFolderForm : public TTmpForm {
  Q_OBJECT
public:
  explicit TFolderForm(QWidget *parent = nullptr);
  QLineEdit *FolderEdit = nullptr;
  QListWidget *FolderList = nullptr; // "Existing Folders"
  QCheckBox *DesktopCheck = nullptr; // "Create Desktop Shortcut"
  // "Start <program> when you log in", unticked at first; shown when the
  // package offers it.
  QCheckBox *AutostartCheck = nullptr;
};

class TStartCopyForm : public TTmpForm {
  Q_OBJECT
public:
  explicit TStartCopyForm(QWidget *parent = nullptr);
  QTextEdit *Summary = nullptr;
};

class TInstallingForm : public QDialog {
  Q_OBJECT
public:
  explicit TInstallingForm(QWidget *parent = nullptr);
  QLabel *SectionLabel = nullptr;
  QLabel *FileLabel = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QPushButton *CancelBtn = nullptr;
signals:
  void Cancelled();

protected:
  void closeEvent(QCloseEvent *event) override;
};

class TFinishForm : public QDialog {
  Q_OBJECT
public:
  explicit TFinishForm(QWidget *parent = nullptr);
  QLabel *ProgramLabel = nullptr;
  QLabel *SuccessLabel = nullptr; // "You have successfully installed"
  QFrame *Bevel = nullptr;
  TQVSkinMap *SkinMap = nullptr;
  QCheckBox *LaunchCheck = nullptr; // "Launch the program file"
  QPushButton *CloseBtn = nullptr;
  void SetPlain(const std::string &programName);
  // Loads the skin data into the application skin; false when it cannot.
  bool SetSkin(const std::string &skinData);
signals:
  void Closed();

protected:
  void closeEvent(QCloseEvent *event) override;
};

// The cancel dialog: Resume (rejected) or Exit Setup (accepted).
class TExitForm : public QDialog {
  Q_OBJECT
public:
  explicit TExitForm(QWidget *parent = nullptr);
  QPushButton *ResumeBtn = nullptr;
  QPushButton *ExitBtn = nullptr;
};

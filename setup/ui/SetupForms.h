// The installer's windows: the full-screen main window, the loading window,
// the wizard pages with their Cancel, "< Back" and "Next >" buttons, the
// installing window, the finish page (plain or skinned) and the exit dialog.
// The windows show and collect; TSetupWizard (SetupWizard.h) drives them
// through their functions and reads what the user chose from their getters.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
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
  void SetTitles(const std::string &title, const std::string &copyright);
  void SetBackground(unsigned color); // 0x00BBGGRR
signals:
  void Clicked(); // the form or a label: the other windows come to the front
protected:
  void mousePressEvent(QMouseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QLabel *TitleLabel = nullptr;
  QLabel *CopyLabel = nullptr;
};

class TSLoadingForm : public QDialog {
  Q_OBJECT
public:
  explicit TSLoadingForm(QWidget *parent = nullptr);
  void SetProgress(int percent);

private:
  QProgressBar *ProgressBar = nullptr;
};

// The base of the pages: the page's own area above a row of "< Back",
// "Next >" and "Cancel".
class TTmpForm : public QDialog {
  Q_OBJECT
public:
  TTmpForm(const char *name, const char *caption, QWidget *parent);
  void SetBackVisible(bool visible); // the first page has no "< Back"
  void SetNextEnabled(bool enabled);
signals:
  void Back();
  void Next();
  void Cancelled();

protected:
  // The page's own area and buttons, for the pages built on this form.
  QWidget *Client = nullptr;
  QPushButton *BackBtn = nullptr;
  QPushButton *NextBtn = nullptr;
  QPushButton *CancelBtn = nullptr;

  void closeEvent(QCloseEvent *event) override; // the title bar's close is Cancel
  void keyPressEvent(QKeyEvent *event) override;
};

class TWelcomeForm : public TTmpForm {
  Q_OBJECT
public:
  explicit TWelcomeForm(QWidget *parent = nullptr);
  // Shows the picture and sizes the page to it (height + 40 for the buttons).
  bool SetPicture(const std::string &bytes);

private:
  QLabel *Picture = nullptr;
};

class TLicenceForm : public TTmpForm {
  Q_OBJECT
public:
  explicit TLicenceForm(QWidget *parent = nullptr);
  // RTF with its formatting, or plain Windows-1252 text; read-only.
  void SetText(const std::string &text);
  bool Accepted() const;

private:
  TQVRichEdit *viewer_ = nullptr;
  QCheckBox *acceptCheck_ = nullptr;
};

class TReadmeForm : public TTmpForm {
  Q_OBJECT
public:
  explicit TReadmeForm(QWidget *parent = nullptr);
  void SetText(const std::string &text); // as the licence's

private:
  TQVRichEdit *viewer_ = nullptr;
};

class TDestForm : public TTmpForm {
  Q_OBJECT
public:
  explicit TDestForm(QWidget *parent = nullptr);
  void SetText(const std::string &text);
  void ShowDirectory(const std::string &dir);                 // shortened to the label's width
  const std::string &Directory() const { return directory_; } // in full
signals:
  void Browse();

private:
  QLabel *TextLabel = nullptr;
  QLabel *DirLabel = nullptr;
  QPushButton *BrowseBtn = nullptr;
  std::string directory_;
};

class TFolderForm : public TTmpForm {
  Q_OBJECT
public:
  explicit TFolderForm(QWidget *parent = nullptr);
  // The program folder typed or picked from the existing ones.
  void SetGroup(const std::string &group);
  std::string Group() const;
  void SetExistingFolders(const QStringList &folders);
  // "Create Desktop Shortcut", ticked at first; shown when offered.
  void OfferDesktopShortcut(bool offered);
  bool DesktopShortcut() const; // offered and ticked
  // "Start <program> when you log in", unticked at first; shown when offered.
  void OfferAutostart(bool offered, const std::string &programName);
  bool Autostart() const; // offered and ticked

private:
  QLineEdit *FolderEdit = nullptr;
  QListWidget *FolderList = nullptr; // "Existing Folders"
  QCheckBox *DesktopCheck = nullptr;
  QCheckBox *AutostartCheck = nullptr;
};

class TStartCopyForm : public TTmpForm {
  Q_OBJECT
public:
  explicit TStartCopyForm(QWidget *parent = nullptr);
  void SetSummary(const std::string &summary);

private:
  QTextEdit *Summary = nullptr;
};

class TInstallingForm : public QDialog {
  Q_OBJECT
public:
  explicit TInstallingForm(QWidget *parent = nullptr);
  // The stage's text, the file (shortened to the label's width), the bar.
  void ShowProgress(const std::string &section, const std::string &file, int percent);
  void SetProgress(int percent);
signals:
  void Cancelled();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  QLabel *SectionLabel = nullptr;
  QLabel *FileLabel = nullptr;
  QProgressBar *ProgressBar = nullptr;
  QPushButton *CancelBtn = nullptr;
};

class TFinishForm : public QDialog {
  Q_OBJECT
public:
  explicit TFinishForm(QWidget *parent = nullptr);
  void SetPlain(const std::string &programName);
  // Loads the skin data into the application skin; false when it cannot.
  bool SetSkin(const std::string &skinData);
  // How the skinned page's links expand their macros.
  void SetLinkExpand(std::function<std::string(const std::string &)> expand);
  // "Launch the program file", ticked at first; shown when offered.
  void OfferLaunch(bool offered);
  bool Launch() const; // offered and ticked
signals:
  void Closed();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  QLabel *ProgramLabel = nullptr;
  QLabel *SuccessLabel = nullptr; // "You have successfully installed"
  QFrame *Bevel = nullptr;
  TQVSkinMap *SkinMap = nullptr;
  QCheckBox *LaunchCheck = nullptr;
  QPushButton *CloseBtn = nullptr;
};

// The cancel dialog: Resume (rejected) or Exit Setup (accepted).
class TExitForm : public QDialog {
  Q_OBJECT
public:
  explicit TExitForm(QWidget *parent = nullptr);

private:
  QPushButton *ResumeBtn = nullptr;
  QPushButton *ExitBtn = nullptr;
};

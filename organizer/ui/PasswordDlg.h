// The password dialogs of the organizer. TPasswordDlg asks for the data
// files' password when the book opens; TChangePasswordDlg sets, changes or
// removes it, with the two choices that go with it.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Password Dialog": one masked edit under its prompt, OK and Cancel.
class TPasswordDlg : public QDialog {
  Q_OBJECT
public:
  explicit TPasswordDlg(QWidget *parent = nullptr);

  QLabel *Prompt() const { return prompt_; }
  QLineEdit *Password() const { return password_; }
  QPushButton *OKBtn() const { return ok_; }
  QPushButton *CancelBtn() const { return cancel_; }

private:
  QLabel *prompt_;
  QLineEdit *password_;
  QPushButton *ok_, *cancel_;
};

// What the user chose in the change dialog; passwords in UTF-8.
struct TPasswordChoice {
  bool HasPassword = false; // in: the files have a password: the current one is asked
  std::string Current;      // out: the current password as typed
  std::string New;          // out: the new password; empty: the files are kept plain
  bool CheckOnlyAtStartup = true;
  bool ReadableByOlderCopies = false; // the legacy cipher instead of the strong one
};

// "Change Password": the current password (when there is one), the new one
// twice, "Check password only at startup" and "Readable by older copies of
// the program" (the legacy cipher). OK closes only when the two new passwords agree; else
// it says "New passwords don't match!" under them and stays.
class TChangePasswordDlg : public QDialog {
  Q_OBJECT
public:
  explicit TChangePasswordDlg(const TPasswordChoice &choice, QWidget *parent = nullptr);

  // The choice as the dialog holds it now.
  TPasswordChoice Choice() const;

  QLineEdit *Current() const { return current_; }
  QLineEdit *NewPassword() const { return new_; }
  QLineEdit *Verify() const { return verify_; }
  QCheckBox *CheckOnlyAtStartup() const { return onlyAtStartup_; }
  QCheckBox *ReadableByOlderCopies() const { return legacy_; }
  QLabel *Problem() const { return problem_; }
  QPushButton *OKBtn() const { return ok_; }

  void accept() override;

private:
  bool hasPassword_;
  QLineEdit *current_ = nullptr;
  QLineEdit *new_, *verify_;
  QCheckBox *onlyAtStartup_, *legacy_;
  QLabel *problem_;
  QPushButton *ok_;
};

// The password dialogs.
#include "organizer/ui/PasswordDlg.h"

#include "foundation/QVRes.h"
#include "foundation/qt/QVQtConvert.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Fetches the resource text for id and turns it into a QString with AnsiToQString.
QString Text(TQVTextId id) {
  return AnsiToQString(RS(id));
}

// The edit shows its text masked; its object name lets callers find it with findChild.
QLineEdit *MaskedEdit(QWidget *parent, const char *name) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

} // namespace

// The dialog's own layout: a 172 x 93 client area, the prompt above a
// 156-pixel edit, OK and Cancel below; the edit and the buttons follow a
// wider window to the right.
TPasswordDlg::TPasswordDlg(QWidget *parent) : QDialog(parent) {
  setObjectName("PasswordDlg");
  setWindowTitle(QStringLiteral("Password Dialog"));
  // The dialog stays above other windows and shows only a title and a close button.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setMinimumSize(180, 127);
  resize(172, 93);
  prompt_ = new QLabel(QStringLiteral("Enter password:"), this);
  // Fixed pixel positions rather than a layout: the prompt and the 156-pixel edit sit above OK and
  // Cancel.
  prompt_->setGeometry(8, 9, 156, 16);
  password_ = MaskedEdit(this, "Password");
  password_->setGeometry(8, 27, 156, 21);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName("OKBtn");
  ok_->setGeometry(9, 59, 75, 25);
  // OK is the default button, so Enter in the edit accepts the dialog.
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName("CancelBtn");
  cancel_->setGeometry(89, 59, 75, 25);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Centres the dialog on the primary screen's available area; with no primary screen it stays
  // where Qt places it.
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  // Typing goes straight into the password edit.
  password_->setFocus();
}

TChangePasswordDlg::TChangePasswordDlg(const TPasswordChoice &choice, QWidget *parent)
    : QDialog(parent), hasPassword_(choice.HasPassword) {
  setObjectName("ChangePasswordDlg");
  setWindowTitle(Text(RSChangePassword));
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  auto *layout = new QVBoxLayout(this);
  auto *fields = new QFormLayout;
  layout->addLayout(fields);
  // The current-password row exists only when the files have a password; otherwise current_ stays
  // null, which Choice() and the focus step check.
  if (hasPassword_) {
    current_ = MaskedEdit(this, "CurrentPassword");
    fields->addRow(Text(RSEnterCurrentPassword), current_);
  }
  new_ = MaskedEdit(this, "NewPassword");
  verify_ = MaskedEdit(this, "VerifyPassword");
  fields->addRow(Text(RSEnterNewPassword), new_);
  fields->addRow(Text(RSVerifyNewPassword), verify_);
  auto *hint = new QLabel(QStringLiteral("An empty new password keeps the files unenciphered."));
  hint->setWordWrap(true);
  layout->addWidget(hint);
  onlyAtStartup_ = new QCheckBox(Text(RSCheckPasswordOnlyatStartup), this);
  onlyAtStartup_->setObjectName("CheckOnlyAtStartup");
  // Both check boxes start from the caller's choice, so Cancel leaves the caller's values as they
  // were.
  onlyAtStartup_->setChecked(choice.CheckOnlyAtStartup);
  layout->addWidget(onlyAtStartup_);
  legacy_ =
      new QCheckBox(QStringLiteral("Readable by older copies of the program (weak cipher)"), this);
  legacy_->setObjectName("ReadableByOlderCopies");
  legacy_->setChecked(choice.ReadableByOlderCopies);
  layout->addWidget(legacy_);
  problem_ = new QLabel(this);
  problem_->setObjectName("Problem");
  problem_->setStyleSheet(QStringLiteral("color: #b00000"));
  // The problem label stays hidden until accept() finds a mismatch.
  problem_->hide();
  layout->addWidget(problem_);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setObjectName("OKBtn");
  // The connection goes through the virtual QDialog::accept, so OK reaches the override below,
  // which checks the two new passwords first.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  (current_ ? current_ : new_)->setFocus();
}

// Builds the result from the widgets as they are now. Current stays empty when there is no current
// field, and the texts are converted with toStdString (UTF-8).
TPasswordChoice TChangePasswordDlg::Choice() const {
  TPasswordChoice choice;
  choice.HasPassword = hasPassword_;
  if (current_) choice.Current = current_->text().toStdString();
  choice.New = new_->text().toStdString();
  choice.CheckOnlyAtStartup = onlyAtStartup_->isChecked();
  choice.ReadableByOlderCopies = legacy_->isChecked();
  return choice;
}

// Two equal texts close the dialog, and two empty ones count as equal (no password). On a
// mismatch, such as "abc" and "abd", the error shows, only the verify field is emptied and
// focused, and the dialog stays open.
void TChangePasswordDlg::accept() {
  if (new_->text() != verify_->text()) {
    problem_->setText(Text(RSVerifyPasswordError));
    problem_->show();
    verify_->clear();
    verify_->setFocus();
    return;
  }
  QDialog::accept();
}

// The proxy settings window.
#include "setup/ui/ProxyForm.h"

#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// Shown when Save throws.
constexpr char kSaveError[] = "Error saving settings to Registry";

// Empty or non-numeric text gives 0: " 8080 " gives 8080, "abc" gives 0. SetSettings shows a port
// of 0 as an empty field, so an empty port survives a round trip.
int PortOf(const QLineEdit *edit) {
  return StrToIntDef(QStringToAnsi(edit->text().trimmed()), 0);
}
} // namespace

TProxyForm::TProxyForm(QWidget *parent) : QDialog(parent) {
  setObjectName("ProxyForm");
  setWindowTitle(QStringLiteral("Proxy Settings"));
  enable_ = new QCheckBox(QStringLiteral("Enable Proxy"), this);
  auto *note = new QLabel(
      QStringLiteral("Don't change unless you connect to Internet through  PROXY server!"), this);
  note->setWordWrap(true);
  auto *grid = new QGridLayout;
  // Builds one grid row and records its four widgets in edits_, so EnableEdits enables or disables
  // the labels and edits together.
  auto row = [&](int at, const QString &name, QLineEdit *&host, QLineEdit *&port) {
    auto *hostLabel = new QLabel(name, this);
    host = new QLineEdit(this);
    auto *portLabel = new QLabel(QStringLiteral("Port"), this);
    port = new QLineEdit(this);
    port->setMaximumWidth(70);
    // Only an input hint; typed text is not restricted, and PortOf turns anything that is not a
    // number into 0.
    port->setInputMethodHints(Qt::ImhDigitsOnly);
    grid->addWidget(hostLabel, at, 0);
    grid->addWidget(host, at, 1);
    grid->addWidget(portLabel, at, 2);
    grid->addWidget(port, at, 3);
    edits_.insert(edits_.end(), {hostLabel, host, portLabel, port});
  };
  row(0, QStringLiteral("HTTP proxy server"), httpHost_, httpPort_);
  row(1, QStringLiteral("FTP proxy server"), ftpHost_, ftpPort_);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(enable_);
  layout->addWidget(note);
  layout->addLayout(grid);
  layout->addWidget(buttons);
  connect(enable_, &QCheckBox::toggled, this, GuardSlot([this](bool on) { EnableEdits(on); }));
  connect(buttons, &QDialogButtonBox::accepted, this, GuardSlot([this] {
            if (Store()) accept();
          }));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Starts disabled, matching the unchecked box, until SetSettings or the check box enables the
  // edits.
  EnableEdits(false);
}

void TProxyForm::EnableEdits(bool enabled) {
  for (QWidget *w : edits_) {
    w->setEnabled(enabled);
    // White while usable, the button face otherwise.
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
      QPalette palette = edit->palette();
      // The button colour is read from the edit's own palette, so a disabled edit takes the face
      // colour of the current style.
      palette.setColor(QPalette::Base,
                       enabled ? QColor(Qt::white) : palette.color(QPalette::Button));
      edit->setPalette(palette);
    }
  }
}

void TProxyForm::SetSettings(const TQVProxySettings &settings) {
  enable_->setChecked(settings.Enabled);
  httpHost_->setText(AnsiToQString(settings.HTTPHost));
  ftpHost_->setText(AnsiToQString(settings.FTPHost));
  httpPort_->setText(settings.HTTPPort ? QString::number(settings.HTTPPort) : QString());
  ftpPort_->setText(settings.FTPPort ? QString::number(settings.FTPPort) : QString());
  // Called directly because setChecked emits toggled only when the state changes; an unchecked box
  // set to false would otherwise leave the edits as they are.
  EnableEdits(settings.Enabled);
}

TQVProxySettings TProxyForm::Settings() const {
  TQVProxySettings s;
  s.Enabled = enable_->isChecked();
  s.HTTPHost = QStringToAnsi(httpHost_->text().trimmed());
  s.FTPHost = QStringToAnsi(ftpHost_->text().trimmed());
  s.HTTPPort = PortOf(httpPort_);
  s.FTPPort = PortOf(ftpPort_);
  return s;
}

bool TProxyForm::Store() {
  const TQVProxySettings settings = Settings();
  // A non-empty Problem text is shown with a full stop added, and nothing is saved; the dialog
  // stays open so the values can be corrected.
  if (const std::string problem = settings.Problem(); !problem.empty()) {
    MessageDialog(problem + ".", "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
    return false;
  }
  try {
    settings.Save();
  } catch (const std::exception &) {
    MessageDialog(kSaveError, "", mtError, MsgButtons(TQVButtonSet::OK), 0);
    return false;
  }
  // OnApply is optional and runs only after a successful save, so the caller never applies
  // settings that failed to be stored.
  if (OnApply) OnApply(settings);
  return true;
}

// The Internet Settings dialog.
#include "organizer/ui/DefBMForm.h"

#include "foundation/QVRes.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "organizer/core/LinkOpener.h"
#include "organizer/core/Settings.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The width a chosen program's path is shortened to.
constexpr int kPathWidth = 320;

// A button with resource text and an object name, so it can be found by name.
QPushButton *MakeButton(QWidget *parent, const char *name, const std::string &text) {
  auto *button = new QPushButton(AnsiToQString(text), parent);
  button->setObjectName(name);
  return button;
}

} // namespace

// Both name filters match every name ("*"), so the two choices differ only in the QDir filter. The
// program choice adds QDir::Executable, which lists only executable files next to the folders.
// Qt's own dialog is requested because it is the one that uses this QDir filter. The dialog starts
// in /usr/bin. The result is "" when the user cancels or selects nothing.
std::string ChooseProgramFile(QWidget *parent, const std::string &caption) {
  QFileDialog dialog(parent, AnsiToQString(caption));
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Programs here carry no extension: the first filter shows executable files.
  const QString programs = AnsiToQString(RS(RSProgramFiles)) + QStringLiteral(" (*)");
  const QString all = AnsiToQString(RS(RSAllFiles)) + QStringLiteral(" (*)");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters({programs, all});
  const auto applyFilter = [&dialog, programs](const QString &chosen) {
    dialog.setFilter(chosen == programs
                         ? QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot
                         : QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  };
  // The first name filter is selected from the start without emitting filterSelected, so its QDir
  // filter is set by hand. Later switches go through the connection below.
  applyFilter(programs);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, applyFilter);
  dialog.setDirectory(QStringLiteral("/usr/bin"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QStringToAnsi(dialog.selectedFiles().first());
}

// The group lambda builds the browser box and the mail box the same way and returns their widgets.
// Only the two path labels become members; the buttons are needed only for the connections below.
// browser_ and mail_ start empty, so the final ShowChoices shows "Automatic Settings" for both.
TDefBMForm::TDefBMForm(const TPwLinkOpener *links, TAskProgramFile ask, QWidget *parent)
    : QDialog(parent), links_(links), ask_(std::move(ask)) {
  setObjectName("DefBMForm");
  setWindowTitle(AnsiToQString(RS(RSInternetSettings)));
  auto *layout = new QVBoxLayout(this);
  for (TQVTextId id : {RSTextDefBrowser1, RSTextDefBrowser2, RSTextDefBrowser3}) {
    auto *text = new QLabel(AnsiToQString(RS(id)), this);
    text->setWordWrap(true);
    layout->addWidget(text);
  }
  const auto group = [&](TQVTextId title, const char *pathName, const char *find,
                         TQVTextId findText, const char *automatic, const char *test) {
    auto *box = new QGroupBox(AnsiToQString(RS(title)), this);
    auto *boxLayout = new QVBoxLayout(box);
    auto *path = new QLabel(box);
    path->setObjectName(pathName);
    path->setMinimumWidth(kPathWidth);
    boxLayout->addWidget(path);
    auto *row = new QHBoxLayout;
    auto *findButton = MakeButton(box, find, RS(findText));
    auto *autoButton = MakeButton(box, automatic, RS(RSUseAutomaticSettings));
    auto *testButton = MakeButton(box, test, RS(RSTest));
    row->addWidget(findButton);
    row->addWidget(autoButton);
    row->addStretch();
    row->addWidget(testButton);
    boxLayout->addLayout(row);
    layout->addWidget(box);
    return std::tuple{path, findButton, autoButton, testButton};
  };
  auto [browserPath, findBrowser, browserAuto, testBrowser] =
      group(RSCurrentWebBrowserSettings, "BrowserPath", "FindBrowser", RSFindBrowser,
            "BrowserAutomatic", "TestBrowser");
  auto [mailPath, findMail, mailAuto, testMail] =
      group(RSCurrentMailProgramSettings, "MailPath", "FindMail", RSFindMail, "MailAutomatic",
            "TestMail");
  browserPath_ = browserPath;
  mailPath_ = mailPath;
  auto *buttons = new QDialogButtonBox(this);
  buttons->addButton(AnsiToQString(RS(RSOK)), QDialogButtonBox::AcceptRole)
      ->setObjectName("DefBMOK");
  buttons->addButton(AnsiToQString(RS(RSCancel)), QDialogButtonBox::RejectRole)
      ->setObjectName("DefBMCancel");
  layout->addWidget(buttons);
  setFixedWidth(440);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(findBrowser, &QPushButton::clicked, this, GuardSlot([this] { FindBrowser(); }));
  connect(findMail, &QPushButton::clicked, this, GuardSlot([this] { FindMail(); }));
  // An empty path stands for the automatic setting, that is, the desktop's handler.
  connect(browserAuto, &QPushButton::clicked, this, GuardSlot([this] {
            browser_.clear();
            ShowChoices();
          }));
  connect(mailAuto, &QPushButton::clicked, this, GuardSlot([this] {
            mail_.clear();
            ShowChoices();
          }));
  connect(testBrowser, &QPushButton::clicked, this, GuardSlot([this] { TestBrowser(); }));
  connect(testMail, &QPushButton::clicked, this, GuardSlot([this] { TestMail(); }));
  ShowChoices();
}

// Callers fill the dialog with the current settings before showing it.
void TDefBMForm::SetChoices(const std::string &browser, const std::string &mail) {
  browser_ = browser;
  mail_ = mail;
  ShowChoices();
}

// An empty choice shows the automatic text with an empty tool tip. A path is elided in the middle
// to kPathWidth pixels, so both its start and the program's file name stay visible; the tool tip
// holds the full path.
void TDefBMForm::ShowChoices() {
  for (auto [label, path] : {std::pair{browserPath_, &browser_}, std::pair{mailPath_, &mail_}}) {
    const QString full = AnsiToQString(*path);
    label->setText(path->empty()
                       ? AnsiToQString(RS(RSAutomaticSettings))
                       : label->fontMetrics().elidedText(full, Qt::ElideMiddle, kPathWidth));
    label->setToolTip(full);
  }
}

// An injected ask_ takes the place of the file dialog. A cancelled or empty answer keeps the
// previous choice.
void TDefBMForm::FindBrowser() {
  const std::string chosen =
      ask_ ? ask_(RS(RSFindBrowser)) : ChooseProgramFile(this, RS(RSFindBrowser));
  if (chosen.empty()) return;
  browser_ = chosen;
  ShowChoices();
}

// Works like FindBrowser, for the mail program.
void TDefBMForm::FindMail() {
  const std::string chosen = ask_ ? ask_(RS(RSFindMail)) : ChooseProgramFile(this, RS(RSFindMail));
  if (chosen.empty()) return;
  mail_ = chosen;
  ShowChoices();
}

namespace {

// An opener like the program's, with the dialog's choices in place of the
// settings'.
template <class F>
void WithChoices(const TPwLinkOpener *links, const std::string &browser, const std::string &mail,
                 F &&open) {
  // A temporary settings record holds only the two choices, so a test uses the dialog's unsaved
  // choices without touching the program's settings. The starter and the address aliases come from
  // links when it is given, and are defaults otherwise. The opener lives only for this call.
  TPwSettings chosen{std::string()};
  chosen.DefaultBrowser = browser;
  chosen.DefaultMail = mail;
  const TPwLinkOpener opener(&chosen, links ? links->Starter() : TPwProgramStarter{},
                             links ? links->URLAlias() : std::vector<std::string>{});
  open(opener);
}

} // namespace

// Opens the home page through the temporary opener, so the current browser choice is tried before
// OK is pressed.
void TDefBMForm::TestBrowser() const {
  WithChoices(links_, browser_, mail_,
              [](const TPwLinkOpener &opener) { opener.OpenAddress(kPwHomePage); });
}

// Starts a message with the current mail choice in the same way.
void TDefBMForm::TestMail() const {
  WithChoices(links_, browser_, mail_,
              [](const TPwLinkOpener &opener) { opener.SendMail(kPwMakerMail); });
}

// The Download Assistant's window.
#include "setup/ui/DlForm.h"

#include "foundation/QVClock.h"
#include "foundation/QVHost.h"
#include "foundation/QVShell.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "setup/ui/OptionsForm.h"
#include "setup/ui/ProxyForm.h"
#include "setup/ui/QVDlPanel.h"
#include "setup/ui/QVDownloadDlgForm.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

// Builds the Download Assistant window: a tab widget with one page per entry of the assistant's
// Pages, each holding a TQVDownloadBoxView whose panels come from that page's download box. A
// panel's download link runs the box's StartDownload and turns any exception into a warning
// message. The form owns a TQVDlAssistant, and Start must run before the pages show anything,
// because BuildPages reads assistant_.Pages and rebuilds every tab and view from it.
// UpdateContents updates the assistant, rebuilds the pages and reselects the tab that was shown.
// The views_ and pageButtons_ vectors point at widgets owned by the tabs, so they are emptied
// whenever the tabs are deleted. The help text below is shown as plain text by ShowHelp.
const char kDlHelpText[] =
    "Quorvane Download Assistant\n\n"
    "The Download Assistant shows the programs, skins and add-ons that are offered for the "
    "programs installed on this computer. Items that you already have in the offered version "
    "are not shown.\n\n"
    "Update Table of Contents\n"
    "Fetches the newest lists from the Internet. The button shows when the lists were last "
    "fetched. If the connection fails, the lists you had stay as they were.\n\n"
    "Download\n"
    "Click the Download link of an item to fetch it. Skins go straight to the folder of the "
    "program they belong to; for other files you choose where to save them. An FTP download "
    "that was cut off can be continued with Resume, or later by answering Resume when the "
    "file already exists. A download that is not what the catalogue promised (its size or "
    "checksum differs) is refused and removed. A program is offered to be started only when "
    "it comes from a catalogue signed by its maker that gives its checksum; other programs "
    "are saved, and a page whose catalogue is not signed says so.\n\n"
    "Read more ...\n"
    "Opens the item's page in your web browser.\n\n"
    "Reminder Options\n"
    "Chooses how often your programs remind you to look for new items.\n\n"
    "Proxy\n"
    "If you reach the Internet through a proxy server, enter its name and port here.\n";

// ------------------------------------------------------- TQVDownloadBoxView

TQVDownloadBoxView::TQVDownloadBoxView(TQVDownloadBox &box, QWidget *parent)
    : TQVPanelsBox(parent), box_(box) {
  setObjectName("DownloadBox");
  // Filled at construction, so BuildPages gets a populated view as soon as it creates one.
  ShowPanels();
}

void TQVDownloadBoxView::ShowPanels() {
  // Cleared first, so each call shows the box's current Items from scratch.
  RemoveAll();
  for (const TQVDlContents &item : box_.Items) {
    auto *panel = new TQVDlPanel(item);
    // The panel passes itself, so the download uses the item that panel holds; the bool result of
    // StartDownload is dropped here.
    connect(panel, &TQVDlPanel::DownloadClicked, this,
            GuardSlot([this](TQVDlPanel *sender) { StartDownload(sender->Item()); }));
    AddPanel(panel);
  }
}

TQVDlPanel *TQVDownloadBoxView::ItemPanel(int index) const {
  // nullptr when the widget at index is not a TQVDlPanel.
  return qobject_cast<TQVDlPanel *>(Panel(index));
}

bool TQVDownloadBoxView::StartDownload(const TQVDlContents &item) {
  // Receives the destination from the box's StartDownload; nothing here reads it afterwards.
  std::string path;
  try {
    return box_.StartDownload(item, {}, path);
  } catch (const EQVDlUnsafePath &e) {
    // A place a download may not go: the message names the item already.
    MessageDialog(e.what(), "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
    return false;
  } catch (const std::exception &e) {
    // Any other failure gets the item's quoted title as a prefix, as in: Cannot download "Skin A":
    // followed by the exception's text.
    MessageDialog(std::string("Cannot download \"") + item.Title + "\": " + e.what(), "", mtWarning,
                  MsgButtons(TQVButtonSet::OK), 0);
    return false;
  }
}

// ------------------------------------------------------------------ TDlForm

TDlForm::TDlForm(std::string catalogueServer, std::string exeFolder, QWidget *parent)
    : QWidget(parent) {
  setObjectName("DlForm");
  setWindowTitle(QString::fromLatin1(kDlFormCaption));
  assistant_.CatalogueServer = std::move(catalogueServer);
  assistant_.ExeFolder = std::move(exeFolder);
  // Load errors from the assistant are shown as warning boxes over this window.
  assistant_.OnLoadError = [](const std::string &message) {
    MessageDialog(message, "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
  };
  // Built from assistant_.Dialog. Because assistant_ is declared before dialog_, it is constructed
  // first and destroyed last, so the dialog never refers to a destroyed assistant.
  dialog_ = std::make_unique<TQVDownloadDlgForm>(assistant_.Dialog, this);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl");
  update_ = new QPushButton(this);
  update_->setObjectName("UpdateButton");
  auto *row = new QHBoxLayout;
  row->addWidget(update_);
  row->addStretch(1);
  // Makes one labelled button that calls a member function through a pointer; row is captured by
  // reference and is used only while the constructor runs.
  auto add = [&](const char *name, const char *caption, void (TDlForm::*effect)()) {
    auto *button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QPushButton::clicked, this, GuardSlot([this, effect] { (this->*effect)(); }));
    row->addWidget(button);
  };
  add("AboutButton", "About", &TDlForm::ShowAbout);
  add("HelpButton", "Help", &TDlForm::ShowHelp);
  add("OptionsButton", "Reminder Options", &TDlForm::ShowReminderOptions);
  add("ProxyButton", "Proxy", &TDlForm::ShowProxy);
  auto *exit = new QPushButton(QStringLiteral("Exit"), this);
  exit->setObjectName("ExitButton");
  // Exit only closes the window; RunDownloadAssistant turns on quit-on-last-window-closed, so this
  // ends the program.
  connect(exit, &QPushButton::clicked, this, &QWidget::close);
  row->addWidget(exit);
  // update_ gets no text here; ShowCaptions sets it when BuildPages runs.
  connect(update_, &QPushButton::clicked, this, GuardSlot([this] { UpdateContents(); }));

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addLayout(row);
  resize(720, 520);
}

TDlForm::~TDlForm() = default;

void TDlForm::Start(const std::string &firstArgument) {
  // The assistant's pages exist only after Start, so BuildPages has to follow it.
  assistant_.Start(firstArgument);
  BuildPages();
  // Said once, when the window starts: until the user corrects them the
  // stored values stay as they are, and every connection goes directly.
  if (!assistant_.ProxyProblem.empty())
    MessageDialog(ProxyNotUsedWarning(assistant_.ProxyProblem), "", mtWarning,
                  MsgButtons(TQVButtonSet::OK), 0);
}

void TDlForm::BuildPages() {
  // Both vectors hold pointers into the tabs deleted below, so they are emptied before any page is
  // freed.
  views_.clear();
  pageButtons_.clear();
  while (pages_->count() > 0) {
    QWidget *page = pages_->widget(0);
    // removeTab does not free the page widget, so it is deleted explicitly; index 0 is taken each
    // time because the remaining tabs shift down.
    pages_->removeTab(0);
    delete page;
  }
  for (std::size_t i = 0; i < assistant_.Pages.size(); ++i) {
    TQVDlPage &page = assistant_.Pages[i];
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(4, 4, 4, 4);
    // The first page has no button of its own; the window-wide update_ serves it.
    if (i > 0) {
      // Each group's page has its own update button beside its panels.
      auto *button = new QPushButton(holder);
      button->setObjectName("PageUpdateButton");
      connect(button, &QPushButton::clicked, this, GuardSlot([this] { UpdateContents(); }));
      pageButtons_.push_back(button);
      auto *row = new QHBoxLayout;
      row->addWidget(button);
      row->addStretch(1);
      layout->addLayout(row);
    }
    // Items of a catalogue that nothing vouches for are shown, and say so.
    if (const std::string note = SignatureNote(page.Box->Signature);
        !note.empty() && !page.Box->Items.empty()) {
      auto *label = new QLabel(AnsiToQString(note), holder);
      label->setObjectName("SignatureNote");
      label->setWordWrap(true);
      layout->addWidget(label);
    }
    // The view keeps a reference to *page.Box, so the box must live as long as the view; the pages
    // are rebuilt after each update for this reason.
    auto *view = new TQVDownloadBoxView(*page.Box, holder);
    layout->addWidget(view, 1);
    views_.push_back(view);
    pages_->addTab(holder, AnsiToQString(page.Title));
  }
  pages_->setCurrentIndex(0);
  // Runs after the page buttons exist, so the new buttons also get the caption.
  ShowCaptions();
}

void TDlForm::ShowCaptions() {
  const QString caption = AnsiToQString(assistant_.UpdateCaption());
  for (QPushButton *button : UpdateButtons())
    button->setText(caption);
}

bool TDlForm::UpdateContents() {
  // Saved before the rebuild, which resets to tab 0. Example: with tab 2 shown and three tabs
  // after the update, tab 2 is reselected; with only two tabs left, tab 0 stays shown.
  const int shown = pages_->currentIndex();
  const bool ok = assistant_.Update();
  // The pages may have been rebuilt (new groups); their views follow.
  BuildPages();
  if (shown < pages_->count()) pages_->setCurrentIndex(shown);
  return ok;
}

TQVDownloadBoxView *TDlForm::PageBox(int index) const {
  // nullptr for any index outside the built views.
  return index >= 0 && index < static_cast<int>(views_.size())
             ? views_[static_cast<std::size_t>(index)]
             : nullptr;
}

QLabel *TDlForm::PageNote(int index) const {
  const QWidget *page = pages_->widget(index);
  // The note is found by its object name; nullptr when there is no tab at index or the page has no
  // note.
  return page ? page->findChild<QLabel *>(QStringLiteral("SignatureNote")) : nullptr;
}

std::vector<QPushButton *> TDlForm::UpdateButtons() const {
  // The window's button comes first, followed by the page buttons in page order.
  std::vector<QPushButton *> buttons{update_};
  buttons.insert(buttons.end(), pageButtons_.begin(), pageButtons_.end());
  return buttons;
}

QPushButton *TDlForm::Button(const char *name) const {
  return findChild<QPushButton *>(QString::fromLatin1(name));
}

void TDlForm::ShowAbout() {
  // A modal dialog on the stack; exec blocks until OK is pressed or the dialog is closed.
  QDialog about(this);
  about.setObjectName("DlAbout");
  about.setWindowTitle(QStringLiteral("About"));
  auto *text = new QLabel(&about);
  text->setTextFormat(Qt::RichText);
  text->setOpenExternalLinks(true);
  text->setText(QStringLiteral("<b>%1</b><br>Copyright \u00a9 Quorvane<br><br>"
                               "<a href=\"http://www.quorvane.com\">www.quorvane.com</a><br>"
                               "<a href=\"mailto:support@quorvane.com\">support@quorvane.com</a>")
                    .arg(QString::fromLatin1(kDlFormCaption)));
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
  connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
  auto *layout = new QVBoxLayout(&about);
  layout->addWidget(text);
  layout->addWidget(buttons);
  about.exec();
}

void TDlForm::ShowHelp() {
  // An existing help window is found by object name and reused, so pressing Help again raises it
  // instead of opening a second one. As a child of the form, it is deleted together with the form.
  auto *help = findChild<QTextBrowser *>("DlHelp");
  if (!help) {
    help = new QTextBrowser(this);
    help->setObjectName("DlHelp");
    // The Window flag makes this child show as a separate top-level window.
    help->setWindowFlag(Qt::Window);
    help->setWindowTitle(QStringLiteral("Help"));
    help->setPlainText(QString::fromLatin1(kDlHelpText));
    help->resize(480, 420);
  }
  help->show();
  help->raise();
}

void TDlForm::ShowReminderOptions() {
  // The current time is used as the "Started" value when none is stored.
  TOptionsForm options(HostClock().Now(), this);
  options.exec();
}

void TDlForm::ShowProxy() {
  TProxyForm proxy(this);
  proxy.SetSettings(assistant_.Proxy);
  // TProxyForm::Store calls this only after the settings pass their check and are saved; it
  // updates the assistant's copy and applies it to the HTTP and FTP connections.
  proxy.OnApply = [this](const TQVProxySettings &settings) {
    assistant_.Proxy = settings;
    settings.Apply(assistant_.HTTP, assistant_.HTTPCnt, assistant_.FTP);
  };
  proxy.exec();
}

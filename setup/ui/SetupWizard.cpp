// The installer's flow on screen.
#include "setup/ui/SetupWizard.h"

#include "foundation/QVClock.h"
#include "foundation/QVFiles.h"
#include "foundation/QVHost.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVDialogs.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "richedit/qt/QVRichEdit.h"
#include "setup/catalogue/QVDlSettings.h"
#include "setup/catalogue/QVDlTarget.h"
#include "setup/catalogue/QVDownloadDlg.h"
#include "setup/catalogue/QVVersionCheck.h"
#include "setup/engine/QVCleanDirs.h"
#include "setup/engine/QVInstActions.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/net/QVFTP.h"
#include "setup/net/QVHTTP.h"
#include "setup/ui/QVDownloadDlgForm.h"
#include "setup/ui/SetupForms.h"
#include "skin/qt/DirDlg.h"
#include "skin/qt/QVSkinCtrls.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <exception>

namespace {

// Subtracting the widget's own rect centre puts its middle on the middle of the screen's available
// area. For example, an available centre of (960,520) and a 400x300 widget, whose rect centre is
// (199,149), give a top-left of (761,371). Without a primary screen the window stays where it is.
void CentreOnScreen(QWidget *w) {
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    w->move(screen->availableGeometry().center() - w->rect().center());
}

// The subfolders of the start menu's programs folder.
QStringList ExistingFolders() {
  // Names come sorted case-insensitively, with "." and ".." left out. A folder that does not exist
  // or cannot be read gives an empty list, so "Existing Folders" is simply empty.
  QDir dir(AnsiToQString(SpecialFolder(2)));
  return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

} // namespace

// MainForm is created first and has no parent, because every other window is created as its child.
// Deleting it in the destructor therefore takes them all with it.
TSetupWizard::TSetupWizard(std::string programPath, std::uint32_t packageOffset,
                           std::string carried, bool skipVersionCheck, QObject *parent)
    : QObject(parent), programPath_(std::move(programPath)), packageOffset_(packageOffset),
      carried_(std::move(carried)), skipVersionCheck_(skipVersionCheck) {
  SetApplicationTitle("Setup");
  MainForm = new TSMainForm;
  LoadingForm = new TSLoadingForm(MainForm);
  WelcomeForm = new TWelcomeForm(MainForm);
  LicenceForm = new TLicenceForm(MainForm);
  ReadmeForm = new TReadmeForm(MainForm);
  DestForm = new TDestForm(MainForm);
  FolderForm = new TFolderForm(MainForm);
  StartCopyForm = new TStartCopyForm(MainForm);
  InstallingForm = new TInstallingForm(MainForm);
  FinishForm = new TFinishForm(MainForm);
  ExitForm = new TExitForm(MainForm);
  // The download components of the version check, with the Download
  // Assistant's proxy when it is enabled and usable.
  http_ = std::make_unique<TQVHTTP>();
  httpCounter_ = std::make_unique<TQVHTTP>();
  ftp_ = std::make_unique<TQVFTP>();
  download_ = std::make_unique<TQVDownloadDlg>();
  // download_ keeps raw pointers to the three components the wizard owns. download_ is declared
  // after them, so it is destroyed first and never points at a freed component.
  download_->HTTP = http_.get();
  download_->HTTPCnt = httpCounter_.get();
  download_->FTP = ftp_.get();
  TQVProxySettings proxy;
  proxy.LoadUsable();
  proxy.Apply(*http_, *httpCounter_, *ftp_);
  // The dialog holds download_ by reference. It is a child of MainForm, which the destructor body
  // deletes before any member is destroyed, so the dialog goes before download_ does.
  DownloadForm = new TQVDownloadDlgForm(*download_, MainForm);
  // All six pages share the same three handlers. The handlers find the page through pageIndex_, so
  // no handler needs to know which page sent the signal.
  for (TTmpForm *page : std::initializer_list<TTmpForm *>{WelcomeForm, LicenceForm, ReadmeForm,
                                                          DestForm, FolderForm, StartCopyForm}) {
    connect(page, &TTmpForm::Next, this, GuardSlot([this] { NextPage(); }));
    connect(page, &TTmpForm::Back, this, GuardSlot([this] { BackPage(); }));
    connect(page, &TTmpForm::Cancelled, this, GuardSlot([this] { CancelPage(); }));
  }
  connect(DestForm, &TDestForm::Browse, this, GuardSlot([this] { BrowseDestination(); }));
  connect(InstallingForm, &TInstallingForm::Cancelled, this,
          GuardSlot([this] { CancelInstall(); }));
  connect(FinishForm, &TFinishForm::Closed, this, GuardSlot([this] { CloseFinish(); }));
  // Clicking the full-screen background raises every other visible top-level window, so a page
  // never stays hidden behind it.
  connect(MainForm, &TSMainForm::Clicked, this, GuardSlot([this] {
            for (QWidget *w : QApplication::topLevelWidgets())
              if (w != MainForm && w->isVisible()) w->raise();
          }));
  // This is the default chooser. A cancelled dialog returns false and leaves chosen untouched.
  ChooseDirectory = [](const std::string &start, std::string &chosen) {
    TDirectoryDialog dialog;
    dialog.Caption = "Select Destination Directory";
    dialog.InitialDir = start;
    if (!dialog.Execute()) return false;
    chosen = dialog.Dir;
    return true;
  };
}

TSetupWizard::~TSetupWizard() {
  delete MainForm; // owns every other window, the download dialog's too
}

TTmpForm *TSetupWizard::CurrentPage() const {
  return pageIndex_ >= 0 && pageIndex_ < static_cast<int>(pages_.size())
             ? pages_[static_cast<std::size_t>(pageIndex_)]
             : nullptr;
}

// ended_ makes End run once, so Finished is emitted at most once and a later call cannot change
// exitCode_. Only MainForm and its direct children are hidden.
void TSetupWizard::End(int code) {
  if (ended_) return;
  ended_ = true;
  exitCode_ = code;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w == MainForm || w->parentWidget() == MainForm)) w->hide();
  emit Finished(code);
}

bool TSetupWizard::Start() {
  LoadingForm->show();
  CentreOnScreen(LoadingForm);
  // Events are processed here so that the loading window paints before Load, which blocks.
  QCoreApplication::processEvents();
  try {
    // Load failures arrive as ESetupStop, carrying their own caption and icon for the message.
    // After End(1), Start returns false.
    Run.Load(programPath_, packageOffset_, carried_);
  } catch (const ESetupStop &e) {
    MessageDialog(e.what(), e.Caption, e.Icon, MsgButtons(TQVButtonSet::OK), 0);
    End(1);
    return false;
  }
  LoadingForm->SetProgress(50);
  // A non-empty refusal text means setup may not go on without administrator rights, so it ends
  // with 1.
  if (const std::string refusal = Run.AdministratorRefusal(); !refusal.empty()) {
    MessageDialog(refusal, "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
    End(1);
    return false;
  }
  // Fill reads Run.Main, so it must come after a successful Load.
  Fill();
  LoadingForm->SetProgress(100);
  LoadingForm->hide();
  // Over the whole screen also where no window manager makes it so.
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    MainForm->setGeometry(screen->geometry());
  MainForm->showFullScreen();
  // The check runs after the main window is shown, so its dialogs appear over the background.
  // VersionCheck returns -1 when setup goes on; 0 or 1 end setup at once.
  if (Run.Main.CheckNewer() && !skipVersionCheck_) {
    if (const int code = VersionCheck(); code >= 0) {
      End(code);
      return false;
    }
  }
  // pages_ always holds StartCopyForm, so index 0 exists.
  ShowPage(0);
  return true;
}

void TSetupWizard::Fill() {
  const TQVInstallList &list = Run.Main;
  choices_ = Run.DefaultChoices();
  MainForm->SetBackground(list.Settings.BackgroundColor);
  MainForm->SetTitles("Installing " + list.Settings.ProgramName, list.Settings.Copyright);
  // The welcome page counts only when the package has a picture and it loads. A picture that
  // cannot be shown drops the page instead of showing it empty.
  const bool picture = !list.WelcomePicture.empty() && WelcomeForm->SetPicture(list.WelcomePicture);
  FolderForm->OfferDesktopShortcut(list.OfferDesktopShortcut());
  FolderForm->OfferAutostart(list.OfferAutostart(), list.Settings.ProgramName);
  // Licence and read-me texts are RTF or plain Windows-1252 text.
  LicenceForm->SetText(list.LicenceText);
  ReadmeForm->SetText(list.ReadmeText);
  DestForm->SetText(Run.DestinationText());
  DestForm->ShowDirectory(choices_.Install);
  // Next stays disabled while UpdateDirMissing() holds. In update mode BrowseDestination enables
  // it again once the chosen folder holds the installation.
  DestForm->SetNextEnabled(!Run.UpdateDirMissing());
  FolderForm->SetGroup(choices_.Group);
  FolderForm->SetExistingFolders(ExistingFolders());
  // The skinned finish page is tried first. If there is no skin, or it fails to load, the page
  // falls back to the plain one.
  if (list.FinishSkin.empty() || !FinishForm->SetSkin(list.FinishSkin))
    FinishForm->SetPlain(list.Settings.ProgramName);
  FinishForm->SetLinkExpand([](const std::string &text) { return ExpandMacros(text); });
  FinishForm->OfferLaunch(list.OfferLaunch());

  // The order is welcome, licence, read-me, destination, folder, start-copy, and only the last is
  // always present. For example, a package with only a licence and a default install directory
  // gives [LicenceForm, DestForm, StartCopyForm]. Pages left out still hold the defaults set
  // above, so PrepareStartCopy reads the same values from them.
  pages_.clear();
  if (picture) pages_.push_back(WelcomeForm);
  if (!list.LicenceText.empty()) pages_.push_back(LicenceForm);
  if (!list.ReadmeText.empty()) pages_.push_back(ReadmeForm);
  if (!list.Settings.DefaultInstallDir.empty()) pages_.push_back(DestForm);
  if (!list.Settings.DefaultGroup.empty()) pages_.push_back(FolderForm);
  pages_.push_back(StartCopyForm);
  // front() is valid because StartCopyForm was just pushed.
  pages_.front()->SetBackVisible(false);
}

int TSetupWizard::VersionCheck() {
  // Any answer except the set's first button skips the check and goes on to the pages.
  const TQVMsgButtons check = MsgButtons(TQVButtonSet::CheckNewerSkip);
  if (MessageDialog(
          "Unless you downloaded this program directly from Quorvane website it is possible that "
          "we released a newer version in the meantime. Do you want to check if newer version "
          "exists on our site?\r\n\r\nNote: Requires Internet connection!",
          "Setup", mtQuestion, check, 0) != check.front().ModalResult)
    return -1; // Skip
  const TQVMsgButtons exitOrInstall = MsgButtons(TQVButtonSet::ExitInstallExisting);
  // For every failed check or download: the first button of the set ends setup with 1, and any
  // other answer returns -1 so the packaged version installs.
  auto stopped = [&](const std::string &text) {
    return MessageDialog(text, "Setup", mtWarning, exitOrInstall, 1) ==
                   exitOrInstall.front().ModalResult
               ? 1
               : -1;
  };
  TQVVersionCheck version(*download_);
  version.Server = VersionCheckServer(CatalogueServer, Run.Main);
  version.CatalogueFile = ExpandMacros(kQVVersionCheckFile);
  version.Product = Run.Main.Settings.ProductNumber;
  version.Version = Run.Main.Settings.VersionText();
  version.ExeFolder = FolderOfPath(programPath_);
  download_->CounterServer = TrimServer(version.Server);
  bool newer = false;
  try {
    // The key is built inside the try block, so a failure to build it counts as a check that did
    // not happen.
    version.CatalogueKey = VersionCheckKey(Run.Main);
    // A server that is no address fails as an unreachable one does.
    if (!CatalogueServerProblem(version.Server).empty() || !version.FetchCatalogue())
      return stopped("Version checkup canceled.");
    // The time is saved only after a catalogue has been fetched, and before any newer version is
    // searched for.
    version.SaveMainGroup(HostClock().Now());
    newer = version.FindNewer();
  } catch (const EQVDlSignatureError &e) {
    // A catalogue that is not what the maker signed says nothing about
    // versions; the user learns why.
    return stopped(std::string("Version checkup canceled.\r\n\r\n") + e.what());
  } catch (const std::exception &) {
    // A catalogue that cannot be read or a registry that cannot be written:
    // the check did not happen.
    return stopped("Version checkup canceled.");
  }
  // When the version is current, the user is told so and setup continues with -1.
  if (!newer) {
    MessageDialog("Your version of the program is up to date.", "Setup", mtInformation,
                  MsgButtons(TQVButtonSet::Continue), 0);
    return -1;
  }
  const TQVMsgButtons download = MsgButtons(TQVButtonSet::DownloadNewerInstallExisting);
  if (MessageDialog("The version available on our site is newer!\r\n\r\nDo you want to download "
                    "newer version or install the one that you have?",
                    "Setup", mtQuestion, download, 0) != download.front().ModalResult)
    return -1; // Install Existing
  std::string path;
  bool downloaded = false;
  try {
    // An unsafe download path is reported first and then treated like any other failed download.
    // Every other exception becomes a failed download silently. A successful download ends setup
    // with 0.
    downloaded = version.DownloadNewer(path);
  } catch (const EQVDlUnsafePath &e) {
    // A place the new setup may not go: said before the download is given up.
    MessageDialog(e.what(), "Setup", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
    downloaded = false;
  } catch (const std::exception &) {
    downloaded = false;
  }
  return downloaded ? 0 : stopped("Download canceled!");
}

void TSetupWizard::ShowPage(int index) {
  // An index outside pages_ is ignored and the current page stays shown. The old page is hidden
  // before pageIndex_ changes.
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  if (TTmpForm *old = CurrentPage()) old->hide();
  pageIndex_ = index;
  TTmpForm *page = CurrentPage();
  // The summary is rebuilt each time the page is entered, so it reflects changes made after going
  // Back.
  if (page == StartCopyForm) PrepareStartCopy();
  page->show();
  CentreOnScreen(page);
  page->raise();
  page->activateWindow();
}

void TSetupWizard::NextPage() {
  TTmpForm *page = CurrentPage();
  // A refused destination or folder keeps the user on the page. Next on the last page starts the
  // installation instead of moving on.
  if (page == DestForm && !DestinationAccepted()) return;
  if (page == FolderForm && !ProgramFolderAccepted()) return;
  if (page == StartCopyForm) {
    StartInstall();
    return;
  }
  ShowPage(pageIndex_ + 1);
}

void TSetupWizard::BackPage() {
  // On the first page Back does nothing, and its button is hidden there anyway.
  if (pageIndex_ > 0) ShowPage(pageIndex_ - 1);
}

void TSetupWizard::CancelPage() {
  // exec blocks until the user answers. Exit Setup ends with 1; Resume leaves the current page as
  // it was.
  if (ExitForm->exec() == QDialog::Accepted) End(1);
}

void TSetupWizard::BrowseDestination() {
  std::string &install = choices_.Install;
  std::string chosen;
  // A missing chooser, a cancelled dialog or a blank choice leaves the destination unchanged.
  if (!ChooseDirectory || !ChooseDirectory(install, chosen) || Trim(chosen).empty()) return;
  install = IncludeDelimiter(chosen);
  // A folder that holds something else already (the home, Documents) gets a
  // folder of the program's own, so that uninstalling never meets the
  // user's files; an installation of this program there, current or old, is
  // met where it is (updated, or refused with its own message).
  if (!Run.Main.UpdateMode() && !Run.Main.InstallationIn(install) &&
      !Run.Main.OldVersionIn(install) && FolderHoldsAnything(install)) {
    // The subfolder takes its name from the default install directory. For example, a chosen
    // "D:\Data\" with a default that expands to "C:\Program Files\Foo\" becomes "D:\Data\Foo\". An
    // empty or ".." name falls back to the program's name.
    std::string name =
        NameOfPath(ExcludeDelimiter(ExpandMacros(Run.Main.Settings.DefaultInstallDir)));
    if (name.empty() || name == "..") name = Run.Main.Settings.ProgramName;
    install = IncludeDelimiter(install + name);
  }
  DestForm->ShowDirectory(install);
  // In update mode Next is enabled only where the chosen folder holds the installation, with a
  // warning otherwise.
  if (Run.Main.UpdateMode()) {
    const bool found = Run.Main.InstallationIn(install);
    DestForm->SetNextEnabled(found);
    if (!found)
      MessageDialog("Application not found!", "Error", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
  }
}

bool TSetupWizard::DestinationAccepted() {
  const std::string &install = choices_.Install;
  // All three refusals are computed before the loop starts. The first non-empty one, in this
  // order, is shown and keeps the user on the page.
  for (const std::string &refusal :
       {Run.RunningRefusal(install), Run.OldVersionRefusal(install), Run.WriteRefusal(install)})
    if (!refusal.empty()) {
      MessageDialog(refusal, "Warning", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
      return false;
    }
  return true;
}

bool TSetupWizard::ProgramFolderAccepted() {
  // The program folder is a folder of the desktop's menu; ".." would lead
  // its entries out of the menu.
  const std::string folder = FolderForm->Group();
  if (HasParentPart(folder)) {
    MessageDialog("The program folder \"" + folder + "\" may not hold \"..\".", "Warning",
                  mtWarning, MsgButtons(TQVButtonSet::OK), 0);
    return false;
  }
  return true;
}

void TSetupWizard::PrepareStartCopy() {
  // The ticks count only when the package offers them, so a hidden checkbox never turns an option
  // on. A blank destination falls back to Run.FallbackInstallDir().
  choices_.Group = FolderForm->Group();
  choices_.DesktopShortcut = Run.Main.OfferDesktopShortcut() && FolderForm->DesktopShortcut();
  choices_.Autostart = Run.Main.OfferAutostart() && FolderForm->Autostart();
  if (Trim(choices_.Install).empty()) choices_.Install = Run.FallbackInstallDir();
  std::string summary = "Destination directory:\t" + choices_.Install + "\n\nProgram Folders:\t" +
                        choices_.Group + "\n\n";
  if (choices_.DesktopShortcut) summary += "Create Desktop Shortcut";
  // When the summary already ends in "\n", no second newline is added. For example, install
  // "C:\App\", group "App" and both options ticked give "...App\n\nCreate Desktop Shortcut\nStart
  // App when you log in".
  if (choices_.Autostart)
    summary += (summary.back() == '\n' ? "" : "\n") +
               ("Start " + Run.Main.Settings.ProgramName + " when you log in");
  StartCopyForm->SetSummary(summary);
}

void TSetupWizard::StartInstall() {
  StartCopyForm->hide();
  InstallingForm->show();
  CentreOnScreen(InstallingForm);
  // Install runs synchronously. processEvents inside OnProgress is what delivers the Cancel click
  // to CancelInstall; the next CheckCancel then throws EQVInstCancelled.
  Run.OnProgress = [this](TQVCustomUIList &, int stage, const std::string &text, int percent) {
    InstallingForm->ShowProgress(InstallStageText(stage), text, percent);
    QCoreApplication::processEvents();
  };
  Run.CheckCancel = [this] {
    if (cancelRequested_) throw EQVInstCancelled();
  };
  // installing_ is true only while Install runs, so Cancel outside it does nothing.
  installing_ = true;
  const bool done = Run.Install(choices_);
  installing_ = false;
  InstallingForm->hide();
  if (!done) {
    // A run the user cancelled ends without an error message. A failure shows FailureText and only
    // the first rollback problem.
    if (!cancelRequested_)
      MessageDialog(
          "Setup could not install " + Run.Main.Settings.ProgramName + ": " + Run.FailureText +
              (Run.RollbackProblems.empty()
                   ? "\r\nEverything Setup had changed was undone."
                   : "\r\nSetup could not undo everything: " + Run.RollbackProblems.front()),
          "Error", mtError, MsgButtons(TQVButtonSet::OK), 0);
    End(1);
    return;
  }
  InstallingForm->SetProgress(100);
  FinishForm->show();
  CentreOnScreen(FinishForm);
}

void TSetupWizard::CancelInstall() {
  // exec opens a nested event loop from within OnProgress, so the installation waits until the
  // user answers.
  if (installing_ && ExitForm->exec() == QDialog::Accepted) cancelRequested_ = true;
}

void TSetupWizard::CloseFinish() {
  // The tick is read before the window hides. Closing the finish page always ends with 0.
  const bool launch = FinishForm->Launch();
  FinishForm->hide();
  Run.StartAfterInstall(launch);
  End(0);
}

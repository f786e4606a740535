// The organizer's session: start-up, the views, the timer and the end.
#include "organizer/app/OrganizerSession.h"

#include "foundation/QVClock.h"
#include "foundation/QVHost.h"
#include "foundation/QVPaths.h"
#include "foundation/QVRes.h"
#include "foundation/QVShell.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "organizer/core/AlarmSchedule.h"
#include "organizer/core/AutoRun.h"
#include "organizer/core/Backup.h"
#include "organizer/core/DataFolder.h"
#include "organizer/core/DownloadAssistant.h"
#include "organizer/core/LinkOpener.h"
#include "organizer/core/ReminderList.h"
#include "organizer/core/Settings.h"
#include "organizer/core/SkinGenerator.h"
#include "organizer/ui/AboutForm.h"
#include "organizer/ui/ClockForm.h"
#include "organizer/ui/NoSkinGenForm.h"
#include "organizer/ui/OptionsForm.h"
#include "organizer/ui/PasswordDlg.h"
#include "organizer/ui/RemMapForm.h"
#include "organizer/ui/SkinRemList.h"
#include "organizer/ui/TrayMenu.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVSkin.h"
#include "skin/qt/QVSkinCtrls.h"
#include "spell/SpellService.h"

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <filesystem>

namespace {

constexpr char kMarkScript[] =
    "http://www.quorvane.com/cgi-bin/cgiwrap/quorvane/mark.cgi?PenwickLite37-100000001";
constexpr char kNoResources[] =
    "Unable to open Penwick - not enough system resources. To free up system resources, quit any "
    "programs that you are not using.";

std::string FolderOf(const std::string &path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

TOrganizerSession::TOrganizerSession(TOrganizerSessionSetup setup, QObject *parent)
    : QObject(parent), setup_(std::move(setup)), reminders_(std::make_unique<TReminderList>()) {
  const TPwProgramStarter system = SystemProgramStarter();
  if (!setup_.Starter.Run) setup_.Starter.Run = system.Run;
  if (!setup_.Starter.Open) setup_.Starter.Open = system.Open;
  programDir_ = FolderOf(setup_.ExePath);
  dataDir_ = setup_.DataDir.empty() ? OrganizerDataFolder(programDir_) : setup_.DataDir;
  reminders_->Clock = setup_.Clock;
  const QFont font = QApplication::font();
  TQVFont windowFont;
  windowFont.Name = font.family().toStdString();
  if (font.pointSize() > 0) windowFont.Size = font.pointSize();
  settings_ = std::make_unique<TPwSettings>(programDir_, windowFont);
  // The maker's home page is counted through its mark script.
  links_ = std::make_unique<TPwLinkOpener>(
      settings_.get(), setup_.Starter,
      std::vector<std::string>{std::string(kPwHomePage) + "/=" + kMarkScript,
                               std::string(kPwHomePage) + "=" + kMarkScript});

  // The dictionaries are read when the book first checks a word.
  spelling_ = std::make_unique<TSpellService>(TSpellOptions::FromEnvironment());
  clockForm_ = std::make_unique<TClockForm>();
  skinRem_ = new TQVSkinRemList(clockForm_.get());
  skinRem_->Schedule().Clock = setup_.Clock;
  menu_ = new TTrayMenu(this);
  timer_ = new TClockTimer(this, setup_.Clock);
  timer_->setObjectName("ClockTimer");
  // The display follows the book before each tick, so the tick always draws
  // the clock that is shown.
  QObject::disconnect(&timer_->Timer(), &QTimer::timeout, timer_, &TClockTimer::Ticker);
  connect(&timer_->Timer(), &QTimer::timeout, this, GuardSlot([this] { Tick(); }));
  connect(timer_, &TClockTimer::OnMinute, this,
          GuardSlot([this] { emit ClockTimerMinute(timer_->Now()); }));
  connect(timer_, &TClockTimer::OnDay, this,
          GuardSlot([this] { emit ClockTimerDay(timer_->Now()); }));
  if (TClock *clock = clockForm_->Clock()) clock->Clock = setup_.Clock;
  DriveClock(clockForm_->Clock());

  connect(clockForm_.get(), &TClockForm::BookletClicked, this, GuardSlot([this] { Open(); }));
  connect(clockForm_.get(), &TClockForm::HideRequested, this,
          GuardSlot([this] { PutClockAway(); }));
  connect(clockForm_.get(), &TClockForm::MenuRequested, this,
          GuardSlot([this](QPoint at) { OfferMenu(at); }));
  connect(menu_, &TTrayMenu::OpenRequested, this, GuardSlot([this] { Open(); }));
  connect(menu_, &TTrayMenu::StartupToggleRequested, this, GuardSlot([this] { ToggleStartup(); }));
  // The dialog runs once the menu has closed, not inside its click.
  connect(
      menu_, &TTrayMenu::PasswordChangeRequested, this,
      [this] { QTimer::singleShot(0, this, GuardSlot([this] { ChangePassword(); })); },
      Qt::QueuedConnection);
  connect(menu_, &TTrayMenu::ExitRequested, this, GuardSlot([this] { AskExit(); }));
  // The first place is the middle of the screen.
  if (const QScreen *screen = clockForm_->screen())
    clockForm_->move(screen->availableGeometry().center() - clockForm_->rect().center());
}

TOrganizerSession::~TOrganizerSession() {
  if (organizer_) delete organizer_.data();
  // A closed book is deleted later by the event loop; it must go before the
  // spelling service its editors still listen to.
  for (const auto &book : closedBooks_)
    delete book.data();
  // Windows without a parent: the notes and alarms still open at the end.
  for (const auto &note : notes_)
    delete note.data();
  for (const auto &alarm : alarms_)
    delete alarm.data();
  delete about_;
}

bool TOrganizerSession::Start() {
  TPwSettings &settings = *settings_;
  settings.ReadAll();
  settings.ResolveLaunchPrograms();
  skinRem_->SetRegPath(settings.KeyName());
  // What still opens through the foundation's shell calls follows the settings too.
  SetBrowserProgram(settings.DefaultBrowser);
  SetMailProgram(settings.DefaultMail);
  CheckDownloadAssistantReminder(DownloadAssistantPath(), setup_.ExePath, kPwApplicationTitle,
                                 setup_.Clock ? *setup_.Clock : HostClock(), setup_.Starter);
  RecoverRestore();
  reminders_->LoadFromFile(dataDir_ + "rem.dat");
  RecoverPasswordChange();
  SyncAutoRunEntry(settings, setup_.ExePath);
  if (!LoadSkin()) {
    terminating_ = true;
    return false;
  }
  clockForm_->Prepare(settings.Hours24, settings.ShowHint);
  menu_->SetStartupChecked(settings.AutoRun);
  const bool trayAvailable =
      setup_.TrayAvailable ? setup_.TrayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
  menu_->ShowIcon(PenwickIcon(), QString::fromLatin1(kPwApplicationTitle), trayAvailable);
  timer_->SetEnabled(true);
  KeepReachable();
  StartAlarms();
  SayReminderFileProblem();
  return true;
}

bool TOrganizerSession::LoadClockPart(const std::string &skinFile) {
  return clockForm_->LoadSkin(programDir_, skinFile, AppSkin(), [this] { skinRem_->Clear(); });
}

bool TOrganizerSession::LoadSkin() {
  TPwSettings &settings = *settings_;
  if (LoadClockPart(settings.Skin)) return true;
  settings.Skin = "default.pwr";
  if (LoadClockPart(settings.Skin)) return true;
  MessageDialog(Format(RS(RSInvalidSkinVersion), {programDir_ + settings.Skin}), "", mtError,
                MsgButtons(TQVButtonSet::OK), 0);
  return false;
}

// A reminder file that did not read whole is said once, at start-up; the
// reminder section shows it again.
void TOrganizerSession::SayReminderFileProblem() {
  switch (reminders_->FileState()) {
  case TReminderFileState::Whole:
    return;
  case TReminderFileState::Unreadable:
    MessageDialog(reminders_->FileProblem() +
                      "\r\nPenwick runs without these reminders and does not write to that file.",
                  "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
    return;
  case TReminderFileState::Damaged:
    MessageDialog(reminders_->FileProblem() +
                      "\r\nThe reminders that were read will ring. The file is left as it is "
                      "until you save the reminders in the Reminder section.",
                  "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
    return;
  }
}

// The user's reminders ring from now on: the missed ones at once, then each
// at its minute, and those of skipped minutes when the wall clock jumps.
void TOrganizerSession::StartAlarms() {
  alarmSetup_.DataDir = dataDir_;
  alarmSetup_.ProgramDir = programDir_;
  alarmSetup_.ShowHints = settings_->ShowHint;
  alarmSetup_.OpenLink = [this](const std::string &link) { links_->OpenLink(link); };
  TakeAlarmPictures(*clockForm_, alarmSetup_);
  schedule_ =
      std::make_unique<TAlarmSchedule>(*reminders_, setup_.Clock ? *setup_.Clock : HostClock());
  schedule_->FileName = dataDir_ + "rem.dat";
  schedule_->SkinRem = &skinRem_->Schedule();
  skinRem_->Schedule().OnStartReminder = [this](TSkinReminders &, const TRemItem &item) {
    StartSkinReminder(item);
  };
  schedule_->OnShowAlarm = [this](const std::string &title, const std::string &note, int snooze,
                                  bool loop, const std::string &sound) {
    alarms_.erase(std::remove(alarms_.begin(), alarms_.end(), nullptr), alarms_.end());
    alarms_.emplace_back(ShowAlarm(alarmSetup_, title, note, snooze, loop, sound));
  };
  // Each minute, first what another copy of the program (a sync tool's) wrote
  // to rem.dat, so that its reminders ring here too.
  connect(this, &TOrganizerSession::ClockTimerMinute, this, GuardSlot([this] {
            if (reminders_->SyncWithFile(dataDir_ + "rem.dat") && organizer_)
              organizer_->RemindersMerged();
            schedule_->ClockTimerMinute();
          }));
  connect(this, &TOrganizerSession::ClockTimerDay, this,
          GuardSlot([this] { schedule_->ClockTimerDay(); }));
  schedule_->Start();
}

// What a skin reminder does when it starts: a note window for remMap, its
// link for RemLink; the other types only count their starts.
void TOrganizerSession::StartSkinReminder(const TRemItem &item) {
  if (item.RemType == RemLink) {
    OpenSkinReminderLink(item, *links_);
    return;
  }
  if (item.RemType != remMap) return;
  auto *note = new TRemMapForm(
      item.RegID, [this] { StartDownloadAssistant(); }, AppSkin());
  if (!note->HasSkin()) {
    delete note; // the skin names a note it does not draw
    return;
  }
  note->Map()->RunLink = [this](TMapLinkType type, const std::string &link,
                                const std::string &params) {
    links_->RunMapLink(static_cast<int>(type), link, params);
  };
  // Centred across, a third down: clear of the clock window in the middle.
  if (const QScreen *screen = clockForm_->screen()) {
    const QRect area = screen->availableGeometry();
    note->move(area.x() + (area.width() - note->width()) / 2,
               area.y() + area.height() / 3 - note->height() / 2);
  }
  notes_.erase(std::remove(notes_.begin(), notes_.end(), nullptr), notes_.end());
  notes_.emplace_back(note);
  note->show();
  note->raise();
}

std::vector<QWidget *> TOrganizerSession::SkinNotes() const {
  std::vector<QWidget *> notes;
  for (const auto &note : notes_)
    if (note) notes.push_back(note);
  return notes;
}

void TOrganizerSession::ShowAbout() {
  if (!about_) about_ = new TAboutForm(clockForm_.get());
  about_->ShowAbout();
}

bool TOrganizerSession::StartDownloadAssistant() {
  return ::StartDownloadAssistant(DownloadAssistantPath(), setup_.ExePath, setup_.Starter);
}

bool TOrganizerSession::TrayShown() const {
  return menu_->IconShown();
}

void TOrganizerSession::Tick() {
  if (organizer_) DriveClock(organizer_->ShownClock());
  timer_->Ticker();
  if (schedule_) schedule_->CheckClockJump();
}

void TOrganizerSession::DriveClock(TCustomClock *clock) {
  if (timer_->Display() == clock) return;
  timer_->SetDisplay(clock);
  if (!clock) return;
  clock->DrawTime();
  clock->DrawDate();
}

void TOrganizerSession::Open() {
  if (organizer_ || terminating_) return;
  if (!setup_.MakeOrganizer) {
    // No book in this program: the clock window is what opens.
    clockForm_->show();
    clockForm_->raise();
    return;
  }
  TOrganizerContext context;
  context.ProgramDir = programDir_;
  context.DataDir = dataDir_;
  context.Settings = settings_.get();
  context.Reminders = reminders_.get();
  context.Links = links_.get();
  context.Starter = setup_.Starter;
  context.DataPassword = &dataPassword_;
  context.UnlockData = [this] { return UnlockData(); };
  context.Spelling = spelling_.get();
  TOrganizerWindow *window = nullptr;
  bool shown = false;
  const bool made = Guarded([&] {
    window = setup_.MakeOrganizer(context);
    if (!window) return;
    organizer_ = window;
    shown = window->ShowCover();
  });
  if (made && window && !shown) {
    // The book's part of the skin cannot be loaded: the program ends.
    organizer_ = nullptr;
    delete window;
    DriveClock(clockForm_->Clock());
    MessageDialog(Format(RS(RSInvalidSkinVersion), {programDir_ + settings_->Skin}), "", mtError,
                  MsgButtons(TQVButtonSet::OK), 0);
    Terminate();
    return;
  }
  if (!made || !window) {
    organizer_ = nullptr;
    delete window;
    DriveClock(clockForm_->Clock());
    MessageDialog(kNoResources, "", mtNone, MsgButtons(TQVButtonSet::OK), 0);
    return;
  }
  connect(window, &TOrganizerWindow::Closed, this, GuardSlot([this] { OrganizerClosed(); }));
  connect(window, &TOrganizerWindow::ClockOnlyRequested, this,
          GuardSlot([this] { ShowClockOnly(); }));
  connect(window, &TOrganizerWindow::AboutRequested, this, GuardSlot([this] { ShowAbout(); }));
  connect(window, &TOrganizerWindow::DownloadAssistantRequested, this,
          GuardSlot([this] { StartDownloadAssistant(); }));
  connect(window, &TOrganizerWindow::MenuRequested, this,
          GuardSlot([this](QPoint at) { OfferMenu(at); }));
  connect(window, &TOrganizerWindow::DataReplaced, this, GuardSlot([this] { DataReplaced(); }));
  // The dialogs run once the area's or the menu's click has ended.
  connect(window, &TOrganizerWindow::OptionsRequested, this,
          [this] { QTimer::singleShot(0, this, GuardSlot([this] { ShowOptions(); })); });
  connect(window, &TOrganizerWindow::SkinGeneratorRequested, this,
          [this] { QTimer::singleShot(0, this, GuardSlot([this] { RunSkinGen(); })); });
  for (auto *list : window->findChildren<TQVCustomImageList *>())
    list->ShowHint = settings_->ShowHint;
  window->ApplySkinColor(clockForm_->SkinResult().CalendarColor);
  window->show();
  DriveClock(window->ShownClock());
  clockForm_->hide();
  window->raise();
  window->activateWindow();
  // Skin notes stay above the book, also where no window manager keeps
  // them on top.
  for (const auto &note : notes_)
    if (note) note->raise();
}

void TOrganizerSession::OpenAndPress(const std::string &tab) {
  Open();
  if (organizer_) organizer_->PressTab(tab);
}

void TOrganizerSession::OrganizerClosed() {
  closedBooks_.erase(std::remove(closedBooks_.begin(), closedBooks_.end(), nullptr),
                     closedBooks_.end());
  closedBooks_.emplace_back(organizer_);
  organizer_ = nullptr;
  DriveClock(clockForm_->Clock());
  if (!terminating_) KeepReachable();
}

void TOrganizerSession::ShowClockOnly() {
  if (organizer_) {
    TOrganizerWindow *window = organizer_;
    window->CloseBook();
    clockForm_->move(window->x() + 18, window->y() + 414);
    window->close();
  }
  clockForm_->show();
  clockForm_->raise();
}

// Without a tray a hidden window could not be found again: it is minimized.
void TOrganizerSession::PutClockAway() {
  if (TrayShown())
    clockForm_->hide();
  else
    clockForm_->showMinimized();
}

void TOrganizerSession::KeepReachable() {
  if (!organizer_ && !TrayShown() && !clockForm_->isVisible()) clockForm_->show();
}

// Where the tray shows the program's menu, the windows leave it to the tray.
void TOrganizerSession::OfferMenu(const QPoint &globalPos) {
  if (!TrayShown()) menu_->Popup(globalPos);
}

void TOrganizerSession::ToggleStartup() {
  ToggleAutoRun(*settings_, setup_.ExePath);
  menu_->SetStartupChecked(settings_->AutoRun);
}

void TOrganizerSession::ToggleShowHint() {
  const bool on = !settings_->ShowHint;
  settings_->ShowHint = on;
  clockForm_->SetShowHints(on);
  alarmSetup_.ShowHints = on;
  if (organizer_)
    for (auto *list : organizer_->findChildren<TQVCustomImageList *>())
      list->ShowHint = on;
}

void TOrganizerSession::Toggle24Hours() {
  settings_->Hours24 = !settings_->Hours24;
  if (TClock *clock = clockForm_->Clock()) {
    clock->SetHours24(settings_->Hours24);
    clock->DrawTime();
  }
  if (organizer_) organizer_->ApplySettings();
}

void TOrganizerSession::ShowOptions() {
  if (!organizer_ || terminating_) return;
  TOptionsActions actions;
  actions.Settings = settings_.get();
  actions.ProgramDir = programDir_;
  actions.Links = links_.get();
  actions.ToggleShowHint = [this] { ToggleShowHint(); };
  actions.ToggleStartup = [this] { ToggleStartup(); };
  actions.ToggleWordWrap = [this] {
    if (organizer_) organizer_->ToggleWordWrap();
  };
  actions.Toggle24Hours = [this] { Toggle24Hours(); };
  actions.ApplyToBook = [this] {
    if (organizer_) organizer_->ApplySettings();
  };
  actions.ApplyLogo = [this] {
    if (organizer_) organizer_->ShowLogoPlate();
  };
  actions.LoadBookSkin = [this](const std::string &file) {
    return organizer_ && organizer_->LoadSkin(file);
  };
  actions.LoadClockSkin = [this](const std::string &file) {
    if (LoadClockPart(file)) return true;
    // The clock window goes back to the skin in use; the book keeps what it
    // loaded until it is made again.
    LoadClockPart(settings_->Skin);
    return false;
  };
  actions.SkinChanged = [this] { SkinChanged(); };
  actions.RunSkinGenerator = [this] { RunSkinGen(); };
  actions.StartDownloadAssistant = [this] { StartDownloadAssistant(); };
  auto *options = new TOptionsForm(std::move(actions), organizer_);
  options->exec(); // it deletes itself when it closes
}

// The clock window takes the new skin's areas and size, and the alarms to
// come its pictures.
void TOrganizerSession::SkinChanged() {
  clockForm_->Prepare(settings_->Hours24, settings_->ShowHint);
  TakeAlarmPictures(*clockForm_, alarmSetup_);
  if (organizer_) organizer_->ApplySkinColor(clockForm_->SkinResult().CalendarColor);
  for (QWidget *w : clockForm_->findChildren<QWidget *>())
    w->update();
}

void TOrganizerSession::RunSkinGen() {
  if (!FindSkinGenerator(programDir_).empty()) {
    RunSkinGenerator(programDir_);
    return;
  }
  auto *notice = new TNoSkinGenForm([this] { StartDownloadAssistant(); }, organizer_.data());
  notice->exec(); // it deletes itself when it closes
}

void TOrganizerSession::AskExit() {
  if (MessageDialog("Are you sure you want to exit Penwick?", "", mtQuestion,
                    MsgButtons(TQVButtonSet::YesNo), 0) == mrYes)
    Terminate();
}

bool TOrganizerSession::SaveForEnd() {
  bool saved = true;
  Guarded([&] {
    if (organizer_ && !organizer_->SaveAll()) saved = false;
  });
  Guarded([&] {
    if (!settings_->WriteAll()) saved = false;
  });
  return saved;
}

void TOrganizerSession::Terminate() {
  if (ended_) return;
  ended_ = true;
  // Whatever fails on the way, the program still ends.
  Guarded([&] {
    menu_->HideIcon();
    if (about_) about_->close();
    terminating_ = true;
    SaveForEnd();
    if (organizer_) organizer_->CloseSaved();
    timer_->SetEnabled(false);
    clockForm_->AllowClose();
  });
  emit Terminated();
}

// ---- the data files' password -----------------------------------------------

namespace {

// The bytes a cipher takes for a typed password (UTF-8): the strong cipher
// hashes every character; the legacy cipher keeps the Windows-1252 bytes that
// older copies of the program used.
std::string PasswordBytes(const std::string &typed, TNbCipher cipher) {
  return cipher == TNbCipher::Strong ? typed : QStringToAnsi(QString::fromStdString(typed));
}

// Whether the password opens the files. A damaged strong file passed its key
// check before the damage was found, so the password is right; its section
// says what is wrong when it loads.
bool PasswordOpens(const std::vector<std::string> &files, const std::string &password) {
  // The files share one password: the smallest enciphered one tells, so the
  // book's opening does not decipher every file twice.
  std::string smallest;
  std::uintmax_t smallestSize = 0;
  for (const std::string &file : files) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size == 0 || !NbAnyFileEnciphered({file})) continue;
    if (smallest.empty() || size < smallestSize) smallest = file, smallestSize = size;
  }
  if (smallest.empty()) return true;
  try {
    NbCheckFilesPassword({smallest}, password);
    return true;
  } catch (const ENbDataDamaged &) {
    return true;
  } catch (const ENbDataCrypt &) {
    return false;
  }
}

// Work under the wait cursor (a strong password's hash takes about half a
// second, a change rewrites every file).
template <class F> void WaitCursor(F &&work) {
  struct TRestore {
    TRestore() {
      if (Host().WaitCursor) Host().WaitCursor(true);
    }
    ~TRestore() {
      if (Host().WaitCursor) Host().WaitCursor(false);
    }
  } restore;
  work();
}

} // namespace

bool TOrganizerSession::AskPassword(std::string &typed) {
  if (setup_.AskPassword) return setup_.AskPassword(typed);
  TPasswordDlg dialog;
  if (dialog.exec() != QDialog::Accepted) return false;
  typed = dialog.Password()->text().toStdString();
  return true;
}

bool TOrganizerSession::AskNewPassword(TPasswordChoice &choice) {
  if (setup_.AskNewPassword) return setup_.AskNewPassword(choice);
  TChangePasswordDlg dialog(choice);
  if (dialog.exec() != QDialog::Accepted) return false;
  choice = dialog.Choice();
  return true;
}

// A password change cut off (a crash, a power loss) is finished one way or
// the other, so every file is under the same password, and the user is told
// which.
void TOrganizerSession::RecoverRestore() {
  TRestoreRecovery found = TRestoreRecovery::Nothing;
  Guarded([&] { found = ::RecoverRestore(dataDir_); });
  if (found == TRestoreRecovery::Undone)
    MessageDialog("A restore of the data files from a backup was interrupted. It has been undone: "
                  "the data files are as they were before it.",
                  "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
  else if (found == TRestoreRecovery::Completed)
    MessageDialog("A restore of the data files from a backup was interrupted at its end. It has "
                  "been completed: the data files are those of the backup.",
                  "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
}

// A restore replaced the files: the reminders are read again and ring what
// they missed today, and the notebook's password is asked again, as the
// restored files may have another.
void TOrganizerSession::DataReplaced() {
  reminders_->LoadFromFile(dataDir_ + "rem.dat");
  reminders_->RebuildToday();
  if (schedule_) schedule_->RingMissed();
  passwordKnown_ = false;
  dataPassword_ = TNbPassword{};
  typedPassword_.clear();
  SayReminderFileProblem();
}

void TOrganizerSession::RecoverPasswordChange() {
  TNbPasswordRecovery found = TNbPasswordRecovery::Nothing;
  Guarded([&] { found = NbRecoverPasswordChange(NotebookDataFiles(dataDir_)); });
  if (found == TNbPasswordRecovery::PutBack)
    MessageDialog("A change of the data files' password was interrupted. It has been undone: "
                  "the data files keep their old password.",
                  "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
  else if (found == TNbPasswordRecovery::Completed)
    MessageDialog("A change of the data files' password was interrupted at its end. It has been "
                  "completed: the data files have the new password.",
                  "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
}

bool TOrganizerSession::UnlockData() {
  const std::vector<std::string> files = NotebookDataFiles(dataDir_);
  if (passwordKnown_ && (settings_->CheckPasswordOnlyAtStartup || typedPassword_.empty()))
    return true;
  if (!passwordKnown_ && !NbAnyFileEnciphered(files)) {
    passwordKnown_ = true;
    dataPassword_ = TNbPassword{};
    typedPassword_.clear();
    return true;
  }
  for (;;) {
    std::string typed;
    if (!AskPassword(typed)) return false;
    if (passwordKnown_) {
      if (typed == typedPassword_) return true;
    } else {
      const TNbCipher cipher = NbFilesCipher(files);
      const std::string bytes = PasswordBytes(typed, cipher);
      bool opens = false;
      WaitCursor([&] { opens = PasswordOpens(files, bytes); });
      if (opens) {
        dataPassword_ = TNbPassword{bytes, cipher};
        typedPassword_ = typed;
        passwordKnown_ = true;
        return true;
      }
    }
    MessageDialog(RS(RSInvalidPassword), "", mtError, MsgButtons(TQVButtonSet::OK), 0);
  }
}

void TOrganizerSession::ChangePassword() {
  const std::vector<std::string> files = NotebookDataFiles(dataDir_);
  TPasswordChoice choice;
  choice.HasPassword = passwordKnown_ ? !typedPassword_.empty() : NbAnyFileEnciphered(files);
  choice.CheckOnlyAtStartup = settings_->CheckPasswordOnlyAtStartup;
  choice.ReadableByOlderCopies =
      passwordKnown_ && !typedPassword_.empty() && dataPassword_.Cipher == TNbCipher::Legacy;
  if (!AskNewPassword(choice)) return;
  const TNbCipher fromCipher = passwordKnown_ ? dataPassword_.Cipher : NbFilesCipher(files);
  const std::string from = PasswordBytes(choice.Current, fromCipher);
  const bool currentRight = [&] {
    if (!choice.HasPassword) return true;
    if (passwordKnown_) return choice.Current == typedPassword_;
    bool opens = false;
    WaitCursor([&] { opens = PasswordOpens(files, from); });
    return opens;
  }();
  if (!currentRight) {
    MessageDialog(RS(RSInvalidPassword), "", mtError, MsgButtons(TQVButtonSet::OK), 0);
    return;
  }
  // What the book holds goes to its files under the old password first.
  if (organizer_ && !organizer_->SaveAll()) return;
  const TNbCipher cipher = choice.ReadableByOlderCopies ? TNbCipher::Legacy : TNbCipher::Strong;
  const TNbPassword fresh{PasswordBytes(choice.New, cipher), cipher};
  std::string failure;
  WaitCursor([&] {
    try {
      NbChangeFilesPassword(files, choice.HasPassword ? from : std::string(), fresh.Text,
                            fresh.Cipher);
    } catch (const std::exception &e) {
      failure = e.what();
    }
  });
  if (!failure.empty()) {
    MessageDialog("The password was not changed, and every data file keeps its old password.\r\n" +
                      failure,
                  "", mtError, MsgButtons(TQVButtonSet::OK), 0);
    return;
  }
  NbForgetDerivedKeys();
  dataPassword_ = fresh;
  typedPassword_ = choice.New;
  passwordKnown_ = true;
  settings_->CheckPasswordOnlyAtStartup = choice.CheckOnlyAtStartup;
  settings_->WriteAll();
  MessageDialog(choice.New.empty() ? "The data files are no longer enciphered."
                                   : "The password was changed.",
                "", mtInformation, MsgButtons(TQVButtonSet::OK), 0);
}

// The clock window: actions, tray, timer, skin and the organizer window's life.
#include "organizer/ui/ClockForm.h"

#include "foundation/QVClock.h"
#include "foundation/QVHost.h"
#include "foundation/QVRes.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVSlotGuard.h"
#include "organizer/core/DownloadAssistant.h"
#include "organizer/core/ReminderList.h"
#include "organizer/core/Settings.h"
#include "organizer/ui/AboutForm.h"
#include "organizer/ui/MainFormAreas.h"
#include "organizer/ui/RemMapForm.h"
#include "organizer/ui/SkinRemList.h"
#include "platform/Registry.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"
#include "skin/qt/QVSkin.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

constexpr char kRunKey[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kHomePage[] = "http://www.quorvane.com";
constexpr char kMarkScript[] =
    "http://www.quorvane.com/cgi-bin/cgiwrap/quorvane/mark.cgi?PenwickLite37-100000001";
constexpr char kNoResources[] =
    "Unable to open Penwick - not enough system resources. To free up system resources, quit any "
    "programs that you are not using.";

// The program's icon: a closed book, drawn so that no file is needed.
QIcon BookIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x3a, 0x22, 0x16), 1.5));
  p.setBrush(QColor(0xf4, 0xea, 0xd0));
  p.drawRoundedRect(QRectF(7.5, 3.5, 21, 26), 2, 2); // the pages
  p.setBrush(QColor(0x8b, 0x3a, 0x1e));
  p.drawRoundedRect(QRectF(4.5, 2.5, 20, 26), 2, 2); // the cover
  p.setPen(QPen(QColor(0xe8, 0xc0, 0x60), 2));
  p.drawLine(QPointF(8, 3), QPointF(8, 28)); // the spine
  p.drawLine(QPointF(12, 10), QPointF(21, 10));
  return QIcon(pixmap);
}

} // namespace

std::string AutoRunCommand(const std::string &exePath) {
  const bool quoted = !exePath.empty() && exePath.front() == '"';
  const std::string path =
      exePath.find(' ') != std::string::npos && !quoted ? "\"" + exePath + "\"" : exePath;
  return path + " /a";
}

TClockForm::TClockForm(TClockFormSetup setup, QWidget *parent)
    : TQVClockPreview(parent), setup_(std::move(setup)),
      reminders_(std::make_unique<TReminderList>()) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowSystemMenuHint);
  setWindowTitle(QString::fromLatin1(kPwApplicationTitle));
  setWindowIcon(BookIcon());
  reminders_->Clock = setup_.Clock;
  if (!setup_.Starter.Run) setup_.Starter = SystemProgramStarter();
  skinRem_ = new TQVSkinRemList(this);
  skinRem_->Schedule().Clock = setup_.Clock;
  if (setup_.Settings) skinRem_->SetRegPath(setup_.Settings->KeyName());
  timer_ = new TClockTimer(this, setup_.Clock);
  timer_->setObjectName("ClockTimer");
  // The display follows the organizer window before each tick, so the tick
  // always draws the clock that is shown.
  QObject::disconnect(&timer_->Timer(), &QTimer::timeout, timer_, &TClockTimer::Ticker);
  connect(&timer_->Timer(), &QTimer::timeout, this, GuardSlot([this] { Tick(); }));
  connect(timer_, &TClockTimer::OnMinute, this,
          GuardSlot([this] { emit ClockTimerMinute(timer_->Now()); }));
  connect(timer_, &TClockTimer::OnDay, this,
          GuardSlot([this] { emit ClockTimerDay(timer_->Now()); }));
  jumpWatch_ = std::make_unique<TQVClockJumpWatch>(setup_.Clock ? *setup_.Clock : HostClock(), 2.0);
  if (auto *clock = Clock()) {
    clock->Clock = setup_.Clock;
    clock->setCursor(Qt::PointingHandCursor);
    clock->installEventFilter(this);
  }
  DriveClock(Clock());
  if (auto *map = findChild<TQVImageMap *>("ClockOnlyMap")) {
    connect(map, &TQVCustomImageMap::OnMapClick, this,
            GuardSlot([this](QObject *, const QString &area) {
              if (area.compare("booklet", Qt::CaseInsensitive) == 0)
                Action("actShowCover")->trigger();
            }));
    connect(map, &TQVCustomImageMap::OnMouseDown, this,
            GuardSlot([this](QObject *, Qt::MouseButton button, int x, int y) {
              if (button != Qt::LeftButton) return;
              dragging_ = true;
              dragStart_ = QPoint(x, y);
            }));
    connect(map, &TQVCustomImageMap::OnMouseMove, this,
            GuardSlot([this](QObject *, int x, int y) { DragTo(QPoint(x, y)); }));
    connect(map, &TQVCustomImageMap::OnMouseUp, this,
            GuardSlot([this](QObject *, Qt::MouseButton, int x, int y) {
              DragTo(QPoint(x, y));
              dragging_ = false;
            }));
  }
  MakeActions();
  // The first place is the middle of the screen.
  if (const QScreen *screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
}

TClockForm::~TClockForm() {
  if (organizer_) delete organizer_.data();
  for (const auto &note : notes_)
    delete note.data();
}

QAction *TClockForm::Action(const char *name) const {
  return findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

TClock *TClockForm::Clock() const {
  return findChild<TClock *>("Clock");
}

bool TClockForm::TrayShown() const {
  return tray_ && tray_->isVisible();
}

QAction *TClockForm::AddAction(const char *name, const std::string &caption,
                               std::function<void()> effect) {
  auto *action = new QAction(QString::fromLatin1(caption), this);
  action->setObjectName(QString::fromLatin1(name));
  connect(action, &QAction::triggered, this, GuardSlot([effect = std::move(effect)] { effect(); }));
  return action;
}

void TClockForm::MakeActions() {
  AddAction("actOpen", "Open", [this] {
    if (!organizer_) Action("actShowCover")->trigger();
  });
  AddAction("actShowCover", RS(RSOpen), [this] { ShowCover(); });
  AddAction("actAppExit", RS(RSExit), [this] { AskExit(); });
  AddAction("actAppTerminate", "", [this] { Terminate(); });
  AddAction("actStartup", "Run Penwick at Startup", [this] {
    ToggleStartup();
  })->setCheckable(true);
  AddAction("actShowHint", "Show Hints", [this] { ToggleHints(); })->setCheckable(true);
  AddAction("actShowClock", "", [this] { ShowClockOnly(); });
  AddAction("actMinimize", "", [this] { Minimize(); });
  AddAction("actOpenDiary", "", [this] { OpenAndPress("diary"); });
  AddAction("actOpenNotes", "", [this] { OpenAndPress("notes"); });
  AddAction("actOpenAddress", "", [this] { OpenAndPress("address"); });
  AddAction("actOpenReminder", "", [this] { OpenAndPress("reminder"); });
  AddAction("actOpenPhoto", "", [this] { OpenAndPress("photo"); });

  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu");
  popup_->addAction(Action("actOpen"));
  popup_->addSeparator();
  popup_->addAction(Action("actStartup"));
  popup_->addSeparator();
  popup_->addAction(Action("actAppExit"));
}

bool TClockForm::LoadSkin(const std::string &skinFile) {
  return LoadClockSkin(this, setup_.ProgramDir, skinFile, AppSkin(), skin_,
                       [this] { skinRem_->Clear(); });
}

bool TClockForm::Start() {
  TPwSettings &settings = *setup_.Settings;
  reminders_->LoadFromFile(setup_.DataDir + "rem.dat");
  SyncAutostart();
  if (!LoadSkin(settings.Skin)) {
    settings.Skin = "default.pwr";
    if (!LoadSkin(settings.Skin)) {
      MessageDialog(Format(RS(RSInvalidSkinVersion), {setup_.ProgramDir + settings.Skin}), "",
                    mtError, MsgButtons(TQVButtonSet::OK), 0);
      terminating_ = true;
      return false;
    }
  }
  urlAlias_ = {std::string(kHomePage) + "/=" + kMarkScript,
               std::string(kHomePage) + "=" + kMarkScript};
  Action("actStartup")->setChecked(settings.AutoRun);
  Action("actShowHint")->setChecked(settings.ShowHint);
  if (auto *clock = Clock()) clock->SetHours24(settings.Hours24);
  AddAreas(ClockFormHotAreas());
  Arrange();
  for (auto *list : findChildren<TQVCustomImageList *>())
    list->ShowHint = settings.ShowHint;
  AddTrayIcon();
  timer_->SetEnabled(true);
  KeepReachable();
  StartAlarms();
  return true;
}

// The user's reminders ring from now on: the missed ones at once, then each
// at its minute, and those of skipped minutes when the wall clock jumps.
void TClockForm::StartAlarms() {
  alarmSetup_.DataDir = setup_.DataDir;
  alarmSetup_.ShowHints = setup_.Settings->ShowHint;
  alarmSetup_.URLAlias = urlAlias_;
  TakeAlarmPictures(*this, alarmSetup_);
  schedule_ =
      std::make_unique<TAlarmSchedule>(*reminders_, setup_.Clock ? *setup_.Clock : HostClock());
  schedule_->FileName = setup_.DataDir + "rem.dat";
  schedule_->SkinRem = &skinRem_->Schedule();
  skinRem_->Schedule().OnStartReminder = [this](TSkinReminders &, const TRemItem &item) {
    StartSkinReminder(item);
  };
  schedule_->OnShowAlarm = [this](const std::string &title, const std::string &note, int snooze,
                                  bool loop, const std::string &sound) {
    ShowAlarm(alarmSetup_, title, note, snooze, loop, sound);
  };
  connect(this, &TClockForm::ClockTimerMinute, this,
          GuardSlot([this] { schedule_->ClockTimerMinute(); }));
  connect(this, &TClockForm::ClockTimerDay, this,
          GuardSlot([this] { schedule_->ClockTimerDay(); }));
  connect(this, &TClockForm::TimeChanged, this, GuardSlot([this] { schedule_->TimeChanged(); }));
  schedule_->Start();
}

// What a skin reminder does when it starts: a note window for remMap, its
// link for RemLink; the other types only count their starts.
void TClockForm::StartSkinReminder(const TRemItem &item) {
  if (item.RemType == RemLink) {
    OpenSkinReminderLink(item);
    return;
  }
  if (item.RemType != remMap) return;
  auto *note = new TRemMapForm(
      item.RegID, [this] { StartDownloadAssistant(); }, AppSkin());
  if (!note->HasSkin()) {
    delete note; // the skin names a note it does not draw
    return;
  }
  // Centred across, a third down: clear of the clock window in the middle.
  if (const QScreen *screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    note->move(area.x() + (area.width() - note->width()) / 2,
               area.y() + area.height() / 3 - note->height() / 2);
  }
  notes_.erase(std::remove(notes_.begin(), notes_.end(), nullptr), notes_.end());
  notes_.emplace_back(note);
  note->show();
  note->raise();
}

void TClockForm::ShowAbout() {
  if (organizer_) organizer_->SaveAll();
  if (!about_) about_ = new TAboutForm(this);
  about_->ShowAbout();
}

bool TClockForm::StartDownloadAssistant() {
  return ::StartDownloadAssistant(DownloadAssistantPath(), setup_.ExePath, setup_.Starter);
}

void TClockForm::SyncAutostart() {
  const TPwSettings &settings = *setup_.Settings;
  Guarded([&] {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(kRunKey, true)) return;
    if (reg.ValueExists(kPwApplicationTitle)) {
      if (!settings.AutoRun) reg.DeleteValue(settings.AutoRunName);
    } else if (settings.AutoRun) {
      reg.WriteString(settings.AutoRunName, AutoRunCommand(setup_.ExePath));
    }
  });
}

void TClockForm::AddTrayIcon() {
  const bool available =
      setup_.TrayAvailable ? setup_.TrayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
  if (!available) return;
  tray_ = new QSystemTrayIcon(BookIcon(), this);
  tray_->setObjectName("TrayIcon");
  tray_->setToolTip(QString::fromLatin1(kPwApplicationTitle));
  tray_->setContextMenu(popup_);
  connect(tray_, &QSystemTrayIcon::activated, this,
          GuardSlot([this](QSystemTrayIcon::ActivationReason r) { TrayActivated(r); }));
  tray_->show();
}

void TClockForm::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
    Action("actOpen")->trigger();
}

void TClockForm::Tick() {
  if (organizer_) DriveClock(organizer_->ShownClock());
  timer_->Ticker();
  if (const double jump = jumpWatch_->Check(); jump != 0) emit TimeChanged(jump);
}

void TClockForm::DriveClock(TCustomClock *clock) {
  if (timer_->Display() == clock) return;
  timer_->SetDisplay(clock);
  if (!clock) return;
  clock->DrawTime();
  clock->DrawDate();
}

void TClockForm::ShowCover() {
  if (organizer_) return;
  if (!setup_.MakeOrganizer) {
    // No organizer window in this program: the clock window is what opens.
    show();
    raise();
    return;
  }
  TOrganizerContext context;
  context.ProgramDir = setup_.ProgramDir;
  context.DataDir = setup_.DataDir;
  context.Settings = setup_.Settings;
  context.Reminders = reminders_.get();
  context.ClockOnlyView = [this] { Action("actShowClock")->trigger(); };
  context.StartDownloadAssistant = [this] { StartDownloadAssistant(); };
  context.ShowAbout = [this] { ShowAbout(); };
  context.Starter = setup_.Starter;
  TOrganizerWindow *window = nullptr;
  bool shown = false;
  const bool made = Guarded([&] {
    window = setup_.MakeOrganizer(context);
    if (!window) return;
    organizer_ = window;
    shown = window->ShowCover();
  });
  if (made && window && !shown) {
    // The window's part of the skin cannot be loaded: the program ends.
    delete window;
    DriveClock(Clock());
    MessageDialog(Format(RS(RSInvalidSkinVersion), {setup_.ProgramDir + setup_.Settings->Skin}), "",
                  mtError, MsgButtons(TQVButtonSet::OK), 0);
    Terminate();
    return;
  }
  if (!made || !window) {
    delete window;
    DriveClock(Clock());
    MessageDialog(kNoResources, "", mtNone, MsgButtons(TQVButtonSet::OK), 0);
    return;
  }
  connect(window, &TOrganizerWindow::Closed, this, GuardSlot([this] { OrganizerClosed(); }));
  for (auto *list : window->findChildren<TQVCustomImageList *>())
    list->ShowHint = setup_.Settings->ShowHint;
  window->show();
  DriveClock(window->ShownClock());
  hide();
  window->raise();
  window->activateWindow();
  // Skin notes stay above the book, also where no window manager keeps
  // them on top.
  for (const auto &note : notes_)
    if (note) note->raise();
}

void TClockForm::OpenAndPress(const std::string &tab) {
  Action("actShowCover")->trigger();
  if (organizer_) organizer_->PressTab(tab);
}

void TClockForm::OrganizerClosed() {
  organizer_ = nullptr;
  DriveClock(Clock());
  if (!terminating_) KeepReachable();
}

void TClockForm::ShowClockOnly() {
  if (organizer_) {
    TOrganizerWindow *window = organizer_;
    window->CloseBook();
    move(window->x() + 18, window->y() + 414);
    window->close();
  }
  show();
  raise();
}

void TClockForm::Minimize() {
  if (organizer_) organizer_->close();
  if (TrayShown())
    hide();
  else
    showMinimized(); // without a tray a hidden window could not be found again
}

void TClockForm::KeepReachable() {
  if (!organizer_ && !TrayShown() && !isVisible()) show();
}

void TClockForm::ToggleStartup() {
  TPwSettings &settings = *setup_.Settings;
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(kRunKey, true)) throw ERegistryException("Run key");
    if (settings.AutoRun)
      reg.DeleteValue(settings.AutoRunName);
    else
      reg.WriteString(settings.AutoRunName, AutoRunCommand(setup_.ExePath));
  } catch (const std::exception &) {
    MessageDialog(RS(RSRegWriteError), "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
  }
  settings.AutoRun = !settings.AutoRun;
  Action("actStartup")->setChecked(settings.AutoRun);
  settings.WriteAll();
}

void TClockForm::ToggleHints() {
  TPwSettings &settings = *setup_.Settings;
  settings.ShowHint = !settings.ShowHint;
  Action("actShowHint")->setChecked(settings.ShowHint);
  for (auto *list : findChildren<TQVCustomImageList *>())
    list->ShowHint = settings.ShowHint;
  if (organizer_)
    for (auto *list : organizer_->findChildren<TQVCustomImageList *>())
      list->ShowHint = settings.ShowHint;
}

void TClockForm::AskExit() {
  if (MessageDialog("Are you sure you want to exit Penwick?", "", mtQuestion,
                    MsgButtons(TQVButtonSet::YesNo), 0) == mrYes)
    Action("actAppTerminate")->trigger();
}

bool TClockForm::SaveForEnd() {
  bool saved = true;
  Guarded([&] {
    if (organizer_ && !organizer_->SaveAll()) saved = false;
  });
  Guarded([&] {
    if (!setup_.Settings->WriteAll()) saved = false;
  });
  return saved;
}

void TClockForm::Terminate() {
  if (ended_) return;
  ended_ = true;
  // Whatever fails on the way, the program still ends.
  Guarded([&] {
    if (tray_) tray_->hide();
    if (about_) about_->close();
    terminating_ = true;
    SaveForEnd();
    if (organizer_) organizer_->close();
    timer_->SetEnabled(false);
  });
  emit Terminated();
}

void TClockForm::closeEvent(QCloseEvent *event) {
  // Closing (Alt+F4, the window menu) only hides; the program stays. While
  // the program ends, the windows close for real.
  if (terminating_) {
    event->accept();
    return;
  }
  event->ignore();
  Guarded([&] {
    if (TrayShown())
      hide();
    else
      showMinimized(); // without a tray a hidden window could not be found again
  });
}

void TClockForm::showEvent(QShowEvent *event) {
  TQVClockPreview::showEvent(event);
  Guarded([&] {
    if (timer_->Display() == Clock() && Clock()) {
      Clock()->DrawTime();
      Clock()->DrawDate();
    }
  });
}

bool TClockForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched != Clock()) return TQVClockPreview::eventFilter(watched, event);
  Guarded([&] {
    auto *mouse = dynamic_cast<QMouseEvent *>(event);
    if (!mouse) return;
    const QPoint at = mouse->position().toPoint();
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
      dragging_ = true;
      dragStart_ = at;
    } else if (event->type() == QEvent::MouseMove) {
      DragTo(at);
    } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
      DragTo(at);
      dragging_ = false;
    }
  });
  return false;
}

void TClockForm::DragTo(QPoint local) {
  if (!dragging_) return;
  const QPoint offset = local - dragStart_;
  if (!offset.isNull()) move(pos() + offset);
}

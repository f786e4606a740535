// The clock window: the program's resident part. It exists from start to end,
// owns the tray icon and its menu, the reminder list and the one-second clock
// timer, and creates the organizer window (the book) on "Open". Shown on its
// own it is the small clock-only window: borderless, always on top, dragged
// anywhere by its face, and its "booklet" area opens the book again.
//
// Where the desktop has no system tray, the clock window stays shown whenever
// the book is not, so that the program can always be reached.
#pragma once

#include "organizer/core/AlarmSchedule.h"
#include "organizer/ui/AlarmForm.h"
#include "organizer/ui/OrganizerWindow.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVSkinLoad.h"

#include <QDateTime>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class TClock;
class TClockTimer;
class TQVClock;
class TQVClockJumpWatch;
class TAboutForm;
class TQVSkinRemList;
struct TRemItem;

// The application title: maker, product and version.
inline constexpr char kPwApplicationTitle[] = "Quorvane Penwick 3.7";
// The five minutes every alarm window snoozes for.
inline constexpr int kPwSnoozeInterval = 300000;

using TOrganizerWindowFactory = std::function<TOrganizerWindow *(const TOrganizerContext &)>;

// What the program hands the clock window.
struct TClockFormSetup {
  std::string ProgramDir; // skins; ends in "/"
  std::string DataDir;    // "rem.dat"; ends in "/"
  std::string ExePath;    // the program, as the autostart entry starts it
  TPwSettings *Settings = nullptr;
  // Creates the organizer window; empty: "Open" shows the clock window.
  TOrganizerWindowFactory MakeOrganizer;
  const TQVClock *Clock = nullptr;     // null: the host's clock
  std::function<bool()> TrayAvailable; // empty: QSystemTrayIcon::isSystemTrayAvailable
  // Starts the Download Assistant and what the skin's links run; empty:
  // SystemProgramStarter().
  TPwProgramStarter Starter;
};

// The command that starts the program at login: the path, quoted when it holds
// a space and is not quoted yet, then " /a".
std::string AutoRunCommand(const std::string &exePath);

class TClockForm : public TQVClockPreview {
  Q_OBJECT
public:
  explicit TClockForm(TClockFormSetup setup, QWidget *parent = nullptr);
  ~TClockForm() override;

  // Brings the program up: loads "rem.dat", brings the autostart entry in
  // line with "AutoRun", loads the clock part of the skin (once more with
  // "default.pwr" when the "Skin" file fails), adds the areas, captions and
  // the tray icon, and starts the clock timer. When both skin loads fail it
  // shows RSInvalidSkinVersion with the file's path and returns false: the
  // program then ends.
  bool Start();

  // An action of the table by name ("actOpen", "actAppExit", ...), or null.
  QAction *Action(const char *name) const;
  QMenu *PopupMenu() const { return popup_; }
  QSystemTrayIcon *TrayIcon() const { return tray_; }
  bool TrayShown() const;
  TClock *Clock() const;
  TClockTimer &ClockTimer() { return *timer_; }
  TReminderList &Reminders() { return *reminders_; }
  // The reminders' ringing; null before Start.
  TAlarmSchedule *Schedule() const { return schedule_.get(); }
  // The skin's own reminders (SkinRem).
  TQVSkinRemList &SkinRem() const { return *skinRem_; }
  // Saves the open section, then shows the About window at its first page.
  void ShowAbout();
  TAboutForm *AboutForm() const { return about_; }
  // Starts the installed Download Assistant with this program's path; false
  // when none is installed.
  bool StartDownloadAssistant();
  TOrganizerWindow *OrganizerWindow() const { return organizer_; }
  bool Terminating() const { return terminating_; }
  const TClockSkinResult &SkinResult() const { return skin_; }
  // name=value lines: a link to the left side opens the right side instead.
  const std::vector<std::string> &URLAlias() const { return urlAlias_; }

  // What the tray reports: a left click or double click opens the book (the
  // context menu is the tray's own).
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);
  // Saves the organizer window's open section and writes all settings: run
  // before the program ends for any reason. False when something was not saved.
  bool SaveForEnd();
  // Ends the program without asking (actAppTerminate): saves, closes the
  // organizer window, removes the tray icon and emits Terminated once.
  void Terminate();
  // One tick of the clock timer (its one-second timer calls it): the shown
  // clock follows the organizer window, the minute and day events, the jump watch.
  void Tick();

signals:
  // Every change of the wall-clock minute, with the time it became.
  void ClockTimerMinute(const QDateTime &now);
  // Midnight (after which the minute event of 00:00 follows).
  void ClockTimerDay(const QDateTime &now);
  // The wall clock jumped (set by hand, resume, time zone): plan again.
  void TimeChanged(double seconds);
  // The program should leave its event loop now.
  void Terminated();

protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QAction *AddAction(const char *name, const std::string &caption, std::function<void()> effect);
  void MakeActions();
  bool LoadSkin(const std::string &skinFile);
  void SyncAutostart();
  void AddTrayIcon();
  void DriveClock(TCustomClock *clock);
  void ShowCover();
  void OpenAndPress(const std::string &tab);
  void ShowClockOnly();
  void Minimize();
  void ToggleStartup();
  void ToggleHints();
  void AskExit();
  void OrganizerClosed();
  void KeepReachable();
  void DragTo(QPoint local);

  void StartAlarms();
  void StartSkinReminder(const TRemItem &item);

  TClockFormSetup setup_;
  std::unique_ptr<TReminderList> reminders_;
  std::unique_ptr<TAlarmSchedule> schedule_; // from Start on
  TQVSkinRemList *skinRem_ = nullptr;
  TAboutForm *about_ = nullptr;          // made at the first request
  std::vector<QPointer<QWidget>> notes_; // the skin reminders' open notes
  TAlarmFormSetup alarmSetup_;
  TClockTimer *timer_ = nullptr;
  std::unique_ptr<TQVClockJumpWatch> jumpWatch_;
  QMenu *popup_ = nullptr;
  QSystemTrayIcon *tray_ = nullptr;
  QPointer<TOrganizerWindow> organizer_;
  TClockSkinResult skin_;
  std::vector<std::string> urlAlias_;
  bool terminating_ = false;
  bool ended_ = false;
  bool dragging_ = false;
  QPoint dragStart_;
};

// The organizer's session: the one object that owns the running program's
// state and its order of life. It holds the settings, the data folder, the
// reminder list and the alarm schedule that rings it, the skin's reminders,
// the link opener, the program's menu and tray icon, the one clock timer and
// the one clock-jump watch (the schedule's). The clock window and the book
// are its views: it creates them, drives their clocks, and hears their
// requests through signals; they never reach each other.
//
// Start-up: the settings, the Download Assistant's reminder, "rem.dat", the
// autostart entry, the clock part of the skin (once more with "default.pwr"
// when the "Skin" file fails), the tray icon, the clock timer, the skin's
// reminders and the missed reminders. A "rem.dat" that could not be read
// whole is said once; the reminders that did read still ring, and the file
// is not written without the user's yes.
//
// The end: "Exit" asks, then Terminate saves the book's sections and the
// settings once, closes the windows and emits Terminated.
#pragma once

#include "notebook/NbPassword.h"
#include "organizer/core/ProgramStarter.h"
#include "organizer/ui/AlarmForm.h"
#include "organizer/ui/OrganizerWindow.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPoint;
class TAboutForm;
class TAlarmSchedule;
class TClockForm;
class TClockTimer;
class TCustomClock;
class TPwLinkOpener;
class TPwSettings;
class TQVClock;
class TQVSkinRemList;
class TReminderList;
class TSpellService;
class TTrayMenu;
struct TPasswordChoice;
struct TRemItem;

using TOrganizerWindowFactory = std::function<TOrganizerWindow *(const TOrganizerContext &)>;

struct TOrganizerSessionSetup {
  std::string ExePath; // the program; its folder is the program directory
  std::string DataDir; // the data files, ending in "/"; empty: OrganizerDataFolder
  // Creates the book; empty: "Open" shows the clock window.
  TOrganizerWindowFactory MakeOrganizer;
  const TQVClock *Clock = nullptr;     // null: the host's clock
  std::function<bool()> TrayAvailable; // empty: QSystemTrayIcon::isSystemTrayAvailable
  // Starts the Download Assistant, the launcher's programs and links; empty:
  // SystemProgramStarter().
  TPwProgramStarter Starter;
  // Asks for the data files' password (UTF-8); false on Cancel. Empty: the
  // password dialog.
  std::function<bool(std::string &typed)> AskPassword;
  // Asks for a new password; false on Cancel. Empty: the change dialog.
  std::function<bool(TPasswordChoice &choice)> AskNewPassword;
};

class TOrganizerSession : public QObject {
  Q_OBJECT
public:
  explicit TOrganizerSession(TOrganizerSessionSetup setup, QObject *parent = nullptr);
  ~TOrganizerSession() override;

  // The start-up steps; false when the skin cannot be loaded (its message was
  // shown): the program then ends with status 1.
  bool Start();

  // "Open": the book's cover, unless the book is open already.
  void Open();
  // Opens the book if needed and presses a tab: "diary", "notes", "address",
  // "reminder" or "photo".
  void OpenAndPress(const std::string &tab);
  // The clock-only view: the book closes, the clock window shows below where
  // it was.
  void ShowClockOnly();
  // "Exit": asks, then ends on Yes.
  void AskExit();
  // Ends without asking (also on SIGTERM and when the desktop session ends):
  // one save of the book and the settings, the windows closed, Terminated
  // emitted once.
  void Terminate();
  // Saves the book's sections and writes the settings; false when something
  // was not saved.
  bool SaveForEnd();
  // "Run Penwick at Startup".
  void ToggleStartup();
  // "Show Hints": the setting flips for the clock window, the book and the
  // alarm windows to come.
  void ToggleShowHint();
  // The 24-hour form flips for every clock and the reminder editor.
  void Toggle24Hours();
  // The Options dialog over the book (its "options" area), modal; its OK
  // applies through the commands above and writes the settings.
  void ShowOptions();
  // "Change Cover Design", "Generate New Skin": starts the skin generator, or
  // says (TNoSkinGenForm) that it is not installed.
  void RunSkinGen();
  // The book asks before it reads its files, and at each opening of the book
  // unless "Check password only at startup": true when the files need no
  // password or the right one was typed. A wrong password says "Invalid
  // Password!" and asks again; false on Cancel, and then nothing is read and
  // the book stays closed.
  bool UnlockData();
  // "Change Password...": sets, changes or removes the password of the
  // notebook files. The book's edits are saved first; then every file is
  // rewritten under the new password, all or none (NbChangeFilesPassword).
  void ChangePassword();
  // The password the book reads and writes its files with.
  const TNbPassword &DataPassword() const { return dataPassword_; }
  // The About window at its first page.
  void ShowAbout();
  // Starts the installed Download Assistant with this program's path; false
  // when none is installed.
  bool StartDownloadAssistant();
  // One tick of the clock timer: the shown clock, the minute and day events,
  // a jump of the wall clock.
  void Tick();

  const std::string &ProgramDir() const { return programDir_; }
  const std::string &DataDir() const { return dataDir_; }
  TPwSettings &Settings() const { return *settings_; }
  TReminderList &Reminders() const { return *reminders_; }
  TAlarmSchedule *Schedule() const { return schedule_.get(); } // null before Start
  TQVSkinRemList &SkinRem() const { return *skinRem_; }
  const TPwLinkOpener &Links() const { return *links_; }
  TClockForm &ClockForm() const { return *clockForm_; }
  TTrayMenu &Menu() const { return *menu_; }
  TClockTimer &ClockTimer() const { return *timer_; }
  TOrganizerWindow *Organizer() const { return organizer_; }
  TAboutForm *AboutForm() const { return about_; }
  bool Terminating() const { return terminating_; }
  // The skin's open notes (remMap reminders).
  std::vector<QWidget *> SkinNotes() const;

signals:
  // Every change of the wall-clock minute, with the time it became.
  void ClockTimerMinute(const QDateTime &now);
  // Midnight (after which the minute event of 00:00 follows).
  void ClockTimerDay(const QDateTime &now);
  // The program should leave its event loop now.
  void Terminated();

private:
  bool LoadSkin();
  bool LoadClockPart(const std::string &skinFile);
  void SkinChanged();
  void StartAlarms();
  void StartSkinReminder(const TRemItem &item);
  void SayReminderFileProblem();
  void DriveClock(TCustomClock *clock);
  void OrganizerClosed();
  void KeepReachable();
  void PutClockAway();
  void OfferMenu(const QPoint &globalPos);
  bool TrayShown() const;
  bool AskPassword(std::string &typed);
  bool AskNewPassword(TPasswordChoice &choice);
  void RecoverRestore();
  void DataReplaced();
  void RecoverPasswordChange();

  TOrganizerSessionSetup setup_;
  std::string programDir_, dataDir_;
  std::unique_ptr<TPwSettings> settings_;
  std::unique_ptr<TReminderList> reminders_;
  std::unique_ptr<TAlarmSchedule> schedule_;
  std::unique_ptr<TPwLinkOpener> links_;
  std::unique_ptr<TSpellService> spelling_; // shared by the book's editors
  std::unique_ptr<TClockForm> clockForm_;
  TQVSkinRemList *skinRem_ = nullptr; // the clock window's: its skin text fills it
  TTrayMenu *menu_ = nullptr;
  TClockTimer *timer_ = nullptr;
  TAboutForm *about_ = nullptr; // made at the first request
  QPointer<TOrganizerWindow> organizer_;
  // The books that have closed and wait for their deferred deletion.
  std::vector<QPointer<TOrganizerWindow>> closedBooks_;
  std::vector<QPointer<QWidget>> notes_;
  std::vector<QPointer<QWidget>> alarms_; // the alarm windows still open
  TAlarmFormSetup alarmSetup_;
  bool terminating_ = false;
  bool ended_ = false;
  TNbPassword dataPassword_;
  std::string typedPassword_; // as typed (UTF-8), for asking again
  bool passwordKnown_ = false;
};

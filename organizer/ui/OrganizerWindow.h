// What the organizer session asks of the organizer window, the book: the
// session creates it on "Open", drives its clocks from its own timer, presses
// its tabs, and hears its requests and its closing through signals. TMainForm
// implements it; the session knows no more of it.
#pragma once

#include "foundation/QVTypes.h"
#include "organizer/core/ProgramStarter.h"

#include <QPoint>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class TCustomClock;
class TPwLinkOpener;
class TPwSettings;
class TReminderList;
class TSpellService;
struct TNbPassword;

// What the session hands the organizer window when it creates it.
struct TOrganizerContext {
  std::string ProgramDir;               // skins, "logo.bmp", "logo.txt"; ends in "/"
  std::string DataDir;                  // the data files; ends in "/" (organizer/core/DataFolder.h)
  TPwSettings *Settings = nullptr;      // read at start-up, written when the window closes
  TReminderList *Reminders = nullptr;   // the program's reminder list ("rem.dat")
  const TPwLinkOpener *Links = nullptr; // cover links, the logo, links in the editors
  TPwProgramStarter Starter;            // the launcher's programs; empty: SystemProgramStarter()
  TSpellService *Spelling = nullptr;    // the session's spelling; null: no spelling
  // The password the notebook files are read and written with; null: none.
  const TNbPassword *DataPassword = nullptr;
  // Asked each time the cover opens into the book: false (the user cancelled
  // the password) keeps the book closed and its files unread. Empty: opens.
  std::function<bool()> UnlockData;
  // Asks where to save a file (caption, filter as Qt writes it); "" when the
  // user cancels. Empty: the desktop's save dialog.
  std::function<std::string(const std::string &caption, const std::string &filter)> AskSaveFile;
  // Asks for files to open; none when the user cancels. Empty: the desktop's
  // open dialog.
  std::function<std::vector<std::string>(const std::string &caption, const std::string &filter)>
      AskOpenFiles;
  // Asks for a folder (caption; mustExist: only an existing one, else a new
  // name may be typed); "" when the user cancels. Empty: the desktop's dialog.
  std::function<std::string(const std::string &caption, bool mustExist)> AskFolder;
};

class TOrganizerWindow : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  // Loads the window's part of the skin and shows the cover. False, with
  // nothing shown, when the skin cannot be loaded.
  virtual bool ShowCover() = 0;
  // Opens the book if it is closed, then presses the tab (area) "diary",
  // "notes", "address", "reminder" or "photo".
  virtual void PressTab(const std::string &area) = 0;
  virtual bool BookOpen() const = 0;
  // Back to the cover, saving the open section first.
  virtual void CloseBook() = 0;
  // Stores the editors and writes every modified data file; false when the
  // user gave up on a file that could not be saved.
  virtual bool SaveAll() = 0;
  // The clock the program's timer drives now: the cover's or the open book's.
  virtual TCustomClock *ShownClock() const = 0;
  // Closes the window without saving: the caller saved already (the program
  // ends after one save).
  virtual void CloseSaved() = 0;

  // The reminder list took in what another copy of the program wrote to
  // rem.dat: the reminder section lists it again (nothing by default).
  virtual void RemindersMerged() {}

  // What the Options dialog changes in the window (nothing by default).
  // The settings given to the sections, the editors' menu and the clocks again.
  virtual void ApplySettings() {}
  // "Word Wrap", as the editors' menu does it.
  virtual void ToggleWordWrap() {}
  // The logo plate shown or hidden by "ShowLogo".
  virtual void ShowLogoPlate() {}
  // Loads the window's part of another skin file of the program directory;
  // false when it cannot be loaded (what loaded before the failure stays).
  virtual bool LoadSkin(const std::string & /*skinFile*/) { return false; }
  // The skin's colour (of its clock part) for label texts and calendar titles.
  virtual void ApplySkinColor(TColor /*color*/) {}

signals:
  // The window has closed (after saving) and deletes itself.
  void Closed();
  void ClockOnlyRequested();
  // The window saved; the About window should show.
  void AboutRequested();
  void DownloadAssistantRequested();
  // A restore replaced the data files: the reminders are read again (the
  // book reads its files when it next opens, asking their password anew).
  void DataReplaced();
  // The window saved; the Options dialog should show.
  void OptionsRequested();
  // "Change Cover Design": the skin generator, or the notice that it is missing.
  void SkinGeneratorRequested();
  // A right click on the book's frame, at this point of the screen: the
  // program's menu, where no tray shows it.
  void MenuRequested(QPoint globalPos);
};

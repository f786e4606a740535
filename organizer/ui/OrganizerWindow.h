// What the clock window (the program's resident part) asks of the organizer
// window, the book: the clock window creates it on "Open", drives its clocks
// from its own timer, presses its tabs, and hears when it closes. TMainForm
// implements it; the clock window and the program know no more of it.
#pragma once

#include "organizer/core/ProgramStarter.h"

#include <QWidget>
#include <functional>
#include <string>

class TCustomClock;
class TPwSettings;
class TReminderList;

// What the program hands the organizer window when it creates it.
struct TOrganizerContext {
  std::string ProgramDir;              // skins, "logo.bmp", "logo.txt"; ends in "/"
  std::string DataDir;                 // the data files; ends in "/" (organizer/core/DataFolder.h)
  TPwSettings *Settings = nullptr;     // read at start-up, written when the window closes
  TReminderList *Reminders = nullptr;  // the program's reminder list ("rem.dat")
  std::function<void()> ClockOnlyView; // the "clockonly" area
  std::function<void()> ShowAbout;     // the "about" area
  std::function<void()> StartDownloadAssistant; // the "fetchmate" area
  TPwProgramStarter Starter; // cover links and logo; empty: SystemProgramStarter()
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

signals:
  // The window has closed (after saving) and deletes itself.
  void Closed();
};

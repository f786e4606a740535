// One section of the open book (diary, notes, address book, help, reminders,
// photo album) behind the one interface the book knows. A section owns its
// panel, its controls and its data; the book opens and closes it through its
// tab, lays it out, saves it, and hands the font bar its editor. Which section
// is shown is the book's only question about sections: it never asks which
// one a section is.
#pragma once

#include <QObject>
#include <QRect>
#include <functional>
#include <string>
#include <vector>

class QCalendarWidget;
class QColor;
class QFont;
struct TQVFont;
class QWidget;
class TNbModule;
class TPwLinkOpener;
class TPwSettings;
class TQVRichEditOLE;
class TReminderList;
struct TNbPassword;

// What a section gets from the book.
struct TSectionContext {
  QWidget *Pages = nullptr;             // the open book's inside panel: the section's parent
  std::string DataDir;                  // the data files; ends in "/"
  std::string ProgramDir;               // the installed sounds; ends in "/"
  TPwSettings *Settings = nullptr;      // may be null (the defaults)
  TReminderList *Reminders = nullptr;   // the program's reminders; may be null
  const TPwLinkOpener *Links = nullptr; // links clicked in the editors; may be null
  // The password the notebook files are read and written with; null: none.
  // Read at every load and save, so a changed password takes effect at once.
  const TNbPassword *DataPassword = nullptr;
  // Asks for files to open (caption, filter as Qt writes it); none when the
  // user cancels. Empty: the desktop's open dialog.
  std::function<std::vector<std::string>(const std::string &caption, const std::string &filter)>
      AskOpenFiles;
};

// Where the sections go on the open book, worked out by the book's layout.
struct TBookPageLayout {
  QRect LeftPage;   // a section's panel on the left page
  QRect RightText;  // an editor on the right page, in the inside panel
  QRect RightPanel; // the reminders' right panel
  QRect Spread;     // the photo album, over both pages
  int LeftPageWidth = 0;
};

// An area of a map that a section answers besides its tab. A command comes
// up again at once; a choice (Stays) stays pressed until another area of its
// map is.
struct TSectionArea {
  std::string Map, Area;
  std::function<void()> Press;
  bool Stays = false;
};

class TBookSection : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  ~TBookSection() override;

  // The map and area of the tab that opens the section ("TabMap", "diary").
  virtual std::string TabMap() const { return "TabMap"; }
  virtual std::string Name() const = 0;
  // The first opening of the book: reads the section's file. A file that
  // cannot be read says so and leaves the section read-only.
  virtual void Load() = 0;
  // Shows the section; nothing when it shows already.
  virtual void Open() = 0;
  // Saves, then hides; nothing when hidden.
  virtual void Close() = 0;
  // Writes what changed; false when something could not be saved.
  virtual bool Save() = 0;
  // The "save" area while the section shows; a plain save unless the section
  // needs more.
  virtual bool SaveCommand() { return Save(); }
  virtual bool IsOpen() const = 0;
  // Finds the search text again in the editor (F3); nothing where there is
  // no search.
  virtual void FindNext() {}
  // "Word Wrap" for the section's editor; nothing where it does not apply
  // (help, reminders).
  virtual void SetWordWrap(bool /*on*/) {}
  virtual void Layout(const TBookPageLayout &layout) = 0;
  virtual void ApplySettings(const TPwSettings &settings) = 0;
  // The skin's colour (its clock part's): label texts and calendar titles
  // take it. Nothing where the section has neither.
  virtual void ApplySkinColor(const QColor & /*color*/) {}
  // The editor the font bar formats; null when none.
  virtual TQVRichEditOLE *Editor() const = 0;
  // False while the section's text may not be formatted (the font bar's text
  // areas are disabled).
  virtual bool Formats() const { return true; }
  // The section's notebook module; null when it has none.
  virtual TNbModule *Module() const { return nullptr; }
  virtual std::vector<TSectionArea> Areas() { return {}; }
};

// The default text style ("REFont") as a Qt font (10 points when it has no
// size), and a Qt font written back into it (name, size, style; the colour
// and character set stay).
QFont SettingsFont(const TQVFont &style);
void TakeFont(TQVFont &style, const QFont &font);
// The settings' default text style ("REFont") given to an editor: its font,
// which is returned, and its colour.
QFont ApplyEditorFont(TQVRichEditOLE &editor, const TPwSettings &settings);
// The context's data password (none when it has none) given to a module's
// data list, before it reads or writes its file.
void UseDataPassword(TNbModule &module, const TSectionContext &context);
// Takes in what another copy of the book (a sync tool's) wrote to path since
// it was read: quietly when nothing here is unsaved, else merged with what
// is (TNbModule::SyncWithFile). A file that cannot be read now is left
// alone; the next save says so and does not write over it.
void SyncWithDataFile(TNbModule &module, const TSectionContext &context, const std::string &path);
// The calendar's title bar (month and year) in the skin's colour.
void ColourCalendarTitle(QCalendarWidget &calendar, const QColor &color);
// Wrapped, an editor scrolls only up and down; unwrapped, also sideways.
void ApplyWordWrap(TQVRichEditOLE &editor, bool on);

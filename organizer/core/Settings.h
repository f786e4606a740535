// The organizer's settings: every value with its default, where each
// installation keeps them in the registry store, reading and writing them, the
// auto-run name shared out between installations, and the quick-launch
// programs.
//
// Each installation (program directory) has a key of its own under the current
// user's kPwSettingsRoot: the directory with its trailing "/", every character
// other than space, "!", "#", "*", "-", ".", the digits, ":", the letters and
// "_" replaced by "_", trimmed (/opt/penwick/ keeps its settings under
// "_opt_penwick_"). docs/settings.md lists every value with its type.
//
// Quick-launch programs. The desktop programs behind the four launcher areas
// are looked for as Linux desktops ship them:
//
//   setting        default (before reading)     replacement (on PATH, first found)
//   LaunchDial     /usr/bin/gnome-calls          gnome-calls, plasma-dialer, linphone
//   LaunchCalc     /usr/bin/gnome-calculator     gnome-calculator, kcalc, galculator,
//                                                mate-calc, qalculate-gtk, xcalc
//   LaunchPlay     /usr/bin/totem                totem, vlc, celluloid, parole,
//                                                smplayer, audacious
//   LaunchExplore  the home folder               none
//
// The default is what a fresh installation starts with; after the registry is
// read, ResolveLaunchPrograms replaces a value that names no existing file by
// the desktop's own program of the kind, found through its desktop entries:
// the handler of "tel:" addresses (dial), the first application of the menu
// category "Calculator" (calc), the handler of MP3 or MP4 files (play), each
// only when its entry runs a program alone; else by the first program of its
// list found on PATH, when there is one. The home
// folder as "LaunchExplore" opens in the desktop's file manager
// (RunLaunchProgram in organizer/core/ProgramStarter.h opens anything that is
// not an executable file with the desktop).
#pragma once

#include "foundation/QVTypes.h"

#include <string>
#include <vector>

// Under HKEY_CURRENT_USER: one subkey per installation.
inline constexpr char kPwSettingsRoot[] = "\\Software\\Quorvane\\PenwickLite35\\";
// The application title: maker, product and version. The autostart entry
// is found by it.
inline constexpr char kPwApplicationTitle[] = "Quorvane Penwick 3.7";

// The auto-run names handed out are kPwAutoRunPrefix + "#" + n.
inline constexpr char kPwAutoRunPrefix[] = "PenwickLite35";

// The settings key of the installation in programDir (with or without its
// trailing "/"), from the registry root: kPwSettingsRoot + the safe name.
std::string SettingsKeyName(const std::string &programDir);

// "PenwickLite35#n" with the smallest n from 1 that no installation's
// "AutoRunName" uses (compared without regard to case, as Run-key names are).
std::string GenerateAutoRunName();

class TPwSettings {
public:
  // Every value at its default. windowFont is the clock window's font:
  // "REFont" defaults to it in the window-text colour.
  explicit TPwSettings(std::string programDir, const TQVFont &windowFont = {});

  int BootSection = 0;              // stored only
  int OpenSection = 1;              // stored only
  bool WeekNumbers = false;         // the calendar shows week numbers
  int FirstDay = 7;                 // 0 Monday ... 6 Sunday, 7 the locale's first day
  bool DiarySortAsc = true;         // the diary list ascends by date
  bool Hours24 = true;              // "24HoursTime": clocks and reminder hours in 24-hour form
  std::string DefaultBrowser;       // empty: the desktop's handler
  std::string DefaultMail;          // empty: the desktop's handler
  std::string Skin = "default.pwr"; // a skin file of the program directory
  std::string AutoRunName;          // name of the autostart entry; generated when empty
  bool AutoRun = false;             // start at login
  bool ShowHint = true;
  TQVFont REFont; // default text style of editors and lists
  bool ImageBestFit = true;
  bool DeleteConfirmation = true;
  bool LiveSpelling = true; // misspelt words are underlined in the editors
  bool WordWrap = true;
  bool ShowFolderIcon = true; // stored only
  bool ShowLogo = true;
  bool CollapseFolders = false; // stored only
  std::string LaunchDial, LaunchCalc, LaunchPlay, LaunchExplore;
  // The data files' password is asked once a run (else at each opening of
  // the book).
  bool CheckPasswordOnlyAtStartup = true;

  const std::string &ProgramDir() const { return programDir_; }
  std::string KeyName() const { return SettingsKeyName(programDir_); }

  // Reads the installation's key without creating it: each value present
  // replaces its member, then "REFont" (the registry font storage, prefix
  // "REFont"); a missing value keeps the member as it is. A value of the
  // wrong type keeps the member too, and after reading everything else the
  // host's message dialog shows RSRegReadError (warning icon) once; false then.
  // An empty "AutoRunName" is generated afterwards (GenerateAutoRunName).
  bool ReadAll();
  // Opens (creating) the installation's key and writes every value in the
  // order of SettingValueNames. A failure shows RSRegWriteError (warning icon)
  // and returns false; values written before it stay written.
  bool WriteAll();
  // After ReadAll: a quick-launch value that names no existing file is
  // replaced by the first program of its list found on PATH (see above).
  void ResolveLaunchPrograms();

private:
  std::string programDir_;
};

// The stored value names in writing order ("REFont" stands for its five
// values REFontName, REFontCharSet, REFontColor, REFontSize, REFontStyle).
const std::vector<std::string> &SettingValueNames();

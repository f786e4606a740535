// The settings table, its reading and writing, and the names and programs it
// derives from the machine.
#include "organizer/core/Settings.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVPaths.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVRes.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "platform/DesktopEntry.h"
#include "platform/Shell.h"

#include <utility>
#include <variant>

namespace {

// The name of the font entry, shared by the table and by the separate font read in ReadAll.
constexpr char kREFont[] = "REFont";
constexpr TColor kClWindowText = 0x80000008;

// One stored value: its name and the member it keeps, by type.
struct TSettingEntry {
  // The alternative held by Member picks the registry call on both read and write. Font members
  // are skipped by ReadAll's loop and read on their own after it.
  const char *Name;
  std::variant<int TPwSettings::*, bool TPwSettings::*, std::string TPwSettings::*,
               TQVFont TPwSettings::*>
      Member;
};

// In writing order.
const TSettingEntry kEntries[] = {
    {"BootSection", &TPwSettings::BootSection},
    {"OpenSection", &TPwSettings::OpenSection},
    {"WeekNumbers", &TPwSettings::WeekNumbers},
    {"FirstDay", &TPwSettings::FirstDay},
    {"DiarySortAsc", &TPwSettings::DiarySortAsc},
    {"24HoursTime", &TPwSettings::Hours24},
    {"DefaultBrowser", &TPwSettings::DefaultBrowser},
    {"DefaultMail", &TPwSettings::DefaultMail},
    {"Skin", &TPwSettings::Skin},
    {"AutoRunName", &TPwSettings::AutoRunName},
    {"AutoRun", &TPwSettings::AutoRun},
    {"ShowHint", &TPwSettings::ShowHint},
    {kREFont, &TPwSettings::REFont},
    {"ImageBestFit", &TPwSettings::ImageBestFit},
    {"DeleteConfirmation", &TPwSettings::DeleteConfirmation},
    {"LiveSpelling", &TPwSettings::LiveSpelling},
    {"WordWrap", &TPwSettings::WordWrap},
    {"ShowFolderIcon", &TPwSettings::ShowFolderIcon},
    {"ShowLogo", &TPwSettings::ShowLogo},
    {"CollapseFolders", &TPwSettings::CollapseFolders},
    {"LaunchDial", &TPwSettings::LaunchDial},
    {"LaunchCalc", &TPwSettings::LaunchCalc},
    {"LaunchPlay", &TPwSettings::LaunchPlay},
    {"LaunchExplore", &TPwSettings::LaunchExplore},
    {"CheckPasswordOnlyAtStartup", &TPwSettings::CheckPasswordOnlyAtStartup},
};

// A quick-launch setting: its default program in the system folder (none:
// the home folder), where the desktop names its own program of the kind (the
// handlers of MIME types or URL schemes, a menu category), and the programs
// that may replace a missing one.
struct TLaunchProgram {
  std::string TPwSettings::*Member;
  const char *Default;
  std::vector<const char *> Replacements;
  // Tried in order, before Category; a desktop that names no lone program for any of them falls
  // through to Category.
  std::vector<const char *> Handlers = {};
  const char *Category = nullptr;
};

// The table is built on the first call and shared after that. LaunchExplore has no default and no
// replacements, so it only ever gets the home folder or a value already set.
const std::vector<TLaunchProgram> &LaunchPrograms() {
  static const std::vector<TLaunchProgram> programs = {
      {&TPwSettings::LaunchDial,
       "gnome-calls",
       {"gnome-calls", "plasma-dialer", "linphone"},
       {"x-scheme-handler/tel"}},
      {&TPwSettings::LaunchCalc,
       "gnome-calculator",
       {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"},
       {},
       "Calculator"},
      {&TPwSettings::LaunchPlay,
       "totem",
       {"totem", "vlc", "celluloid", "parole", "smplayer", "audacious"},
       {"audio/mpeg", "video/mp4"}},
      {&TPwSettings::LaunchExplore, nullptr, {}},
  };
  return programs;
}

void ShowRegistryMessage(TQVTextId text) {
  MessageDialog(RS(text), "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
}

} // namespace

// Adding the delimiter before making the name safe gives "/opt/penwick" and "/opt/penwick/" the
// same key.
std::string SettingsKeyName(const std::string &programDir) {
  return kPwSettingsRoot + SafeIdentifier(IncludeDelimiter(programDir));
}

std::string GenerateAutoRunName() {
  std::vector<std::string> used;
  TQVRegistry root;
  if (root.OpenKeyReadOnly(kPwSettingsRoot)) {
    for (const std::string &installation : root.GetKeyNames()) {
      TQVRegistry key;
      if (key.OpenKeyReadOnly(kPwSettingsRoot + installation))
        used.push_back(key.ReadStringDef("AutoRunName", ""));
    }
  }
  // The loop always ends: each used name can block at most one n, so n never passes used.size() +
  // 1. For example, with used holding "PenwickLite35#1" and "penwicklite35#2", n = 1 and 2 are
  // taken and the result is "PenwickLite35#3".
  for (long long n = 1;; ++n) {
    const std::string name = kPwAutoRunPrefix + ("#" + std::to_string(n));
    bool taken = false;
    for (const std::string &other : used)
      taken = taken || AnsiSameText(other, name);
    if (!taken) return name;
  }
}

TPwSettings::TPwSettings(std::string programDir, const TQVFont &windowFont)
    : REFont(windowFont), programDir_(std::move(programDir)) {
  // The colour replaces whatever colour windowFont carried; the font's other properties come from
  // windowFont.
  REFont.Color = kClWindowText;
  const TQVFolders &folders = Folders();
  for (const TLaunchProgram &program : LaunchPrograms())
    this->*program.Member = program.Default ? folders.System + program.Default : folders.Home;
}

bool TPwSettings::ReadAll() {
  bool failed = false;
  try {
    TQVRegistry reg;
    if (reg.OpenKeyReadOnly(KeyName())) {
      for (const TSettingEntry &entry : kEntries) {
        // Missing values are skipped, so their members keep the constructor's defaults or earlier
        // values.
        if (std::holds_alternative<TQVFont TPwSettings::*>(entry.Member) ||
            !reg.ValueExists(entry.Name))
          continue;
        try {
          std::visit(
              [&](auto member) {
                using T = std::remove_reference_t<decltype(this->*member)>;
                if constexpr (std::is_same_v<T, int>)
                  this->*member = reg.ReadInteger(entry.Name);
                else if constexpr (std::is_same_v<T, bool>)
                  this->*member = reg.ReadBool(entry.Name);
                else if constexpr (std::is_same_v<T, std::string>)
                  this->*member = reg.ReadString(entry.Name);
              },
              entry.Member);
        } catch (const ERegistryException &) {
          // Failures are caught per value, so one bad value does not stop the rest from being
          // read.
          failed = true; // damaged: the member keeps its default
        }
      }
      // REFont as it was before the read is passed as a separate copy, apart from the REFont that
      // receives the result.
      const TQVFont current = REFont;
      reg.ReadFont(kREFont, REFont, current);
    }
    // This runs even when the installation has no key yet, so a fresh installation still gets a
    // name. An exception from the registry scan here is caught below like any other.
    if (AutoRunName.empty()) AutoRunName = GenerateAutoRunName();
  } catch (const std::exception &) {
    failed = true;
  }
  // Shown at most once, however many values failed.
  if (failed) ShowRegistryMessage(RSRegReadError);
  return !failed;
}

bool TPwSettings::WriteAll() {
  try {
    TQVRegistry reg;
    // Failing to open the key is raised so that it takes the same path to the message as a failed
    // write.
    if (!reg.OpenKey(KeyName(), true)) throw ERegistryException("Failed to open " + KeyName());
    for (const TSettingEntry &entry : kEntries) {
      std::visit(
          [&](auto member) {
            using T = std::remove_cvref_t<decltype(this->*member)>;
            if constexpr (std::is_same_v<T, int>)
              reg.WriteInteger(entry.Name, this->*member);
            else if constexpr (std::is_same_v<T, bool>)
              reg.WriteBool(entry.Name, this->*member);
            else if constexpr (std::is_same_v<T, std::string>)
              reg.WriteString(entry.Name, this->*member);
            else
              reg.WriteFont(entry.Name, this->*member);
          },
          entry.Member);
    }
    return true;
  } catch (const std::exception &) {
    ShowRegistryMessage(RSRegWriteError);
    return false;
  }
}

namespace {

// The program of a desktop entry's Exec line when it is a program alone
// (field codes aside): a launcher starts it without arguments, so a command
// with arguments of its own ("flatpak run ...") does not serve.
std::string LoneProgram(const std::string &exec) {
  // Exactly one argument must remain. "flatpak run org.app" splits into three and yields "", and
  // so does a name not found on PATH or found but not a program file.
  const std::vector<std::string> args = qvos::SplitExecLine(exec);
  if (args.size() != 1) return {};
  const std::string found = qvos::FindProgramOnPath(args[0]);
  return qvos::IsProgramFile(found) ? found : std::string();
}

// The desktop's own program of the kind, "" when it names none.
std::string DesktopsProgram(const TLaunchProgram &program) {
  std::string exec;
  // Handlers are asked in order. One whose Exec line is not a lone program does not end the
  // search, and the next handler is tried.
  for (const char *handler : program.Handlers)
    if (qvos::DefaultHandlerExec(handler, exec))
      if (std::string found = LoneProgram(exec); !found.empty()) return found;
  // Reached only when no handler gave a program; the category's result is returned even when it is
  // empty.
  if (program.Category && qvos::DesktopProgramInCategory(program.Category, exec))
    return LoneProgram(exec);
  return {};
}

} // namespace

void TPwSettings::ResolveLaunchPrograms() {
  for (const TLaunchProgram &program : LaunchPrograms()) {
    std::string &value = this->*program.Member;
    // A value naming an existing file or folder is kept, whether it came from the registry or from
    // the defaults.
    if (FileOrDirectoryExists(value)) continue;
    if (std::string desktops = DesktopsProgram(program); !desktops.empty()) {
      value = desktops;
      continue;
    }
    // When nothing on the list is on PATH, the value stays as it was, naming a missing file.
    for (const char *name : program.Replacements) {
      const std::string found = qvos::FindProgramOnPath(name);
      if (!found.empty()) {
        value = found;
        break;
      }
    }
  }
}

const std::vector<std::string> &SettingValueNames() {
  // Built once from kEntries, so the order matches WriteAll's. The font appears as the single name
  // "REFont".
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const TSettingEntry &entry : kEntries)
      list.emplace_back(entry.Name);
    return list;
  }();
  return names;
}

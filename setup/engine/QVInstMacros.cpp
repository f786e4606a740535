// Installer macro values and their expansion.
#include "setup/engine/QVInstMacros.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVPaths.h"
#include "foundation/QVStrings.h"
#include "platform/Folders.h"

#include <cstring>
#include <ctime>

namespace {

TQVInstallGlobals gGlobals;

std::string ProgramFilesValue() {
  return gGlobals.ProgramFiles.empty() ? Folders().ProgramFiles : gGlobals.ProgramFiles;
}

std::string SetupFile() {
  return gGlobals.SetupFile.empty() ? qvos::ExecutablePath() : gGlobals.SetupFile;
}

// Days since 30 December 1899 and the time of day as a fraction, local time.
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::tm noon = local;
  noon.tm_hour = 12;
  noon.tm_min = noon.tm_sec = 0;
  // Whole days between the two dates through a calendar-only computation, so
  // daylight-saving shifts do not move the count.
  const long long y = local.tm_year + 1900, m = local.tm_mon + 1, d = local.tm_mday;
  const long long a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  const long long jdn = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
  const long long days = jdn - 2415019; // Julian day number of 30 December 1899
  const long long seconds = local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
  const long long fraction = seconds * 10000 / 86400;
  return std::to_string(days) + "." + std::to_string(fraction);
}

// Runs fn on every line (separators kept as they are) that holds tag.
template <typename Fn>
std::string ForEachLineWithTag(const std::string &text, const char *tag, Fn fn) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const int at = PosFrom(tag, line, 1, false);
    out += at > 0 ? fn(line.substr(0, static_cast<std::size_t>(at - 1)),
                       line.substr(static_cast<std::size_t>(at - 1) + std::strlen(tag)))
                  : line;
    if (end == text.size()) break;
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    out += text.substr(end, next - end);
    start = next;
  }
  return out;
}

bool RemoveTag(std::string &text, const char *tag) {
  if (PosFrom(tag, text, 1, false) == 0) return false;
  text = ReplaceAll(tag, "", text, false);
  return true;
}

} // namespace

TQVInstallGlobals &InstallGlobals() {
  return gGlobals;
}

void ClearInstallGlobals() {
  const std::string setup = gGlobals.SetupFile;
  gGlobals = TQVInstallGlobals();
  gGlobals.SetupFile = setup;
}

void ApplyProgramFilesRule(bool allUsers) {
  gGlobals.ProgramFiles.clear();
  if (allUsers) return;
  // ~/.local/opt/ mirrors /opt/ for one user: programs get a folder of their
  // own there, apart from the data folders of $XDG_DATA_HOME (applications/,
  // icons/), and it stays writable, so the program keeps its data beside
  // itself.
  if (!IsDirectoryWritable(Folders().ProgramFiles))
    gGlobals.ProgramFiles = Folders().Home + ".local/opt/";
}

std::string ExpandMacros(std::string_view source) {
  // <pf> first, so that a moved program-files folder wins over the common one
  // and <qvui> below builds on the same value.
  const std::string pf = ProgramFilesValue();
  std::string text = ReplaceAll("<pf>", pf, source, false);
  text = ExpandPathMacros(text);
  text = ReplaceAll("<qvui>", pf + "Common Files/Quorvane Uninstall/", text, false);

  const TQVInstallGlobals &g = gGlobals;
  const std::string setup = SetupFile();
  const std::size_t slash = setup.rfind('/');
  const std::string setupDir =
      slash == std::string::npos ? std::string() : setup.substr(0, slash + 1);
  const std::string setupExe = slash == std::string::npos ? setup : setup.substr(slash + 1);
  const std::pair<const char *, std::string> values[] = {
      {"<install>", g.Install},
      {"<group>", g.Group.empty() ? std::string() : IncludeDelimiter(g.Group)},
      {"<setup>", setupDir},
      {"<setupexe>", setupExe},
      {"<old>", g.Old},
      {"<logexe>", g.LogExe},
      {"<logname>", g.LogName}};
  for (const auto &[macro, value] : values)
    text = ReplaceAll(macro, value, text, false);
  if (PosFrom("<now>", text, 1, false) > 0) text = ReplaceAll("<now>", NowText(), text, false);

  if (RemoveTag(text, "<lowcase>")) text = AnsiLowerCase(text);
  if (RemoveTag(text, "<upcase>")) text = AnsiUpperCase(text);

  // Paths have no short form here: the tag goes and the path stays.
  text =
      ForEachLineWithTag(text, "<short>", [](const std::string &before, const std::string &after) {
        return before + ReplaceAll("<short>", "", after, false);
      });
  text = ForEachLineWithTag(text, "<reg>", [](const std::string &before, const std::string &after) {
    return before + SafeIdentifier(after);
  });
  return text;
}

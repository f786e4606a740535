// Reading package descriptions.
#include "tools/qvpack/QVPackDescription.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVStrings.h"
#include "setup/engine/QVInstObject.h"
#include "setup/engine/QVInstallList.h"

#include <climits>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// Collects one [object] section's fields while the text is read. Objects are added to the list
// only after the whole text is parsed, so the fields may come in any order. A section that leaves
// a number out keeps stage 3 and 0 for the others.
struct PendingObject {
  // The 1-based line of the section's "[object]" header. Range errors found later name this line,
  // not the line of the field.
  int line = 0;
  long long stage = 3, action = 0, undo = 0, option = 0, condition = 0, value = 0, extra = 0,
            fileIndex = 0;
  std::string source;
  std::vector<std::string> lines;
};

std::string ReadFile(const std::string &path, const std::string &where) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EQVPackDescriptionError(where + ": cannot read " + path);
  // Reads the whole file as bytes; the empty braces build the end-of-stream iterator.
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

void ReadPackDescription(const std::string &text, const std::string &name,
                         const std::string &baseFolder, TQVInstallList &list) {
  const std::vector<std::string> lines = SplitLines(text);
  std::string section;
  std::vector<std::string> tagged;
  std::vector<PendingObject> objects;
  std::vector<std::string> running;
  TQVInstallSettings &s = list.Settings;
  auto path = [&](const std::string &file) {
    // Names starting with "/" are used as they are. Any other name, an empty one included, is
    // appended to baseFolder, so "art/a.bmp" with baseFolder "pkg/" becomes "pkg/art/a.bmp".
    return !file.empty() && file[0] == '/' ? file : baseFolder + file;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = name + ":" + std::to_string(i + 1);
    const std::string raw = lines[i];
    const std::string t = Trim(raw);
    // Inside [text] every line is kept untrimmed, blank and "#" lines included, until a line that
    // trims to a bracketed header of at least three characters; "[]" there stays text.
    if (section == "text" && !(t.size() > 2 && t.front() == '[' && t.back() == ']')) {
      tagged.push_back(raw);
      continue;
    }
    // Blank lines and lines starting with "#" or ";" are skipped only in [settings] and [object],
    // because [text] lines were already taken above.
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t.front() == '[' && t.back() == ']') {
      section = AnsiLowerCase(Trim(t.substr(1, t.size() - 2)));
      if (section == "object") {
        // Each header starts a new PendingObject, so every [object] section gives one object, and
        // later key lines always have objects.back() to write to.
        objects.emplace_back();
        objects.back().line = static_cast<int>(i + 1);
      } else if (section != "settings" && section != "text")
        throw EQVPackDescriptionError(where + ": unknown section [" + section + "]");
      continue;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) throw EQVPackDescriptionError(where + ": expected key = value");
    const std::string key = AnsiLowerCase(Trim(t.substr(0, eq)));
    // Values keep inner spaces; one pair of surrounding double quotes keeps
    // leading or trailing ones.
    std::string value = Trim(t.substr(eq + 1));
    // Only one pair of quotes is removed: `x = "  a "` gives "  a ".
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    auto number = [&](const std::string &v) {
      // LLONG_MIN marks text the converter cannot read, so such a value raises an error that names
      // the file and line.
      const long long n = StrToInt64Def(v, LLONG_MIN);
      if (n == LLONG_MIN) throw EQVPackDescriptionError(where + ": \"" + v + "\" is no number");
      return n;
    };
    if (section == "settings") {
      // A repeated key overwrites the earlier value.
      std::map<std::string, std::string *> strings = {{"copyright", &s.Copyright},
                                                      {"program", &s.ProgramName},
                                                      {"uninstall name", &s.UninstallName},
                                                      {"install dir", &s.DefaultInstallDir},
                                                      {"group", &s.DefaultGroup},
                                                      {"uninstaller", &s.UninstallerPath},
                                                      {"log", &s.LogPath},
                                                      {"publisher", &s.Publisher},
                                                      {"info url", &s.InfoURL},
                                                      {"help link", &s.HelpLink},
                                                      {"update url", &s.UpdateURL},
                                                      {"contact", &s.Contact}};
      if (auto it = strings.find(key); it != strings.end()) {
        *it->second = value;
      } else if (key == "running check") {
        // Every "running check" line is kept, and they are joined into one RunningCheckNames value
        // after the loop.
        running.push_back(value);
      } else if (key == "comments") {
        // The text is split at 255 bytes: 300 bytes give 255 in Comments1 and 45 in Comments2, and
        // anything past 510 bytes is dropped.
        s.Comments1 = value.substr(0, 255);
        s.Comments2 = value.size() > 255 ? value.substr(255, 255) : std::string();
      } else if (key == "product") {
        s.ProductNumber = static_cast<std::uint32_t>(number(value));
      } else if (key == "revision") {
        s.Revision = static_cast<std::uint32_t>(number(value));
      } else if (key == "format") {
        s.Format = static_cast<std::uint32_t>(number(value));
      } else if (key == "version") {
        const TQVVersion v = TextToVersion(value);
        s.Version = {v.Major, v.Minor, v.Release, v.Build};
      } else if (key == "background") {
        s.BackgroundColor = static_cast<std::uint32_t>(number(value));
      } else if (key == "flags") {
        // A sum of numbers, or the names of the flag bits.
        static const std::map<std::string, std::uint32_t> names = {
            {"log0", QVFlagLogBit0},
            {"cleandirs", QVFlagCleanDirs},
            {"carried", QVFlagCarried},
            {"uninstall", QVFlagUninstall},
            {"desktop", QVFlagDesktopShortcut},
            {"launch", QVFlagLaunch},
            {"update", 1u << 6},
            {"allusers", QVFlagAllUsers},
            {"checknewer", QVFlagCheckNewer},
            {"autostart", QVFlagAutostart}};
        // Each "flags" line starts again from zero, so only the last one counts.
        s.Flags = 0;
        std::size_t start = 0;
        while (start < value.size()) {
          // Words are split at spaces and at commas. The empty words that ", " leaves are skipped
          // below.
          std::size_t end = value.find_first_of(" ,", start);
          if (end == std::string::npos) end = value.size();
          const std::string word = AnsiLowerCase(value.substr(start, end - start));
          if (!word.empty()) {
            auto named = names.find(word);
            // A known name gives its bit, and any other word must be a number. All of them are
            // ORed, so "desktop, 3, 4" gives QVFlagDesktopShortcut | 7.
            s.Flags |=
                named != names.end() ? named->second : static_cast<std::uint32_t>(number(word));
          }
          start = end + 1;
        }
      } else if (key == "welcome picture") {
        // The picture and text files are read into the list at once, so a missing file stops the
        // build at the line that names it.
        list.WelcomePicture = ReadFile(path(value), where);
      } else if (key == "licence") {
        list.LicenceText = ReadFile(path(value), where);
      } else if (key == "readme") {
        list.ReadmeText = ReadFile(path(value), where);
      } else if (key == "finish skin") {
        list.FinishSkin = ReadFile(path(value), where);
      } else {
        throw EQVPackDescriptionError(where + ": unknown setting \"" + key + "\"");
      }
    } else if (section == "object") {
      // Numbers are stored here unchecked; their byte range is tested only when the objects are
      // added after the loop.
      PendingObject &o = objects.back();
      const std::map<std::string, long long *> numbers = {
          {"stage", &o.stage},   {"action", &o.action},       {"undo", &o.undo},
          {"option", &o.option}, {"condition", &o.condition}, {"value", &o.value},
          {"extra", &o.extra},   {"file index", &o.fileIndex}};
      // Each "line" key appends one line in order, and the lines are joined when the object is
      // added.
      if (auto it = numbers.find(key); it != numbers.end())
        *it->second = number(value);
      else if (key == "line")
        o.lines.push_back(value);
      else if (key == "source")
        o.source = path(value);
      else
        throw EQVPackDescriptionError(where + ": unknown object field \"" + key + "\"");
    } else {
      // Keys before the first header land here, because section is still empty.
      throw EQVPackDescriptionError(where + ": a setting outside any section");
    }
  }
  s.RunningCheckNames = JoinLines(running);
  list.TaggedText = JoinLines(tagged);
  list.NumberFiles = true;
  for (const PendingObject &o : objects) {
    auto byte = [&](long long v, const char *field) {
      if (v < 0 || v > 255)
        throw EQVPackDescriptionError(name + ":" + std::to_string(o.line) + ": " + field +
                                      " must lie in 0 to 255");
      return static_cast<std::uint8_t>(v);
    };
    // The source file is read only to show that it can be opened, and its bytes are dropped. A
    // failure names the object's header line.
    if (!o.source.empty()) ReadFile(o.source, name + ":" + std::to_string(o.line)); // exists?
    // AddObject takes its arguments in a different order from the PendingObject fields: stage,
    // option, source, joined lines, extra, condition, value, undo, action, file index.
    list.AddObject(byte(o.stage, "stage"), byte(o.option, "option"), o.source, JoinLines(o.lines),
                   static_cast<std::uint32_t>(o.extra), byte(o.condition, "condition"),
                   static_cast<std::uint32_t>(o.value), byte(o.undo, "undo"),
                   byte(o.action, "action"), static_cast<std::int32_t>(o.fileIndex));
  }
}

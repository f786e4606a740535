// Finding dictionaries and choosing the language.
#include "spell/SpellDictionaries.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace {

std::string Env(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

std::vector<std::string> DataFolders() {
  std::string value = Env("XDG_DATA_DIRS");
  // An unset or empty variable gives the XDG default.
  if (value.empty()) value = "/usr/local/share:/usr/share";
  std::vector<std::string> folders;
  std::size_t start = 0;
  // <= also visits the empty piece after a trailing ':'; the absolute-path test drops it, so
  // "/a:rel:/b/" gives "/a/" and "/b/".
  while (start <= value.size()) {
    std::size_t end = value.find(':', start);
    if (end == std::string::npos) end = value.size();
    std::string folder = value.substr(start, end - start);
    // XDG takes absolute paths only.
    if (!folder.empty() && folder[0] == '/') {
      if (folder.back() != '/') folder += '/';
      folders.push_back(folder);
    }
    // When end is value.size(), start goes past the end and the loop stops.
    start = end + 1;
  }
  return folders;
}

bool IsFile(const std::string &path) {
  std::error_code ec;
  // The error_code overload returns false for a missing or unreadable path instead of throwing.
  return std::filesystem::is_regular_file(path, ec);
}

// The names in folder ending in suffix, without it, whose partner file
// (stem + partner) exists too.
void CollectPairs(const std::string &folder, const std::string &prefix, const std::string &suffix,
                  const std::string &partner, std::set<std::string> &found) {
  std::error_code ec;
  // A folder that is missing or cannot be listed sets ec and is skipped; an error during the
  // listing ends it.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name has to be longer than prefix and suffix together, so ".aff" or "th_.idx" never
    // gives an empty language.
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    // "th_en_US_v2.idx" gives stem "th_en_US_v2", needs "th_en_US_v2.dat", and inserts "en_US_v2";
    // ThesaurusLanguage later drops the "_v2".
    if (IsFile(folder + name) && IsFile(folder + stem + partner))
      found.insert(stem.substr(prefix.size()));
  }
}

// A thesaurus file stem's language: "th_en_US_v2" -> "en_US".
std::string ThesaurusLanguage(std::string stem) {
  if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "_v2") == 0) stem.resize(stem.size() - 3);
  return stem;
}

std::string Package(const std::string &prefix, const std::string &language) {
  // An empty language stands for en_US, the same default PickFiles uses; "en_US" -> "en-us".
  std::string name = language.empty() ? "en_US" : language;
  for (char &c : name) {
    if (c == '_') c = '-';
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  }
  return prefix + name;
}

} // namespace

TDictionaryFolders DictionaryFoldersFromEnvironment() {
  TDictionaryFolders folders;
  for (const std::string &dir : DataFolders()) {
    folders.Spelling.push_back(dir + "hunspell/");
    folders.Thesaurus.push_back(dir + "mythes/");
  }
  // This second pass puts every old myspell folder after all the hunspell/ and mythes/ folders, so
  // a new-style dictionary in any data folder wins over an old-style one.
  for (const std::string &dir : DataFolders())
    for (const char *old : {"myspell/dicts/", "myspell/"}) {
      folders.Spelling.push_back(dir + old);
      folders.Thesaurus.push_back(dir + old);
    }
  return folders;
}

std::string LanguageOfLocale(const std::string &locale) {
  // npos keeps the whole string, so "sr_RS@latin" -> "sr_RS" and "de_DE" stays as it is.
  const std::string language = locale.substr(0, locale.find_first_of(".@"));
  if (language == "C" || language == "POSIX") return "";
  return language;
}

std::string LocaleLanguage() {
  for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string value = Env(name);
    // The first variable that is set decides even when it is "C": LC_ALL=C with LANG=de_DE gives
    // "".
    if (!value.empty()) return LanguageOfLocale(value);
  }
  return "";
}

std::string ChooseLanguage(const std::string &wanted, const std::vector<std::string> &installed) {
  if (installed.empty()) return "";
  const auto has = [&](const std::string &language) {
    return std::find(installed.begin(), installed.end(), language) != installed.end();
  };
  if (!wanted.empty() && has(wanted)) return wanted;
  // base is the part before '_', or all of wanted when there is none; wanted "de_CH" with "de_AT"
  // and "en_US" installed gives "de_AT".
  const std::string base = wanted.substr(0, wanted.find('_'));
  if (!base.empty()) {
    if (has(base)) return base;
    // Among several countries the order of installed decides; the Installed functions give it
    // sorted.
    for (const std::string &language : installed)
      if (language.rfind(base + "_", 0) == 0) return language;
  }
  if (has("en_US")) return "en_US";
  // installed is known not to be empty here.
  return installed.front();
}

std::vector<std::string> InstalledSpellingLanguages(const TDictionaryFolders &folders) {
  std::set<std::string> found;
  for (const std::string &folder : folders.Spelling)
    CollectPairs(folder, "", ".aff", ".dic", found);
  // The set sorts the languages and merges those found in more than one folder.
  return {found.begin(), found.end()};
}

std::vector<std::string> InstalledThesaurusLanguages(const TDictionaryFolders &folders) {
  std::set<std::string> stems;
  for (const std::string &folder : folders.Thesaurus)
    CollectPairs(folder, "th_", ".idx", ".dat", stems);
  std::set<std::string> found;
  for (const std::string &stem : stems)
    found.insert(ThesaurusLanguage(stem));
  return {found.begin(), found.end()};
}

bool FindSpellingFiles(const std::string &language, const TDictionaryFolders &folders,
                       TDictionaryFiles &files) {
  if (language.empty()) return false;
  for (const std::string &folder : folders.Spelling) {
    const std::string stem = folder + language;
    if (IsFile(stem + ".aff") && IsFile(stem + ".dic")) {
      files = TDictionaryFiles{language, stem + ".aff", stem + ".dic"};
      return true;
    }
  }
  return false;
}

bool FindThesaurusFiles(const std::string &language, const TDictionaryFolders &folders,
                        TDictionaryFiles &files) {
  if (language.empty()) return false;
  for (const std::string &folder : folders.Thesaurus)
    for (const char *version : {"_v2", ""}) {
      const std::string stem = folder + "th_" + language + version;
      if (IsFile(stem + ".idx") && IsFile(stem + ".dat")) {
        files = TDictionaryFiles{language, stem + ".idx", stem + ".dat"};
        return true;
      }
    }
  return false;
}

void RequireReadableFile(const std::string &path, const std::string &what) {
  // access tests the process's real user permissions on the file.
  if (!IsFile(path) || ::access(path.c_str(), R_OK) != 0)
    throw ESpellDictionary("Cannot read the " + what + " \"" + path + "\".");
}

std::string SpellingPackage(const std::string &language) {
  return Package("hunspell-", language);
}

std::string ThesaurusPackage(const std::string &language) {
  return Package("mythes-", language);
}

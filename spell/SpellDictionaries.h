// Where the spelling dictionaries and thesauri are, and which language the
// user gets.
//
// Debian installs Hunspell dictionaries as <dir>/hunspell/<lang>.aff and
// .dic (hunspell-en-us: /usr/share/hunspell/en_US.aff) and MyThes thesauri as
// <dir>/mythes/th_<lang>_v2.idx and .dat (mythes-en-us); older packages keep
// both in <dir>/myspell/dicts/ or <dir>/myspell/. <dir> runs through
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share), so a test points that
// variable at folders of its own.
//
// The language comes from the locale: the first of LC_ALL, LC_MESSAGES and
// LANG that is set ("de_DE.UTF-8@euro" -> "de_DE"; "C" and "POSIX" name no
// language). A dictionary of exactly that language is taken, else one of the
// same language for another country (de_AT, or plain "de"), else en_US, else
// the first installed one.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// A dictionary or thesaurus that is there but cannot be used; the message
// names the file.
class ESpellDictionary : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The folders searched, most important first; each ends in "/".
struct TDictionaryFolders {
  std::vector<std::string> Spelling;
  std::vector<std::string> Thesaurus;
};
TDictionaryFolders DictionaryFoldersFromEnvironment();

// "de_DE.UTF-8@euro" -> "de_DE"; "" for "C", "POSIX" and "".
std::string LanguageOfLocale(const std::string &locale);
// The language of the user's locale as above.
std::string LocaleLanguage();
// The language to use of those installed, as above; "" when none is.
std::string ChooseLanguage(const std::string &wanted, const std::vector<std::string> &installed);

// The languages with both files in the folders, sorted, each once.
std::vector<std::string> InstalledSpellingLanguages(const TDictionaryFolders &folders);
std::vector<std::string> InstalledThesaurusLanguages(const TDictionaryFolders &folders);

struct TDictionaryFiles {
  std::string Language;
  std::string First, Second; // .aff and .dic, or .idx and .dat
};
// The files of language in the first folder that has both; false when none.
bool FindSpellingFiles(const std::string &language, const TDictionaryFolders &folders,
                       TDictionaryFiles &files);
bool FindThesaurusFiles(const std::string &language, const TDictionaryFolders &folders,
                        TDictionaryFiles &files);

// Raises ESpellDictionary "Cannot read the <what> "<path>"." unless path is a
// regular file this process may read (Hunspell and MyThes only complain on
// standard error).
void RequireReadableFile(const std::string &path, const std::string &what);

// The Debian packages that bring a language: "de_DE" -> "hunspell-de-de",
// "mythes-de-de".
std::string SpellingPackage(const std::string &language);
std::string ThesaurusPackage(const std::string &language);

// What the spelling tests share: the en_US dictionary and thesaurus that
// Debian installs (hunspell-en-us, mythes-en-us; scripts/bootstrap brings
// them), and small dictionaries written into a folder by the tests.
#pragma once

#include "spell/SpellDictionaries.h"
#include "spell/SpellService.h"
#include "testsupport/TestSupport.h"

#include <filesystem>
#include <string>

// The folders where Debian's packages put the dictionaries.
inline TDictionaryFolders SystemDictionaryFolders() {
  return TDictionaryFolders{{"/usr/share/hunspell/"}, {"/usr/share/mythes/"}};
}

inline bool EnglishDictionariesInstalled() {
  TDictionaryFiles files;
  const TDictionaryFolders folders = SystemDictionaryFolders();
  return FindSpellingFiles("en_US", folders, files) && FindThesaurusFiles("en_US", folders, files);
}

// Without the installed en_US dictionaries the test is skipped, or fails in CI.
#define QV_REQUIRE_ENGLISH_DICTIONARIES()                                                          \
  do {                                                                                             \
    if (!EnglishDictionariesInstalled())                                                           \
      QV_SKIP_OR_FAIL_IN_CI("the en_US dictionaries are not installed (hunspell-en-us, "           \
                            "mythes-en-us)");                                                      \
  } while (false)

// A session on the installed en_US dictionaries whose own words go to
// wordsPath ("" keeps none).
inline TSpellOptions EnglishOptions(const std::string &wordsPath = "") {
  return TSpellOptions{SystemDictionaryFolders(), "en_US", wordsPath};
}

// A Hunspell dictionary of a few words in ISO 8859-1 (the words given in
// that encoding), written as folder/<language>.aff and .dic.
inline void WriteLatin1Dictionary(const TempDir &dir, const std::string &folder,
                                  const std::string &language, const std::string &words,
                                  int count) {
  std::filesystem::create_directories(dir.File(folder));
  dir.Write(folder + "/" + language + ".aff", "SET ISO8859-1\nTRY esianrtolcdugmphbyfvkwz\xE9\n");
  dir.Write(folder + "/" + language + ".dic", std::to_string(count) + "\n" + words);
}

// Where dictionaries are found and which language the user gets.
#include "spell/SpellDictionaries.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Joins the items in order, "|" between them.
std::string Joined(const std::vector<std::string> &items) {
  std::string out;
  for (const std::string &item : items)
    out += (out.empty() ? "" : "|") + item;
  return out;
}

// Two data folders as packages fill them: the new layout in one, the old
// myspell layout in the other, and a dictionary without its .dic.
struct TDataFolders {
  TempDir dir;
  ScopedEnv env;
  // Folder a has a complete de_DE, a fr_FR with only its .aff, and an en_US thesaurus under
  // mythes; folder b has en_GB, de_DE and a de_DE thesaurus under myspell/dicts.
  TDataFolders() {
    for (const char *sub : {"a/hunspell", "a/mythes", "b/myspell/dicts"})
      std::filesystem::create_directories(dir.File(sub));
    for (const char *file :
         {"a/hunspell/de_DE.aff", "a/hunspell/de_DE.dic", "a/hunspell/fr_FR.aff",
          "a/mythes/th_en_US_v2.idx", "a/mythes/th_en_US_v2.dat", "b/myspell/dicts/en_GB.aff",
          "b/myspell/dicts/en_GB.dic", "b/myspell/dicts/de_DE.aff", "b/myspell/dicts/de_DE.dic",
          "b/myspell/dicts/th_de_DE.idx", "b/myspell/dicts/th_de_DE.dat"})
      dir.Write(file, "x");
    // The relative entry in the middle is dropped; b is given with a trailing slash, and the
    // folder lists show it without a doubled slash.
    env.Set("XDG_DATA_DIRS", dir.File("a") + ":relative/ignored:" + dir.File("b/"));
  }
};

} // namespace

TEST(SpellDictionaries, TheLanguageOfALocale) {
  // The codeset after "." and the modifier after "@" are dropped; C, C.UTF-8, POSIX and an empty
  // locale give no language.
  const std::pair<const char *, const char *> cases[] = {{"de_DE.UTF-8", "de_DE"},
                                                         {"de_DE.UTF-8@euro", "de_DE"},
                                                         {"sr_RS@latin", "sr_RS"},
                                                         {"en_US", "en_US"},
                                                         {"pt", "pt"},
                                                         {"C", ""},
                                                         {"C.UTF-8", ""},
                                                         {"POSIX", ""},
                                                         {"", ""}};
  for (const auto &[locale, language] : cases)
    EXPECT_EQ(LanguageOfLocale(locale), language) << locale;
}

TEST(SpellDictionaries, TheLocaleVariablesInTheirOrder) {
  struct Case {
    const char *name;
    const char *all, *messages, *lang;
    const char *language;
  };
  // The first non-empty variable among LC_ALL, LC_MESSAGES and LANG wins; a variable set to "" is
  // passed over.
  const Case cases[] = {
      {"LC_ALL first", "fr_FR.UTF-8", "de_DE.UTF-8", "it_IT.UTF-8", "fr_FR"},
      {"then LC_MESSAGES", "", "de_DE.UTF-8", "it_IT.UTF-8", "de_DE"},
      {"then LANG", "", "", "it_IT.UTF-8", "it_IT"},
      {"none", "", "", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv env;
    env.Set("LC_ALL", c.all);
    env.Set("LC_MESSAGES", c.messages);
    env.Set("LANG", c.lang);
    EXPECT_EQ(LocaleLanguage(), c.language);
  }
}

TEST(SpellDictionaries, ChoosesTheLanguageFromThoseInstalled) {
  struct Case {
    const char *name;
    const char *wanted;
    std::vector<std::string> installed;
    const char *chosen;
  };
  // The fallbacks in order: the exact name, the same language in another country, the bare
  // language, a country for a bare wanted language, en_US, the first installed, and "" when
  // nothing is installed.
  const Case cases[] = {
      {"exact", "de_DE", {"de_AT", "de_DE", "en_US"}, "de_DE"},
      {"same language elsewhere", "de_DE", {"de_AT", "en_US"}, "de_AT"},
      {"the language alone", "de_CH", {"de", "en_US"}, "de"},
      {"a locale without a country", "de", {"de_DE", "en_US"}, "de_DE"},
      {"English when the language is missing", "de_DE", {"en_GB", "en_US", "fr_FR"}, "en_US"},
      {"no locale language", "", {"en_US", "fr_FR"}, "en_US"},
      {"the first installed at last", "de_DE", {"fr_FR", "it_IT"}, "fr_FR"},
      {"nothing installed", "de_DE", {}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseLanguage(c.wanted, c.installed), c.chosen);
  }
}

TEST(SpellDictionaries, FoldersComeFromXdgDataDirs) {
  TDataFolders data;
  const TDictionaryFolders folders = DictionaryFoldersFromEnvironment();
  const std::string a = data.dir.File("a/"), b = data.dir.File("b/");
  // hunspell under each data folder in order, then myspell/dicts and myspell of each; the
  // thesaurus list is the same with mythes first.
  EXPECT_EQ(Joined(folders.Spelling), a + "hunspell/|" + b + "hunspell/|" + a + "myspell/dicts/|" +
                                          a + "myspell/|" + b + "myspell/dicts/|" + b + "myspell/");
  EXPECT_EQ(Joined(folders.Thesaurus), a + "mythes/|" + b + "mythes/|" + a + "myspell/dicts/|" + a +
                                           "myspell/|" + b + "myspell/dicts/|" + b + "myspell/");
  ScopedEnv unset;
  unset.Unset("XDG_DATA_DIRS");
  // Without XDG_DATA_DIRS, the list starts at "/usr/local/share/hunspell/".
  EXPECT_EQ(DictionaryFoldersFromEnvironment().Spelling.front(), "/usr/local/share/hunspell/");
}

TEST(SpellDictionaries, FindsTheInstalledDictionariesAndTheirFiles) {
  TDataFolders data;
  const TDictionaryFolders folders = DictionaryFoldersFromEnvironment();
  // de_DE is in both folders but listed once; the thesaurus names lose "th_" and "_v2", and de_DE
  // from b comes before en_US from a.
  EXPECT_EQ(Joined(InstalledSpellingLanguages(folders)), "de_DE|en_GB") << "fr_FR has no .dic";
  EXPECT_EQ(Joined(InstalledThesaurusLanguages(folders)), "de_DE|en_US");

  TDictionaryFiles files;
  ASSERT_TRUE(FindSpellingFiles("de_DE", folders, files));
  EXPECT_EQ(files.First, data.dir.File("a/hunspell/de_DE.aff")) << "the first folder wins";
  EXPECT_EQ(files.Second, data.dir.File("a/hunspell/de_DE.dic"));
  ASSERT_TRUE(FindSpellingFiles("en_GB", folders, files));
  EXPECT_EQ(files.First, data.dir.File("b/myspell/dicts/en_GB.aff"));
  // An .aff alone is not a dictionary, and an empty language finds nothing.
  EXPECT_FALSE(FindSpellingFiles("fr_FR", folders, files));
  EXPECT_FALSE(FindSpellingFiles("", folders, files));

  ASSERT_TRUE(FindThesaurusFiles("en_US", folders, files));
  EXPECT_EQ(files.First, data.dir.File("a/mythes/th_en_US_v2.idx"));
  EXPECT_EQ(files.Second, data.dir.File("a/mythes/th_en_US_v2.dat"));
  ASSERT_TRUE(FindThesaurusFiles("de_DE", folders, files));
  EXPECT_EQ(files.First, data.dir.File("b/myspell/dicts/th_de_DE.idx"));
  EXPECT_FALSE(FindThesaurusFiles("en_GB", folders, files));
}

TEST(SpellDictionaries, NamesThePackagesToInstall) {
  EXPECT_EQ(SpellingPackage("en_US"), "hunspell-en-us");
  EXPECT_EQ(SpellingPackage("de_DE"), "hunspell-de-de");
  // An empty language gets the en_US package name.
  EXPECT_EQ(SpellingPackage(""), "hunspell-en-us");
  EXPECT_EQ(ThesaurusPackage("en_US"), "mythes-en-us");
}

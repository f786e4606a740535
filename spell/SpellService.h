// Spelling for a session of the organizer: the dictionary and thesaurus of
// the chosen language, the user's own words, and the words ignored until the
// program ends. Every editor of the program shares one.
//
// Nothing is read until it is needed: the dictionary at the first check,
// the thesaurus at the first look-up. Without a dictionary every word counts
// as correct (nothing is underlined) and SpellingProblem says what to
// install; without a thesaurus LookUp finds nothing and ThesaurusProblem
// says the same. A dictionary that is there but broken reads as missing, with
// its error as the problem. Nothing here raises except AddToDictionary.
//
// Verdicts are cached by word. "Ignore All" and "Add to Dictionary" change
// what is correct: they clear the cache, step Revision and call every
// listener, so that every editor checks its words again.
#pragma once

#include "spell/SpellDictionaries.h"
#include "spell/Thesaurus.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TPersonalWords;
class TSpellChecker;

struct TSpellOptions {
  TDictionaryFolders Folders;
  std::string Language;          // wanted; "" for en_US or the first installed
  std::string PersonalWordsPath; // "" keeps added words for the session only
  // The folders of $XDG_DATA_DIRS, the locale's language and
  // DefaultPersonalWordsPath().
  static TSpellOptions FromEnvironment();
};

class TSpellService {
public:
  explicit TSpellService(TSpellOptions options);
  ~TSpellService();
  TSpellService(const TSpellService &) = delete;
  TSpellService &operator=(const TSpellService &) = delete;

  bool SpellingAvailable();
  // The language checked, or the one wanted when no dictionary is there.
  std::string SpellingLanguage();
  // Why nothing is checked: "No spelling dictionary is installed for en_US
  // (install hunspell-en-us)." or the broken dictionary's error; "" when the
  // dictionary works.
  std::string SpellingProblem();
  bool IsCorrect(std::u16string_view word);
  // At most most suggestions, best first.
  std::vector<std::u16string> Suggest(std::u16string_view word, std::size_t most = 10);
  // Correct from now on, until the program ends.
  void IgnoreAll(std::u16string_view word);
  // Correct from now on, and kept in the user's word list; raises the file
  // error when the list cannot be saved (the word is then only ignored).
  void AddToDictionary(std::u16string_view word);

  bool ThesaurusAvailable();
  // "No thesaurus is installed for en_US (install mythes-en-us)." or the
  // broken thesaurus's error; "" when it works.
  std::string ThesaurusProblem();
  // The meanings of word, or of its form in small letters, or of its stems
  // ("happier" -> "happy"); none when the thesaurus has none.
  std::vector<TThesaurusMeaning> LookUp(std::u16string_view word);

  // Steps whenever the verdict on some word changed.
  unsigned Revision() const { return revision_; }
  // listener runs after each such change; the id removes it.
  int Listen(std::function<void()> listener);
  void Unlisten(int id);

private:
  void LoadSpelling();
  void LoadThesaurus();
  void Changed();

  TSpellOptions options_;
  bool spellingLoaded_ = false, thesaurusLoaded_ = false;
  std::unique_ptr<TSpellChecker> checker_;
  std::unique_ptr<TThesaurus> thesaurus_;
  std::unique_ptr<TPersonalWords> personal_;
  std::string spellingLanguage_, spellingProblem_;
  std::string thesaurusProblem_;
  std::unordered_set<std::u16string> accepted_; // ignored and own words, as written
  std::unordered_map<std::u16string, bool> verdicts_;
  unsigned revision_ = 0;
  int nextListener_ = 0;
  std::map<int, std::function<void()>> listeners_;
};

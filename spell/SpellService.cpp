// Spelling for a session.
#include "spell/SpellService.h"

#include "spell/PersonalWords.h"
#include "spell/SpellChecker.h"
#include "spell/SpellWords.h"

#include <algorithm>

namespace {

// Verdicts kept before the cache starts again: a few megabytes.
constexpr std::size_t kMaxCachedVerdicts = 200000;

constexpr char16_t kTypographicApostrophe = u'\u2019';

// How one kind of dictionary is found.
struct TDictionaryKind {
  const char *Name; // for the message: "spelling dictionary"
  std::vector<std::string> (*Installed)(const TDictionaryFolders &);
  bool (*Find)(const std::string &, const TDictionaryFolders &, TDictionaryFiles &);
  std::string (*Package)(const std::string &);
};
constexpr TDictionaryKind kSpelling{"spelling dictionary", InstalledSpellingLanguages,
                                    FindSpellingFiles, SpellingPackage};
constexpr TDictionaryKind kThesaurus{"thesaurus", InstalledThesaurusLanguages, FindThesaurusFiles,
                                     ThesaurusPackage};

// The files of the language to use; false, with what to install in problem,
// when there are none.
bool PickFiles(const TDictionaryKind &kind, const TSpellOptions &options, TDictionaryFiles &files,
               std::string &problem) {
  // ChooseLanguage only picks among the installed languages; Find then takes the files from the
  // first folder that has them.
  const std::string language = ChooseLanguage(options.Language, kind.Installed(options.Folders));
  if (!language.empty() && kind.Find(language, options.Folders, files)) return true;
  // The message names the language asked for, or en_US when none was asked for, not the fallback
  // that was tried.
  const std::string wanted = options.Language.empty() ? "en_US" : options.Language;
  problem = std::string("No ") + kind.Name + " is installed for " + wanted + " (install " +
            kind.Package(wanted) + ").";
  // SpellingLanguage reports this wanted language when no dictionary is found.
  files.Language = wanted;
  return false;
}

std::u16string WithApostrophe(std::u16string_view word, char16_t from, char16_t to) {
  std::u16string out(word);
  std::replace(out.begin(), out.end(), from, to);
  return out;
}

} // namespace

TSpellOptions TSpellOptions::FromEnvironment() {
  return TSpellOptions{DictionaryFoldersFromEnvironment(), LocaleLanguage(),
                       DefaultPersonalWordsPath()};
}

TSpellService::TSpellService(TSpellOptions options)
    : options_(std::move(options)),
      personal_(std::make_unique<TPersonalWords>(options_.PersonalWordsPath)) {}

TSpellService::~TSpellService() = default;

void TSpellService::LoadSpelling() {
  // The flag is set first so that a failed load is not retried on every call; the problem then
  // stays as it is.
  if (spellingLoaded_) return;
  spellingLoaded_ = true;
  TDictionaryFiles files;
  const bool found = PickFiles(kSpelling, options_, files, spellingProblem_);
  spellingLanguage_ = files.Language;
  if (!found) return;
  try {
    checker_ = std::make_unique<TSpellChecker>(files.First, files.Second);
  } catch (const std::exception &e) {
    spellingProblem_ = e.what();
    return;
  }
  try {
    // After a failed Load the list is empty, and TPersonalWords keeps the error for Add to raise.
    personal_->Load();
  } catch (const std::exception &) {
    // Checking goes on without the user's words; adding one raises the error.
  }
  for (const std::u16string &word : personal_->Words()) {
    // The words also go into accepted_, so they count as correct even when the dictionary's
    // encoding cannot hold them and Accept returns false.
    accepted_.insert(word);
    checker_->Accept(word);
  }
}

bool TSpellService::SpellingAvailable() {
  LoadSpelling();
  return checker_ != nullptr;
}

std::string TSpellService::SpellingLanguage() {
  LoadSpelling();
  return spellingLanguage_;
}

std::string TSpellService::SpellingProblem() {
  LoadSpelling();
  return spellingProblem_;
}

bool TSpellService::IsCorrect(std::u16string_view word) {
  if (!SpellingAvailable() || word.empty()) return true;
  std::u16string key(word);
  if (const auto found = verdicts_.find(key); found != verdicts_.end()) return found->second;
  // accepted_ is checked first; it covers words that Hunspell could not be given.
  bool correct = accepted_.count(key) != 0 || checker_->Check(word);
  // Dictionaries without an ICONV line for it know only the straight apostrophe.
  if (!correct && key.find(kTypographicApostrophe) != std::u16string::npos)
    correct = checker_->Check(WithApostrophe(word, kTypographicApostrophe, u'\''));
  // A full cache is emptied at once, which bounds its memory without keeping any eviction order.
  if (verdicts_.size() >= kMaxCachedVerdicts) verdicts_.clear();
  verdicts_.emplace(std::move(key), correct);
  return correct;
}

std::vector<std::u16string> TSpellService::Suggest(std::u16string_view word, std::size_t most) {
  if (!SpellingAvailable() || word.empty()) return {};
  const bool typographic = word.find(kTypographicApostrophe) != std::u16string_view::npos;
  std::vector<std::u16string> suggestions =
      checker_->Suggest(typographic ? WithApostrophe(word, kTypographicApostrophe, u'\'') : word);
  // The list is cut before the apostrophes are turned, so only the suggestions kept are converted.
  if (suggestions.size() > most) suggestions.resize(most);
  // Offered as the user writes the apostrophe.
  if (typographic)
    for (std::u16string &s : suggestions)
      s = WithApostrophe(s, u'\'', kTypographicApostrophe);
  return suggestions;
}

void TSpellService::IgnoreAll(std::u16string_view word) {
  if (word.empty()) return;
  // Loading first lets the checker, when there is one, learn the word; without a dictionary
  // IsCorrect accepts every word anyway.
  LoadSpelling();
  accepted_.emplace(word);
  if (checker_) checker_->Accept(word);
  // Listeners are called even when the word was already accepted.
  Changed();
}

void TSpellService::AddToDictionary(std::u16string_view word) {
  if (word.empty()) return;
  // Correct at once, even when the list cannot be saved.
  IgnoreAll(word);
  personal_->Add(word);
}

void TSpellService::LoadThesaurus() {
  if (thesaurusLoaded_) return;
  thesaurusLoaded_ = true;
  TDictionaryFiles files;
  if (!PickFiles(kThesaurus, options_, files, thesaurusProblem_)) return;
  try {
    thesaurus_ = std::make_unique<TThesaurus>(files.First, files.Second);
  } catch (const std::exception &e) {
    thesaurusProblem_ = e.what();
  }
}

bool TSpellService::ThesaurusAvailable() {
  LoadThesaurus();
  return thesaurus_ != nullptr;
}

std::string TSpellService::ThesaurusProblem() {
  LoadThesaurus();
  return thesaurusProblem_;
}

std::vector<TThesaurusMeaning> TSpellService::LookUp(std::u16string_view word) {
  if (!ThesaurusAvailable() || word.empty()) return {};
  // The order is the word as written, then in small letters, then each stem in small letters; the
  // stems may load the spelling dictionary.
  std::vector<std::u16string> tries{std::u16string(word), LowerCase(word)};
  if (SpellingAvailable())
    for (const std::u16string &stem : checker_->Stems(word))
      tries.push_back(LowerCase(stem));
  for (std::size_t i = 0; i < tries.size(); ++i) {
    // Entries equal to an earlier one are skipped, such as a word already in small letters.
    if (std::find(tries.begin(), tries.begin() + std::ptrdiff_t(i), tries[i]) !=
        tries.begin() + std::ptrdiff_t(i))
      continue; // tried already
    std::vector<TThesaurusMeaning> meanings = thesaurus_->LookUp(tries[i]);
    // The first form that has meanings wins.
    if (!meanings.empty()) return meanings;
  }
  return {};
}

int TSpellService::Listen(std::function<void()> listener) {
  // Ids start at 1 and only grow, so an id is never reused within a session.
  listeners_.emplace(++nextListener_, std::move(listener));
  return nextListener_;
}

void TSpellService::Unlisten(int id) {
  listeners_.erase(id);
}

void TSpellService::Changed() {
  // The cache is emptied before any listener runs, so a listener that checks again gets new
  // verdicts.
  verdicts_.clear();
  ++revision_;
  // Copied: a listener may stop listening.
  const auto listeners = listeners_;
  // Iterating over the copy lets a listener call Unlisten safely; the count test skips any
  // listener that an earlier one removed in this round, and a listener added during the round is
  // not called.
  for (const auto &[id, listener] : listeners)
    if (listeners_.count(id)) listener();
}

// One Hunspell dictionary: checks words, suggests spellings, and accepts
// words for its own life. Words come and go as UTF-16 and are converted to
// and from the dictionary's encoding (its .aff's SET line).
#pragma once

#include "spell/SpellCodec.h"
#include "spell/SpellDictionaries.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

class TSpellChecker {
public:
  // Raises ESpellDictionary when a file is missing or cannot be read,
  // ESpellEncoding when the dictionary's encoding is unknown here.
  TSpellChecker(const std::string &affPath, const std::string &dicPath);
  ~TSpellChecker();
  TSpellChecker(const TSpellChecker &) = delete;
  TSpellChecker &operator=(const TSpellChecker &) = delete;

  const std::string &Encoding() const { return codec_->Encoding(); }
  // Hunspell's verdict, capitalisation rules included ("Paris", "PARIS", not
  // "paris"); false for a word the encoding cannot hold.
  bool Check(std::u16string_view word);
  // Hunspell's suggestions, best first.
  std::vector<std::u16string> Suggest(std::u16string_view word);
  // The word's stems ("walked" -> "walk"); none when it is unknown.
  std::vector<std::u16string> Stems(std::u16string_view word);
  // Accepts word, and its capitalised forms, until the checker goes; false
  // when the encoding cannot hold it.
  bool Accept(std::u16string_view word);

private:
  std::vector<std::u16string> Decoded(const std::vector<std::string> &words);

  std::unique_ptr<Hunspell> hunspell_;
  std::unique_ptr<TSpellCodec> codec_;
};

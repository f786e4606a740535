// A Hunspell dictionary.
#include "spell/SpellChecker.h"

#include <hunspell.hxx>

TSpellChecker::TSpellChecker(const std::string &affPath, const std::string &dicPath) {
  RequireReadableFile(affPath, "spelling dictionary");
  RequireReadableFile(dicPath, "spelling dictionary");
  hunspell_ = std::make_unique<Hunspell>(affPath.c_str(), dicPath.c_str());
  // The codec is built from the encoding that Hunspell read from the .aff, so it has to come after
  // hunspell_; the quoted .aff path names the dictionary in an ESpellEncoding message.
  codec_ = std::make_unique<TSpellCodec>(hunspell_->get_dict_encoding(), "\"" + affPath + "\"");
}

TSpellChecker::~TSpellChecker() = default;

bool TSpellChecker::Check(std::u16string_view word) {
  std::string encoded;
  // A word the encoding cannot hold never reaches Hunspell, because && stops at the failed Encode.
  return codec_->Encode(word, encoded) && hunspell_->spell(encoded);
}

// Hunspell returns words in the dictionary's encoding; each is decoded in Hunspell's order, and
// bytes that are not characters become U+FFFD.
std::vector<std::u16string> TSpellChecker::Decoded(const std::vector<std::string> &words) {
  std::vector<std::u16string> out;
  out.reserve(words.size());
  for (const std::string &word : words)
    out.push_back(codec_->Decode(word));
  return out;
}

std::vector<std::u16string> TSpellChecker::Suggest(std::u16string_view word) {
  std::string encoded;
  if (!codec_->Encode(word, encoded)) return {};
  return Decoded(hunspell_->suggest(encoded));
}

std::vector<std::u16string> TSpellChecker::Stems(std::u16string_view word) {
  std::string encoded;
  if (!codec_->Encode(word, encoded)) return {};
  return Decoded(hunspell_->stem(encoded));
}

bool TSpellChecker::Accept(std::u16string_view word) {
  std::string encoded;
  if (!codec_->Encode(word, encoded)) return false;
  // The word is added in the dictionary's encoding, so Hunspell's capitalisation rules cover it
  // like a word of the .dic.
  hunspell_->add(encoded);
  return true;
}

// One MyThes thesaurus: a word's meanings, each with its synonyms. Words come
// and go as UTF-16, converted to and from the thesaurus's encoding (the
// first line of its index).
//
// A meaning is the thesaurus's line for it: "(adj) blessed" with the synonyms
// "blessed", "blissful", ...; MyThes notes the kind of a synonym after it in
// brackets ("glad (related term)", "unhappy (antonym)"), which is kept apart
// in Note so that a replacement takes the word alone.
#pragma once

#include "spell/SpellCodec.h"
#include "spell/SpellDictionaries.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MyThes;

struct TThesaurusSynonym {
  std::u16string Word; // "glad"
  std::u16string Note; // "related term", or empty
};

struct TThesaurusMeaning {
  std::u16string Text; // "(adj) blessed"
  std::vector<TThesaurusSynonym> Synonyms;
};

class TThesaurus {
public:
  // Raises ESpellDictionary when a file is missing, cannot be read or is no
  // thesaurus, ESpellEncoding when its encoding is unknown here.
  TThesaurus(const std::string &idxPath, const std::string &datPath);
  ~TThesaurus();
  TThesaurus(const TThesaurus &) = delete;
  TThesaurus &operator=(const TThesaurus &) = delete;

  const std::string &Encoding() const { return codec_->Encoding(); }
  // The meanings of word as the thesaurus lists it (its entries are in small
  // letters); none when it has no entry.
  std::vector<TThesaurusMeaning> LookUp(std::u16string_view word);

private:
  std::unique_ptr<MyThes> mythes_;
  std::unique_ptr<TSpellCodec> codec_;
};

// "glad (related term)" -> {"glad", "related term"}; "felicitous" -> {"felicitous", ""}.
TThesaurusSynonym SplitSynonymNote(std::u16string_view entry);

// A MyThes thesaurus.
#include "spell/Thesaurus.h"

#include <cstdio> // mythes.hxx uses FILE without including it
#include <mythes.hxx>

namespace {

// Frees a lookup's meanings however the reading of them ends.
struct TLookupResult {
  MyThes &Owner;
  mentry *Meanings = nullptr;
  int Count = 0;
  ~TLookupResult() {
    if (Meanings) Owner.CleanUpAfterLookup(&Meanings, Count);
  }
};

} // namespace

TThesaurusSynonym SplitSynonymNote(std::u16string_view entry) {
  const std::size_t open = entry.rfind(u" (");
  if (open == std::u16string_view::npos || entry.size() < open + 3 || entry.back() != u')')
    return {std::u16string(entry), {}};
  return {std::u16string(entry.substr(0, open)),
          std::u16string(entry.substr(open + 2, entry.size() - open - 3))};
}

TThesaurus::TThesaurus(const std::string &idxPath, const std::string &datPath) {
  RequireReadableFile(idxPath, "thesaurus");
  RequireReadableFile(datPath, "thesaurus");
  mythes_ = std::make_unique<MyThes>(idxPath.c_str(), datPath.c_str());
  const char *encoding = mythes_->get_th_encoding();
  // MyThes reads the encoding first; without one the index was unusable.
  if (!encoding || !*encoding)
    throw ESpellDictionary("The thesaurus index \"" + idxPath + "\" cannot be read.");
  codec_ = std::make_unique<TSpellCodec>(encoding, "\"" + idxPath + "\"");
}

TThesaurus::~TThesaurus() = default;

std::vector<TThesaurusMeaning> TThesaurus::LookUp(std::u16string_view word) {
  std::string encoded;
  if (word.empty() || !codec_->Encode(word, encoded) || encoded.size() >= MAX_WD_LEN) return {};
  TLookupResult result{*mythes_};
  result.Count = mythes_->Lookup(encoded.data(), int(encoded.size()), &result.Meanings);
  std::vector<TThesaurusMeaning> meanings;
  for (int i = 0; i < result.Count && result.Meanings; ++i) {
    const mentry &entry = result.Meanings[i];
    TThesaurusMeaning meaning;
    // The definition is the part of speech and the first synonym with its note.
    meaning.Text = SplitSynonymNote(codec_->Decode(entry.defn ? entry.defn : "")).Word;
    for (int j = 0; j < entry.count; ++j)
      if (entry.psyns[j])
        meaning.Synonyms.push_back(SplitSynonymNote(codec_->Decode(entry.psyns[j])));
    meanings.push_back(std::move(meaning));
  }
  return meanings;
}

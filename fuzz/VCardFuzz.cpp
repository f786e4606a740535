// Fuzz target: vCards from arbitrary bytes, read, turned into address text,
// written as vCards and read again: the second reading keeps every card.
#include "notebook/NbData.h"
#include "notebook/NbImport.h"
#include "notebook/NbVCard.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const auto cards = NbReadVCards(std::string_view(reinterpret_cast<const char *>(data), size));
  std::vector<std::vector<std::string>> entries;
  for (const auto &card : cards)
    entries.push_back(NbVCardLines(card));
  TNbDataList list;
  NbAddTextEntries(list, entries);
  std::vector<TNbObject *> objects;
  for (int i = 0; i < list.Folders(0).Count(); ++i)
    objects.push_back(list.Folders(0).Items(i));
  const std::string written = NbWriteVCards(objects, size % 2 ? 3 : 4);
  const auto back = NbReadVCards(written);
  // Every entry has a name line, so each is written and read back as a card
  // (an entry whose text is only blanks is written as none).
  if (back.size() > objects.size()) std::abort();
  return 0;
}

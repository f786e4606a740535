// Fuzz target: notebook data files from arbitrary bytes, read with each merge
// mode, written back and read again.
#include "notebook/NbData.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  // The first byte picks a photo list; the data list reads the whole input.
  const bool photo = size > 0 && (data[0] & 1);
  TNbDataList list(photo);
  try {
    list.LoadFolderFromBytes(bytes, 0);
  } catch (const ENbDataCrypt &) {
    if (list.Folders(0).Count() != 0 || list.Folders(0).Modified) std::abort();
    return 0;
  }
  TNbData &folder = list.Folders(0);
  if (folder.Modified) std::abort();
  for (int i = 0; i < folder.Count() && i < 64; ++i) {
    for (const char *format : {"i", "t", "dt", "ddt", "it"})
      (void)folder.Items(i)->GetCaption(format);
  }
  (void)list.NextNumericId();

  // Reading the written text again never loses an entry. (It may gain some:
  // content whose first non-blank line starts with the record marker becomes
  // a record of its own once the blanks are trimmed; nothing escapes a value.)
  const int count = folder.Count();
  const std::string text = list.FolderText(0, {});
  list.ReadEntriesFromText(text, 0, nbmKeep);
  if (folder.Count() < count) std::abort();
  list.ReadEntriesFromText(text, 0, nbmReplace);
  list.ReadEntriesFromText(text, 0, nbmRenumber);
  if (folder.Count() < 2 * count) std::abort();

  // What was written reads back to as many entries, every one with its id.
  TNbDataList back(photo);
  back.LoadFolderFromBytes(text, 0);
  if (back.Folders(0).Count() < count) std::abort();
  return 0;
}

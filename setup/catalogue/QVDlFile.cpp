// Reading and writing catalogue files.
#include "setup/catalogue/QVDlFile.h"

#include "foundation/QVFiles.h"
#include "foundation/QVLimits.h"
#include "foundation/QVStream.h"
#include <cstdio>

#include <exception>

std::vector<TQVDlContents> ReadCatalogueFile(const std::string &path) {
  std::vector<TQVDlContents> items;
  int index = -1;
  try {
    TQVResFileReader reader(path);
    // An empty directory together with version 0 is taken to mean that the header could not be
    // read at all.
    if (reader.Count() == 0 && reader.Version == 0)
      throw EQVDlContentsError("not a container (header or directory cannot be read)");
    if (reader.Version != kQVCatalogueVersion) {
      char text[16];
      // The version is shown as eight hexadecimal digits, in the same form as the expected value
      // in the message.
      std::snprintf(text, sizeof text, "%08X", reader.Version);
      throw EQVDlContentsError(std::string("container version ") + text +
                               " is not a catalogue's (56510001)");
    }
    if (reader.Count() > kQVMaxCatalogueItems)
      throw EQVDlContentsError(std::to_string(reader.Count()) + " items are more than " +
                               std::to_string(kQVMaxCatalogueItems));
    // Entries are limited to the item record size when inflated as well as when stored.
    reader.MaxInflatedSize = kQVMaxCatalogueItemSize;
    items.reserve(static_cast<std::size_t>(reader.Count()));
    // index is kept outside the loop so the catch below can name the entry. It stays -1 for errors
    // raised before the first entry.
    for (index = 0; index < reader.Count(); ++index) {
      const TQVResEntry entry = reader.GetEntry(index);
      // Both the positive and the negative kind are accepted as item records.
      if (entry.Kind != kQVCatalogueItemKind && entry.Kind != -kQVCatalogueItemKind)
        throw EQVDlContentsError("kind " + std::to_string(entry.Kind) + " is not an item record");
      if (entry.Size > kQVMaxCatalogueItemSize)
        throw EQVDlContentsError(std::to_string(entry.Size) +
                                 " bytes are more than an item may hold");
      items.push_back(ReadItemRecord(reader.ReadToString(index)));
    }
  } catch (const std::exception &e) {
    // Every failure, including decoding errors from ReadItemRecord, is raised again with the path
    // in front, e.g. "cat.dat: item 3: ...".
    throw EQVDlContentsError(path + (index >= 0 ? ": item " + std::to_string(index) : "") + ": " +
                             e.what());
  }
  return items;
}

void WriteCatalogueFile(const std::string &path, const std::vector<TQVDlContents> &items) {
  TQVResWriter writer(kQVCatalogueVersion, true);
  for (const TQVDlContents &item : items)
    writer.AddString(kQVCatalogueItemKind, WriteItemRecord(item));
  SaveFileSafely(path, [&](TStream &out) { writer.SaveToStream(out); });
}

// Catalogue files: resource containers of format 1 whose every entry (kind
// 12, stored) is one item record. See docs/catalogue.md.
#pragma once

#include "foundation/QVRStream.h"
#include "setup/catalogue/QVDlContents.h"

#include <string>
#include <vector>

inline constexpr std::uint32_t kQVCatalogueVersion = QVResVersion(1);
inline constexpr std::int32_t kQVCatalogueItemKind = 12;

// Every item of the file, in entry order. A file that cannot be opened, is
// not a catalogue, or holds an entry that is not a whole item record raises
// EQVDlContentsError naming the file and, where it applies, the entry.
std::vector<TQVDlContents> ReadCatalogueFile(const std::string &path);

// Writes the items as a new catalogue file, replacing path only once it is
// whole.
void WriteCatalogueFile(const std::string &path, const std::vector<TQVDlContents> &items);

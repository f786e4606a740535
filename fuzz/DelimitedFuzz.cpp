// Fuzz target: delimited text from arbitrary bytes, decoded and split with the
// comma and the tab, by the import's rules and by columns; the entries of a
// header-row file are checked against the rows they came from.
#include "notebook/NbImport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const TNbDecodedText text =
      NbDecodeImportText(std::string_view(reinterpret_cast<const char *>(data), size));
  for (const char delimiter : {',', '\t'}) {
    const auto rows = NbSplitDelimited(text.Utf8, delimiter);
    const auto columns = NbSplitDelimited(text.Utf8, delimiter, true);
    // A field never holds more than the text, and no row takes nothing.
    std::size_t bytes = 0;
    for (const auto &row : rows)
      for (const auto &field : row)
        bytes += field.size();
    if (bytes > text.Utf8.size()) std::abort();
    if (rows.size() > text.Utf8.size() || columns.size() > text.Utf8.size()) std::abort();
    const TNbDelimitedEntries entries = NbDelimitedEntries(text.Utf8, delimiter);
    const std::size_t made = entries.Entries.size() + static_cast<std::size_t>(entries.EmptyRows);
    if (made + (entries.HeaderRow ? 1 : 0) != (entries.HeaderRow ? columns : rows).size())
      std::abort();
  }
  return 0;
}

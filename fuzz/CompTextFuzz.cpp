// Fuzz target: the component text reader and the block search of form texts.
#include "skin/QVCompText.h"
#include "skin/QVSkinFile.h"

#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  // Both parses, of the whole text and of the found block, are given this one errors list.
  std::vector<std::string> errors;
  try {
    (void)ParseComponentText(text, &errors);
  } catch (const EQVCompTextError &) {
  }
  const std::vector<std::string> lines = SplitTextLines(text);
  // The block search for RemMap1 runs on the lines after ReplaceDefaultBlocks, not on the raw
  // text.
  const auto defaults = ReplaceDefaultBlocks(lines, "RemMap1", "TQVSkinMap");
  const std::string block = FindComponentBlock(defaults, "RemMap1", "TQVSkinMap");
  try {
    // Only a non-empty block is parsed again.
    if (!block.empty()) (void)ParseComponentText(block, &errors);
  } catch (const EQVCompTextError &) {
  }
  return 0;
}

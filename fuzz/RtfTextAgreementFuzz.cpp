// Fuzz target: the plain-text extractor and the RTF reader must give the same text
// for the same bytes, so that find and export see what the editor shows; and the
// extractor's Windows-1252 text must be its UTF-8 text with "?" for what that code
// page lacks ("-" for the non-breaking hyphen), whatever ways each takes.
#include "richedit/RtfDocument.h"
#include "richedit/RtfPlainText.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string Windows1252(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::uint32_t cp = RtfNextUtf8(utf8, i);
    const int b = cp == 0x2011 ? '-' : RtfUnicodeToCp1252(cp);
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  if (!IsRtf(bytes)) return 0;
  const std::string ansi = RtfToPlainText(bytes);
  const std::string fromModel = RtfDocumentText(ReadRtf(bytes));
  const std::string extracted = RtfToPlainTextUtf8(bytes);
  // The model does not keep a \par that ends the last paragraph; the extractor does.
  if (extracted != fromModel && extracted != fromModel + "\r\n") {
    std::fprintf(stderr, "reader:    \"%s\"\nextractor: \"%s\"\n", fromModel.c_str(),
                 extracted.c_str());
    std::abort();
  }
  if (ansi != Windows1252(extracted)) {
    std::fprintf(stderr, "Windows-1252: \"%s\"\nfrom UTF-8:   \"%s\"\n", ansi.c_str(),
                 Windows1252(extracted).c_str());
    std::abort();
  }
  return 0;
}

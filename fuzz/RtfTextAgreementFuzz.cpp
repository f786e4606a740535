// Fuzz target: the plain-text extractor and the RTF reader must give the same text
// for the same bytes, so that find and export see what the editor shows.
#include "richedit/RtfDocument.h"
#include "richedit/RtfPlainText.h"
#include "richedit/RtfReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  if (!IsRtf(bytes)) return 0;
  const std::string fromModel = RtfDocumentText(ReadRtf(bytes));
  const std::string extracted = RtfToPlainTextUtf8(bytes);
  // The model does not keep a \par that ends the last paragraph; the extractor does.
  if (extracted != fromModel && extracted != fromModel + "\r\n") {
    std::fprintf(stderr, "reader:    \"%s\"\nextractor: \"%s\"\n", fromModel.c_str(),
                 extracted.c_str());
    std::abort();
  }
  return 0;
}

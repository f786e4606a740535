// Fuzz target: the RTF reader, the writer and the plain-text extractor on arbitrary
// bytes. Writing what was read and reading it again must give the same document.
#include "richedit/RtfPlainText.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  const std::string ansi = RtfToPlainText(bytes);
  const std::string utf8 = RtfToPlainTextUtf8(bytes);
  // The text never grows beyond a few bytes per input byte ("\line" is 5 bytes for 2).
  if (ansi.size() > size || utf8.size() > 4 * size) std::abort();
  if (!IsRtf(bytes)) return 0;
  const TRtfDocument doc = ReadRtf(bytes);
  const std::string written = WriteRtf(doc);
  const TRtfDocument back = ReadRtf(written);
  if (WriteRtf(back) != written) std::abort();
  return 0;
}

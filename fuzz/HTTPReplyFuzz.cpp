// Fuzz target: bytes from an HTTP server, split into lines the way the client
// reads them (in blocks of varying size), through the reply header parser and
// the redirect resolution.
#include "setup/net/QVHTTP.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the block size, so lines are cut at every place.
  const std::size_t block = 1 + data[0] % 64;
  const char *bytes = reinterpret_cast<const char *>(data + 1);
  const std::size_t count = size - 1;
  TQVLineBuffer lines(8192);
  TQVHTTPReplyParser reply;
  std::string line;
  try {
    for (std::size_t at = 0; at < count && !reply.Complete(); at += block) {
      lines.Append(bytes + at, std::min(block, count - at));
      for (;;) {
        const auto result = lines.NextLine(line);
        if (result == TQVLineBuffer::TResult::TooLong) return 0;
        if (result == TQVLineBuffer::TResult::Incomplete) break;
        if (reply.Feed(line)) break;
      }
    }
    if (reply.Complete() && !reply.Location.empty())
      (void)TQVHTTP::ResolveLocation(reply.Location, "http://h.test:81/a/b");
  } catch (const EQVSocketError &) {
  }
  return 0;
}

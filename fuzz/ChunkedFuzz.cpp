// Fuzz target: a chunked reply body from a server, decoded whole and in blocks
// of varying size; both must give the same bytes, the same end and the same
// failure.
#include "setup/net/QVChunked.h"
#include "setup/net/QVNetErrors.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
struct TResult {
  std::string Body, Error;
  bool Done = false;
};

TResult Decode(const char *bytes, std::size_t count, std::size_t block) {
  TResult result;
  TQVChunkedDecoder decoder;
  const auto sink = [&](const char *data, std::size_t n) { result.Body.append(data, n); };
  try {
    for (std::size_t at = 0; at < count; at += block)
      decoder.Feed(bytes + at, std::min(block, count - at), sink);
  } catch (const EQVSocketError &e) {
    result.Error = e.what();
  }
  result.Done = decoder.Done();
  return result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t block = 1 + data[0] % 64;
  const char *bytes = reinterpret_cast<const char *>(data + 1);
  const TResult whole = Decode(bytes, size - 1, size);
  const TResult pieces = Decode(bytes, size - 1, block);
  // A failure may come with fewer body bytes handed on when cut earlier; a
  // success must be the same however the bytes arrive.
  if (whole.Error != pieces.Error) std::abort();
  if (whole.Error.empty() && (whole.Body != pieces.Body || whole.Done != pieces.Done)) std::abort();
  return 0;
}

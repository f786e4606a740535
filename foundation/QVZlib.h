// zlib streams (RFC 1950) between byte streams: deflate at the default level,
// inflate in 16384-byte chunks.
#pragma once

#include "foundation/QVLimits.h"

#include <cstdint>
#include <stdexcept>
#include <string>

class TStream;

// The inflater or deflater failed; the message carries zlib's reason.
class EZlibError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Deflates count bytes from source's position into dest at its position.
// Returns the compressed size written.
std::int64_t ZCompress(TStream &source, std::int64_t count, TStream &dest);
std::int64_t ZCompressBuffer(const void *data, std::size_t length, TStream &dest);

enum class TZInflateEnd {
  Strict,  // a damaged or truncated stream raises EZlibError
  Lenient, // a damaged or truncated stream ends the data silently
};

// Inflates the zlib stream of at most count bytes at source's position into
// dest. Returns the bytes written to dest. Output beyond maxOutput bytes raises
// EZlibError (a guard against tiny files that inflate to gigabytes).
std::int64_t ZDecompress(TStream &source, std::int64_t count, TStream &dest,
                         TZInflateEnd end = TZInflateEnd::Strict,
                         std::int64_t maxOutput = kQVMaxInflatedSize);

std::string ZCompressString(const std::string &data);
std::string ZDecompressString(const std::string &zdata, TZInflateEnd end = TZInflateEnd::Strict);

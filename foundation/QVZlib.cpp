// zlib streams between byte streams.
#include "foundation/QVZlib.h"

#include "foundation/QVStream.h"

#include <algorithm>
#include <memory>
#include <zlib.h>

namespace {

// Input is read in 64 KiB chunks, and output goes out through a 16 KiB stack buffer.
constexpr std::size_t kInChunk = 1 << 16;
constexpr std::size_t kOutChunk = 16384;

std::string ZMessage(const char *what, int code, const z_stream &z) {
  std::string text = std::string(what) + ": ";
  // zlib's own message for the stream is preferred; zError gives the generic text for the code.
  text += z.msg ? z.msg : zError(code);
  return text;
}

struct Deflater {
  z_stream z{};
  Deflater() {
    const int rc = deflateInit(&z, Z_DEFAULT_COMPRESSION);
    // Throwing from the constructor means the destructor does not run, so deflateEnd is never
    // called on a stream that failed to start.
    if (rc != Z_OK) throw EZlibError(ZMessage("Compression error", rc, z));
  }
  ~Deflater() { deflateEnd(&z); }
};

struct Inflater {
  z_stream z{};
  Inflater() {
    const int rc = inflateInit(&z);
    if (rc != Z_OK) throw EZlibError(ZMessage("Decompression error", rc, z));
  }
  ~Inflater() { inflateEnd(&z); }
};

// Feeds one block of input through the deflater into dest.
std::int64_t DeflateBlock(Deflater &d, const void *data, std::size_t length, int flush,
                          TStream &dest) {
  unsigned char out[kOutChunk];
  std::int64_t written = 0;
  // zlib's input pointer is not const; deflate only reads through it.
  d.z.next_in = static_cast<Bytef *>(const_cast<void *>(data));
  d.z.avail_in = static_cast<uInt>(length);
  int rc;
  do {
    d.z.next_out = out;
    d.z.avail_out = kOutChunk;
    rc = deflate(&d.z, flush);
    if (rc == Z_STREAM_ERROR) throw EZlibError(ZMessage("Compression error", rc, d.z));
    const std::size_t have = kOutChunk - d.z.avail_out;
    dest.WriteBuffer(out, have);
    written += static_cast<std::int64_t>(have);
  } while (d.z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  return written;
}

} // namespace

std::int64_t ZCompress(TStream &source, std::int64_t count, TStream &dest) {
  Deflater d;
  auto in = std::make_unique<char[]>(kInChunk);
  std::int64_t written = 0;
  std::int64_t left = count;
  do {
    // A count of 0 still runs one pass with Z_FINISH, writing a valid empty zlib stream.
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, kInChunk));
    // ReadBuffer throws when the source holds fewer than count bytes.
    if (n > 0) source.ReadBuffer(in.get(), n);
    left -= static_cast<std::int64_t>(n);
    written += DeflateBlock(d, in.get(), n, left > 0 ? Z_NO_FLUSH : Z_FINISH, dest);
  } while (left > 0);
  return written;
}

std::int64_t ZCompressBuffer(const void *data, std::size_t length, TStream &dest) {
  Deflater d;
  // deflate takes at most 4 GiB per call; feed large buffers in slices.
  const auto *p = static_cast<const char *>(data);
  std::int64_t written = 0;
  // Slices of 1 GiB keep each length within zlib's 32-bit avail_in.
  constexpr std::size_t slice = 1u << 30;
  do {
    const std::size_t n = std::min(length, slice);
    length -= n;
    written += DeflateBlock(d, p, n, length > 0 ? Z_NO_FLUSH : Z_FINISH, dest);
    p += n;
  } while (length > 0);
  return written;
}

std::int64_t ZDecompress(TStream &source, std::int64_t count, TStream &dest, TZInflateEnd end,
                         std::int64_t maxOutput) {
  Inflater inf;
  auto in = std::make_unique<unsigned char[]>(kInChunk);
  unsigned char out[kOutChunk];
  std::int64_t left = count;
  std::int64_t written = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (inf.z.avail_in == 0) {
      if (left <= 0) break; // input used up before the stream ended
      const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, kInChunk));
      // Read may return fewer bytes than asked, so a short source simply ends the input. Whole
      // chunks are read, so bytes after the compressed stream within count are taken from the
      // source too.
      const std::size_t got = source.Read(in.get(), n);
      if (got == 0) break;
      left -= static_cast<std::int64_t>(got);
      inf.z.next_in = in.get();
      inf.z.avail_in = static_cast<uInt>(got);
    }
    inf.z.next_out = out;
    inf.z.avail_out = kOutChunk;
    rc = inflate(&inf.z, Z_NO_FLUSH);
    // Preset dictionaries are not supported and are treated as corrupt data.
    if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      if (end == TZInflateEnd::Lenient) return written;
      throw EZlibError(ZMessage("Decompression error", rc, inf.z));
    }
    const std::size_t have = kOutChunk - inf.z.avail_out;
    // Z_BUF_ERROR is only an error when input was offered and no output came of it.
    if (rc == Z_BUF_ERROR && have == 0 && inf.z.avail_in > 0) {
      if (end == TZInflateEnd::Lenient) return written;
      throw EZlibError("Decompression error: no progress");
    }
    // The limit is checked before writing, so output that would pass maxOutput throws with none of
    // the block written, even in Lenient mode.
    if (written + static_cast<std::int64_t>(have) > maxOutput)
      throw EZlibError("Decompression error: the data inflate beyond " + std::to_string(maxOutput) +
                       " bytes");
    if (have > 0) {
      dest.WriteBuffer(out, have);
      written += static_cast<std::int64_t>(have);
    }
  }
  // In Lenient mode, input that runs out before the stream end returns what was inflated so far.
  if (rc != Z_STREAM_END && end == TZInflateEnd::Strict)
    throw EZlibError("Decompression error: the compressed data end too early");
  return written;
}

std::string ZCompressString(const std::string &data) {
  TMemoryStream out;
  ZCompressBuffer(data.data(), data.size(), out);
  return out.DataString();
}

std::string ZDecompressString(const std::string &zdata, TZInflateEnd end) {
  TMemoryStream in;
  in.SetData(zdata);
  TMemoryStream out;
  // Inflates the whole string with the default output limit.
  ZDecompress(in, in.Size(), out, end);
  return out.DataString();
}

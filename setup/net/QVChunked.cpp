// The chunked transfer coding, decoded incrementally.
#include "setup/net/QVChunked.h"

#include "foundation/QVLimits.h"
#include "setup/net/QVNetErrors.h"

#include <algorithm>

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
} // namespace

void TQVChunkedDecoder::SizeLine() {
  // "1a2b;name=value": hex digits, then optional whitespace and extensions.
  std::size_t i = 0;
  std::uint64_t size = 0;
  for (; i < line_.size(); ++i) {
    const int digit = HexDigit(line_[i]);
    if (digit < 0) break;
    // 15 hex digits stay below 2^60: any larger chunk is no real download.
    if (i >= 15) throw EQVSocketError(kQVInvalidChunk);
    size = size * 16 + static_cast<std::uint64_t>(digit);
  }
  if (i == 0) throw EQVSocketError(kQVInvalidChunk);
  while (i < line_.size() && (line_[i] == ' ' || line_[i] == '\t'))
    ++i;
  if (i < line_.size() && line_[i] != ';') throw EQVSocketError(kQVInvalidChunk);
  left_ = size;
  state_ = size == 0 ? TState::Trailer : TState::Data;
}

void TQVChunkedDecoder::Feed(const char *bytes, std::size_t count, const TSink &sink) {
  std::size_t at = 0;
  while (at < count && state_ != TState::Done) {
    if (state_ == TState::Data) {
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left_, count - at));
      sink(bytes + at, take);
      at += take;
      left_ -= take;
      if (left_ == 0) state_ = TState::DataEnd;
      continue;
    }
    // The other states read lines ending in LF (a CR before it is dropped).
    const char c = bytes[at++];
    if (c != '\n') {
      line_ += c;
      if (line_.size() > kQVMaxReplyLine) throw EQVSocketError(kQVInvalidChunk);
      continue;
    }
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    switch (state_) {
    case TState::Size:
      SizeLine();
      break;
    case TState::DataEnd:
      // The CR LF that closes a chunk's data; anything else means the sizes lie.
      if (!line_.empty()) throw EQVSocketError(kQVInvalidChunk);
      state_ = TState::Size;
      break;
    case TState::Trailer:
      trailerBytes_ += line_.size() + 2;
      if (trailerBytes_ > kQVMaxHTTPHeaderBytes) throw EQVSocketError(kQVHeaderTooLarge);
      if (line_.empty()) state_ = TState::Done;
      break;
    default:
      break;
    }
    line_.clear();
  }
}

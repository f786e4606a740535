// TQVChunkedDecoder: the body of a reply sent with "Transfer-Encoding:
// chunked", turned back into its bytes as they arrive. Sizes are hex, with
// optional extensions after ';'; the body ends with a zero-size chunk and
// optional trailer lines. Every line is bounded, so a hostile server cannot
// make it grow; malformed framing raises EQVSocketError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TQVChunkedDecoder {
public:
  using TSink = std::function<void(const char *, std::size_t)>;

  // Decodes count bytes, handing the body's bytes to sink. Bytes after the
  // end of the body are ignored.
  void Feed(const char *bytes, std::size_t count, const TSink &sink);
  // True once the last chunk and the trailers have arrived.
  bool Done() const { return state_ == TState::Done; }

private:
  enum class TState { Size, Data, DataEnd, Trailer, Done };
  void SizeLine();

  TState state_ = TState::Size;
  std::string line_;
  std::uint64_t left_ = 0; // bytes of the current chunk still to come
  std::size_t trailerBytes_ = 0;
};

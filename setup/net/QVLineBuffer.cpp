// The reply line buffer.
#include "setup/net/QVLineBuffer.h"

void TQVLineBuffer::Append(const char *bytes, std::size_t count) {
  // Drop consumed lines before growing, so the buffer never holds more than
  // one line plus one read.
  if (start_ > 0 && (start_ == buffer_.size() || start_ > buffer_.size() / 2)) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes, count);
}

TQVLineBuffer::TResult TQVLineBuffer::NextLine(std::string &line) {
  const std::size_t from = start_ + scanned_;
  const std::size_t lf = buffer_.find('\n', from);
  if (lf == std::string::npos) {
    scanned_ = buffer_.size() - start_;
    return scanned_ > maxLine_ ? TResult::TooLong : TResult::Incomplete;
  }
  std::size_t end = lf;
  if (end > start_ && buffer_[end - 1] == '\r') --end;
  if (end - start_ > maxLine_) return TResult::TooLong;
  line.assign(buffer_, start_, end - start_);
  start_ = lf + 1;
  scanned_ = 0;
  return TResult::Line;
}

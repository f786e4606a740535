// Bytes in, lines out: the buffer that HTTP and FTP replies are read through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bytes in, lines out: a line ends at LF, a CR before it is dropped. A line
// longer than the limit is an error, so a hostile peer cannot make it grow.
class TQVLineBuffer {
public:
  enum class TResult { Line, Incomplete, TooLong };
  explicit TQVLineBuffer(std::size_t maxLine) : maxLine_(maxLine) {}
  void Append(const char *bytes, std::size_t count);
  TResult NextLine(std::string &line);
  std::string_view Pending() const { return std::string_view(buffer_).substr(start_); }
  void Clear() { buffer_.clear(), start_ = 0; }
  std::size_t MaxLine() const { return maxLine_; }
  void SetMaxLine(std::size_t maxLine) { maxLine_ = maxLine; }

private:
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t scanned_ = 0; // bytes after start_ known to hold no LF
  std::size_t maxLine_;
};

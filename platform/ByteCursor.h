// A cursor over the bytes of a binary record, with bounds checks and a sticky error.
//
// Contract: every read checks that the bytes are there. The first read that would
// go past the end fails the cursor; from then on nothing moves, every read returns
// 0 (or an empty view) and Ok() stays false, so a reader reads a whole record and
// checks once at the end. Numbers are little-endian unless the cursor is made
// big-endian. Views returned by Bytes and CString point into the cursor's bytes,
// which the caller keeps alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qvos {

// Unchecked little-endian loads, for loops whose bounds were checked as a whole.
inline std::uint16_t LoadLE16(const unsigned char *p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadLE32(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class ByteCursor {
public:
  enum class Order { LittleEndian, BigEndian };

  explicit ByteCursor(std::string_view bytes, Order order = Order::LittleEndian)
      : bytes_(bytes), bigEndian_(order == Order::BigEndian) {}
  ByteCursor(const void *data, std::size_t size, Order order = Order::LittleEndian)
      : ByteCursor(std::string_view(static_cast<const char *>(data), size), order) {}

  // A number of size bytes (1 to 8) in the cursor's byte order; a wider one fails.
  std::uint64_t Unsigned(std::size_t size) {
    if (size > 8) ok_ = false;
    if (!Take(size)) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t at = position_ - size + (bigEndian_ ? i : size - 1 - i);
      value = (value << 8) | static_cast<unsigned char>(bytes_[at]);
    }
    return value;
  }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
  std::uint64_t U64() { return Unsigned(8); }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

  // The next size bytes.
  std::string_view Bytes(std::size_t size) {
    if (!Take(size)) return {};
    return bytes_.substr(position_ - size, size);
  }
  // Bytes up to a zero within the next maxLength + 1 bytes; the zero is read but
  // not returned. Fails when no zero comes in time.
  std::string_view CString(std::size_t maxLength = std::string_view::npos) {
    if (!ok_) return {};
    const std::size_t window =
        maxLength < Remaining() ? maxLength + 1 : Remaining(); // no overflow at npos
    const std::size_t zero = bytes_.substr(position_, window).find('\0');
    if (zero == std::string_view::npos) {
      ok_ = false;
      return {};
    }
    const std::string_view text = bytes_.substr(position_, zero);
    position_ += zero + 1;
    return text;
  }
  void Skip(std::size_t size) { Take(size); }
  // Moves to an offset from the start; an offset past the end fails the cursor.
  void Seek(std::size_t offset) {
    if (!ok_) return;
    if (offset > bytes_.size())
      ok_ = false;
    else
      position_ = offset;
  }

  std::size_t Tell() const { return position_; }
  std::size_t Size() const { return bytes_.size(); }
  std::size_t Remaining() const { return bytes_.size() - position_; }
  bool Ok() const { return ok_; }

private:
  // Advances over size bytes when they are there; else fails and stays put.
  bool Take(std::size_t size) {
    if (!ok_ || size > Remaining()) return ok_ = false;
    position_ += size;
    return true;
  }

  std::string_view bytes_;
  bool bigEndian_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

} // namespace qvos

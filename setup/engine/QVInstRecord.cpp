// Fixed-size record fields.
#include "setup/engine/QVInstRecord.h"

// Overwrites four bytes already present at offset, least significant first; record must already
// reach offset + 4.
void PutRecordInt(std::string &record, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    record[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The length byte comes first, then at most 255 text bytes. The replacement has the same length as
// the text it replaces, so the record size stays the same and the rest of the field keeps its
// bytes.
void PutRecordString(std::string &record, std::size_t offset, std::string_view text) {
  const std::size_t length = text.size() > 255 ? 255 : text.size();
  record[offset] = static_cast<char>(length);
  record.replace(offset + 1, length, text.substr(0, length));
}

std::uint32_t GetRecordInt(std::string_view record, std::size_t offset) {
  std::uint32_t v = 0;
  for (std::size_t i = 4; i-- > 0;)
    v = v << 8 | static_cast<unsigned char>(record[offset + i]);
  return v;
}

std::string GetRecordString(std::string_view record, std::size_t offset) {
  // The length byte cannot point past the 256 bytes of its field.
  const std::size_t length = static_cast<unsigned char>(record[offset]);
  return std::string(record.substr(offset + 1, length));
}

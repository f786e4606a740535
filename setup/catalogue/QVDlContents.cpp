// Item records of download catalogues: decoding, encoding and the sections
// of the parameters text.
#include "setup/catalogue/QVDlContents.h"

#include "foundation/QVLimits.h"
#include "foundation/QVStrings.h"
#include "platform/ByteCursor.h"

#include <array>

namespace {
// 11 lengths of 4 bytes (44), then group, product, flags and size at 4 bytes each and the type at
// 1 byte: 44 + 17 = 61.
constexpr std::size_t kFixedSize = 61; // lengths, group, product, flags, type, size
constexpr std::size_t kLengthCount = 11;

// The section between open and close tags (letter case ignored), with the
// tags' positions; false when the opening tag is missing or not closed.
bool FindSection(std::string_view text, std::string_view open, std::string_view close,
                 std::size_t &begin, std::size_t &end, std::string &inner) {
  // PosFrom is used with 1-based positions and 0 for not found. For "a<size>12</size>": at is 2,
  // start is 7, closing is 10, inner is "12", begin is 1 and end is 16.
  const int at = PosFrom(open, text, 1, false);
  if (at == 0) return false;
  const std::size_t start = static_cast<std::size_t>(at - 1) + open.size();
  // The closing tag is searched only after the opening tag, so a "</size>" before "<size>" is not
  // taken.
  const int closing = PosFrom(close, text, static_cast<int>(start) + 1, false);
  if (closing == 0) return false;
  begin = static_cast<std::size_t>(at - 1);
  end = static_cast<std::size_t>(closing - 1) + close.size();
  inner = std::string(text.substr(start, static_cast<std::size_t>(closing - 1) - start));
  return true;
}

// Loops until no complete section is left, so repeated sections all go. An opening tag without a
// closing tag stays.
void RemoveSection(std::string &text, std::string_view open, std::string_view close) {
  std::size_t begin = 0, end = 0;
  std::string inner;
  while (FindSection(text, open, close, begin, end, inner))
    text.erase(begin, end - begin);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Little-endian: 0x01020304 is written as the bytes 04 03 02 01.
void PutU32(std::string &out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
} // namespace

std::string TQVDlContents::Param() const {
  std::size_t begin = 0, end = 0;
  std::string inner;
  // Only the first section counts; Parameters without one gives "".
  return FindSection(Parameters, "<param>", "</param>", begin, end, inner) ? inner : std::string();
}

TQVDlIntegrity TQVDlContents::Integrity() const {
  TQVDlIntegrity result;
  std::size_t begin = 0, end = 0;
  std::string inner;
  if (FindSection(Parameters, "<size>", "</size>", begin, end, inner)) {
    const std::string digits = Trim(inner);
    // At most 18 digits keeps stoll below the int64 maximum, which has 19 digits, so it cannot
    // overflow. Surrounding blanks are trimmed, but a sign or other characters are rejected.
    bool ok = !digits.empty() && digits.size() <= 18;
    for (const char c : digits)
      ok = ok && c >= '0' && c <= '9';
    if (!ok)
      throw EQVDlContentsError("Item \"" + Title + "\": the size \"" + inner +
                               "\" is not a decimal number");
    result.Size = std::stoll(digits);
  }
  if (FindSection(Parameters, "<sha256>", "</sha256>", begin, end, inner)) {
    const std::string hex = Trim(inner);
    // The length is tested first, so only 32-byte digests are accepted; DigestFromHex returns ""
    // for any non-hex pair, which leads to the same error.
    result.SHA256 = hex.size() == 64 ? DigestFromHex(hex) : std::string();
    if (result.SHA256.empty())
      throw EQVDlContentsError("Item \"" + Title + "\": the SHA-256 \"" + inner +
                               "\" is not 64 hexadecimal digits");
  }
  return result;
}

void TQVDlContents::SetIntegrity(const TQVDlIntegrity &integrity) {
  // Old sections are removed before appending, so repeated calls leave one of each. A value that
  // is not given (-1 or empty) only removes its section.
  RemoveSection(Parameters, "<size>", "</size>");
  RemoveSection(Parameters, "<sha256>", "</sha256>");
  if (integrity.Size >= 0) Parameters += "<size>" + std::to_string(integrity.Size) + "</size>";
  if (!integrity.SHA256.empty())
    Parameters += "<sha256>" + DigestToHex(integrity.SHA256) + "</sha256>";
}

TQVDlContents ReadItemRecord(std::string_view bytes) {
  // The size limit is checked before any decoding, so an oversized record is rejected without
  // reading its head.
  if (static_cast<std::int64_t>(bytes.size()) > kQVMaxCatalogueItemSize)
    throw EQVDlContentsError("Item record of " + std::to_string(bytes.size()) +
                             " bytes is larger than " + std::to_string(kQVMaxCatalogueItemSize));
  qvos::ByteCursor cursor(bytes);
  std::array<std::uint32_t, kLengthCount> lengths{};
  for (auto &length : lengths)
    length = cursor.U32();
  TQVDlContents item;
  item.Group = cursor.I32();
  item.Product = cursor.I32();
  item.Flags = cursor.U32();
  item.ItemType = cursor.U8();
  item.Size = cursor.U32();
  // A single test after the head: the cursor's Ok() turns false when any of the fixed reads ran
  // past the end.
  if (!cursor.Ok())
    throw EQVDlContentsError("Item record of " + std::to_string(bytes.size()) +
                             " bytes is shorter than its " + std::to_string(kFixedSize) +
                             "-byte head");
  // All lengths against what is left, before any string is taken.
  std::uint64_t total = 0;
  // The sum is 64-bit, so eleven 32-bit lengths cannot overflow it. Checking the total here means
  // each Bytes() call below stays within the record.
  for (const std::uint32_t length : lengths)
    total += length;
  if (total > cursor.Remaining())
    throw EQVDlContentsError("Item record holds " + std::to_string(cursor.Remaining()) +
                             " bytes after its head, its lengths add up to " +
                             std::to_string(total));
  std::string *const strings[] = {&item.Required,    &item.Excluded,    &item.Title,
                                  &item.Version,     &item.Description, &item.FTPServer,
                                  &item.DownloadURL, &item.InfoURL,     &item.LocalPath,
                                  &item.Parameters,  &item.Picture};
  // Strings are taken in the order of the lengths. The picture is the eleventh, and any bytes
  // after it are left unread.
  for (std::size_t i = 0; i < kLengthCount; ++i)
    *strings[i] = std::string(cursor.Bytes(lengths[i]));
  return item;
}

std::string WriteItemRecord(const TQVDlContents &item) {
  const std::string *const strings[] = {&item.Required,    &item.Excluded,    &item.Title,
                                        &item.Version,     &item.Description, &item.FTPServer,
                                        &item.DownloadURL, &item.InfoURL,     &item.LocalPath,
                                        &item.Parameters,  &item.Picture};
  std::string out;
  std::size_t total = kFixedSize;
  // Lengths are written first, in the same order ReadItemRecord reads them; total only sizes the
  // reserve.
  for (const std::string *s : strings) {
    if (s->size() > UINT32_MAX) throw EQVDlContentsError("Item field longer than 4 GiB");
    PutU32(out, static_cast<std::uint32_t>(s->size()));
    total += s->size();
  }
  out.reserve(total);
  // Signed group and product are stored as their two's-complement bits, which I32() reads back
  // unchanged.
  PutU32(out, static_cast<std::uint32_t>(item.Group));
  PutU32(out, static_cast<std::uint32_t>(item.Product));
  PutU32(out, item.Flags);
  out.push_back(static_cast<char>(item.ItemType));
  PutU32(out, item.Size);
  for (const std::string *s : strings)
    out += *s;
  return out;
}

std::vector<std::string> SplitFields(std::string_view text, std::string_view separators) {
  std::vector<std::string> fields;
  std::string current;
  for (const char c : text) {
    if (separators.find(c) != std::string_view::npos) {
      // Empty runs are skipped: "a,,b" gives {"a", "b"}. current is cleared after the move because
      // a moved-from string is left in an unspecified state.
      if (!current.empty()) fields.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) fields.push_back(std::move(current));
  return fields;
}

std::vector<std::string> ProductList(std::string_view text) {
  // Commas, spaces, tabs and line ends all separate: "1, 2\n3" gives {"1", "2", "3"}.
  return SplitFields(text, ", \t\r\n");
}

std::string DigestToHex(std::string_view digest) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const char c : digest) {
    const auto byte = static_cast<unsigned char>(c);
    // Lowercase, high nibble first: the byte 0xAB becomes "ab".
    hex.push_back(digits[byte >> 4]);
    hex.push_back(digits[byte & 15]);
  }
  return hex;
}

std::string DigestFromHex(std::string_view hex) {
  // An odd length gives "" before any pair is decoded, so the loop never reads past the end.
  if (hex.size() % 2 != 0) return {};
  std::string digest;
  digest.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) return {};
    digest.push_back(static_cast<char>(high * 16 + low));
  }
  return digest;
}

// Installation objects and their stored records.
#include "setup/engine/QVInstObject.h"

namespace {

// Appends v as four bytes, least significant first; for example 0x01020304 becomes 04 03 02 01.
void PutLE32(std::string &out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads the four bytes from at to at+3 as a little-endian number, the reverse of PutLE32; the
// caller must make sure all four bytes exist, which LoadRecord does by checking the head size
// first.
std::uint32_t GetLE32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

} // namespace

// A CR LF pair counts as one break, and the loop stops once start reaches the end; so "a\r\n"
// gives ["a"], "a\r\n\r\n" gives ["a", ""], and an empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// JoinLines(["a", ""]) gives "a\r\n\r\n", which SplitLines turns back into ["a", ""].
std::string JoinLines(const std::vector<std::string> &lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  // A final empty line needs its own break, or splitting would drop it.
  if (!lines.empty() && lines.back().empty()) out += "\r\n";
  return out;
}

std::vector<std::string> TQVInstallObject::LineList() const {
  return SplitLines(Lines);
}

std::string TQVInstallObject::Line(std::size_t index) const {
  const std::vector<std::string> lines = LineList();
  return index < lines.size() ? lines[index] : std::string();
}

// Head bytes: 0 Stage, 1 Option, 2–5 FileIndex, 6 Action, 7 UndoAction, 8–11 Value, 12 Condition,
// 13–16 Extra; this is 17 bytes, the same as QVObjectHeadLayout2. SourcePath is not stored.
std::string TQVInstallObject::StoreRecord() const {
  std::string out;
  out.reserve(QVObjectHeadLayout2 + Lines.size());
  out += static_cast<char>(Stage);
  out += static_cast<char>(Option);
  PutLE32(out, static_cast<std::uint32_t>(FileIndex));
  out += static_cast<char>(Action);
  out += static_cast<char>(UndoAction);
  PutLE32(out, Value);
  out += static_cast<char>(Condition);
  PutLE32(out, Extra);
  out += Lines;
  return out;
}

// The field offsets are the ones StoreRecord writes. Layout 1 stops after Value at byte 11, so its
// Lines start at byte 12.
TQVInstallObject TQVInstallObject::LoadRecord(std::string_view bytes, bool layout2) {
  const std::size_t head = layout2 ? QVObjectHeadLayout2 : QVObjectHeadLayout1;
  if (bytes.size() < head)
    throw EQVInstFormatError("Installation object record of " + std::to_string(bytes.size()) +
                             " bytes is shorter than its " + std::to_string(head) + "-byte head");
  TQVInstallObject o;
  o.Stage = static_cast<std::uint8_t>(bytes[0]);
  o.Option = static_cast<std::uint8_t>(bytes[1]);
  o.FileIndex = static_cast<std::int32_t>(GetLE32(bytes, 2));
  o.Action = static_cast<std::uint8_t>(bytes[6]);
  o.UndoAction = static_cast<std::uint8_t>(bytes[7]);
  o.Value = GetLE32(bytes, 8);
  if (layout2) {
    o.Condition = static_cast<std::uint8_t>(bytes[12]);
    o.Extra = GetLE32(bytes, 13);
  }
  // Everything after the head is Lines, which may be empty.
  o.Lines = std::string(bytes.substr(head));
  return o;
}

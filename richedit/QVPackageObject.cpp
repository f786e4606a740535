// The OLE 1 "Package" object stream.
#include "richedit/QVPackageObject.h"

#include "platform/ByteCursor.h"

#include <cstdint>
#include <string_view>

namespace {

constexpr std::uint32_t kOleVersion = 0x00000501;
constexpr std::uint32_t kEmbedded = 2;

void Put32(std::string &out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string &out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
// A length-prefixed string: its length with the closing NUL, then the bytes.
void PutLengthString(std::string &out, const std::string &s) {
  Put32(out, s.empty() ? 0 : static_cast<std::uint32_t>(s.size() + 1));
  if (!s.empty()) {
    out += s;
    out += '\0';
  }
}

// A length-prefixed string as PutLengthString writes it, without its NUL.
std::string_view LengthString(qvos::ByteCursor &cursor) {
  const std::uint32_t n = cursor.U32();
  std::string_view s = cursor.Bytes(n);
  if (!s.empty() && s.back() == '\0') s.remove_suffix(1);
  return s;
}

} // namespace

std::string MakePackageObjectData(const std::string &label, const std::string &path,
                                  const std::string &bytes) {
  std::string native;
  Put16(native, 2);
  native += label + '\0';
  native += path + '\0';
  Put32(native, 0x00030000); // an embedded file, not a command line
  Put32(native, static_cast<std::uint32_t>(path.size() + 1));
  native += path + '\0';
  Put32(native, static_cast<std::uint32_t>(bytes.size()));
  native += bytes;

  std::string out;
  Put32(out, kOleVersion);
  Put32(out, kEmbedded);
  PutLengthString(out, "Package");
  PutLengthString(out, ""); // topic
  PutLengthString(out, ""); // item
  Put32(out, static_cast<std::uint32_t>(native.size()));
  out += native;
  Put32(out, kOleVersion); // no presentation
  Put32(out, 0);
  return out;
}

bool ReadPackageObjectData(const std::string &objectData, std::string &label, std::string &bytes) {
  qvos::ByteCursor r(objectData);
  r.U32(); // OLE version
  if (r.U32() != kEmbedded || LengthString(r) != "Package") return false;
  LengthString(r); // topic
  LengthString(r); // item
  const std::uint32_t nativeSize = r.U32();
  if (!r.Ok() || nativeSize > r.Remaining()) return false;
  qvos::ByteCursor n(r.Bytes(nativeSize));
  if (n.U16() != 2) return false;
  label = n.CString();
  n.CString(); // original path
  n.U32();     // an embedded file, not a command line
  const std::uint32_t tempLength = n.U32();
  n.Bytes(tempLength); // the path of the temporary copy
  const std::uint32_t size = n.U32();
  bytes = n.Bytes(size);
  return n.Ok();
}

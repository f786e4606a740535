// The OLE 1 "Package" object stream.
#include "richedit/QVPackageObject.h"

#include <cstdint>
#include <cstring>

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

// A cursor over the data that fails once and stays failed.
struct Reader {
  const std::string &data;
  std::size_t pos = 0;
  bool ok = true;
  std::uint32_t U32() {
    if (!ok || data.size() - pos < 4) return ok = false, 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[pos + i])) << (8 * i);
    pos += 4;
    return v;
  }
  std::uint16_t U16() {
    if (!ok || data.size() - pos < 2) return ok = false, 0;
    const auto v = static_cast<std::uint16_t>(static_cast<unsigned char>(data[pos]) |
                                              static_cast<unsigned char>(data[pos + 1]) << 8);
    pos += 2;
    return v;
  }
  std::string Bytes(std::size_t n) {
    if (!ok || data.size() - pos < n) return ok = false, std::string();
    std::string s = data.substr(pos, n);
    pos += n;
    return s;
  }
  std::string CString() {
    const std::size_t end = ok ? data.find('\0', pos) : std::string::npos;
    if (end == std::string::npos) return ok = false, std::string();
    std::string s = data.substr(pos, end - pos);
    pos = end + 1;
    return s;
  }
  std::string LengthString() {
    const std::uint32_t n = U32();
    if (n == 0) return {};
    std::string s = Bytes(n);
    if (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
  }
};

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
  Reader r{objectData};
  r.U32();
  if (r.U32() != kEmbedded || r.LengthString() != "Package") return false;
  r.LengthString();
  r.LengthString();
  const std::uint32_t nativeSize = r.U32();
  if (!r.ok || nativeSize > objectData.size() - r.pos) return false;
  const std::string native = r.Bytes(nativeSize);
  Reader n{native};
  if (n.U16() != 2) return false;
  label = n.CString();
  n.CString(); // original path
  n.U32();
  const std::uint32_t tempLength = n.U32();
  n.Bytes(tempLength);
  const std::uint32_t size = n.U32();
  bytes = n.Bytes(size);
  return n.ok;
}

// Text conversions on iconv.
#include "spell/SpellCodec.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <iconv.h>

namespace {

// The native byte order matches char16_t in memory, so Bytes and Units can copy raw bytes with no
// byte-order mark.
constexpr const char *kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// The name iconv knows for an encoding as a dictionary names it.
std::string IconvName(const std::string &name) {
  std::string upper = name;
  for (char &c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  // "ISO8859-15" -> "ISO-8859-15": substr(8) drops the eight-character prefix.
  if (upper.rfind("ISO8859-", 0) == 0) return "ISO-8859-" + upper.substr(8);
  // "MICROSOFT-CP1251" -> substr(10) -> "CP1251".
  if (upper.rfind("MICROSOFT-CP", 0) == 0) return upper.substr(10);
  if (upper == "TIS620-2533") return "TIS-620";
  if (upper == "UTF8") return "UTF-8";
  return upper;
}

iconv_t Handle(void *h) {
  return static_cast<iconv_t>(h);
}

// Converts all of in; false at the first sequence the target cannot hold,
// unless replace is set: then it stands in for the bytes that could not be
// read, one input unit (unitSize bytes) at a time.
bool Convert(iconv_t cd, std::string_view in, std::string &out, std::size_t unitSize,
             const std::string *replace) {
  out.clear();
  // Resets the shift state so that nothing left by a previous call carries into this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char *src = const_cast<char *>(in.data());
  std::size_t srcLeft = in.size();
  // The size only needs to be reasonable: on E2BIG the filled part is kept and the loop resumes
  // where iconv stopped.
  std::string buffer(in.size() * 2 + 16, '\0');
  while (srcLeft > 0) {
    char *dst = buffer.data();
    std::size_t dstLeft = buffer.size();
    const std::size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // iconv advances src and dst even when it fails, so the part already converted is kept before
    // the error is looked at.
    out.append(buffer.data(), buffer.size() - dstLeft);
    // Any return other than -1 means all the input was consumed.
    if (done != std::size_t(-1)) break;
    if (errno == E2BIG) continue;
    if (!replace) return false;
    // EILSEQ or EINVAL: an invalid or unfinished sequence.
    out += *replace;
    // Decode passes unitSize 1, so each bad byte becomes one U+FFFD: UTF-8 "a", 0xFF, "b" gives
    // "a", U+FFFD, "b"; min covers fewer bytes than a unit being left.
    const std::size_t skip = std::min(unitSize, srcLeft);
    src += skip;
    srcLeft -= skip;
    // The state is reset after the skip so that the rest is read from the initial state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // The closing shift sequence of a stateful encoding.
  char *dst = buffer.data();
  std::size_t dstLeft = buffer.size();
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buffer.data(), buffer.size() - dstLeft);
  return true;
}

std::string Bytes(std::u16string_view text) {
  return std::string(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(char16_t));
}

std::u16string Units(const std::string &bytes) {
  // Integer division drops an odd trailing byte, and the copy stops at the last whole unit.
  std::u16string out(bytes.size() / sizeof(char16_t), u'\0');
  std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(out.size() * sizeof(char16_t)),
            reinterpret_cast<char *>(out.data()));
  return out;
}

const std::string &ReplacementUtf16() {
  static const std::string bytes = Bytes(u"\uFFFD");
  return bytes;
}

} // namespace

TSpellCodec::TSpellCodec(const std::string &encoding, const std::string &what)
    : encoding_(encoding) {
  const std::string name = IconvName(encoding);
  toEncoding_ = iconv_open(name.c_str(), kUtf16);
  fromEncoding_ = iconv_open(kUtf16, name.c_str());
  if (toEncoding_ == reinterpret_cast<void *>(-1) ||
      fromEncoding_ == reinterpret_cast<void *>(-1)) {
    // Only the handle that did open is closed; the destructor does not run after a throw, so this
    // is the only place to close it.
    if (toEncoding_ != reinterpret_cast<void *>(-1)) iconv_close(Handle(toEncoding_));
    if (fromEncoding_ != reinterpret_cast<void *>(-1)) iconv_close(Handle(fromEncoding_));
    throw ESpellEncoding("The encoding " + encoding + " of " + what + " is not supported.");
  }
}

TSpellCodec::~TSpellCodec() {
  iconv_close(Handle(toEncoding_));
  iconv_close(Handle(fromEncoding_));
}

bool TSpellCodec::Encode(std::u16string_view text, std::string &out) {
  return Convert(Handle(toEncoding_), Bytes(text), out, sizeof(char16_t), nullptr);
}

std::u16string TSpellCodec::Decode(std::string_view bytes) {
  std::string units;
  Convert(Handle(fromEncoding_), bytes, units, 1, &ReplacementUtf16());
  return Units(units);
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // thread_local gives each thread its own iconv handles, which hold conversion state; the codec
  // is built on first use in that thread.
  thread_local TSpellCodec utf8("UTF-8");
  std::string out;
  if (utf8.Encode(text, out)) return out;
  // Lone surrogates: each becomes U+FFFD.
  std::u16string clean(text);
  for (std::size_t i = 0; i < clean.size(); ++i) {
    // A high surrogate followed by a low one is a valid pair and is skipped whole with ++i; D83D
    // DE00 stays, while a lone DC00, or D800 before 'a', becomes FFFD.
    const bool high = clean[i] >= 0xD800 && clean[i] <= 0xDBFF;
    const bool low = clean[i] >= 0xDC00 && clean[i] <= 0xDFFF;
    if (high && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF)
      ++i;
    else if (high || low)
      clean[i] = 0xFFFD;
  }
  utf8.Encode(clean, out);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  thread_local TSpellCodec utf8("UTF-8");
  return utf8.Decode(text);
}

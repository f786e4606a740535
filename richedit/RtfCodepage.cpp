// Code pages of RTF text: the numbers that RTF words name, and decoding tables
// built from iconv once per code page and process.
#include "richedit/RtfCodepage.h"

#include "foundation/QVCodepage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <mutex>
#include <string>

struct TRtfCodepage::Row {
  std::array<std::uint32_t, 256> Trail{}; // 0: no character
};

namespace {

// The iconv name of a code page, empty when there is none to try.
std::string IconvName(int codepage) {
  switch (codepage) {
  case 10000:
    return "MACINTOSH";
  case 10007:
    return "MAC-CYRILLIC";
  case 10029:
    return "MAC-CENTRALEUROPE";
  case 10079:
    return "MAC-IS";
  case 1361:
    return "JOHAB";
  case 20866:
    return "KOI8-R";
  case 21866:
    return "KOI8-U";
  case 20932:
  case 51932:
    return "EUC-JP";
  case 51949:
    return "EUC-KR";
  default:
    break;
  }
  if (codepage >= 28591 && codepage <= 28606) return "ISO-8859-" + std::to_string(codepage - 28590);
  if (codepage > 0 && codepage < 65536) return "CP" + std::to_string(codepage);
  return {};
}

// The code page whose tables stand for another: the Mac double-byte code pages
// extend the Windows ones, GB 18030's two-byte part is GBK.
int Substitute(int codepage) {
  switch (codepage) {
  case 10001:
    return 932;
  case 10002:
    return 950;
  case 10003:
    return 949;
  case 10008:
  case 54936:
    return 936;
  case kRtfSymbolCodepage:
    return kRtfWindows1252;
  default:
    return codepage;
  }
}

enum class Outcome { Character, Incomplete, Invalid };

// Converts bytes alone, from the initial state, to at most one code point.
Outcome Convert(iconv_t cd, const unsigned char *bytes, std::size_t count, std::uint32_t &cp) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char32_t out[4] = {};
  char *in = const_cast<char *>(reinterpret_cast<const char *>(bytes));
  std::size_t inLeft = count;
  char *outPtr = reinterpret_cast<char *>(out);
  std::size_t outLeft = sizeof out;
  if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
    return errno == EINVAL ? Outcome::Incomplete : Outcome::Invalid;
  // Code pages that combine marks (1255, 1258) hold a character back until the end.
  if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
    return Outcome::Invalid;
  if (sizeof out - outLeft != sizeof(char32_t)) return Outcome::Invalid;
  cp = static_cast<std::uint32_t>(out[0]);
  return cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? Outcome::Invalid : Outcome::Character;
}

} // namespace

int RtfCharsetCodepage(int charset) {
  switch (charset) {
  case 0:
    return kRtfWindows1252;
  case 2:
    return kRtfSymbolCodepage;
  case 77:
    return 10000; // Mac Roman
  case 78:
    return 10001; // Mac Japanese
  case 79:
    return 10003; // Mac Korean
  case 80:
    return 10008; // Mac Simplified Chinese
  case 81:
    return 10002; // Mac Traditional Chinese
  case 83:
    return 10005; // Mac Hebrew
  case 84:
    return 10004; // Mac Arabic
  case 85:
    return 10006; // Mac Greek
  case 86:
    return 10081; // Mac Turkish
  case 87:
    return 10021; // Mac Thai
  case 88:
    return 10029; // Mac Central European
  case 89:
    return 10007; // Mac Cyrillic
  case 128:
    return 932; // Shift JIS
  case 129:
    return 949; // Hangul
  case 130:
    return 1361; // Johab
  case 134:
    return 936; // GB 2312
  case 136:
    return 950; // Big5
  case 161:
    return 1253; // Greek
  case 162:
    return 1254; // Turkish
  case 163:
    return 1258; // Vietnamese
  case 177:
    return 1255; // Hebrew
  case 178:
    return 1256; // Arabic
  case 186:
    return 1257; // Baltic
  case 204:
    return 1251; // Cyrillic
  case 222:
    return 874; // Thai
  case 238:
    return 1250; // Central European
  case 254:
    return 437; // PC
  case 255:
    return 850; // OEM
  default:
    return 0;
  }
}

int RtfDocumentCodepage(long long number) {
  return number > 0 && number < 65536 ? static_cast<int>(number) : 0;
}

TRtfCodepage::~TRtfCodepage() = default;

std::uint32_t TRtfCodepage::Pair(unsigned char lead, unsigned char trail) const {
  const Row *row = rows_[lead].get();
  return row ? row->Trail[trail] : 0;
}

std::unique_ptr<TRtfCodepage> TRtfCodepage::Make(int codepage) {
  std::unique_ptr<TRtfCodepage> table(new TRtfCodepage());
  if (!table->Fill(codepage)) return nullptr;
  for (int b = 0; b < 256; ++b) {
    const std::uint32_t cp = table->single_[b];
    const int ansi = cp == 0x2011 ? '-' : UnicodeToCp1252(cp);
    table->ansi_[b] = static_cast<char>(ansi < 0 ? '?' : ansi);
    std::string utf8;
    AppendUtf8(utf8, cp);
    std::copy(utf8.begin(), utf8.end(), table->utf8_[b].begin());
    table->utf8Length_[b] = static_cast<std::uint8_t>(utf8.size());
  }
  return table;
}

// The tables of the characters; false when iconv cannot convert the code page.
bool TRtfCodepage::Fill(int codepage) {
  number_ = codepage;
  windows1252_ = codepage == kRtfWindows1252 || codepage == kRtfSymbolCodepage;
  for (int b = 0; b < 256; ++b) {
    length_[b] = 1;
    single_[b] = b < 0x80 ? static_cast<std::uint32_t>(b) : 0xFFFD;
  }
  if (windows1252_) {
    for (int b = 0x80; b < 256; ++b)
      single_[b] = Cp1252ToUnicode(static_cast<unsigned char>(b));
    return true;
  }
  if (codepage == kRtfUtf8) {
    for (int b = 0xC2; b <= 0xF4; ++b)
      length_[b] = static_cast<std::uint8_t>(b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4);
    return true;
  }
  const std::string name = IconvName(Substitute(codepage));
  const iconv_t cd =
      name.empty() ? reinterpret_cast<iconv_t>(-1) : iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  for (int b = 0x80; b < 256; ++b) {
    const unsigned char lead = static_cast<unsigned char>(b);
    std::uint32_t cp = 0;
    switch (Convert(cd, &lead, 1, cp)) {
    case Outcome::Character:
      single_[b] = cp < 0x20 ? 0xFFFD : cp; // a control character is no text
      break;
    case Outcome::Invalid:
      break;
    case Outcome::Incomplete: {
      auto row = std::make_unique<Row>();
      for (int t = 0x20; t < 256; ++t) {
        const unsigned char pair[2] = {lead, static_cast<unsigned char>(t)};
        if (Convert(cd, pair, 2, cp) == Outcome::Character) row->Trail[t] = cp;
      }
      rows_[b] = std::move(row);
      length_[b] = 2;
      break;
    }
    }
  }
  iconv_close(cd);
  return true;
}

const TRtfCodepage &TRtfCodepage::Get(int codepage) {
  static std::mutex mutex;
  // A code page that iconv cannot convert maps to Windows-1252's tables, so that
  // it is tried once only.
  static std::map<int, std::shared_ptr<const TRtfCodepage>> tables;
  const std::lock_guard<std::mutex> lock(mutex);
  auto it = tables.find(codepage);
  if (it != tables.end()) return *it->second;
  std::shared_ptr<const TRtfCodepage> table = Make(codepage);
  if (!table) {
    it = tables.find(kRtfWindows1252);
    table = it != tables.end()
                ? it->second
                : tables.emplace(kRtfWindows1252, Make(kRtfWindows1252)).first->second;
  }
  return *tables.emplace(codepage, std::move(table)).first->second;
}

void TRtfTextDecoder::Switch(int codepage) {
  table_ = &TRtfCodepage::Get(codepage);
  number_ = codepage;
}

std::uint32_t TRtfTextDecoder::Utf8Sequence() const {
  std::uint32_t cp = bytes_[0] & (need_ == 2 ? 0x1F : need_ == 3 ? 0x0F : 0x07);
  for (int i = 1; i < need_; ++i)
    cp = (cp << 6) | (bytes_[i] & 0x3F);
  static constexpr std::uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[need_] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

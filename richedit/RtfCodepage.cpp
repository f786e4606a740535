// Code pages of RTF text: the numbers that RTF words name, and decoding tables
// built from iconv once per code page and process.
#include "richedit/RtfCodepage.h"

#include "foundation/QVCodepage.h"
#include "richedit/RtfKeywords.h"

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

// Character sets (\fcharset) and the code pages they name; the list reads better
// packed than one a line.
struct CharsetCodepage {
  int Charset, Codepage;
};
// clang-format off
constexpr CharsetCodepage kCharsets[] = {
    {0, kRtfWindows1252}, {2, kRtfSymbolCodepage},
    // Mac: Roman, Japanese, Korean, Simplified and Traditional Chinese, Hebrew,
    // Arabic, Greek, Turkish, Thai, Central European, Cyrillic.
    {77, 10000}, {78, 10001}, {79, 10003}, {80, 10008}, {81, 10002}, {83, 10005},
    {84, 10004}, {85, 10006}, {86, 10081}, {87, 10021}, {88, 10029}, {89, 10007},
    // Windows: Shift JIS, Hangul, Johab, GB 2312, Big5.
    {128, 932}, {129, 949}, {130, 1361}, {134, 936}, {136, 950},
    // Windows: Greek, Turkish, Vietnamese, Hebrew, Arabic, Baltic, Cyrillic, Thai,
    // Central European; DOS: PC (437) and OEM (850).
    {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
    {204, 1251}, {222, 874}, {238, 1250}, {254, 437}, {255, 850},
};
// clang-format on

// Code pages whose iconv name is not "CP" and the number, and code pages read
// through the tables of another: the Mac double-byte ones extend the Windows
// ones, GB 18030's two-byte part is GBK.
struct IconvCodepage {
  int Codepage;
  const char *Name;
  int ReadAs; // 0: itself
};
constexpr IconvCodepage kIconv[] = {
    {10000, "MACINTOSH", 0}, {10007, "MAC-CYRILLIC", 0}, {10029, "MAC-CENTRALEUROPE", 0},
    {10079, "MAC-IS", 0},    {1361, "JOHAB", 0},         {20866, "KOI8-R", 0},
    {21866, "KOI8-U", 0},    {20932, "EUC-JP", 0},       {51932, "EUC-JP", 0},
    {51949, "EUC-KR", 0},    {10001, nullptr, 932},      {10002, nullptr, 950},
    {10003, nullptr, 949},   {10008, nullptr, 936},      {54936, nullptr, 936},
};

// The DOS and Windows code pages that iconv knows as "CP" and the number.
// clang-format off
constexpr int kCpNamed[] = {437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864,
                            865, 866, 869, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253,
                            1254, 1255, 1256, 1257, 1258};
// clang-format on

// The iconv name of a code page, empty when there is none to try. Only code pages
// that documents name are tried: a number nobody uses costs no lookup.
std::string IconvName(int codepage) {
  for (const IconvCodepage &c : kIconv)
    if (c.Codepage == codepage) return c.Name ? c.Name : IconvName(c.ReadAs);
  if (codepage >= 28591 && codepage <= 28606) return "ISO-8859-" + std::to_string(codepage - 28590);
  for (const int known : kCpNamed)
    if (known == codepage) return "CP" + std::to_string(codepage);
  return {};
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
  for (const CharsetCodepage &c : kCharsets)
    if (c.Charset == charset) return c.Codepage;
  return 0;
}

int RtfCodepageNumber(long long number) {
  return number > 0 && number < 65536 ? static_cast<int>(number) : 0;
}

int RtfDocumentCodepage(const TRtfKeyword &keyword, long long value) {
  switch (keyword.Id) {
  case TRtfWord::ansicpg:
    return RtfCodepageNumber(value);
  case TRtfWord::ansi:
    return kRtfWindows1252;
  case TRtfWord::mac:
    return 10000;
  case TRtfWord::pc:
    return 437;
  case TRtfWord::pca:
    return 850;
  default:
    return 0;
  }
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
  const std::string name = IconvName(codepage);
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
  // The gathered bytes are one sequence of the lead's length; when they are
  // not valid UTF-8 they count as one U+FFFD together.
  const std::string_view sequence(reinterpret_cast<const char *>(bytes_.data()), need_);
  std::size_t end = 0;
  const std::uint32_t cp = NextUtf8(sequence, end, kUtf8Invalid);
  return cp == kUtf8Invalid || end != need_ ? 0xFFFD : cp;
}

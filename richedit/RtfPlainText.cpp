// Plain-text extraction: a table-driven scanner that copies runs of text in one
// piece and jumps over skipped destinations by counting braces.
#include "richedit/RtfPlainText.h"

#include "foundation/QVLimits.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kMaxDepth = kQVMaxRtfDepth;

enum class WordKind : std::uint8_t {
  Ignore,
  Par,
  Tab,
  Unicode,
  UnicodeSkip,
  Binary,
  Skip, // a destination without text
  Char, // a special character in WordChar
};

struct WordInfo {
  WordKind kind;
  std::uint32_t ch = 0;
};

WordInfo Classify(std::string_view w) {
  if (w.empty()) return {WordKind::Ignore};
  switch (w[0]) {
  case 'a':
    if (w == "annotation" || w == "atnid" || w == "atnauthor" || w == "author" || w == "aftnsep" ||
        w == "aftnsepc" || w == "aftncn")
      return {WordKind::Skip};
    break;
  case 'b':
    if (w == "bin") return {WordKind::Binary};
    if (w == "bullet") return {WordKind::Char, 0x2022};
    if (w == "bkmkstart" || w == "bkmkend" || w == "background" || w == "blipuid")
      return {WordKind::Skip};
    break;
  case 'c':
    if (w == "cell") return {WordKind::Tab};
    if (w == "colortbl" || w == "comment" || w == "colorschememapping") return {WordKind::Skip};
    break;
  case 'd':
    if (w == "datastore" || w == "doccomm" || w == "docvar" || w == "defchp" || w == "defpap")
      return {WordKind::Skip};
    break;
  case 'e':
    if (w == "emdash") return {WordKind::Char, 0x2014};
    if (w == "endash") return {WordKind::Char, 0x2013};
    if (w == "emspace" || w == "enspace") return {WordKind::Char, ' '};
    break;
  case 'f':
    if (w == "fonttbl" || w == "fldinst" || w == "footer" || w == "footerl" || w == "footerr" ||
        w == "footerf" || w == "footnote" || w == "filetbl" || w == "fldtype" || w == "ftnsep" ||
        w == "ftnsepc" || w == "ftncn")
      return {WordKind::Skip};
    break;
  case 'g':
    if (w == "generator") return {WordKind::Skip};
    break;
  case 'h':
    if (w == "header" || w == "headerl" || w == "headerr" || w == "headerf")
      return {WordKind::Skip};
    break;
  case 'i':
    if (w == "info") return {WordKind::Skip};
    break;
  case 'k':
    if (w == "keywords") return {WordKind::Skip};
    break;
  case 'l':
    if (w == "line") return {WordKind::Par};
    if (w == "lquote") return {WordKind::Char, 0x2018};
    if (w == "ldblquote") return {WordKind::Char, 0x201C};
    if (w == "listtext" || w == "listtable" || w == "listoverridetable" || w == "latentstyles" ||
        w == "listpicture")
      return {WordKind::Skip};
    break;
  case 'm':
    if (w == "mmathPr") return {WordKind::Skip};
    break;
  case 'n':
    if (w == "nestcell") return {WordKind::Tab};
    if (w == "nestrow") return {WordKind::Par};
    if (w == "nonshppict") return {WordKind::Skip};
    break;
  case 'o':
    if (w == "objdata" || w == "objclass" || w == "objalias" || w == "objsect" || w == "objtime" ||
        w == "objname" || w == "operator")
      return {WordKind::Skip};
    break;
  case 'p':
    if (w == "par" || w == "page") return {WordKind::Par};
    if (w == "pict" || w == "pntext" || w == "pn" || w == "pnseclvl" || w == "pgdsctbl" ||
        w == "private" || w == "picprop")
      return {WordKind::Skip};
    break;
  case 'r':
    if (w == "row") return {WordKind::Par};
    if (w == "rquote") return {WordKind::Char, 0x2019};
    if (w == "rdblquote") return {WordKind::Char, 0x201D};
    if (w == "revtbl" || w == "rsidtbl") return {WordKind::Skip};
    break;
  case 's':
    if (w == "sect") return {WordKind::Par};
    if (w == "stylesheet" || w == "shpinst" || w == "subject") return {WordKind::Skip};
    break;
  case 't':
    if (w == "tab") return {WordKind::Tab};
    if (w == "tc" || w == "txe" || w == "template" || w == "title" || w == "themedata")
      return {WordKind::Skip};
    break;
  case 'u':
    if (w == "u") return {WordKind::Unicode};
    if (w == "uc") return {WordKind::UnicodeSkip};
    if (w == "userprops") return {WordKind::Skip};
    break;
  case 'w':
    if (w == "wgrffmtfilter") return {WordKind::Skip};
    break;
  case 'x':
    if (w == "xe" || w == "xmlnstbl") return {WordKind::Skip};
    break;
  default:
    break;
  }
  return {WordKind::Ignore};
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes that end a run of text: group and control characters, line ends and other
// controls (dropped), and in UTF-8 output the bytes that need converting.
constexpr std::array<bool, 256> StopTable(bool utf8) {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c)
    t[c] = c != '\t';
  t['\\'] = t['{'] = t['}'] = true;
  if (utf8)
    for (int c = 0x80; c < 0x100; ++c)
      t[c] = true;
  return t;
}

template <bool Utf8> class Extractor {
public:
  explicit Extractor(std::string_view in) : in_(in) {}
  std::string Run();

private:
  // Control characters other than tab ("\u1", "\'01") are not text.
  void Put(std::uint32_t cp) {
    if (cp < 0x20 && cp != '\t') return;
    if constexpr (Utf8) {
      RtfAppendUtf8(out_, cp);
    } else {
      const int b = RtfUnicodeToCp1252(cp);
      out_ += static_cast<char>(b < 0 ? '?' : b);
    }
  }
  void PutByte(unsigned char b) {
    if (b < 0x20 && b != '\t') return;
    if constexpr (Utf8)
      RtfAppendUtf8(out_, RtfCp1252ToUnicode(b));
    else
      out_ += static_cast<char>(b);
  }
  void Open() {
    skip_ = 0;
    if (depth_ < kMaxDepth) ucStack_.push_back(uc_);
    ++depth_;
  }
  bool Close() { // false at the end of the outermost group
    skip_ = 0;
    if (depth_ == 0) return false;
    --depth_;
    if (depth_ < kMaxDepth) {
      uc_ = ucStack_.back();
      ucStack_.pop_back();
    }
    return depth_ > 0;
  }
  bool SkipGroup();
  bool ControlWord();
  void Unicode(int value);

  std::string_view in_;
  std::size_t pos_ = 0;
  std::string out_;
  std::vector<std::uint8_t> ucStack_;
  std::size_t depth_ = 0;
  int uc_ = 1;
  int skip_ = 0; // fallback characters after \u still to drop
  std::uint32_t high_ = 0;
  bool star_ = false;
};

// Jumps to the end of the open group; false when the input ends first.
template <bool Utf8> bool Extractor<Utf8>::SkipGroup() {
  std::size_t level = 1;
  const char *p = in_.data() + pos_;
  const char *end = in_.data() + in_.size();
  while (p < end) {
    // Hex data of pictures is most of what gets skipped: look only for the three
    // bytes that matter.
    const char *hit = p;
    while (hit < end && *hit != '{' && *hit != '}' && *hit != '\\')
      ++hit;
    if (hit >= end) break;
    p = hit + 1;
    if (*hit == '{') {
      ++level;
    } else if (*hit == '}') {
      if (--level == 0) {
        pos_ = static_cast<std::size_t>(p - in_.data());
        return Close();
      }
    } else if (p < end) {
      if (end - p > 3 && p[0] == 'b' && p[1] == 'i' && p[2] == 'n' && IsDigit(p[3])) {
        p += 3;
        std::size_t count = 0;
        int digits = 0;
        while (p < end && IsDigit(*p)) {
          if (digits++ < 12) count = count * 10 + static_cast<std::size_t>(*p - '0');
          ++p;
        }
        if (p < end && *p == ' ') ++p;
        p += std::min<std::size_t>(count, static_cast<std::size_t>(end - p));
      } else {
        ++p; // an escaped brace or backslash, or the first letter of a word
      }
    }
  }
  pos_ = in_.size();
  return false;
}

template <bool Utf8> void Extractor<Utf8>::Unicode(int value) {
  std::uint32_t cp = static_cast<std::uint32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
  skip_ = uc_;
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    high_ = cp;
    return;
  }
  if (cp >= 0xDC00 && cp <= 0xDFFF) {
    if (!high_) return;
    cp = 0x10000 + ((high_ - 0xD800) << 10) + (cp - 0xDC00);
  }
  high_ = 0;
  Put(cp);
}

// Handles the word after a backslash; false when the document ended.
template <bool Utf8> bool Extractor<Utf8>::ControlWord() {
  const std::size_t start = pos_;
  while (pos_ < in_.size() && IsLetter(in_[pos_]))
    ++pos_;
  const std::string_view word = in_.substr(start, std::min<std::size_t>(pos_ - start, 32));
  bool negative = false;
  if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) negative = true, ++pos_;
  long long value = 0;
  bool hasValue = false;
  int digits = 0;
  while (pos_ < in_.size() && IsDigit(in_[pos_])) {
    if (digits++ < 10) value = value * 10 + (in_[pos_] - '0');
    hasValue = true;
    ++pos_;
  }
  if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
  if (negative) value = -value;
  value = std::clamp<long long>(value, -2147483647LL, 2147483647LL);
  const WordInfo info = Classify(word);
  const bool star = star_;
  star_ = false;
  if (info.kind == WordKind::Binary) {
    const std::size_t n =
        value > 0 ? std::min<std::size_t>(static_cast<std::size_t>(value), in_.size() - pos_) : 0;
    pos_ += n;
    if (skip_ > 0) --skip_;
    return true;
  }
  if (star || info.kind == WordKind::Skip) {
    if (depth_ <= 1) return true; // never skip the document itself
    return SkipGroup();
  }
  if (skip_ > 0) {
    --skip_;
    return true;
  }
  switch (info.kind) {
  case WordKind::Par:
    out_ += "\r\n";
    break;
  case WordKind::Tab:
    out_ += '\t';
    break;
  case WordKind::Char:
    Put(info.ch);
    break;
  case WordKind::Unicode:
    Unicode(static_cast<int>(value));
    break;
  case WordKind::UnicodeSkip:
    uc_ = hasValue ? static_cast<int>(std::clamp<long long>(value, 0, 16)) : 1;
    break;
  default:
    break;
  }
  return true;
}

template <bool Utf8> std::string Extractor<Utf8>::Run() {
  static constexpr std::array<bool, 256> kStop = StopTable(Utf8);
  if (!IsRtf(in_)) {
    if constexpr (Utf8) {
      for (char c : in_)
        PutByte(static_cast<unsigned char>(c));
      return std::move(out_);
    } else {
      return std::string(in_);
    }
  }
  pos_ = in_.find('{');
  // Windows-1252 text is never longer than its RTF; UTF-8 seldom is.
  out_.reserve(in_.size());
  const char *data = in_.data();
  const std::size_t size = in_.size();
  while (pos_ < size) {
    // A run of ordinary text, copied at once unless \u fallbacks are pending.
    std::size_t p = pos_;
    while (p < size && !kStop[static_cast<unsigned char>(data[p])])
      ++p;
    if (p > pos_) {
      std::size_t from = pos_;
      if (skip_ > 0) {
        const std::size_t dropped =
            std::min<std::size_t>(static_cast<std::size_t>(skip_), p - from);
        skip_ -= static_cast<int>(dropped);
        from += dropped;
      }
      out_.append(data + from, p - from);
      pos_ = p;
      if (pos_ >= size) break;
    }
    const unsigned char c = static_cast<unsigned char>(data[pos_++]);
    switch (c) {
    case '{':
      Open();
      break;
    case '}':
      if (!Close()) return std::move(out_);
      break;
    case '\\': {
      if (pos_ >= size) return std::move(out_);
      const char next = data[pos_];
      if (IsLetter(next)) {
        if (!ControlWord()) return std::move(out_);
        break;
      }
      ++pos_;
      if (next == '\'') {
        int v = 0, n = 0;
        while (n < 2 && pos_ < size && HexValue(data[pos_]) >= 0)
          v = v * 16 + HexValue(data[pos_++]), ++n;
        if (n == 0) break;
        if (skip_ > 0)
          --skip_;
        else
          PutByte(static_cast<unsigned char>(v));
        break;
      }
      if (next == '*') {
        star_ = true;
        break;
      }
      if (skip_ > 0) {
        --skip_;
        break;
      }
      switch (next) {
      case '\\':
      case '{':
      case '}':
        out_ += next;
        break;
      case '~':
        Put(0xA0);
        break;
      case '_':
        Put('-');
        break;
      case '\r':
      case '\n':
        out_ += "\r\n";
        break;
      case '\t':
        out_ += '\t';
        break;
      default:
        break;
      }
      break;
    }
    default:
      // Line ends and other controls are not text; high bytes in UTF-8 output.
      if (c >= 0x80) {
        if (skip_ > 0)
          --skip_;
        else
          PutByte(c);
      }
      break;
    }
  }
  return std::move(out_);
}

} // namespace

std::string RtfToPlainText(std::string_view rtf) {
  return Extractor<false>(rtf).Run();
}
std::string RtfToPlainTextUtf8(std::string_view rtf) {
  return Extractor<true>(rtf).Run();
}

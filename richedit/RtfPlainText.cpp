// Plain-text extraction: a table-driven scanner that copies runs of text in one
// piece and jumps over skipped destinations by counting braces. It walks the
// groups as the reader does (richedit/RtfReader.cpp) over the same keyword table,
// so that its text is the text of the document the reader builds.
#include "richedit/RtfPlainText.h"

#include "foundation/QVLimits.h"
#include "richedit/RtfKeywords.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kMaxDepth = kQVMaxRtfDepth;
using Role = TRtfTextRole;

// Where the characters of a group go, after the reader's destinations.
enum class Mode : std::uint8_t {
  Text,       // the document's text
  NumberText, // a list number as text (\pntext), kept aside for the paragraph's end
  List,       // \pn: no text, but its style words say whether the paragraph is a list
  ListText,   // \pntxtb, \pntxta inside \pn: no text
};

// What a group saves on "{" and gets back on "}".
struct GroupState {
  std::uint8_t uc = 1;
  Mode mode = Mode::Text;
  bool numbered = false; // the paragraph format has a list style (\pn)
};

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
    if (g_.mode == Mode::NumberText) {
      RtfAppendUtf8(number_, cp);
    } else if (g_.mode != Mode::Text) {
      return;
    } else if constexpr (Utf8) {
      RtfAppendUtf8(out_, cp);
    } else {
      // The non-breaking hyphen is a plain hyphen where the code page lacks it.
      const int b = cp == 0x2011 ? '-' : RtfUnicodeToCp1252(cp);
      out_ += static_cast<char>(b < 0 ? '?' : b);
    }
  }
  void PutByte(unsigned char b) {
    if (b < 0x20 && b != '\t') return;
    if (Utf8 || g_.mode != Mode::Text)
      Put(RtfCp1252ToUnicode(b));
    else
      out_ += static_cast<char>(b);
  }
  void Open() {
    skip_ = 0;
    star_ = false;
    high_ = 0; // a surrogate pair never spans a brace
    lastOpen_ = pos_;
    if (depth_ < kMaxDepth) stack_.push_back(g_);
    ++depth_;
  }
  bool Close(); // false at the end of the outermost group
  bool Overflow() const { return depth_ > kMaxDepth; }
  bool SkipGroup();
  bool ControlWord();
  bool TextWord(const TRtfKeyword &keyword, long long value, bool star);
  bool OtherWord(const TRtfKeyword &keyword, long long value, bool star);
  void Unicode(long long value);
  void EndParagraph() {
    if (g_.mode != Mode::Text) return;
    PutNumberText();
    out_ += "\r\n";
    paragraphStart_ = out_.size();
  }
  void PutNumberText();

  std::string_view in_;
  std::size_t pos_ = 0;
  std::string out_;
  std::vector<GroupState> stack_;
  GroupState g_;
  std::size_t depth_ = 0;
  std::size_t lastOpen_ = 0; // just after the last "{"
  int skip_ = 0;             // fallback characters after \u still to drop
  std::uint32_t high_ = 0;
  bool star_ = false;
  bool done_ = false;
  bool listStyled_ = false;        // the last \pn gave a numbering style
  std::string number_;             // UTF-8 text of the last \pntext
  std::size_t paragraphStart_ = 0; // where the paragraph's text starts in out_
};

template <bool Utf8> bool Extractor<Utf8>::Close() {
  skip_ = 0;
  star_ = false;
  high_ = 0;
  if (depth_ == 0) return false;
  if (depth_ == 1) { // the document ends with the paragraph it is in
    PutNumberText();
    done_ = true;
  }
  --depth_;
  if (depth_ < kMaxDepth) {
    const GroupState child = g_;
    g_ = stack_.back();
    stack_.pop_back();
    // A \pn group gives the paragraph around it its list format.
    if (child.mode == Mode::List && g_.mode != Mode::List) g_.numbered = listStyled_;
  }
  return depth_ > 0;
}

// The number text of the paragraph that ends, as the reader keeps it: dropped in a
// list paragraph or when it shows a bullet or number, else the paragraph's start.
template <bool Utf8> void Extractor<Utf8>::PutNumberText() {
  if (number_.empty()) return;
  const std::string text = std::move(number_);
  number_.clear();
  if (g_.numbered || RtfClassifyNumberText(text) != TRtfNumberText::Other) return;
  std::string put;
  if constexpr (Utf8) {
    put = text;
  } else {
    for (std::size_t i = 0; i < text.size();) {
      const std::uint32_t cp = RtfNextUtf8(text, i);
      const int b = cp == 0x2011 ? '-' : RtfUnicodeToCp1252(cp);
      put += static_cast<char>(b < 0 ? '?' : b);
    }
  }
  out_.insert(paragraphStart_, put);
}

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
        // The count is read as a control word's number is: ten digits at most.
        p += 3;
        std::size_t count = 0;
        int digits = 0;
        while (p < end && IsDigit(*p)) {
          if (digits++ < 10) count = count * 10 + static_cast<std::size_t>(*p - '0');
          ++p;
        }
        count = std::min<std::size_t>(count, 2147483647);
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

// \uN: a signed 16-bit number; surrogate pairs come as two words. Numbers that are
// no UTF-16 unit give no character but still start a fallback.
template <bool Utf8> void Extractor<Utf8>::Unicode(long long value) {
  skip_ = g_.uc;
  if (value < -32768 || value > 65535) return;
  std::uint32_t cp = static_cast<std::uint32_t>(value < 0 ? value + 65536 : value) & 0xFFFF;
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
  const std::size_t wordStart = pos_ - 1; // its backslash
  const std::size_t start = pos_;
  std::uint32_t hash = kRtfKeywordHashStart;
  while (pos_ < in_.size() && IsLetter(in_[pos_]) && pos_ - start < 32)
    hash = RtfKeywordHashStep(hash, in_[pos_++]);
  const std::string_view word = in_.substr(start, pos_ - start);
  while (pos_ < in_.size() && IsLetter(in_[pos_]))
    ++pos_; // an over-long word is cut
  bool negative = false;
  if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) negative = true, ++pos_;
  long long value = 0;
  int digits = 0;
  while (pos_ < in_.size() && IsDigit(in_[pos_])) {
    if (digits++ < 10) value = value * 10 + (in_[pos_] - '0');
    ++pos_;
  }
  if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
  if (negative) value = -value;
  value = std::clamp<long long>(value, -2147483647LL, 2147483647LL);
  const TRtfKeyword &keyword = RtfLookUpKeyword(word, hash);
  const bool star = star_;
  star_ = false;
  if (keyword.Role == Role::Binary) { // data, never a fallback character
    pos_ +=
        value > 0 ? std::min<std::size_t>(static_cast<std::size_t>(value), in_.size() - pos_) : 0;
    return true;
  }
  if (skip_ > 0) {
    --skip_;
    return true;
  }
  if (keyword.Role == Role::UnicodeSkip && !star) {
    g_.uc = static_cast<std::uint8_t>(std::clamp<long long>(value, 0, 16));
    return true;
  }
  // The document's own group is never skipped and never becomes a destination.
  if (depth_ <= 1 && (star || keyword.Role == Role::Destination ||
                      keyword.Role == Role::NumberText || keyword.Role == Role::ListFormat))
    return true;
  if (g_.mode != Mode::Text) return OtherWord(keyword, value, star);
  // An embedded object is a group that starts with \object; none of it is text.
  if (keyword.Id == TRtfWord::object) {
    const std::string_view before = in_.substr(lastOpen_, wordStart - lastOpen_);
    if (before.find_first_not_of("\r\n") == std::string_view::npos && depth_ > 1 && !Overflow())
      return SkipGroup();
    return true;
  }
  return TextWord(keyword, value, star);
}

// A word in the document's text.
template <bool Utf8>
bool Extractor<Utf8>::TextWord(const TRtfKeyword &keyword, long long value, bool star) {
  switch (keyword.Role) {
  case Role::Group:
    return true; // \field, \fldrslt, \shppict: what they hold is read as it comes
  case Role::Destination:
    return SkipGroup();
  case Role::NumberText:
    if (Overflow()) return SkipGroup();
    g_.mode = Mode::NumberText;
    number_.clear();
    return true;
  case Role::ListFormat:
    if (Overflow()) return SkipGroup();
    g_.mode = Mode::List;
    listStyled_ = false;
    return true;
  default:
    break;
  }
  if (star) return SkipGroup();
  switch (keyword.Role) {
  case Role::Paragraph:
    EndParagraph();
    break;
  case Role::Line:
    out_ += "\r\n";
    break;
  case Role::Tab:
    out_ += '\t';
    break;
  case Role::Character:
    Put(keyword.Char);
    break;
  case Role::Unicode:
    Unicode(value);
    break;
  default:
    if (keyword.Id == TRtfWord::pard) g_.numbered = false;
    break;
  }
  return true;
}

// A word in a list number, a \pn group or its texts: no text of the document.
template <bool Utf8>
bool Extractor<Utf8>::OtherWord(const TRtfKeyword &keyword, long long value, bool star) {
  if (g_.mode == Mode::List) {
    // The list's own words count even when starred, as the reader reads them.
    if (keyword.Role == Role::ListStyle) {
      listStyled_ = true;
      return true;
    }
    switch (keyword.Id) {
    case TRtfWord::pntxtb:
    case TRtfWord::pntxta:
      if (Overflow()) return SkipGroup();
      g_.mode = Mode::ListText;
      return true;
    case TRtfWord::pnstart:
    case TRtfWord::pnindent:
    case TRtfWord::pnf:
      return true;
    default:
      break;
    }
    if (star || keyword.Role == Role::Destination) return SkipGroup();
    if (keyword.Role == Role::Unicode) Unicode(value);
    return true;
  }
  if (star || keyword.Role == Role::Destination || keyword.Role == Role::ListFormat)
    return SkipGroup();
  switch (keyword.Role) {
  case Role::NumberText:
    if (g_.mode != Mode::NumberText) break;
    if (Overflow()) return SkipGroup();
    number_.clear(); // the last \pntext of a paragraph counts
    break;
  case Role::Tab:
    Put('\t');
    break;
  case Role::Character:
    Put(keyword.Char);
    break;
  case Role::Unicode:
    Unicode(value);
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
      // Every byte, line ends and other controls too, as the Windows-1252 text keeps them.
      for (char c : in_)
        RtfAppendUtf8(out_, RtfCp1252ToUnicode(static_cast<unsigned char>(c)));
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
  while (pos_ < size && !done_) {
    // A run of ordinary text, copied at once unless \u fallbacks are pending.
    if (g_.mode == Mode::Text) {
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
    }
    const unsigned char c = static_cast<unsigned char>(data[pos_++]);
    switch (c) {
    case '{':
      Open();
      break;
    case '}':
      Close();
      break;
    case '\\': {
      if (pos_ >= size) break;
      const char next = data[pos_];
      if (IsLetter(next)) {
        if (!ControlWord()) pos_ = size;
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
        star_ = RtfStarOpensGroup(std::string_view(data, size), pos_ - 2);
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
        Put(static_cast<unsigned char>(next));
        break;
      case '~':
        Put(0xA0);
        break;
      case '_':
        Put(0x2011);
        break;
      case '\r':
      case '\n':
        EndParagraph();
        break;
      case '\t':
        Put('\t');
        break;
      default:
        break; // \- optional hyphen, \| \: index marks
      }
      break;
    }
    default:
      // Line ends are not text, nor fallbacks; other bytes (controls, high bytes in
      // UTF-8 output, any byte outside the document's text) are taken one by one.
      if (c == '\r' || c == '\n') break;
      if (skip_ > 0)
        --skip_;
      else
        PutByte(c);
      break;
    }
  }
  // A cut-off document: its open groups end here, the outermost last.
  while (!done_ && depth_ > 0)
    Close();
  return std::move(out_);
}

} // namespace

std::string RtfToPlainText(std::string_view rtf) {
  return Extractor<false>(rtf).Run();
}
std::string RtfToPlainTextUtf8(std::string_view rtf) {
  return Extractor<true>(rtf).Run();
}

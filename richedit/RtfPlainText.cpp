// Plain-text extraction: a table-driven scanner that copies runs of text in one
// piece and jumps over skipped destinations by counting braces. It walks the
// groups as the reader does (richedit/RtfReader.cpp) over the same keyword table,
// so that its text is the text of the document the reader builds.
#include "richedit/RtfPlainText.h"

#include "foundation/QVLimits.h"
#include "richedit/RtfCodepage.h"
#include "richedit/RtfFontTable.h"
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
  int font = -1;         // index in the font table, -1 before there is one
};

// Bytes that end a run of text: group and control characters, line ends and other
// controls (dropped), and unless the text is copied as Windows-1252 the bytes above
// ASCII, which are decoded.
constexpr std::array<bool, 256> StopTable(bool decoded) {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c)
    t[c] = c != '\t';
  t['\\'] = t['{'] = t['}'] = true;
  if (decoded)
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
  // A byte of text, decoded by the code page in force; Windows-1252 bytes go
  // straight into Windows-1252 output.
  void PutByte(unsigned char b) {
    decoder_.Use(Codepage());
    if (!Utf8 && b >= 0x20 && g_.mode == Mode::Text && !decoder_.Pending() &&
        decoder_.Codepage().IsWindows1252())
      out_ += static_cast<char>(b);
    else
      decoder_.Text(b, [this](std::uint32_t cp) { Put(cp); });
  }
  // Ends a character of several bytes or a surrogate pair that is still open.
  void Flush() {
    decoder_.Flush([this](std::uint32_t cp) { Put(cp); });
  }
  // The code page of text here: that of the font in force, else the document's.
  int Codepage() const {
    const int codepage = fonts_.Codepage(g_.font);
    return codepage > 0 ? codepage : documentCodepage_;
  }
  void Open() {
    Flush(); // a character never spans a brace
    skip_ = 0;
    star_ = false;
    lastOpen_ = pos_;
    if (depth_ < kMaxDepth) stack_.push_back(g_);
    ++depth_;
  }
  bool Close(); // false at the end of the outermost group
  bool Overflow() const { return depth_ > kMaxDepth; }
  bool SkipGroup();
  bool FontTable();
  bool HexRun();
  bool ControlWord();
  bool TextWord(const TRtfKeyword &keyword, long long value, bool star);
  bool OtherWord(const TRtfKeyword &keyword, long long value, bool star);
  void Property(const TRtfKeyword &keyword, long long value);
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
  TRtfTextDecoder decoder_;
  TRtfFontTable fonts_;
  int documentCodepage_ = kRtfWindows1252;
  bool star_ = false;
  bool done_ = false;
  bool listStyled_ = false;        // the last \pn gave a numbering style
  std::string number_;             // UTF-8 text of the last \pntext
  std::size_t paragraphStart_ = 0; // where the paragraph's text starts in out_
};

template <bool Utf8> bool Extractor<Utf8>::Close() {
  Flush();
  skip_ = 0;
  star_ = false;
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
  const std::size_t end = RtfGroupEnd(in_, pos_);
  if (end == std::string_view::npos) {
    pos_ = in_.size();
    return false;
  }
  pos_ = end;
  return Close();
}

// \'hh bytes in a row in the document's text, each a character of one byte or a
// lead and trail byte: how text in other code pages is mostly written, decoded
// here without a call per byte. pos_ is just after a "\'". True when the row
// ended at something else; false, with pos_ just after a "\'", for a byte to take
// the general way (a lead byte without a \'hh trail, a pair that is none, a
// control character, a bad or single hex digit, a fallback to skip).
template <bool Utf8> bool Extractor<Utf8>::HexRun() {
  static constexpr auto kHex = [] {
    std::array<std::int8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
      t[c] = static_cast<std::int8_t>(RtfHexValue(static_cast<char>(c)));
    return t;
  }();
  if (g_.mode != Mode::Text || skip_ > 0 || decoder_.Pending()) return false;
  decoder_.Use(Codepage());
  const TRtfCodepage &table = decoder_.Codepage();
  const auto *data = reinterpret_cast<const unsigned char *>(in_.data());
  const std::size_t size = in_.size();
  std::size_t p = pos_;
  // Characters gather in a small buffer, appended in pieces.
  char buffer[512];
  std::size_t used = 0;
  bool ended = false;
  while (p + 2 <= size) {
    const int high = kHex[data[p]], low = kHex[data[p + 1]];
    if ((high | low) < 0) break;
    const auto b = static_cast<unsigned char>(high * 16 + low);
    if (b < 0x20) break;
    if (used + 4 > sizeof buffer) {
      out_.append(buffer, used);
      used = 0;
    }
    if (table.Length(b) == 1) {
      if constexpr (Utf8) {
        std::memcpy(buffer + used, table.Utf8(b), 4);
        used += table.Utf8Length(b);
      } else {
        buffer[used++] = table.SingleAnsi(b);
      }
      p += 2;
    } else {
      // A lead byte whose trail is the next \'hh, as Word writes East Asian text.
      if (table.Length(b) != 2 || p + 6 > size || data[p + 2] != '\\' || data[p + 3] != '\'') break;
      const int trailHigh = kHex[data[p + 4]], trailLow = kHex[data[p + 5]];
      if ((trailHigh | trailLow) < 0) break;
      const std::uint32_t cp = table.Pair(b, static_cast<unsigned char>(trailHigh * 16 + trailLow));
      if (cp < 0x20) break; // no pair (0), or no text
      if constexpr (Utf8) {
        char *to = buffer + used;
        if (cp < 0x800) {
          to[0] = static_cast<char>(0xC0 | (cp >> 6));
          to[1] = static_cast<char>(0x80 | (cp & 0x3F));
          used += 2;
        } else if (cp < 0x10000) {
          to[0] = static_cast<char>(0xE0 | (cp >> 12));
          to[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          to[2] = static_cast<char>(0x80 | (cp & 0x3F));
          used += 3;
        } else {
          break; // beyond the basic plane: the general way
        }
      } else {
        // Windows-1252 holds nothing beyond U+2122 (and U+2011 is taken as "-").
        const int ansi = cp > 0x2122 ? -1 : cp == 0x2011 ? '-' : RtfUnicodeToCp1252(cp);
        buffer[used++] = static_cast<char>(ansi < 0 ? '?' : ansi);
      }
      p += 6;
    }
    if (p + 1 < size && data[p] == '\\' && data[p + 1] == '\'') {
      p += 2;
      continue;
    }
    ended = true;
    break;
  }
  out_.append(buffer, used);
  pos_ = p;
  return ended;
}

// Reads the font table whose word was just read, and ends its group.
template <bool Utf8> bool Extractor<Utf8>::FontTable() {
  bool closed = false;
  pos_ = fonts_.Read(in_, pos_, documentCodepage_, closed);
  if (!closed) return false;
  const bool more = Close();
  if (g_.font < 0) g_.font = fonts_.DefaultIndex();
  return more;
}

// \uN: a signed 16-bit number; surrogate pairs come as two words. Numbers that are
// no UTF-16 unit give no character but still start a fallback.
template <bool Utf8> void Extractor<Utf8>::Unicode(long long value) {
  skip_ = g_.uc;
  if (value < -32768 || value > 65535) return;
  decoder_.Unit(static_cast<std::uint16_t>(value < 0 ? value + 65536 : value),
                [this](std::uint32_t cp) { Put(cp); });
}

// Handles the word after a backslash; false when the document ended.
template <bool Utf8> bool Extractor<Utf8>::ControlWord() {
  const std::size_t wordStart = pos_ - 1; // its backslash
  const TRtfWordToken token = RtfReadWord(in_, pos_);
  const long long value = token.Value;
  const TRtfKeyword &keyword = RtfLookUpKeyword(token.Word, token.Hash);
  const bool star = star_;
  star_ = false;
  if (keyword.Role == Role::Binary) { // data, never a fallback character
    Flush();
    pos_ +=
        value > 0 ? std::min<std::size_t>(static_cast<std::size_t>(value), in_.size() - pos_) : 0;
    return true;
  }
  if (skip_ > 0) {
    --skip_;
    return true;
  }
  if (keyword.Role != Role::Unicode || value < -32768 || value > 65535) Flush();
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
    return true; // \field, \fldrslt, \shppict, \ud: what they hold is read as it comes
  case Role::Alternative:
    pos_ = RtfAlternativeEnd(in_, pos_);
    return true;
  case Role::Destination:
    if (keyword.Id == TRtfWord::fonttbl && !Overflow()) return FontTable();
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
    Property(keyword, value);
    break;
  }
  return true;
}

// The words of the document's text that change its code page or list format.
template <bool Utf8> void Extractor<Utf8>::Property(const TRtfKeyword &keyword, long long value) {
  if (const int codepage = RtfDocumentCodepage(keyword, value)) {
    documentCodepage_ = codepage;
    return;
  }
  switch (keyword.Id) {
  case TRtfWord::pard:
    g_.numbered = false;
    break;
  case TRtfWord::f:
    g_.font = fonts_.IndexOf(static_cast<int>(value));
    break;
  case TRtfWord::plain:
    g_.font = fonts_.DefaultIndex();
    break;
  case TRtfWord::deff:
    fonts_.SetDefault(static_cast<int>(value));
    break;
  default:
    break;
  }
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
    // The font of a number's text gives the code page of its bytes.
    if (keyword.Id == TRtfWord::f)
      g_.font = fonts_.IndexOf(static_cast<int>(value));
    else if (keyword.Id == TRtfWord::plain)
      g_.font = fonts_.DefaultIndex();
    break;
  }
  return true;
}

template <bool Utf8> std::string Extractor<Utf8>::Run() {
  // Windows-1252 bytes are copied as they are into Windows-1252 output; all others
  // are decoded.
  static constexpr std::array<bool, 256> kCopyStop = StopTable(false);
  static constexpr std::array<bool, 256> kDecodeStop = StopTable(true);
  if (!IsRtf(in_)) {
    if constexpr (Utf8) {
      // Every byte, line ends and other controls too, as the Windows-1252 text keeps them.
      out_.reserve(in_.size() + in_.size() / 8);
      for (const char c : in_)
        RtfAppendUtf8(out_, RtfCp1252ToUnicode(static_cast<unsigned char>(c)));
      return std::move(out_);
    } else {
      return std::string(in_);
    }
  }
  // Windows-1252 text is never longer than its RTF; UTF-8 seldom is.
  out_.reserve(in_.size());
  pos_ = RtfDocumentStart(in_);
  Open();
  pos_ = RtfSkipBlanks(in_, pos_);
  const char *data = in_.data();
  const std::size_t size = in_.size();
  while (pos_ < size && !done_) {
    // A run of ordinary text, copied at once unless a character is pending.
    if (g_.mode == Mode::Text && !kCopyStop[static_cast<unsigned char>(data[pos_])] &&
        !decoder_.Pending()) {
      decoder_.Use(Codepage());
      const std::array<bool, 256> &stop =
          !Utf8 && decoder_.Codepage().IsWindows1252() ? kCopyStop : kDecodeStop;
      std::size_t p = pos_;
      while (p < size && !stop[static_cast<unsigned char>(data[p])])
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
      if (RtfIsLetter(next)) {
        if (!ControlWord()) pos_ = size;
        break;
      }
      ++pos_;
      if (next == '\'') {
        if (HexRun()) break;
        int v = 0, n = 0;
        while (n < 2 && pos_ < size && RtfHexValue(data[pos_]) >= 0)
          v = v * 16 + RtfHexValue(data[pos_++]), ++n;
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
      Flush();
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

// Reading \fonttbl: a small scanner of its own over the group, so that the reader
// and the plain-text extractor take the same fonts from the same bytes.
#include "richedit/RtfFontTable.h"

#include "richedit/RtfCodepage.h"
#include "richedit/RtfKeywords.h"
#include "richedit/RtfText.h"

#include <algorithm>

namespace {

// One font being read: its number and properties, its name so far.
struct PendingFont {
  bool Open = false;
  int Number = 0;
  int Cpg = 0;               // \cpgN, 0 when not given
  bool CharSetGiven = false; // without \fcharset the font takes the document's code page
  TRtfFont Font;

  // The code page of the font's own text and name, 0 for the document's.
  int Codepage() const {
    if (Cpg > 0) return Cpg;
    return CharSetGiven ? RtfCharsetCodepage(Font.CharSet) : 0;
  }
};

} // namespace

void TRtfFontTable::Add(int number, TRtfFont font, int codepage) {
  if (indexes_.count(number)) return;
  const int index = static_cast<int>(fonts_.size());
  indexes_.emplace(number, index);
  if (number == defaultNumber_) defaultIndex_ = index;
  fonts_.push_back(std::move(font));
  codepages_.push_back(codepage);
}

void TRtfFontTable::SetDefault(int number) {
  defaultNumber_ = number;
  const auto it = indexes_.find(number);
  if (it != indexes_.end()) defaultIndex_ = it->second;
}

int TRtfFontTable::IndexOf(int number) const {
  const auto it = indexes_.find(number);
  if (it != indexes_.end()) return it->second;
  return DefaultIndex();
}

std::size_t TRtfFontTable::Read(std::string_view in, std::size_t pos, int documentCodepage,
                                bool &closed) {
  closed = false;
  PendingFont font;
  TRtfTextDecoder decoder;
  std::string name;
  int level = 1; // 1 in the table's own group, 2 in a font's group
  int uc = 1;    // fallback characters after \uN
  int skip = 0;  // of those still to drop
  bool star = false;
  const auto put = [&](std::uint32_t cp) {
    if (font.Open && cp >= 0x20) RtfAppendUtf8(name, cp);
  };
  const auto commit = [&] {
    decoder.Flush(put);
    if (!font.Open) return;
    const std::size_t first = name.find_first_not_of(' ');
    const std::size_t last = name.find_last_not_of(' ');
    font.Font.Name =
        first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    Add(font.Number, std::move(font.Font), font.Codepage());
    font = PendingFont();
    name.clear();
  };
  // The end of a group at the current level, by "}" or by jumping it.
  const auto groupEnds = [&] {
    decoder.Flush(put);
    skip = 0;
    if (level <= 2) commit(); // a font's group, or the table's, ends its font
    return --level == 0;
  };
  const auto byte = [&](unsigned char b) {
    if (skip > 0) {
      --skip;
      return;
    }
    if (b == ';') {
      commit();
      return;
    }
    if (b < 0x20) return;
    const int codepage = font.Codepage();
    decoder.Use(codepage > 0 ? codepage : documentCodepage);
    decoder.Byte(b, put);
  };

  while (pos < in.size()) {
    const char c = in[pos++];
    if (c == '{') {
      decoder.Flush(put);
      skip = 0;
      star = false;
      ++level;
      continue;
    }
    if (c == '}') {
      star = false;
      if (groupEnds()) {
        closed = true;
        return pos;
      }
      continue;
    }
    if (c != '\\') {
      if (c != '\r' && c != '\n') byte(static_cast<unsigned char>(c));
      continue;
    }
    if (pos >= in.size()) break;
    const char next = in[pos];
    if (!RtfIsLetter(next)) {
      ++pos;
      if (next == '\'') {
        int value = 0, digits = 0;
        while (digits < 2 && pos < in.size() && RtfHexValue(in[pos]) >= 0)
          value = value * 16 + RtfHexValue(in[pos++]), ++digits;
        if (digits > 0) byte(static_cast<unsigned char>(value));
      } else if (next == '*') {
        star = RtfStarOpensGroup(in, pos - 2);
      } else if (skip > 0) {
        --skip;
      } else if (next == '\\' || next == '{' || next == '}' || next == '~') {
        decoder.Flush(put);
        put(next == '~' ? 0xA0 : static_cast<unsigned char>(next));
      }
      continue;
    }
    const TRtfWordToken token = RtfReadWord(in, pos);
    const TRtfKeyword &keyword = RtfLookUpKeyword(token.Word, token.Hash);
    const bool starred = star;
    star = false;
    if (keyword.Role == TRtfTextRole::Binary) { // data, never a name nor a fallback
      if (token.Value > 0)
        pos += std::min<std::size_t>(static_cast<std::size_t>(token.Value), in.size() - pos);
      continue;
    }
    if (skip > 0) {
      --skip;
      continue;
    }
    const int value = static_cast<int>(token.Value);
    if (keyword.Role == TRtfTextRole::Unicode) {
      skip = uc;
      if (value >= -32768 && value <= 65535)
        decoder.Unit(static_cast<std::uint16_t>(value < 0 ? value + 65536 : value), put);
      continue;
    }
    decoder.Flush(put);
    switch (keyword.Id) {
    case TRtfWord::uc:
      if (!starred) uc = std::clamp(value, 0, 16);
      continue;
    case TRtfWord::f:
      commit();
      font.Open = true;
      font.Number = value;
      continue;
    case TRtfWord::fcharset:
      font.Font.CharSet = value;
      font.CharSetGiven = true;
      continue;
    case TRtfWord::cpg:
      font.Cpg = RtfCodepageNumber(value);
      continue;
    case TRtfWord::fprq:
      font.Font.Pitch = value;
      continue;
    case TRtfWord::fnil:
    case TRtfWord::froman:
    case TRtfWord::fswiss:
    case TRtfWord::fmodern:
    case TRtfWord::fscript:
    case TRtfWord::fdecor:
    case TRtfWord::ftech:
    case TRtfWord::fbidi:
      font.Font.Family = std::string(token.Word);
      continue;
    default:
      break;
    }
    // Alternative names (\falt), PANOSE numbers and other starred or skipped
    // groups are no part of the name.
    if (starred || keyword.Id == TRtfWord::Skipped) {
      pos = RtfGroupEnd(in, pos);
      if (pos == std::string_view::npos) break;
      if (groupEnds()) {
        closed = true;
        return pos;
      }
    }
  }
  commit();
  return in.size();
}

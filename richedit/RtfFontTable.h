// The font table of an RTF document as the reader and the plain-text extractor
// both read it: fonts by their number, the default font, and the code page of
// each font's text. One reading of \fonttbl, so that both decode a font's text
// alike.
#pragma once

#include "richedit/RtfDocument.h"

#include <string_view>
#include <unordered_map>
#include <vector>

class TRtfFontTable {
public:
  // Reads the rest of a \fonttbl group whose word ends at in[pos]: fonts are
  // "\fN", the family, \fcharsetN, \fprqN, \cpgN and the name up to ";" (or the
  // end of the font's group); starred and other skipped groups in it are jumped.
  // Names are decoded by the font's code page, documentCodepage for fonts that
  // take the document's, and kept in UTF-8. A font number already defined keeps
  // its first font. Returns the position after the group's closing brace, or
  // in.size() with closed false when the input ends first.
  std::size_t Read(std::string_view in, std::size_t pos, int documentCodepage, bool &closed);

  // \deffN: the default font is font N, from now on and when N is defined later.
  void SetDefault(int number);
  // The index of font number N; the default font when N is not defined, and -1
  // while the table is empty.
  int IndexOf(int number) const;
  // The index of the default font (0 until \deff names a defined font), -1 while
  // the table is empty.
  int DefaultIndex() const { return fonts_.empty() ? -1 : defaultIndex_; }
  // The code page of the text in the font at index, 0 when it takes the document's
  // (also for an index that is no font's).
  int Codepage(int index) const {
    return index >= 0 && index < static_cast<int>(codepages_.size()) ? codepages_[index] : 0;
  }

  const std::vector<TRtfFont> &Fonts() const { return fonts_; }
  // The default font index as a document keeps it (0 for an empty table).
  int DocumentDefault() const { return defaultIndex_; }
  std::vector<TRtfFont> TakeFonts() { return std::move(fonts_); }

private:
  void Add(int number, TRtfFont font, int codepage);

  std::vector<TRtfFont> fonts_;
  std::vector<int> codepages_;
  std::unordered_map<int, int> indexes_; // font number to index
  int defaultNumber_ = 0;
  int defaultIndex_ = 0;
};

// Reads RTF (the dialect of the Windows rich edit control and of other word
// processors) into a TRtfDocument.
#pragma once

#include "richedit/RtfDocument.h"

#include <stdexcept>
#include <string_view>

class ERtfError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// True when the bytes start, after white space, with "{", then "\rtf" (white
// space between the two allowed).
bool IsRtf(std::string_view bytes);

// Reads a document. Raises ERtfError ("Not an RTF document") only when IsRtf is
// false; damaged RTF (unbalanced braces, bad hex, a cut-off end, absurd \bin
// lengths, deep nesting) is read as far as it makes sense, in memory bounded by a
// small multiple of the input size. Reading stops at the brace that closes the
// outermost group. Unknown destinations and {\* ...} groups are skipped. Bytes of
// text are characters of the code page in force (richedit/RtfCodepage.h); texts
// in the document are UTF-8.
TRtfDocument ReadRtf(std::string_view rtf);

// Writes a TRtfDocument as RTF in the dialect of the Windows rich edit control,
// which other word processors read as well.
#pragma once

#include "richedit/RtfDocument.h"

#include <string>

// The document is Windows-1252 (\ansicpg1252): text is written as ASCII, as \'hh in
// fonts of that code page, and as \uN with a "?" fallback (\uc1) for everything
// else, so that no reader decodes our bytes by another code page;
// every paragraph ends with \par; embedded objects with raw bytes are written back
// unchanged. ReadRtf of the result gives the same document, with two exceptions: a
// run of a font index outside Fonts reads back with the default font, and colours
// are compared as 24-bit RGB.
std::string WriteRtf(const TRtfDocument &document);

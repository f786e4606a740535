// The plain text of RTF without building a document: what find, entry titles and
// text export use. One pass over the bytes, no allocation beyond the result.
#pragma once

#include <string>
#include <string_view>

// Paragraph ends (\par, \sect, \page, \row) and \line become CR LF, \tab and \cell a
// TAB; list numbers (\pntext, \listtext), field instructions, pictures, object data
// and all other destinations are left out, the visible result of a field or object
// is kept. Characters that Windows-1252 lacks become "?". Bytes that are not RTF
// (IsRtf false) are returned unchanged, as a rich editor shows plain text.
std::string RtfToPlainText(std::string_view rtf);
// The same text in UTF-8, keeping every character.
std::string RtfToPlainTextUtf8(std::string_view rtf);

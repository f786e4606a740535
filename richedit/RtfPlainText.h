// The plain text of RTF without building a document: what find, entry titles and
// text export use. One pass over the bytes; beyond the result it keeps only the font
// table (and, once per process, the tables of the code pages it meets).
#pragma once

#include <string>
#include <string_view>

// Paragraph ends (\par, \sect, \page, \row) and \line become CR LF, \tab and \cell a
// TAB; list numbers (\pntext, \listtext), field instructions, pictures,
// embedded objects and all other destinations are left out, the visible result of a
// field is kept. List numbers that are neither a bullet nor a number, in a paragraph
// without list format, start their paragraph, as the reader keeps them. Bytes of text
// are decoded by the code page in force, as the reader decodes them; characters that
// Windows-1252 lacks become "?". Bytes that are not RTF (IsRtf false) are returned
// unchanged, as a rich editor shows plain text.
std::string RtfToPlainText(std::string_view rtf);
// The same text in UTF-8, keeping every character.
std::string RtfToPlainTextUtf8(std::string_view rtf);

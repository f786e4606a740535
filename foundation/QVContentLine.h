// The text rules that vCard and iCalendar share for their content lines: the
// escapes of TEXT values and the folding of long lines.
#pragma once

#include <string>
#include <string_view>

// A TEXT value with "\", ",", ";" escaped by a backslash and a line break
// (LF; CR is left out) as "\n".
std::string EscapeContentText(std::string_view text);

// Undoes "\n" (and "\N"), "\,", "\;" and "\\"; any other backslash stays, as
// writers that put one before another character meant it. CR LF and CR become
// LF.
std::string UnescapeContentText(std::string_view text);

// Appends the line and CR LF, folded into lines of at most 75 bytes (a CR LF
// and a space before each continuation), never inside a UTF-8 character.
void AppendFoldedLine(std::string &out, std::string_view line);

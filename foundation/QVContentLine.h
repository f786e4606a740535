// The text rules that vCard and iCalendar share for their content lines
// ("group.NAME;PARAM=value;BARE:value"): parsing a line, the escapes of TEXT
// values and the folding of long lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TContentParam {
  std::string Name;  // upper case; for a bare parameter (vCard 2.1's "TEL;WORK") the word
  std::string Value; // quotes taken out, blanks at the ends too; empty for a bare one
  bool Bare = false;
};

struct TContentLine {
  std::string Name; // upper case, without its group ("item1.")
  std::vector<TContentParam> Params;
  std::string Value; // the bytes after the colon, as they are
  // The first parameter of that name (upper case), or nullptr.
  const TContentParam *Param(std::string_view name) const;
};

// Parses one unfolded line; false for a line without a name or a colon. A
// colon or semicolon inside a quoted parameter value belongs to the value.
bool ParseContentLine(std::string_view line, TContentLine &out);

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

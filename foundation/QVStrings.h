// String helpers on Windows-1252 byte strings: marker extraction, search and
// replace, field lists, rectangles, file names and versions. Positions are
// 1-based, as in the files and messages they serve.
#pragma once

#include "foundation/QVTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// Lines kept by a component, for instance "name=value" aliases.
class TQVStrings {
public:
  std::vector<std::string> Lines;
  void SetLines(const std::vector<std::string> &lines) { Lines = lines; }
  std::string Value(std::string_view name) const; // of a "name=value" line, case-insensitive
};

// Position of pattern in text at or after start (below 1 counts as 1), or 0.
// Without caseSensitive both are compared in Windows-1252 upper case.
int PosFrom(std::string_view pattern, std::string_view text, int start, bool caseSensitive);
std::string ReplaceAll(std::string_view oldText, std::string_view newText, std::string_view text,
                       bool caseSensitive);
// The text between the first startMarker at or after from and the next endMarker.
std::string Between(std::string_view startMarker, std::string_view endMarker, std::string_view text,
                    bool caseSensitive, int from = 1);
std::string IntToStrPadded(long long number, int width);
std::string NthField(std::string_view text, int n, std::string_view separator);
std::string ReplaceNthField(std::string_view text, int n, std::string_view value,
                            std::string_view separator);
bool StrToBoolLoose(std::string_view text);
std::string BoolToText(bool value);
TRect StrToRect(std::string_view text);
std::string RectToStr(const TRect &rect);
std::string IncludeDelimiter(std::string_view path);
std::string QuoteIfSpaces(std::string_view text);
std::string FileSafeName(std::string_view text);
// The one rule for names built from paths (registry keys, mutexes, the
// install packages' <reg>): every character other than space, "!#*-.:",
// digits, ASCII letters and "_" becomes "_", and the result is trimmed.
std::string SafeIdentifier(std::string_view text);
// How an installed program is known by its path: SafeIdentifier upper-cased.
// The organizer's single-instance mutex and its "Install\Data" key carry this
// name, and the package writes it as "<upcase><reg><install>penwick", so that
// the uninstaller's running check finds the running organizer.
std::string SafeProgramName(std::string_view programPath);

void WriteTextToStream(TStream &stream, std::string_view text);
std::string ReadTextFromStream(TStream &stream, std::int64_t count); // -1: the rest
void WriteTextToFile(const std::string &file, std::string_view text);
std::string ReadFileToText(const std::string &file);

// Helpers of the same family used across the libraries.
std::string Trim(std::string_view text); // drops characters up to the space at both ends
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// A whole decimal number (leading spaces and a sign allowed, "$" or "0x" for
// hexadecimal); def when the text is anything else or out of range.
long long StrToInt64Def(std::string_view text, long long def);
int StrToIntDef(std::string_view text, int def);
// "%s" and "%d" placeholders filled in order, "%%" a percent sign; other
// printf forms ("%0.0f") take the next argument's text as it is.
std::string Format(std::string_view format, const std::vector<std::string> &args);

// ---- Setup helpers

std::string AfterFirst(std::string_view text, std::string_view separator);
std::string BeforeFirst(std::string_view text, std::string_view separator);

struct TQVVersion {
  std::uint32_t Major = 0, Minor = 0, Release = 0, Build = 0;
  friend bool operator==(const TQVVersion &, const TQVVersion &) = default;
};
std::string VersionToText(std::uint32_t major, std::uint32_t minor, std::uint32_t release,
                          std::uint32_t build);
TQVVersion TextToVersion(std::string_view text);
// 1, 0 or -1: major plus minor read as a decimal fraction (5 is .5, 12 is .12),
// then the build number; the release number is not compared.
int CompareVersions(const TQVVersion &a, const TQVVersion &b);
int CompareVersions(std::string_view a, std::string_view b);
std::string ExcludeDelimiter(std::string_view path);
std::string StripQuotes(std::string_view text);

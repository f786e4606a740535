// String helpers on Windows-1252 byte strings.
#include "foundation/QVStrings.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVStream.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Index of pattern in text at or after from, or npos; ASCII and Windows-1252
// letters compared in upper case without copying the text.
std::size_t FindNoCase(std::string_view text, std::string_view pattern, std::size_t from) {
  // Returns npos for an empty pattern or one longer than text. A from past last skips the loop and
  // also gives npos.
  if (pattern.empty() || pattern.size() > text.size()) return std::string_view::npos;
  // The first pattern character is kept in both cases, so most positions are rejected by two byte
  // compares before any case mapping. The third test on the next line still catches characters
  // whose lower form does not map back to low.
  const char up = AnsiUpperChar(pattern[0]);
  const char low = AnsiLowerChar(pattern[0]);
  // Last index where a whole pattern still fits; the size check above keeps this subtraction from
  // wrapping.
  const std::size_t last = text.size() - pattern.size();
  for (std::size_t i = from; i <= last; ++i) {
    const char c = text[i];
    if (c != up && c != low && AnsiUpperChar(c) != up) continue;
    std::size_t k = 1;
    while (k < pattern.size() && AnsiUpperChar(text[i + k]) == AnsiUpperChar(pattern[k]))
      ++k;
    if (k == pattern.size()) return i;
  }
  return std::string_view::npos;
}

std::size_t Find(std::string_view text, std::string_view pattern, std::size_t from,
                 bool caseSensitive) {
  // Rejects an empty pattern and a from beyond the end, so FindNoCase never starts past
  // text.size().
  if (pattern.empty() || from > text.size()) return std::string_view::npos;
  return caseSensitive ? text.find(pattern, from) : FindNoCase(text, pattern, from);
}

bool IsTrimmed(char c) {
  // The unsigned cast keeps Windows-1252 bytes from 0x80 up (negative as signed char) from being
  // trimmed; only controls and the space go.
  return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::string TQVStrings::Value(std::string_view name) const {
  // The first line whose text before its first '=' matches name wins. A missing name and an empty
  // value both give an empty string.
  for (const std::string &line : Lines) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && AnsiSameText(std::string_view(line).substr(0, eq), name))
      return line.substr(eq + 1);
  }
  return {};
}

int PosFrom(std::string_view pattern, std::string_view text, int start, bool caseSensitive) {
  if (pattern.empty() || text.empty()) return 0;
  // Converts the 1-based start to a 0-based index. For example PosFrom("b", "abcb", 3, true)
  // searches from index 2, finds index 3 and returns 4.
  const std::size_t from = static_cast<std::size_t>(std::max(start, 1) - 1);
  const std::size_t at = Find(text, pattern, from, caseSensitive);
  return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

std::string ReplaceAll(std::string_view oldText, std::string_view newText, std::string_view text,
                       bool caseSensitive) {
  if (oldText.empty()) return std::string(text);
  std::string out;
  std::size_t from = 0;
  for (;;) {
    // The search resumes after each match, so newText is never searched again. For example
    // ReplaceAll("aa", "b", "aaa") gives "ba".
    const std::size_t at = Find(text, oldText, from, caseSensitive);
    if (at == std::string_view::npos) break;
    out.append(text.substr(from, at - from));
    out.append(newText);
    from = at + oldText.size();
  }
  // from can only reach text.size() here, so the min guards the substr call in every case.
  out.append(text.substr(std::min(from, text.size())));
  return out;
}

std::string Between(std::string_view startMarker, std::string_view endMarker, std::string_view text,
                    bool caseSensitive, int from) {
  // Example: Between("[", "]", "x[ab]y") finds "[" at 1, starts the value at 2, finds "]" at 4 and
  // returns "ab". A missing marker gives an empty string.
  const std::size_t begin = static_cast<std::size_t>(std::max(from, 1) - 1);
  const std::size_t s = Find(text, startMarker, begin, caseSensitive);
  if (s == std::string_view::npos) return {};
  const std::size_t valueStart = s + startMarker.size();
  const std::size_t e = Find(text, endMarker, valueStart, caseSensitive);
  if (e == std::string_view::npos) return {};
  return std::string(text.substr(valueStart, e - valueStart));
}

std::string IntToStrPadded(long long number, int width) {
  std::string digits = std::to_string(number);
  // Only pads and never cuts: 7 at width 3 gives "007", and 12345 at width 3 stays "12345".
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return digits;
}

namespace {
// Start and length of field n, when a separator follows it.
bool LocateField(std::string_view text, int n, std::string_view sep, std::size_t &start,
                 std::size_t &length) {
  // Field n counts from 0 and must be followed by a separator. In "a,b,c" field 2 is not found,
  // while in "a,b,c," it starts at 4 with length 1.
  if (sep.empty() || n < 0) return false;
  std::size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t at = text.find(sep, pos);
    if (at == std::string_view::npos) return false;
    pos = at + sep.size();
  }
  const std::size_t end = text.find(sep, pos);
  if (end == std::string_view::npos) return false;
  start = pos;
  length = end - pos;
  return true;
}
} // namespace

std::string NthField(std::string_view text, int n, std::string_view separator) {
  std::size_t start = 0, length = 0;
  if (!LocateField(text, n, separator, start, length)) return {};
  return std::string(text.substr(start, length));
}

std::string ReplaceNthField(std::string_view text, int n, std::string_view value,
                            std::string_view separator) {
  std::size_t start = 0, length = 0;
  // An unknown field or an empty one leaves the text as it was, so an empty field can never be
  // filled in here.
  if (!LocateField(text, n, separator, start, length) || length == 0) return std::string(text);
  std::string out(text);
  out.replace(start, length, value);
  return out;
}

bool StrToBoolLoose(std::string_view text) {
  // Only the first letter decides "true" or "false". Any other text is read as a number, so "yes"
  // and "abc" are false and "2" is true.
  if (text.empty()) return false;
  if (text[0] == 'T' || text[0] == 't') return true;
  if (text[0] == 'F' || text[0] == 'f') return false;
  return StrToInt64Def(text, 0) != 0;
}

std::string BoolToText(bool value) {
  return value ? "true" : "false";
}

TRect StrToRect(std::string_view text) {
  int v[4];
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = text.find(',', pos);
    // Fewer than three commas gives an all-zero rectangle. The fourth field runs to the end, so
    // text with an extra comma fails to parse there and Bottom becomes 0.
    if (i < 3 && comma == std::string_view::npos) return {};
    const std::size_t end = i < 3 ? comma : text.size();
    // Each part is trimmed, so "1, 2 ,3,4" gives {1,2,3,4}; an unreadable part becomes 0.
    v[i] = StrToIntDef(Trim(text.substr(pos, end - pos)), 0);
    pos = end + 1;
  }
  return {v[0], v[1], v[2], v[3]};
}

std::string RectToStr(const TRect &r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
         "," + std::to_string(r.Bottom);
}

std::string IncludeDelimiter(std::string_view path) {
  std::string out(path);
  // An empty path stays empty rather than becoming the root "/".
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

std::string QuoteIfSpaces(std::string_view text) {
  std::string t = Trim(text);
  // The text is returned trimmed, quoted only when it holds a space and is not already wrapped in
  // quotes.
  if (t.find(' ') == std::string::npos) return t;
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t;
  return "\"" + t + "\"";
}

std::string FileSafeName(std::string_view text) {
  std::string out(text);
  for (char &c : out) {
    // Control bytes and the listed path and wildcard characters become spaces before the trim, so
    // a name made only of them ends up empty.
    if (static_cast<unsigned char>(c) < 32 || std::strchr("'*/:<>?\\|", c)) c = ' ';
  }
  out = Trim(out);
  // The name is capped at 200 bytes after trimming.
  if (out.size() > 200) out.resize(200);
  return out;
}

std::string SafeIdentifier(std::string_view text) {
  std::string out(text);
  for (char &c : out) {
    const bool keep = c == ' ' || c == '!' || c == '#' || c == '*' || c == '-' || c == '.' ||
                      (c >= '0' && c <= '9') || c == ':' || (c >= 'A' && c <= 'Z') ||
                      (c >= 'a' && c <= 'z') || c == '_';
    if (!keep) c = '_';
  }
  return Trim(out);
}

std::string SafeProgramName(std::string_view programPath) {
  return AnsiUpperCase(SafeIdentifier(programPath));
}

void WriteTextToStream(TStream &stream, std::string_view text) {
  stream.WriteBuffer(text.data(), text.size());
}

std::string ReadTextFromStream(TStream &stream, std::int64_t count) {
  try {
    // A negative count means the rest of the stream from its position, never less than 0.
    if (count < 0) count = std::max<std::int64_t>(0, stream.Size() - stream.Position());
    // A count past the end gives an empty string rather than a partial read. Stream errors also
    // give an empty string through the catch below.
    if (count > stream.Size() - stream.Position()) return {};
    std::string out(static_cast<std::size_t>(count), '\0');
    if (count > 0) stream.ReadBuffer(out.data(), out.size());
    return out;
  } catch (const EStreamError &) {
    return {};
  }
}

void WriteTextToFile(const std::string &file, std::string_view text) {
  // fmCreate creates or truncates the file. Errors in opening or writing are not caught here and
  // reach the caller.
  TFileStream stream(file, fmCreate);
  WriteTextToStream(stream, text);
}

std::string ReadFileToText(const std::string &file) {
  TFileStream stream(file, fmOpenRead);
  // The whole file is read in one piece, sized by its length when opened.
  const std::int64_t size = stream.Size();
  std::string out(static_cast<std::size_t>(size), '\0');
  if (size > 0) stream.ReadBuffer(out.data(), out.size());
  return out;
}

std::string Trim(std::string_view text) {
  return TrimLeft(TrimRight(text));
}

std::string TrimLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsTrimmed(text[i]))
    ++i;
  return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsTrimmed(text[n - 1]))
    --n;
  return std::string(text.substr(0, n));
}

long long StrToInt64Def(std::string_view text, long long def) {
  std::size_t i = 0;
  // Only leading spaces are skipped; a trailing space leaves from_chars short of last, and the
  // default is returned.
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  // "$FF" and "0xFF" both give 255. The sign comes before the prefix, as in "-$10", which gives
  // -16.
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return def;
  unsigned long long value = 0;
  const char *first = text.data() + i;
  const char *last = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, value, base);
  // from_chars must consume every remaining character, so "12a" or a second sign gives def.
  if (ec != std::errc() || ptr != last) return def;
  if (base == 16 && !negative && value <= 0xFFFFFFFFFFFFFFFFull)
    return static_cast<long long>(value); // hexadecimal may fill the sign bit
  // A negative decimal may reach one past INT64_MAX, so INT64_MIN can be read.
  if (value > static_cast<unsigned long long>(INT64_MAX) + (negative ? 1 : 0)) return def;
  // Unsigned 0 - value wraps to the two's-complement bits of the negative number.
  return negative ? static_cast<long long>(0 - value) : static_cast<long long>(value);
}

int StrToIntDef(std::string_view text, int def) {
  // INT64_MIN stands for failure, so text that parses to INT64_MIN also returns def.
  const long long v = StrToInt64Def(text, static_cast<long long>(INT64_MIN));
  if (v == INT64_MIN) return def;
  if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int>(v);
  // Only hexadecimal text that fits 32 unsigned bits is folded into the negative range; decimal
  // above INT32_MAX returns def.
  if (v > INT32_MAX && v <= static_cast<long long>(UINT32_MAX) &&
      text.find_first_of("$xX") != std::string_view::npos)
    return static_cast<int>(static_cast<std::uint32_t>(v)); // $FFFFFFFF is -1, as a 32-bit value
  return def;
}

std::string Format(std::string_view format, const std::vector<std::string> &args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A lone '%' as the last character is copied as it is.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // A conversion: flags, width and precision up to the type letter.
    std::size_t k = i + 1;
    // Skips flags, width and precision. The next character, whatever it is, is taken as the type
    // letter and replaced by the next argument.
    while (k < format.size() && std::strchr("-0123456789.:", format[k]))
      ++k;
    // A conversion cut off at the end of the format is copied verbatim.
    if (k >= format.size()) {
      out.append(format.substr(i));
      break;
    }
    // Once the arguments run out, further placeholders are dropped without output. For example
    // Format("%s of %d%%", {"3", "5"}) gives "3 of 5%".
    if (next < args.size()) out += args[next++];
    i = k;
  }
  return out;
}

std::string AfterFirst(std::string_view text, std::string_view separator) {
  const std::size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
  if (at == std::string_view::npos) return {};
  return std::string(text.substr(at + 1));
}

std::string BeforeFirst(std::string_view text, std::string_view separator) {
  const std::size_t at = separator.empty() ? std::string_view::npos : text.find(separator);
  // A missing separator gives an empty string, not the whole text.
  if (at == std::string_view::npos) return {};
  return std::string(text.substr(0, at));
}

std::string VersionToText(std::uint32_t major, std::uint32_t minor, std::uint32_t release,
                          std::uint32_t build) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release) + "." +
         std::to_string(build);
}

TQVVersion TextToVersion(std::string_view text) {
  std::uint32_t parts[4] = {0, 0, 0, 0};
  std::size_t pos = 0;
  // Reads at most four dot-separated parts, and missing parts stay 0: "1.2" gives {1,2,0,0}. After
  // the last part pos passes text.size() and the loop ends.
  for (int i = 0; i < 4 && pos <= text.size(); ++i) {
    std::size_t dot = text.find('.', pos);
    if (dot == std::string_view::npos) dot = text.size();
    const long long v = StrToInt64Def(Trim(text.substr(pos, dot - pos)), 0);
    // Negative or over-large parts become 0 instead of being wrapped or clipped.
    parts[i] = v < 0 || v > UINT32_MAX ? 0 : static_cast<std::uint32_t>(v);
    pos = dot + 1;
  }
  return {parts[0], parts[1], parts[2], parts[3]};
}

int CompareVersions(const TQVVersion &a, const TQVVersion &b) {
  if (a.Major != b.Major) return a.Major > b.Major ? 1 : -1;
  // The minor number is a decimal fraction: compare its digits from the left,
  // trailing zeros not counting (1 and 10 are both .1).
  auto fraction = [](std::uint32_t minor) {
    // Minor 0 becomes the empty fraction, which sorts below any other.
    std::string d = minor == 0 ? std::string() : std::to_string(minor);
    while (!d.empty() && d.back() == '0')
      d.pop_back();
    return d;
  };
  const std::string fa = fraction(a.Minor), fb = fraction(b.Minor);
  // Compared as digit strings: minor 5 gives "5" and minor 12 gives "12", so 1.5 is newer than
  // 1.12. Minor 10 trims to "1" and equals minor 1.
  if (fa != fb) return fa > fb ? 1 : -1;
  if (a.Build != b.Build) return a.Build > b.Build ? 1 : -1;
  return 0;
}

int CompareVersions(std::string_view a, std::string_view b) {
  return CompareVersions(TextToVersion(a), TextToVersion(b));
}

std::string ExcludeDelimiter(std::string_view path) {
  std::string out(path);
  // A lone "/" and drive roots such as "C:/" keep their slash.
  if (out.size() > 1 && out.back() == '/' && out[out.size() - 2] != ':') out.pop_back();
  return out;
}

std::string StripQuotes(std::string_view text) {
  std::size_t b = 0, e = text.size();
  // Every leading and trailing quote is removed, not just one pair: "\"\"a\"" becomes "a".
  while (b < e && text[b] == '"')
    ++b;
  while (e > b && text[e - 1] == '"')
    --e;
  return std::string(text.substr(b, e - b));
}

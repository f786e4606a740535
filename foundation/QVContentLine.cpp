// Parsing, escapes and folding of vCard and iCalendar content lines.
#include "foundation/QVContentLine.h"

#include <algorithm>

namespace {

// Trims spaces and tabs at both ends and upper-cases only ASCII letters, so names and parameter
// names compare exactly afterwards.
std::string UpperTrimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  std::string out(text);
  for (char &c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

} // namespace

const TContentParam *TContentLine::Param(std::string_view name) const {
  for (const auto &param : Params)
    if (param.Name == name) return &param;
  return nullptr;
}

// For example, "item1.tel;TYPE=\"home, cell\":123" gives the name TEL, a parameter TYPE with the
// value "home, cell", and the value "123". A group before the last dot is dropped.
bool ParseContentLine(std::string_view line, TContentLine &out) {
  std::size_t i = 0;
  while (i < line.size() && line[i] != ';' && line[i] != ':')
    ++i;
  // A line with neither ';' nor ':' fails before out is touched.
  if (i == line.size()) return false;
  std::string name = UpperTrimmed(line.substr(0, i));
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
  if (name.empty()) return false;
  // out is cleared only once a name has been found. A later failure still leaves the name and any
  // parameters filled in.
  out = {};
  out.Name = std::move(name);
  while (i < line.size() && line[i] == ';') {
    const std::size_t start = ++i;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ';' && line[i] != ':'))) {
      // Quotes toggle a flag, so ';' and ':' inside a quoted value do not end the parameter.
      if (line[i] == '"') quoted = !quoted;
      ++i;
    }
    const std::string_view parameter = line.substr(start, i - start);
    const std::size_t equals = parameter.find('=');
    TContentParam param;
    param.Name = UpperTrimmed(parameter.substr(0, equals));
    param.Bare = equals == std::string_view::npos;
    if (!param.Bare) {
      std::string value(parameter.substr(equals + 1));
      // Every quote is removed, not only the outer ones, and then spaces and tabs are trimmed from
      // both ends.
      value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
      const std::size_t first = value.find_first_not_of(" \t");
      const std::size_t last = value.find_last_not_of(" \t");
      param.Value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    }
    // Parameters with an empty name, such as from ";;" or ";=x", are dropped.
    if (!param.Name.empty()) out.Params.push_back(std::move(param));
  }
  if (i >= line.size() || line[i] != ':') return false;
  // The value is stored raw; callers unescape it with UnescapeContentText where it is text.
  out.Value = std::string(line.substr(i + 1));
  return true;
}

std::string EscapeContentText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Backslash, comma and semicolon get a backslash, a newline becomes "\n", and CR is dropped,
    // so "a;b\r\nc" becomes "a\;b\nc".
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

std::string UnescapeContentText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A bare CR and a CRLF pair both become one newline.
    if (c == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    const char next = text[i + 1];
    if (next == ';' || next == '\\' || next == ',') {
      out += next;
      ++i;
    } else if (next == 'n' || next == 'N') {
      out += '\n';
      ++i;
    } else {
      // An unknown escape keeps its backslash, and the next character is copied on the following
      // pass, so "\t" stays "\t". A backslash at the very end is kept as it is.
      out += '\\';
    }
  }
  return out;
}

void AppendFoldedLine(std::string &out, std::string_view line) {
  std::size_t start = 0, limit = 75;
  // The first line holds up to 75 bytes and each continuation 74, because its leading space counts
  // toward the line. For example, a 160-byte ASCII line is split into 75, 74 and 11.
  while (line.size() - start > limit) {
    std::size_t end = start + limit;
    // Steps back over UTF-8 continuation bytes, so that a fold never splits a character.
    while (end > start && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
      --end;
    out.append(line.substr(start, end - start));
    out += "\r\n ";
    start = end;
    limit = 74; // the continuation's space counts
  }
  out.append(line.substr(start));
  out += "\r\n";
}

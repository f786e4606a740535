// Escapes and folding of vCard and iCalendar content lines.
#include "foundation/QVContentLine.h"

std::string EscapeContentText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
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
      out += '\\';
    }
  }
  return out;
}

void AppendFoldedLine(std::string &out, std::string_view line) {
  std::size_t start = 0, limit = 75;
  while (line.size() - start > limit) {
    std::size_t end = start + limit;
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

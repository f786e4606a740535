// Reading and writing freedesktop .desktop entries: our shell links, start-menu
// items and autostart entries.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qvos {

struct DesktopEntry {
  std::string name;    // Name
  std::string exec;    // Exec: program and arguments, quoted by the rules of Exec
  std::string path;    // Path: working folder
  std::string icon;    // Icon
  std::string comment; // Comment
  bool hidden = false; // Hidden
  std::map<std::string, std::string> extra; // other keys of [Desktop Entry], values as
                                            // they stand in the file (not unescaped)
};

// Writes the entry as a UTF-8 .desktop file (Type=Application), replacing the
// file through a temporary file and a rename. False on any failure.
bool WriteDesktopEntry(const std::string &file, const DesktopEntry &entry);
// Reads the [Desktop Entry] group; false when the file is missing or has none.
bool ReadDesktopEntry(const std::string &file, DesktopEntry &entry);

// Quotes one argument for an Exec line (double quotes and escapes where needed).
std::string QuoteExecArgument(const std::string &arg);
// Splits an Exec line into its arguments, undoing the quoting; field codes
// such as %u and %f are dropped.
std::vector<std::string> SplitExecLine(const std::string &exec);

} // namespace qvos

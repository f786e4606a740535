// The Run key of the current user as freedesktop autostart entries: value N is
// the file $XDG_CONFIG_HOME/autostart/N.desktop whose Exec is the value's text.
#pragma once

#include <string>
#include <vector>

namespace qvos {

// The current user's Run key, from the hive's root.
inline constexpr char kRunKeyPath[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// kRunKeyPath in any letter case, with or without delimiters at either end.
bool IsRunKeyPath(const std::string &keyPath);
std::vector<std::string> AutostartNames(); // names of the entries that are not Hidden
bool AutostartRead(const std::string &name, std::string &command);
bool AutostartWrite(const std::string &name, const std::string &command);
bool AutostartDelete(const std::string &name);

} // namespace qvos

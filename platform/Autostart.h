// The Run key of the current user as freedesktop autostart entries: value N is
// the file $XDG_CONFIG_HOME/autostart/N.desktop whose Exec is the value's text.
#pragma once

#include <string>
#include <vector>

namespace qvos {

bool IsRunKeyPath(
    const std::string &keyPath); // Software\Microsoft\Windows\CurrentVersion\Run, any case
std::vector<std::string> AutostartNames(); // names of the entries that are not Hidden
bool AutostartRead(const std::string &name, std::string &command);
bool AutostartWrite(const std::string &name, const std::string &command);
bool AutostartDelete(const std::string &name);

} // namespace qvos

// Starting the organizer at login: the autostart entry kept in step with the
// "AutoRun" setting. The entry is the Run value named by "AutoRunName" (on
// Linux ~/.config/autostart/<name>.desktop, platform/Autostart.h), whose
// command is the program's path followed by " /a".
#pragma once

#include <string>

class TPwSettings;

// The command that starts the program at login: the path, quoted when it holds
// a space and is not quoted yet, then " /a".
std::string AutoRunCommand(const std::string &exePath);

// At start-up: when the Run key holds a value named like the application
// title and "AutoRun" is off, the "AutoRunName" value is deleted; when it holds
// none and "AutoRun" is on, that value is written. Registry failures are
// passed over (the next start tries again).
void SyncAutoRunEntry(const TPwSettings &settings, const std::string &exePath);

// "Run Penwick at Startup": deletes the value when "AutoRun" was on, writes it
// when it was off; then the setting flips and all settings are written. False
// when the Run key could not be changed (RSRegWriteError is shown then); the
// setting flips all the same.
bool ToggleAutoRun(TPwSettings &settings, const std::string &exePath);

// The Download Assistant as a program (the "fetchmate" role of setup): one
// copy at a time, the window-less mode for scripts, or the window with its
// reminder message.
#pragma once

#include <string>
#include <vector>

// args: the command line after the program's name; exeFolder: where the
// catalogue files are kept ("" the program's folder). Needs a QApplication.
// Returns the program's exit status: for the window 0 also when another copy
// runs (that copy is the one the user sees); for --update, --list and --get
// 1 then, with the reason on standard error.
int RunDownloadAssistant(const std::vector<std::string> &args, const std::string &exeFolder = {});

// The message of a start as a reminder: the second argument holds "-r"; the
// text after its first two characters names who started it.
std::string DlReminderMessage(const std::string &secondArgument);

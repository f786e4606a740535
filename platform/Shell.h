// Starting programs and opening documents, addresses and mail through the desktop.
#pragma once

#include <string>
#include <vector>

namespace qvos {

// True for a regular file (after links) that we may run: what a launcher
// starts as a program rather than opening it as a document.
bool IsProgramFile(const std::string &path);

// The file a program name stands for: a name with a "/" as it is, else the
// first executable regular file of that name in the folders of PATH
// (/usr/local/bin:/usr/bin:/bin when PATH is empty); "" when there is none.
std::string FindProgramOnPath(const std::string &program);

// Starts a program detached from us (it outlives us, no zombie is left).
// True when the program was found and started. workDir may be empty. On
// failure error (when given) receives why: ENOENT when the program is not
// found, else the errno of the failed fork, chdir or exec (ENOEXEC, EACCES).
bool RunDetached(const std::string &program, const std::vector<std::string> &args,
                 const std::string &workDir = {}, int *error = nullptr);

// Starts a program and waits for it, calling pump about every 10 ms so that a
// window stays alive. Returns the exit status (128 + N when signal N ended
// it), or -1 when it could not start.
int RunAndWait(const std::string &program, const std::vector<std::string> &args,
               const std::string &workDir, void (*pump)());

// Opens a file, folder or address with the desktop's handler (xdg-open).
bool ShellOpen(const std::string &target);

// The Exec line of the desktop's default handler of a URL scheme ("http",
// "mailto") or MIME type, from the mimeapps.list files and desktop entries of
// the XDG folders. False when there is none.
bool DefaultHandlerExec(const std::string &schemeOrMime, std::string &exec);

// The Exec line of the first installed application whose desktop entry lists
// category among its Categories ("Calculator"), searching the applications
// folders of the XDG data folders from the user's on, each in name order;
// hidden entries and those not to be displayed are passed over. False when
// there is none.
bool DesktopProgramInCategory(const std::string &category, std::string &exec);

} // namespace qvos

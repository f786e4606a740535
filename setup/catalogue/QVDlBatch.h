// The Download Assistant without a window, for scripts and tests:
//
//   [PROGRAM] [--server URL] [--update] --list
//   [PROGRAM] [--server URL] [--update] --get TITLE [--to PATH]
//   [PROGRAM] [--server URL] --update
//
// PROGRAM is the path of the program that started the assistant (as the
// organizer passes it). --update refreshes the table of contents first;
// --list prints the shown items of every page, one line each:
// page, title, version and size in bytes, separated by tabs. --get
// downloads the first shown item of that title, with the size and SHA-256
// check, to its target path or to PATH, and prints the file written.
// --server overrides the registry's "CatalogueServer" for this run.
// Returns 0 on success, 1 on failure (the reason on err), 2 on bad
// arguments.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Whether the arguments ask for the window-less mode (--list, --get or
// --update among them).
bool IsDownloadAssistantBatch(const std::vector<std::string> &args);

// args: the command line after the program's name. exeFolder stands for
// "<exe>" (where the catalogue files are kept); "" means the program's own
// folder.
int RunDownloadAssistantBatch(const std::vector<std::string> &args, std::ostream &out,
                              std::ostream &err, const std::string &exeFolder = {});

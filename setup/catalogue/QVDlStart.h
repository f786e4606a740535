// Starting a downloaded program once the user has said Yes to it: the file
// arrives as a plain file, so it first becomes executable for its owner, then
// it runs detached from the assistant with the item's parameters.
#pragma once

#include <stdexcept>
#include <string>

// A program that was saved but could not be started. The message is the one
// the user sees: it names the file (which stays where it was saved) and why
// it did not start.
class EQVDlStartError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Makes the file executable for its owner and starts it with the
// parameters (separated by blanks or TABs). Raises EQVDlStartError when the
// file is gone, cannot be made executable or does not start (no format this
// system runs, a missing interpreter, a folder mounted without execution).
void StartDownloadedProgram(const std::string &path, const std::string &parameters);

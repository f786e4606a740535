// The actions of installation objects (0 to 23) as they run here: files,
// folders, desktop entries, registry values, profile entries and programs.
// The installer runs an object's Action, the uninstaller its UndoAction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TQVInstallObject;
class TQVResReader;

// Whether the installer acts as the administrator: the effective user id is 0
// and the run was not told to install for the current user only (the
// unattended "--user" choice, and tests run as root).
bool InstallerIsAdministrator();
void SetInstallForCurrentUserOnly(bool userOnly);

// Where the package's files are: the reader over the package and the entry of
// the first file. Undo runs without a reader.
struct TQVActionContext {
  TQVResReader *Reader = nullptr;
  int FirstFileEntry = 0;
};

// Runs action number `action` for the object, whose Lines are already
// expanded. True when the action was done (and is to be recorded). Raises
// EQVInstFileCreateError when a target file cannot be created or written.
bool RunInstallAction(int action, const TQVInstallObject &object, const TQVActionContext &context);

// The file or folder that the object's action creates (files, folders,
// special folders, shortcuts, profile files), or "" for other actions.
std::string CreatedPathOf(const TQVInstallObject &object);
// The folders above path that do not exist yet, outermost first.
std::vector<std::string> MissingFoldersAbove(const std::string &path);
// The keys above key (under root) that do not exist yet, outermost first,
// written without a leading backslash.
std::vector<std::string> MissingKeysAbove(std::uint32_t root, const std::string &key);

// The folder of a shell special-folder number (0 desktop, 2 start-menu
// programs, 5 documents, 7 autostart, 26 application data ...) with a
// trailing "/", or "" for numbers that have no folder here.
std::string SpecialFolder(std::uint32_t number);

// "12" -> 0.12: digits read after a decimal point, up to the first non-digit.
double DecimalFraction(const std::string &digits);

// The Windows profile file of the system (sections written without a file).
std::string SystemProfileFile();

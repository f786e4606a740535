// Small helpers shared by the platform units (not part of the public API).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace qvos::detail {

// ASCII-only case folding: bytes above 127 (Windows-1252 letters) stay as they are.
std::string AsciiLower(std::string text);
bool EqualsNoCase(const std::string &a, const std::string &b);
// Orders names without regard to ASCII case; equal names then by their bytes.
bool LessNoCase(const std::string &a, const std::string &b);

std::vector<std::string> Split(const std::string &text, char separator);

// The environment variable's value, or "" when it is unset.
std::string Env(const char *name);
// Appends "/" unless the path is empty or already ends in one.
std::string WithSlash(std::string path);
// The folder part of a path, with its trailing "/" ("" when there is none).
std::string FolderOf(const std::string &path);

bool IsDirectory(const std::string &path);
bool IsRegularFile(const std::string &path);
// Creates every missing folder along the path; true when the folder exists afterwards.
bool ForceDirectories(const std::string &path, mode_t mode = 0755);

// Writes through a temporary file in the same folder, fsync and rename, so the
// old content stays whole when anything fails.
bool WriteFileAtomically(const std::string &path, const std::string &data, mode_t mode);

// The names of the entries of a folder (without "." and ".."); empty when unreadable.
std::vector<std::string> ListFolder(const std::string &folder);

// The escapes of string values in .desktop files (\s \n \t \r \\); other
// backslash pairs (such as "\;" in lists) stay as they are when unescaping.
std::string EscapeDesktopString(const std::string &value);
std::string UnescapeDesktopString(const std::string &value);

} // namespace qvos::detail

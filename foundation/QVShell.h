// Opening web addresses and mail with the desktop's programs, shortcuts as
// desktop entries, and file versions.
#pragma once

#include <cstdint>
#include <string>

// The browser and mail programs chosen in the settings; empty means the
// desktop's default.
void SetBrowserProgram(const std::string &program);
void SetMailProgram(const std::string &program);
const std::string &BrowserProgram();
const std::string &MailProgram();

// The open command of the desktop's default handler of a URL scheme or MIME
// type ("http", "mailto"), split into the program and its parameters with
// quotes and placeholders such as %u removed.
bool GetShellOpenCommand(const std::string &key, std::string &program, std::string &parameters);
// The splitting rule on its own, for a command line as the handler gives it.
void SplitOpenCommand(const std::string &command, std::string &program, std::string &parameters);

bool OpenURL(const std::string &url, const std::string &browser = {}, bool showError = true);
bool SendMail(const std::string &address, const std::string &mailer = {}, bool showError = true);

// Writes a desktop entry for target (a link name ending in ".lnk" becomes
// ".desktop"). iconFile, arguments and workingDirectory may be empty.
bool CreateShortcut(const std::string &linkFile, const std::string &target,
                    const std::string &description, int iconIndex, const std::string &iconFile,
                    const std::string &arguments, const std::string &workingDirectory);
std::string ShortcutFileName(const std::string &linkFile);

bool GetFileVersion(const std::string &file, std::uint32_t &major, std::uint32_t &minor,
                    std::uint32_t &release, std::uint32_t &build);

// Windows-1252, the code page of every text in our files: case mapping and
// conversion to and from UTF-8 at the screen and file-system boundary.
#pragma once

#include <string>
#include <string_view>

char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
bool AnsiSameText(std::string_view a, std::string_view b);

std::string AnsiToUtf8(std::string_view ansi);
// Characters that Windows-1252 cannot hold become "?".
std::string Utf8ToAnsi(std::string_view utf8);

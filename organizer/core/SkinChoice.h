// The skins a program directory offers, and which of them may be deleted.
//
// Skins are the files "*.pwr" of the program directory (the extension in any
// letter case). "default.pwr" is the one every start falls back to, and the
// skin in use is still open in the windows: neither may be deleted. Names are
// compared in upper case, as the settings' "Skin" value may differ in case
// from the file.
#pragma once

#include <string>
#include <vector>

inline constexpr char kPwDefaultSkin[] = "default.pwr";

// The skin files' names (no folder), sorted without regard to case; none
// when the directory cannot be read.
std::vector<std::string> FindSkinFiles(const std::string &programDir);

enum class TPwSkinDeletion {
  Allowed,
  DefaultSkin, // "default.pwr"
  SkinInUse,   // the settings' "Skin"
};

TPwSkinDeletion SkinDeletion(const std::string &name, const std::string &skinInUse);

// Deletes the skin file name of programDir; false when it could not be
// deleted (the file stays).
bool DeleteSkinFile(const std::string &programDir, const std::string &name);

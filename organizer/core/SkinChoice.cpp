// The program directory's skins and the rules of deleting one.
#include "organizer/core/SkinChoice.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVStrings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

std::vector<std::string> FindSkinFiles(const std::string &programDir) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  // A directory that cannot be opened sets ec before the first test, so the result is empty; an
  // error while stepping also sets ec and ends the loop, keeping the names already found.
  for (fs::directory_iterator it(programDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only names longer than the four-letter extension count, so a file called just ".pwr" is
    // skipped, while "Blue.PwR" matches because its last four letters upper-case to ".PWR".
    if (name.size() <= 4 || AnsiUpperCase(name.substr(name.size() - 4)) != ".PWR") continue;
    std::error_code typeError;
    // Has its own error code, so an entry whose type cannot be read is skipped without ending the
    // directory walk.
    if (!it->is_regular_file(typeError)) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
    const std::string ua = AnsiUpperCase(a), ub = AnsiUpperCase(b);
    // Names equal apart from case are ordered by their bytes, so "Blue.pwr" comes before
    // "blue.pwr" and the order is always the same.
    return ua != ub ? ua < ub : a < b;
  });
  return names;
}

TPwSkinDeletion SkinDeletion(const std::string &name, const std::string &skinInUse) {
  const std::string upper = AnsiUpperCase(name);
  // Checked before the skin in use, so when the skin in use is the default skin, the answer is
  // DefaultSkin.
  if (upper == AnsiUpperCase(kPwDefaultSkin)) return TPwSkinDeletion::DefaultSkin;
  if (upper == AnsiUpperCase(skinInUse)) return TPwSkinDeletion::SkinInUse;
  return TPwSkinDeletion::Allowed;
}

bool DeleteSkinFile(const std::string &programDir, const std::string &name) {
  std::error_code ec;
  // True only when remove deleted a file and reported no error; a file that was already gone gives
  // false.
  return std::filesystem::remove(IncludeDelimiter(programDir) + name, ec) && !ec;
}

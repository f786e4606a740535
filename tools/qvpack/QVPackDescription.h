// The readable description of an install package that qvpack builds from:
// a [settings] section, a [text] section and one [object] section per object.
// See docs/install-package.md.
#pragma once

#include <stdexcept>
#include <string>

class TQVInstallList;

// A description line that cannot be understood; the message names the file
// and the line number.
class EQVPackDescriptionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Fills the list from the description's text. Relative file names are taken
// from baseFolder (with a trailing "/").
void ReadPackDescription(const std::string &text, const std::string &name,
                         const std::string &baseFolder, TQVInstallList &list);

// Files embedded in rich text as "Package" objects: the object data is an
// OLE 1 stream whose native data carries the file's label, original path and
// bytes, so the file travels inside the entry and opens with the desktop.
#pragma once

#include <string>

std::string MakePackageObjectData(const std::string &label, const std::string &path,
                                  const std::string &bytes);
// False when objectData is not a package we can read.
bool ReadPackageObjectData(const std::string &objectData, std::string &label, std::string &bytes);

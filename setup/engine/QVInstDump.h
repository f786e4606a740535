// Install packages and uninstall logs as readable text: the settings or
// header fields, the tagged text and one line per object.
#pragma once

#include <string>

class TQVInstallList;
class TQVUndoList;
class TQVInstallObject;

// "stage 3 action 3 undo 4 option 0 condition 0 value 0x00000000 file 0 | line | line"
std::string DumpObject(const TQVInstallObject &object);
std::string DumpPackage(const TQVInstallList &list);
std::string DumpLog(const TQVUndoList &list);

// Dumps a package (alone or appended to a setup program, found through its
// offset slot) or a log. Raises EQVInstFormatError when the file is neither.
std::string DumpInstallFile(const std::string &path);

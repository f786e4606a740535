// Several files replaced together: all of them or none, even across a crash.
//
// The replacement is made in two steps. First each file's new content is
// written beside it under a second name (for "diary.dat" with the suffix
// ".pwnew": "diary.dat.pwnew"); nothing has changed until all of them are
// complete, and a failure removes them. Then each file is kept under a third
// name (".pwold", a hard link where the file system has them, else a copy; a
// file that did not exist is marked ".pwold.absent") and its new copy is
// renamed over it. When a rename fails the files already done are put back;
// when all are done the kept copies are removed.
//
// A replacement cut off by a crash or a power loss is finished by
// RecoverFileSet: while any new copy is still waiting the kept copies are put
// back (and files that did not exist are removed again), so every file is as
// before; when every file was replaced and only kept copies remain, they are
// removed. A target that is a link is replaced where it points.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The two names a replacement uses beside each file.
struct TFileSetSuffixes {
  const char *New; // the complete new content, waiting
  const char *Old; // the file as it was, kept until the end
};

// Writes the new content of targets[index] into the file fresh (through
// WriteFileSafely or the like); raises when it cannot.
using TFileSetWriter = std::function<void(std::size_t index, const std::string &fresh)>;

// Replaces every target as described above. Raises what write raises (no file
// has then changed) and EQVFileError when a file cannot be kept or renamed
// (every file is then as it was, or is put back by RecoverFileSet).
void ReplaceFilesTogether(const std::vector<std::string> &targets, const TFileSetSuffixes &suffixes,
                          const TFileSetWriter &write);

// What RecoverFileSet found.
enum class TFileSetRecovery {
  Nothing,   // no replacement was interrupted
  PutBack,   // the files are again as they were before it
  Completed, // every file had been replaced: the new contents hold
};

// Finishes what an interrupted replacement of targets left, as described
// above, and removes the new copies (and their temporary files) left behind.
TFileSetRecovery RecoverFileSet(const std::vector<std::string> &targets,
                                const TFileSetSuffixes &suffixes);

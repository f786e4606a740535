// Several files replaced together.
#include "foundation/QVFileSet.h"

#include "foundation/QVFiles.h"
#include "foundation/QVInputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

const char kAbsent[] = ".absent";
// A kept copy is made only of a data file; a larger file is refused rather
// than read into memory where the file system has no links.
constexpr std::size_t kMaxCopiedSize = std::size_t(1) << 31;

bool Exists(const std::string &path) {
  return ::access(path.c_str(), F_OK) == 0;
}

void RemoveIfThere(const std::string &path) {
  std::remove(path.c_str());
}

[[noreturn]] void RaiseFileError(const std::string &what, const std::string &path) {
  throw EQVFileError(what + " \"" + path + "\": " + std::strerror(errno));
}

// The file a path names: a link is followed, so the file behind it changes
// and the link stays. A path that does not resolve (no file yet) stays.
std::string RealFile(const std::string &path) {
  std::string real = path;
  if (char *resolved = ::realpath(path.c_str(), nullptr)) {
    real = resolved;
    std::free(resolved);
  }
  return real;
}

std::vector<std::string> RealFiles(const std::vector<std::string> &paths) {
  std::vector<std::string> real;
  for (const std::string &path : paths)
    real.push_back(RealFile(path));
  return real;
}

// A new copy and the temporary files of its safe write.
void RemoveNewCopies(const std::string &path, const TFileSetSuffixes &suffixes) {
  RemoveIfThere(path + suffixes.New);
  const std::string prefix = NameOfPath(path) + suffixes.New;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(FolderOfPath(path), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".tmp") == 0)
      RemoveIfThere(entry.path().string());
  }
}

// Keeps the current file under its old name: a second link where the file
// system has links, else a copy (which needs the room a link does not). A
// file that is not there is marked as absent, so that putting back removes
// what the replacement made.
void KeepOld(const std::string &path, const TFileSetSuffixes &suffixes) {
  const std::string old = path + suffixes.Old;
  RemoveIfThere(old);
  if (!Exists(path)) {
    WriteFileSafely(old + kAbsent, std::string());
    return;
  }
  if (::link(path.c_str(), old.c_str()) == 0) return;
  WriteFileSafely(old, ReadWholeFile(path, kMaxCopiedSize));
}

bool Kept(const std::string &path, const TFileSetSuffixes &suffixes) {
  const std::string old = path + suffixes.Old;
  return Exists(old) || Exists(old + kAbsent);
}

void PutBack(const std::string &path, const TFileSetSuffixes &suffixes) {
  const std::string old = path + suffixes.Old;
  if (Exists(old + kAbsent)) {
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) RaiseFileError("Cannot remove", path);
    RemoveIfThere(old + kAbsent);
    return;
  }
  if (Exists(old) && std::rename(old.c_str(), path.c_str()) != 0)
    RaiseFileError("Cannot put back", path);
}

void RemoveKept(const std::string &path, const TFileSetSuffixes &suffixes) {
  const std::string old = path + suffixes.Old;
  RemoveIfThere(old);
  RemoveIfThere(old + kAbsent);
}

} // namespace

void ReplaceFilesTogether(const std::vector<std::string> &targets, const TFileSetSuffixes &suffixes,
                          const TFileSetWriter &write) {
  const std::vector<std::string> real = RealFiles(targets);
  // Step one: every new copy complete beside its file.
  try {
    for (std::size_t i = 0; i < real.size(); ++i)
      write(i, real[i] + suffixes.New);
  } catch (...) {
    for (const std::string &path : real)
      RemoveNewCopies(path, suffixes);
    throw;
  }
  // Step two: each file kept, then replaced; undone on the first failure.
  try {
    for (const std::string &path : real) {
      KeepOld(path, suffixes);
      const std::string fresh = path + suffixes.New;
      if (std::rename(fresh.c_str(), path.c_str()) != 0) RaiseFileError("Cannot replace", path);
    }
  } catch (...) {
    for (const std::string &path : real) {
      if (Kept(path, suffixes)) {
        try {
          PutBack(path, suffixes);
        } catch (...) {
          // RecoverFileSet tries again at the next start.
        }
      }
      RemoveNewCopies(path, suffixes);
    }
    throw;
  }
  // Step three: no new copy is left, so the kept ones can go.
  for (const std::string &path : real)
    RemoveKept(path, suffixes);
}

TFileSetRecovery RecoverFileSet(const std::vector<std::string> &targets,
                                const TFileSetSuffixes &suffixes) {
  const std::vector<std::string> real = RealFiles(targets);
  bool newWaiting = false, oldKept = false;
  for (const std::string &path : real) {
    newWaiting = newWaiting || Exists(path + suffixes.New);
    oldKept = oldKept || Kept(path, suffixes);
  }
  for (const std::string &path : real) {
    if (Kept(path, suffixes)) {
      if (newWaiting)
        PutBack(path, suffixes);
      else
        RemoveKept(path, suffixes);
    }
    RemoveNewCopies(path, suffixes);
  }
  if (!oldKept) return TFileSetRecovery::Nothing;
  return newWaiting ? TFileSetRecovery::PutBack : TFileSetRecovery::Completed;
}

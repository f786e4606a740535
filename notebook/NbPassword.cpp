// A notebook's password over all of its data files.
#include "notebook/NbPassword.h"

#include "foundation/QVFiles.h"
#include "foundation/QVInputFile.h"
#include "notebook/NbFindCache.h"
#include "notebook/NbStrongCipher.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace {

const char kNewSuffix[] = ".pwnew";
const char kOldSuffix[] = ".pwold";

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
// and the link stays.
std::string RealFile(const std::string &path) {
  std::string real = path;
  if (char *resolved = ::realpath(path.c_str(), nullptr)) {
    real = resolved;
    std::free(resolved);
  }
  return real;
}

// A new copy and the temporary files of its safe write.
void RemoveNewCopies(const std::string &path) {
  RemoveIfThere(path + kNewSuffix);
  const std::string prefix = NameOfPath(path) + kNewSuffix;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(FolderOfPath(path), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".tmp") == 0)
      RemoveIfThere(entry.path().string());
  }
}

// Keeps the current file under its ".pwold" name: a second link where the
// file system has links, else a copy (which needs the room a link does not).
void KeepOld(const std::string &path) {
  const std::string old = path + kOldSuffix;
  RemoveIfThere(old);
  if (::link(path.c_str(), old.c_str()) == 0) return;
  WriteFileSafely(old, ReadWholeFile(path, kNbMaxDataFileSize));
}

void PutBack(const std::string &path) {
  const std::string old = path + kOldSuffix;
  if (std::rename(old.c_str(), path.c_str()) != 0) RaiseFileError("Cannot put back", path);
}

std::vector<std::string> RealFiles(const std::vector<std::string> &paths) {
  std::vector<std::string> real;
  for (const std::string &path : paths)
    real.push_back(RealFile(path));
  return real;
}

} // namespace

bool NbAnyFileEnciphered(const std::vector<std::string> &paths) {
  for (const std::string &path : paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    char head[16];
    in.read(head, sizeof head);
    const std::string_view bytes(head, std::size_t(in.gcount()));
    // Plain text shows its record marker within its first ten bytes.
    if (!bytes.empty() && bytes.substr(0, 10).find("<!--*NB") == std::string_view::npos)
      return true;
  }
  return false;
}

TNbCipher NbFilesCipher(const std::vector<std::string> &paths) {
  for (const std::string &path : paths) {
    std::ifstream in(path, std::ios::binary);
    char head[16];
    in.read(head, sizeof head);
    const std::size_t count = std::size_t(in.gcount());
    if (count > 0 && NbIsStrongFile(head, count)) return TNbCipher::Strong;
    if (count > 0 &&
        std::string_view(head, count).substr(0, 10).find("<!--*NB") == std::string_view::npos)
      return TNbCipher::Legacy;
  }
  return TNbCipher::Legacy;
}

void NbCheckFilesPassword(const std::vector<std::string> &paths, std::string_view password) {
  for (const std::string &path : paths)
    if (Exists(path)) NbDecipher(ReadWholeFile(path, kNbMaxDataFileSize), password);
}

void NbChangeFilesPassword(const std::vector<std::string> &paths, std::string_view from,
                           std::string_view to, TNbCipher cipher) {
  NbRecoverPasswordChange(paths);
  std::vector<std::string> present;
  for (const std::string &path : RealFiles(paths))
    if (Exists(path)) present.push_back(path);
  // Step one: every new copy complete beside its file.
  try {
    for (const std::string &path : present) {
      try {
        const std::string text = NbDecipher(ReadWholeFile(path, kNbMaxDataFileSize), from);
        WriteFileSafely(path + kNewSuffix, NbEncipher(text, to, cipher));
      } catch (const ENbDataCrypt &) {
        throw;
      } catch (const std::exception &e) {
        // The file layer's messages do not always name the file.
        const std::string what = e.what();
        if (what.find(path) != std::string::npos) throw;
        throw EQVFileError("\"" + path + "\": " + what);
      }
    }
  } catch (...) {
    for (const std::string &path : present)
      RemoveNewCopies(path);
    throw;
  }
  // Step two: each file kept, then replaced; undone on the first failure.
  std::size_t done = 0;
  try {
    for (; done < present.size(); ++done) {
      const std::string &path = present[done];
      KeepOld(path);
      const std::string fresh = path + kNewSuffix;
      if (std::rename(fresh.c_str(), path.c_str()) != 0) RaiseFileError("Cannot replace", path);
    }
  } catch (...) {
    for (const std::string &path : present) {
      if (Exists(path + kOldSuffix)) {
        try {
          PutBack(path);
        } catch (...) {
          // NbRecoverPasswordChange tries again at the next start.
        }
      }
      RemoveNewCopies(path);
    }
    throw;
  }
  // Step three: no new copy is left, so the old copies can go. An enciphered
  // file keeps no plain copy of its words for finding.
  for (const std::string &path : present) {
    RemoveIfThere(path + kOldSuffix);
    if (!to.empty()) NbForgetFindCache(path);
  }
}

TNbPasswordRecovery NbRecoverPasswordChange(const std::vector<std::string> &paths) {
  const std::vector<std::string> real = RealFiles(paths);
  bool newWaiting = false, oldKept = false;
  for (const std::string &path : real) {
    newWaiting = newWaiting || Exists(path + kNewSuffix);
    oldKept = oldKept || Exists(path + kOldSuffix);
  }
  for (const std::string &path : real) {
    if (Exists(path + kOldSuffix)) {
      if (newWaiting)
        PutBack(path);
      else
        RemoveIfThere(path + kOldSuffix);
    }
    RemoveNewCopies(path);
  }
  if (!oldKept) return TNbPasswordRecovery::Nothing;
  return newWaiting ? TNbPasswordRecovery::PutBack : TNbPasswordRecovery::Completed;
}

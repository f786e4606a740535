// A notebook's password over all of its data files.
#include "notebook/NbPassword.h"

#include "foundation/QVFileSet.h"
#include "foundation/QVFiles.h"
#include "foundation/QVInputFile.h"
#include "notebook/NbFindCache.h"
#include "notebook/NbStrongCipher.h"

#include <fstream>
#include <unistd.h>

namespace {

// The suffixes of the new copies and the kept old copies; the change and the recovery must use the
// same pair to find each other's files.
const TFileSetSuffixes kSuffixes{".pwnew", ".pwold"};

bool Exists(const std::string &path) {
  return ::access(path.c_str(), F_OK) == 0;
}

} // namespace

// A file that cannot be opened is skipped, and an empty one counts as plain.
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
    // Strong files are tested first, since their magic also lacks the plain marker. The first file
    // that is not plain decides, so the order of paths matters.
    if (count > 0 && NbIsStrongFile(head, count)) return TNbCipher::Strong;
    if (count > 0 &&
        std::string_view(head, count).substr(0, 10).find("<!--*NB") == std::string_view::npos)
      return TNbCipher::Legacy;
  }
  return TNbCipher::Legacy;
}

void NbCheckFilesPassword(const std::vector<std::string> &paths, std::string_view password) {
  // The deciphered text is dropped: only whether NbDecipher raises matters.
  for (const std::string &path : paths)
    if (Exists(path)) NbDecipher(ReadWholeFile(path, kNbMaxDataFileSize), password);
}

void NbChangeFilesPassword(const std::vector<std::string> &paths, std::string_view from,
                           std::string_view to, TNbCipher cipher) {
  // Finishing an interrupted change first keeps its leftover copies from mixing with this one's.
  NbRecoverPasswordChange(paths);
  std::vector<std::string> present;
  for (const std::string &path : paths)
    if (Exists(path)) present.push_back(path);
  // The callback writes the file at present[index] to fresh; anything it raises stops the whole
  // set.
  ReplaceFilesTogether(present, kSuffixes, [&](std::size_t index, const std::string &fresh) {
    const std::string &path = present[index];
    try {
      const std::string text = NbDecipher(ReadWholeFile(path, kNbMaxDataFileSize), from);
      WriteFileSafely(fresh, NbEncipher(text, to, cipher));
    } catch (const ENbDataCrypt &) {
      // A wrong password passes through unchanged so the caller can still tell it apart.
      throw;
    } catch (const std::exception &e) {
      // The file layer's messages do not always name the file.
      const std::string what = e.what();
      if (what.find(path) != std::string::npos) throw;
      // A message that lacks the path gets it in front, as in "\"diary.dat\": ..." followed by the
      // original message.
      throw EQVFileError("\"" + path + "\": " + what);
    }
  });
  // An enciphered file keeps no plain copy of its words for finding.
  if (!to.empty())
    for (const std::string &path : present)
      NbForgetFindCache(path);
}

TNbPasswordRecovery NbRecoverPasswordChange(const std::vector<std::string> &paths) {
  switch (RecoverFileSet(paths, kSuffixes)) {
  case TFileSetRecovery::PutBack:
    return TNbPasswordRecovery::PutBack;
  case TFileSetRecovery::Completed:
    return TNbPasswordRecovery::Completed;
  case TFileSetRecovery::Nothing:
    break;
  }
  return TNbPasswordRecovery::Nothing;
}

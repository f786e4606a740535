// Fuzz target: catalogue files with or without a signature trailer, checked
// as the Download Assistant checks a fetched file. Only the named error may
// come out, nothing verifies without a key, and what verifies with the key
// is the same file that reads as signed but unchecked without it.
#include "setup/catalogue/QVDlContents.h"
#include "setup/catalogue/QVDlSignature.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
// The public key whose private half signed the seed corpus's signed.toc.
const std::string kSeedKey =
    DigestFromHex("3796d4b2737cdb6f31fcd288c94ded0bda19e3ef267ab6059fd37bac0b731016");

std::string TempFile() {
  const char *folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/qv-signature-fuzz-" +
         std::to_string(::getpid()) + ".toc";
}

// The state, or nothing when the file was refused.
int Check(const std::string &path, const std::string &key) {
  try {
    return static_cast<int>(VerifyCatalogueFile(path, key));
  } catch (const EQVDlSignatureError &) {
    return -1;
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const std::string path = TempFile();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }
  const int withKey = Check(path, kSeedKey);
  const int withoutKey = Check(path, {});
  if (withoutKey == static_cast<int>(TQVDlSignature::Verified)) std::abort();
  if (withKey == static_cast<int>(TQVDlSignature::Verified) &&
      withoutKey != static_cast<int>(TQVDlSignature::Unchecked))
    std::abort();
  if (withKey == static_cast<int>(TQVDlSignature::Unsigned) && withoutKey != withKey) std::abort();
  std::remove(path.c_str());
  return 0;
}

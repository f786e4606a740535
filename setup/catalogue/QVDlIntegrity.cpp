// SHA-256 of downloaded files and the size and hash check.
#include "setup/catalogue/QVDlIntegrity.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct TDigestContext {
  // The context is created and set to SHA-256 at once; a failure throws, so a constructed object
  // always holds a ready context.
  TDigestContext() : ctx(EVP_MD_CTX_new()) {
    if (!ctx || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1)
      throw std::runtime_error("SHA-256 is not available");
  }
  ~TDigestContext() { EVP_MD_CTX_free(ctx); }
  // Copying is deleted because the destructor frees ctx; two copies would free it twice.
  TDigestContext(const TDigestContext &) = delete;
  TDigestContext &operator=(const TDigestContext &) = delete;
  void Update(const void *data, std::size_t size) {
    if (EVP_DigestUpdate(ctx, data, size) != 1) throw std::runtime_error("SHA-256 failed");
  }
  std::string Final() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &length) != 1) throw std::runtime_error("SHA-256 failed");
    // length is 32 for SHA-256, so the digest has the raw form that TQVDlIntegrity::SHA256 holds.
    return std::string(reinterpret_cast<const char *>(digest), length);
  }
  EVP_MD_CTX *ctx;
};
} // namespace

std::string BytesSHA256(std::string_view bytes) {
  TDigestContext context;
  context.Update(bytes.data(), bytes.size());
  return context.Final();
}

std::string FileSHA256(const std::string &path) {
  const qvos::TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) throw std::runtime_error("Cannot open " + path + ": " + std::strerror(errno));
  TDigestContext context;
  // The file is hashed in 1 MiB blocks, so memory use does not grow with the file.
  const std::size_t kBlock = 1 << 20;
  const auto block = std::make_unique<char[]>(kBlock);
  for (;;) {
    const ssize_t got = ::read(fd.Get(), block.get(), kBlock);
    // A read interrupted by a signal is retried; a read of 0 bytes is the end of the file.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
    if (got == 0) break;
    context.Update(block.get(), static_cast<std::size_t>(got));
  }
  return context.Final();
}

void CheckDownloadIntegrity(const std::string &path, const TQVDlIntegrity &integrity) {
  // With neither a size nor a hash given, even a missing file passes.
  if (integrity.Empty()) return;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    throw EQVDlIntegrityError("Downloaded file " + path + " is missing");
  // The size is compared before hashing, so a file of the wrong length is not read at all.
  if (integrity.Size >= 0 && info.st_size != integrity.Size)
    throw EQVDlIntegrityError("Downloaded file " + path + " has " + std::to_string(info.st_size) +
                              " bytes, the catalogue says " + std::to_string(integrity.Size) +
                              "; it was removed");
  if (!integrity.SHA256.empty()) {
    const std::string actual = FileSHA256(path);
    // Digests are compared as raw bytes and converted to hexadecimal only for the message.
    if (actual != integrity.SHA256)
      throw EQVDlIntegrityError("Downloaded file " + path + " has SHA-256 " + DigestToHex(actual) +
                                ", the catalogue says " + DigestToHex(integrity.SHA256) +
                                "; it was removed");
  }
}

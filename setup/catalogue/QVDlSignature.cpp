// Ed25519 signatures of catalogue files (OpenSSL's libcrypto), the maker's
// key in the registry, and the rule for starting downloaded programs.
#include "setup/catalogue/QVDlSignature.h"

#include "foundation/QVFiles.h"
#include "foundation/QVLimits.h"
#include "foundation/QVRStream.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "setup/catalogue/QVDlContents.h"
#include "setup/catalogue/QVDlIntegrity.h"
#include "setup/catalogue/QVDlSettings.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <optional>

namespace {

// The trailer's fields in order: an 8-byte mark, a 4-byte method, an 8-byte key id and a 64-byte
// signature, which add up to the 84 bytes of kQVSignatureTrailerSize.
constexpr std::size_t kMarkSize = 8;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kSignatureSize = 64;

// These deleters let the OpenSSL objects below be freed on every path, including the throws that
// follow a failed call.
struct TKeyFree {
  void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct TContextFree {
  void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct TBioFree {
  void operator()(BIO *bio) const { BIO_free(bio); }
};
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;
using TContext = std::unique_ptr<EVP_MD_CTX, TContextFree>;
using TBio = std::unique_ptr<BIO, TBioFree>;

const unsigned char *Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char *>(text.data());
}

// Writes the low byte first, so the method 1 becomes the bytes 01 00 00 00; GetUInt32 reads the
// same order back.
void PutUInt32(std::string &out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Needs at least 4 bytes. It starts at the fourth byte and shifts each earlier one in below it, so
// 01 00 00 00 gives 1.
std::uint32_t GetUInt32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return value;
}

// A catalogue file opened for its signature: its size, where its container
// ends (8 + 8 x count + the entries' sizes), and reads of the parts a check
// needs, so that an unsigned file is not read whole. No End when the file is
// no container or its entries do not fit in it: the catalogue's reader then
// reports the damage.
class TCatalogueParts {
public:
  explicit TCatalogueParts(const std::string &path) : reader_(Open(path)) {
    Size = static_cast<std::uint64_t>(reader_->Stream->Size());
    // A reader with no entries and version 0 is taken as no container, and End stays empty.
    if (reader_->Count() == 0 && reader_->Version == 0) return;
    // With no entries the container is the 8-byte header alone; otherwise it ends where the last
    // entry ends. For example, a last entry at offset 40 with size 100 ends at 140.
    std::uint64_t end = 8;
    if (reader_->Count() > 0) {
      const int last = reader_->Count() - 1;
      end = static_cast<std::uint64_t>(reader_->EntryOffset(last)) + reader_->GetEntry(last).Size;
    }
    // An end beyond the file's size means the entries do not fit, so End stays empty.
    if (end <= Size) End = end;
  }

  std::uint64_t Size = 0;
  std::optional<std::uint64_t> End;

  // Up to count bytes from offset at (fewer where the file ends).
  std::string Read(std::uint64_t at, std::size_t count) {
    std::string bytes(count, '\0');
    reader_->Stream->Seek(static_cast<std::int64_t>(at), TSeekOrigin::soBeginning);
    // The buffer shrinks to what Stream->Read returned, so a read that runs past the end of the
    // file gives fewer bytes. VerifyCatalogueFile relies on this for short tails.
    bytes.resize(reader_->Stream->Read(bytes.data(), count));
    return bytes;
  }
  // The container's bytes, which the signature covers.
  std::string Container(const std::string &path) {
    // Callers must have checked that End has a value. The size limit is tested before the whole
    // container is read into memory.
    if (*End > kQVMaxCatalogueFileSize)
      throw EQVDlSignatureError("The catalogue file " + path + " is too large to check (" +
                                std::to_string(*End) + " bytes, at most " +
                                std::to_string(kQVMaxCatalogueFileSize) + ")");
    std::string bytes = Read(0, static_cast<std::size_t>(*End));
    // A shorter read means the file shrank after its size was taken.
    if (bytes.size() != *End)
      throw EQVDlSignatureError("The catalogue file " + path + " changed while it was checked");
    return bytes;
  }

private:
  static std::unique_ptr<TQVResFileReader> Open(const std::string &path) {
    try {
      // The reader's own exception is rewrapped, so callers only ever see EQVDlSignatureError
      // naming the path.
      return std::make_unique<TQVResFileReader>(path);
    } catch (const std::exception &e) {
      throw EQVDlSignatureError("The catalogue file " + path + " cannot be checked: " + e.what());
    }
  }
  std::unique_ptr<TQVResFileReader> reader_;
};

TKey PrivateKeyFromPEM(const std::string &pem) {
  // BIO_new_mem_buf reads pem in place, so pem must outlive bio, which it does within this
  // function.
  const TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) throw EQVDlSignatureError("Out of memory reading the private key");
  // No pass phrase is asked for: a key that needs one is refused, not prompted.
  pem_password_cb *noPassPhrase = [](char *, int, int, void *) { return 0; };
  TKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassPhrase, nullptr));
  // A PEM that does not parse and a key of any other type get the same error.
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
    throw EQVDlSignatureError("The private key is not an Ed25519 key in PEM form");
  return key;
}

std::string RawPublicKey(EVP_PKEY *key) {
  std::string raw(kKeySize, '\0');
  std::size_t length = raw.size();
  if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &length) !=
          1 ||
      length != kKeySize)
    throw EQVDlSignatureError("The public key cannot be taken from the private key");
  return raw;
}

// Ed25519 hashes the message itself, so no digest is given and the one-shot EVP_DigestSign is
// used. The whole message must be at hand.
std::string Sign(EVP_PKEY *key, std::string_view message) {
  const TContext ctx(EVP_MD_CTX_new());
  std::string signature(kSignatureSize, '\0');
  std::size_t length = signature.size();
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                     Bytes(message), message.size()) != 1 ||
      length != kSignatureSize)
    throw EQVDlSignatureError("Ed25519 signing failed");
  return signature;
}

// A signature that does not match returns false; only a failure to set up the check throws. A
// publicKey of the wrong size makes EVP_PKEY_new_raw_public_key fail and lands in that throw.
bool Verify(std::string_view publicKey, std::string_view message, std::string_view signature) {
  const TKey key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(publicKey), publicKey.size()));
  const TContext ctx(EVP_MD_CTX_new());
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    throw EQVDlSignatureError("Ed25519 is not available");
  return EVP_DigestVerify(ctx.get(), Bytes(signature), signature.size(), Bytes(message),
                          message.size()) == 1;
}

} // namespace

TQVDlKeyPair MakeCatalogueKeyPair() {
  const TKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) throw EQVDlSignatureError("An Ed25519 key pair cannot be made");
  TQVDlKeyPair pair;
  pair.PublicKey = RawPublicKey(key.get());
  const TBio bio(BIO_new(BIO_s_mem()));
  // The private key is written without a cipher, so its PEM needs no pass phrase, as
  // PrivateKeyFromPEM requires.
  if (!bio ||
      PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw EQVDlSignatureError("The private key cannot be written as PEM");
  char *data = nullptr;
  // data points into bio's own buffer, so it is copied into the pair before bio is freed.
  const long length = BIO_get_mem_data(bio.get(), &data);
  pair.PrivateKeyPEM.assign(data, static_cast<std::size_t>(length));
  return pair;
}

std::string CatalogueKeyFromText(const std::string &text) {
  const std::string hex = Trim(text);
  // DigestFromHex is only given texts of exactly 64 characters. The size check that follows also
  // refuses any text it cannot turn into 32 bytes.
  const std::string key = hex.size() == 2 * kKeySize ? DigestFromHex(hex) : std::string();
  if (key.size() != kKeySize)
    throw EQVDlSignatureError("The catalogue key \"" + hex +
                              "\" is not 64 hexadecimal digits (an Ed25519 public key)");
  return key;
}

std::string CatalogueKeyId(std::string_view publicKey) {
  // SignCatalogueFile writes this id and VerifyCatalogueFile compares it before verifying, so a
  // file signed with another key is reported as such rather than as changed.
  return BytesSHA256(publicKey).substr(0, kKeyIdSize);
}

void SignCatalogueFile(const std::string &path, const std::string &privateKeyPEM) {
  // The key is parsed before the file is opened, so a bad key fails without touching the file.
  const TKey key = PrivateKeyFromPEM(privateKeyPEM);
  std::string signed_;
  {
    // The block closes the file before WriteFileSafely replaces it.
    TCatalogueParts parts(path);
    if (!parts.End) throw EQVDlSignatureError(path + " is not a catalogue container");
    // Whatever followed the container (an older signature) is replaced.
    signed_ = parts.Container(path);
  }
  // The signature covers only the container's bytes, not the trailer's own fields.
  std::string trailer(kQVSignatureMark, kMarkSize);
  PutUInt32(trailer, kQVSignatureEd25519);
  trailer += CatalogueKeyId(RawPublicKey(key.get()));
  trailer += Sign(key.get(), signed_);
  signed_ += trailer;
  WriteFileSafely(path, signed_);
}

TQVDlSignature VerifyCatalogueFile(const std::string &path, std::string_view publicKey) {
  TCatalogueParts parts(path);
  const std::string refused = "The catalogue file " + path + " was refused: ";
  const std::string changed =
      refused + "its signature does not match its contents (it was changed after the maker "
                "signed it)";
  // A whole trailer at the end that the container's directory does not lead
  // to: the directory was changed.
  const bool endsSigned = parts.Size >= kQVSignatureTrailerSize &&
                          parts.Read(parts.Size - kQVSignatureTrailerSize, kMarkSize) ==
                              std::string_view(kQVSignatureMark, kMarkSize);
  // after counts the bytes past the container; it stays 0 when there is no container, and then
  // trailer is empty.
  const std::uint64_t after = parts.End ? parts.Size - *parts.End : 0;
  const std::string trailer =
      parts.End ? parts.Read(*parts.End, static_cast<std::size_t>(std::min<std::uint64_t>(
                                             after, kQVSignatureTrailerSize)))
                : std::string();
  // Bytes after the container that are no trailer are what an older writer
  // may have left; readers ignore them, and so does this check.
  const std::size_t compared = std::min(trailer.size(), kMarkSize);
  // The tail is compared with the mark only over as many bytes as it has, up to 8. A 3-byte tail
  // "QVT" therefore counts as a trailer and is refused below as cut short (3 of 84 bytes), not
  // taken as unsigned.
  if (trailer.empty() || std::string_view(trailer).substr(0, compared) !=
                             std::string_view(kQVSignatureMark, compared)) {
    if (endsSigned) throw EQVDlSignatureError(changed);
    return TQVDlSignature::Unsigned;
  }
  // The trailer must be exactly 84 bytes; a shorter or longer tail that begins with the mark is
  // refused, never ignored.
  if (after < kQVSignatureTrailerSize)
    throw EQVDlSignatureError(refused + "its signature is cut short (" + std::to_string(after) +
                              " of " + std::to_string(kQVSignatureTrailerSize) + " bytes)");
  if (after > kQVSignatureTrailerSize)
    throw EQVDlSignatureError(refused + std::to_string(after - kQVSignatureTrailerSize) +
                              " bytes follow its signature");
  const std::string_view fields(trailer);
  const std::uint32_t method = GetUInt32(fields.substr(kMarkSize, 4));
  if (method != kQVSignatureEd25519)
    throw EQVDlSignatureError(refused + "its signature uses method " + std::to_string(method) +
                              ", which this program does not know");
  // Without a maker's key the result is Unchecked. The trailer must still be whole and use a known
  // method.
  if (publicKey.empty()) return TQVDlSignature::Unchecked;
  const std::string_view keyId = fields.substr(kMarkSize + 4, kKeyIdSize);
  const std::string makerId = CatalogueKeyId(publicKey);
  if (keyId != makerId)
    throw EQVDlSignatureError(refused + "it is signed with the key " + DigestToHex(keyId) +
                              ", not with the maker's key " + DigestToHex(makerId));
  // The container is read whole only here, after the cheaper checks have passed.
  if (!Verify(publicKey, parts.Container(path), fields.substr(kMarkSize + 4 + kKeyIdSize)))
    throw EQVDlSignatureError(changed);
  return TQVDlSignature::Verified;
}

std::string ReadCatalogueKey() {
  std::string text;
  try {
    TQVRegistry reg;
    // A missing key, or any failure reading the registry, counts as no key stored.
    if (!reg.OpenKeyReadOnly(kQVAssistantKey)) return {};
    text = reg.ReadStringDef(kQVCatalogueKeyValue, "");
  } catch (const std::exception &) {
    return {};
  }
  // CatalogueKeyFromText sits outside the try, so a stored value that is present but malformed
  // still raises EQVDlSignatureError. A value of only blanks counts as none.
  return Trim(text).empty() ? std::string() : CatalogueKeyFromText(text);
}

std::string SignatureNote(TQVDlSignature state) {
  switch (state) {
  case TQVDlSignature::Unsigned:
    return "This catalogue is not signed by its maker: programs from it are saved, not started.";
  case TQVDlSignature::Unchecked:
    return "This catalogue is signed, but no maker's key is installed to check it: programs "
           "from it are saved, not started.";
  case TQVDlSignature::Verified:
    // Verified falls through to the empty note.
    break;
  }
  return {};
}

std::string WhyNotStarted(TQVDlSignature state, bool hasSHA256) {
  switch (state) {
  case TQVDlSignature::Unsigned:
    return "the catalogue it came from is not signed by its maker, so nothing vouches for it";
  case TQVDlSignature::Unchecked:
    return "the catalogue it came from is signed, but no maker's key is installed to check "
           "the signature";
  case TQVDlSignature::Verified:
    break;
  }
  // Verified is the only state that can give "", and only when the catalogue gave a SHA-256.
  return hasSHA256 ? std::string()
                   : std::string("the signed catalogue gives no SHA-256 to check it against");
}

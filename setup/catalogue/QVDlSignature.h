// Signed catalogues: an Ed25519 signature of the maker, appended to a
// catalogue file as a trailer that readers of the container never see, and
// checked against the maker's public key before a catalogue is trusted to
// vouch for the programs it offers. See docs/catalogue.md.
//
// A file whose container is followed by nothing (or by bytes that do not
// begin with the trailer's mark) is unsigned; one whose trailer verifies is
// Verified; one whose trailer is whole but cannot be checked because no
// maker's key is installed is Unchecked. A trailer that is cut short, of an
// unknown method, made with another key or not matching the file's bytes
// raises EQVDlSignatureError: such a file must not be used at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class EQVDlSignatureError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The maker's public key as 64 hexadecimal digits, a string value under the
// Download Assistant's key.
inline constexpr char kQVCatalogueKeyValue[] = "CatalogueKey";
// The trailer: mark, method, key id, signature.
inline constexpr char kQVSignatureMark[] = "QVTOCSIG";
inline constexpr std::size_t kQVSignatureTrailerSize = 8 + 4 + 8 + 64;
inline constexpr std::uint32_t kQVSignatureEd25519 = 1;

enum class TQVDlSignature { Unsigned, Unchecked, Verified };

struct TQVDlKeyPair {
  std::string PublicKey;     // 32 raw bytes
  std::string PrivateKeyPEM; // PKCS #8, as "openssl genpkey -algorithm ed25519" writes it
};

// A new key pair from the system's random source.
TQVDlKeyPair MakeCatalogueKeyPair();
// The public key (32 bytes) of a text of 64 hexadecimal digits, spaces and
// line breaks around them ignored; raises EQVDlSignatureError otherwise.
std::string CatalogueKeyFromText(const std::string &text);
// The first 8 bytes of the key's SHA-256: the trailer's key id.
std::string CatalogueKeyId(std::string_view publicKey);

// Signs the catalogue file in place: the trailer is appended after the
// container, replacing one that is there. Raises EQVDlSignatureError when
// the key is no Ed25519 private key in PEM or the file is no container;
// the file is replaced only once it is whole.
void SignCatalogueFile(const std::string &path, const std::string &privateKeyPEM);

// Checks the file against publicKey (32 bytes; empty: no maker's key is
// installed). A file that is no container counts as unsigned here: reading
// it reports the damage. Raises EQVDlSignatureError as above, the message
// naming the file and what is wrong.
TQVDlSignature VerifyCatalogueFile(const std::string &path, std::string_view publicKey);

// The maker's key from the registry; "" when none is stored. A stored value
// that is not a key raises EQVDlSignatureError.
std::string ReadCatalogueKey();

// The note a page of a catalogue in this state shows; "" for Verified.
std::string SignatureNote(TQVDlSignature state);
// "" when a program downloaded through a catalogue in this state may be
// started (the catalogue verified and gave the program's SHA-256, which the
// download was checked against), else why it is not.
std::string WhyNotStarted(TQVDlSignature state, bool hasSHA256);

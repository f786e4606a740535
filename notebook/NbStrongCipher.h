// The strong data-file cipher: Argon2id turns the password into keys, and
// XChaCha20-Poly1305 (libsodium's secretstream) enciphers the text in
// authenticated chunks. docs/data-cipher.md describes the file layout.
//
// Contract: a strong file begins with its magic, which no readable plain or
// legacy file can begin with (NbIsStrongFile). Reading checks the header,
// then the password (a wrong one raises ENbDataCrypt with the language text
// RSInvalidPWdCrypted), then every chunk's authentication; anything damaged,
// cut short, extended or asking for more than the limits of QVLimits.h raises
// ENbDataDamaged naming what was wrong, before anything it asks for is
// allocated. No text is returned unless the whole file authenticated.
// Derived keys are kept in a small process-wide cache (NbForgetDerivedKeys in
// NbCrypt.h empties it), so the files of one notebook cost one derivation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The cost of the password hash, stored in every file it writes.
struct TNbStrongCost {
  std::uint32_t Passes = 0;    // Argon2id's ops limit
  std::uint32_t MemoryKiB = 0; // Argon2id's memory limit in KiB
  bool operator==(const TNbStrongCost &) const = default;
};

// About half a second on the machine we measured (bench/NbStrongCipherBench).
inline constexpr TNbStrongCost kNbStrongDefaultCost{3, 256 * 1024};
// Plain bytes per chunk that the writer puts into one chunk.
inline constexpr std::size_t kNbStrongChunkSize = 64 * 1024;

// True when bytes begin like a strong file: its magic, or a start of it, with
// at most one byte changed after the first. Such bytes are never a readable
// plain or legacy file.
bool NbIsStrongFile(const char *bytes, std::size_t count);

// Deciphers a strong file in place: the text goes to bytes[0..result). The
// password must not be empty. On an exception the bytes are undefined.
std::size_t NbStrongDecipherInPlace(char *bytes, std::size_t count, std::string_view password);

// Writes a strong file under a non-empty password to sink as the text comes:
// the header when made, a chunk whenever a full one is waiting and more text
// follows, the final chunk at Finish. The key comes from the cache when it
// holds one for this password at the current cost (its salt is then reused),
// else it is derived with a new salt and kept there.
class TNbStrongWriter {
public:
  using TSink = std::function<void(const char *bytes, std::size_t count)>;
  TNbStrongWriter(std::string_view password, TSink sink);
  ~TNbStrongWriter();
  TNbStrongWriter(const TNbStrongWriter &) = delete;
  TNbStrongWriter &operator=(const TNbStrongWriter &) = delete;

  void Append(std::string_view text);
  void Finish(); // nothing may be appended afterwards

private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// The strong file of a text, in memory.
std::string NbStrongEncipher(std::string_view text, std::string_view password);

// For tests and benchmarks only: the cost new files are written with (the
// real one takes half a second per key, too slow for a unit test), and how
// many keys this process has derived so far.
void NbSetStrongCipherCostForTests(TNbStrongCost cost);
TNbStrongCost NbStrongCipherCost();
std::uint64_t NbStrongKeyDerivationCount();

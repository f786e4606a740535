// The strong data-file cipher: the header, the cache of derived keys and the
// chunked secretstream.
#include "notebook/NbStrongCipher.h"

#include "foundation/QVLimits.h"
#include "foundation/QVRes.h"
#include "notebook/NbCrypt.h"
#include "platform/ByteCursor.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// The header, field by field (docs/data-cipher.md). The magic's first byte is
// a CR once the legacy cipher's first key byte ('C') is XORed over it, and it
// holds a CR LF before any record marker could fit: no readable legacy or
// plain file begins with it.
constexpr char kMagic[8] = {'N', 'b', 'S', 'C', '\r', '\n', '\x1A', '\n'};
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kPassesAt = 12;
constexpr std::size_t kMemoryAt = 16;
constexpr std::size_t kSaltAt = 20;
constexpr std::size_t kSaltBytes = crypto_pwhash_argon2id_SALTBYTES;
constexpr std::size_t kStreamHeaderAt = kSaltAt + kSaltBytes;
constexpr std::size_t kStreamHeaderBytes = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr std::size_t kKeyCheckAt = kStreamHeaderAt + kStreamHeaderBytes;
constexpr std::size_t kKeyCheckBytes = 32;
constexpr std::size_t kHeaderCheckAt = kKeyCheckAt + kKeyCheckBytes;
constexpr std::size_t kHeaderCheckBytes = 16;
constexpr std::size_t kHeaderSize = kHeaderCheckAt + kHeaderCheckBytes;
static_assert(kStreamHeaderAt == 36 && kKeyCheckAt == 60 && kHeaderSize == 108,
              "the layout of docs/data-cipher.md");

// Each chunk: its length (4 bytes), then the secretstream message, which is
// the plain bytes plus the tag's overhead.
constexpr std::size_t kLengthBytes = 4;
constexpr std::size_t kTagBytes = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr unsigned char kTagMessage = crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
constexpr unsigned char kTagFinal = crypto_secretstream_xchacha20poly1305_TAG_FINAL;
static_assert(kNbStrongChunkSize <= kQVMaxCipherChunkSize);

constexpr std::uint32_t kMinPasses = crypto_pwhash_argon2id_OPSLIMIT_MIN;
constexpr std::uint32_t kMinMemoryKiB = crypto_pwhash_argon2id_MEMLIMIT_MIN / 1024;

// Argon2id gives 64 bytes: the stream key, then the key of the key check, so
// neither key serves two algorithms.
struct TKeys {
  unsigned char Stream[crypto_secretstream_xchacha20poly1305_KEYBYTES];
  unsigned char Check[32];
};

// Keys on the stack, wiped when they go.
struct TLocalKeys : TKeys {
  TLocalKeys() = default;
  TLocalKeys(const TLocalKeys &) = delete;
  TLocalKeys &operator=(const TLocalKeys &) = delete;
  ~TLocalKeys() { sodium_memzero(static_cast<TKeys *>(this), sizeof(TKeys)); }
};

[[noreturn]] void Damaged(const std::string &what) {
  throw ENbDataDamaged("The crypted file is damaged or was changed: " + what + ".");
}

[[noreturn]] void WrongPassword() {
  throw ENbDataCrypt(RS(RSInvalidPWdCrypted));
}

void StartSodium() {
  static const bool started = sodium_init() >= 0;
  if (!started) throw ENbDataCrypt("The cipher library (libsodium) could not start.");
}

const unsigned char *Bytes(const char *p) {
  return reinterpret_cast<const unsigned char *>(p);
}

std::string Count(std::size_t n, const char *thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

void AppendLE32(std::string &out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void KeyCheck(const char *header, const TKeys &keys, unsigned char (&out)[kKeyCheckBytes]) {
  crypto_generichash(out, sizeof out, Bytes(header), kKeyCheckAt, keys.Check, sizeof keys.Check);
}

void HeaderCheck(const char *header, unsigned char (&out)[kHeaderCheckBytes]) {
  crypto_generichash(out, sizeof out, Bytes(header), kHeaderCheckAt, nullptr, 0);
}

std::atomic<std::uint64_t> derivations{0};

// The derived keys of the last few (password, salt, cost) this process used,
// in libsodium's guarded memory, which is readable only while the lock is
// held. Passwords are not kept: an entry holds a hash of its password keyed
// with a secret of this process. Derivation runs under the lock too, so two
// threads that want the same key derive it once, and two derivations never
// hold their memory at the same time.
class TKeyCache {
public:
  // The keys of a file with this salt and cost.
  void KeysFor(std::string_view password, const unsigned char *salt, TNbStrongCost cost,
               TKeys &keys) {
    const TAccess access(*this);
    unsigned char tag[kTagSize];
    PasswordTag(password, tag);
    TEntry *entry = Find(tag, salt, cost);
    if (!entry) entry = Derive(password, tag, salt, cost);
    entry->LastUse = ++clock_;
    keys = entry->Keys;
    sodium_memzero(tag, sizeof tag);
  }

  // A salt and keys for a new file at the current cost: those of the last key
  // used with this password at this cost, so that the files of one notebook
  // share one derivation, else a new salt and a new key.
  void KeysForWriting(std::string_view password, unsigned char (&salt)[kSaltBytes],
                      TNbStrongCost &cost, TKeys &keys) {
    const TAccess access(*this);
    cost = cost_;
    unsigned char tag[kTagSize];
    PasswordTag(password, tag);
    TEntry *entry = Find(tag, nullptr, cost);
    if (!entry) {
      randombytes_buf(salt, sizeof salt);
      entry = Derive(password, tag, salt, cost);
    }
    entry->LastUse = ++clock_;
    std::memcpy(salt, entry->Salt, sizeof salt);
    keys = entry->Keys;
    sodium_memzero(tag, sizeof tag);
  }

  void Forget() {
    const TAccess access(*this);
    sodium_memzero(memory_, sizeof *memory_);
    randombytes_buf(memory_->TagKey, sizeof memory_->TagKey);
  }

  TNbStrongCost Cost() {
    const std::lock_guard lock(mutex_);
    return cost_;
  }
  void SetCost(TNbStrongCost cost) {
    const std::lock_guard lock(mutex_);
    cost_ = cost;
  }

private:
  static constexpr std::size_t kTagSize = 32;
  static constexpr std::size_t kEntries = 8;

  struct TEntry {
    std::uint64_t LastUse; // 0: empty
    unsigned char PasswordTag[kTagSize];
    unsigned char Salt[kSaltBytes];
    TNbStrongCost Cost;
    TKeys Keys;
  };
  struct TMemory {
    unsigned char TagKey[crypto_generichash_KEYBYTES];
    TEntry Entries[kEntries];
  };

  // The lock, with the guarded memory readable while it is held.
  class TAccess {
  public:
    explicit TAccess(TKeyCache &cache) : cache_(cache), lock_(cache.mutex_) {
      if (!cache_.memory_) {
        StartSodium();
        void *memory = sodium_malloc(sizeof(TMemory));
        if (!memory) throw std::bad_alloc();
        cache_.memory_ = static_cast<TMemory *>(memory);
        sodium_memzero(cache_.memory_, sizeof(TMemory));
        randombytes_buf(cache_.memory_->TagKey, sizeof cache_.memory_->TagKey);
      } else {
        sodium_mprotect_readwrite(cache_.memory_);
      }
    }
    ~TAccess() { sodium_mprotect_noaccess(cache_.memory_); }
    TAccess(const TAccess &) = delete;
    TAccess &operator=(const TAccess &) = delete;

  private:
    TKeyCache &cache_;
    std::lock_guard<std::mutex> lock_;
  };

  void PasswordTag(std::string_view password, unsigned char (&tag)[kTagSize]) const {
    crypto_generichash(tag, sizeof tag, Bytes(password.data()), password.size(), memory_->TagKey,
                       sizeof memory_->TagKey);
  }

  // The most recently used entry for the password tag and cost, with the salt
  // unless salt is null.
  TEntry *Find(const unsigned char *tag, const unsigned char *salt, TNbStrongCost cost) {
    TEntry *found = nullptr;
    for (TEntry &entry : memory_->Entries) {
      if (entry.LastUse == 0 || !(entry.Cost == cost) ||
          sodium_memcmp(entry.PasswordTag, tag, kTagSize) != 0 ||
          (salt && sodium_memcmp(entry.Salt, salt, kSaltBytes) != 0))
        continue;
      if (!found || entry.LastUse > found->LastUse) found = &entry;
    }
    return found;
  }

  // Derives into the empty or least recently used entry.
  TEntry *Derive(std::string_view password, const unsigned char *tag, const unsigned char *salt,
                 TNbStrongCost cost) {
    TEntry *entry = &memory_->Entries[0];
    for (TEntry &candidate : memory_->Entries)
      if (candidate.LastUse < entry->LastUse) entry = &candidate;
    entry->LastUse = 0; // empty until derived
    unsigned char derived[sizeof(TKeys)];
    ++derivations;
    if (crypto_pwhash(derived, sizeof derived, password.data(), password.size(), salt, cost.Passes,
                      std::size_t{cost.MemoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
      throw std::bad_alloc(); // the parameters were checked: only the memory can fail
    std::memcpy(entry->Keys.Stream, derived, sizeof entry->Keys.Stream);
    std::memcpy(entry->Keys.Check, derived + sizeof entry->Keys.Stream, sizeof entry->Keys.Check);
    sodium_memzero(derived, sizeof derived);
    std::memcpy(entry->PasswordTag, tag, kTagSize);
    std::memcpy(entry->Salt, salt, kSaltBytes);
    entry->Cost = cost;
    return entry;
  }

  std::mutex mutex_;
  TMemory *memory_ = nullptr;
  std::uint64_t clock_ = 0;
  TNbStrongCost cost_ = kNbStrongDefaultCost;
};

// Never destroyed, so threads still running while the program ends find it.
TKeyCache &Cache() {
  static TKeyCache *cache = new TKeyCache;
  return *cache;
}

struct THeader {
  const unsigned char *Salt = nullptr;
  TNbStrongCost Cost;
};

// The header's fields, each checked before the next is believed.
THeader ReadHeader(const char *bytes, std::size_t count) {
  const std::size_t magic = std::min(count, sizeof kMagic);
  for (std::size_t i = 0; i < magic; ++i)
    if (bytes[i] != kMagic[i]) Damaged("byte " + std::to_string(i) + " of its magic was changed");
  const auto cutShort = [&] {
    Damaged("it ends inside its header, after " + std::to_string(count) + " of " +
            std::to_string(kHeaderSize) + " bytes (the file was cut short)");
  };
  qvos::ByteCursor cursor(bytes, count);
  cursor.Seek(kVersionAt);
  const std::uint32_t version = cursor.U32();
  if (!cursor.Ok()) cutShort();
  if (version != kFormatVersion)
    Damaged("its format version is " + std::to_string(version) + ", which this program does not " +
            "know (damaged, or written by a newer program)");
  if (count < kHeaderSize) cutShort();

  unsigned char check[kHeaderCheckBytes];
  HeaderCheck(bytes, check);
  if (crypto_verify_16(check, Bytes(bytes + kHeaderCheckAt)) != 0)
    Damaged("its header does not match the header check");

  THeader header;
  cursor.Seek(kPassesAt);
  header.Cost.Passes = cursor.U32();
  cursor.Seek(kMemoryAt);
  header.Cost.MemoryKiB = cursor.U32();
  header.Salt = Bytes(bytes + kSaltAt);
  if (header.Cost.Passes < kMinPasses || header.Cost.Passes > kQVMaxPasswordHashPasses)
    Damaged("its header asks for " + std::to_string(header.Cost.Passes) +
            " passes of the password hash; " + std::to_string(kMinPasses) + " to " +
            std::to_string(kQVMaxPasswordHashPasses) + " are allowed");
  if (header.Cost.MemoryKiB < kMinMemoryKiB || header.Cost.MemoryKiB > kQVMaxPasswordHashMemoryKiB)
    Damaged("its header asks for " + std::to_string(header.Cost.MemoryKiB) +
            " KiB of memory for the password hash; " + std::to_string(kMinMemoryKiB) + " to " +
            std::to_string(kQVMaxPasswordHashMemoryKiB) + " are allowed");
  return header;
}

// The stream's state, wiped when it goes.
struct TStreamState {
  crypto_secretstream_xchacha20poly1305_state State;
  TStreamState() = default;
  TStreamState(const TStreamState &) = delete;
  TStreamState &operator=(const TStreamState &) = delete;
  ~TStreamState() { sodium_memzero(&State, sizeof State); }
};

// A buffer of plain bytes, wiped when it goes.
struct TPlainBuffer {
  std::vector<unsigned char> Bytes;
  TPlainBuffer() = default;
  TPlainBuffer(const TPlainBuffer &) = delete;
  TPlainBuffer &operator=(const TPlainBuffer &) = delete;
  ~TPlainBuffer() {
    if (!Bytes.empty()) sodium_memzero(Bytes.data(), Bytes.size());
  }
};

} // namespace

bool NbIsStrongFile(const char *bytes, std::size_t count) {
  if (count == 0 || bytes[0] != kMagic[0]) return false;
  int changed = 0;
  for (std::size_t i = 1; i < std::min(count, sizeof kMagic); ++i)
    changed += bytes[i] != kMagic[i];
  return changed <= 1;
}

std::size_t NbStrongDecipherInPlace(char *bytes, std::size_t count, std::string_view password) {
  StartSodium();
  const THeader header = ReadHeader(bytes, count);
  if (password.empty()) WrongPassword();
  TLocalKeys keys;
  Cache().KeysFor(password, header.Salt, header.Cost, keys);
  unsigned char check[kKeyCheckBytes];
  KeyCheck(bytes, keys, check);
  if (crypto_verify_32(check, Bytes(bytes + kKeyCheckAt)) != 0) WrongPassword();

  TStreamState stream;
  if (crypto_secretstream_xchacha20poly1305_init_pull(&stream.State, Bytes(bytes + kStreamHeaderAt),
                                                      keys.Stream) != 0)
    Damaged("its stream header is not valid");
  // Each chunk is opened into the buffer, then copied to where the text
  // continues, which is always before the chunk itself.
  TPlainBuffer plain;
  std::size_t in = kHeaderSize, out = 0;
  for (std::size_t chunk = 1;; ++chunk) {
    const std::string where = "chunk " + std::to_string(chunk) + " at byte " + std::to_string(in);
    if (in == count)
      Damaged((chunk == 1 ? std::string("it ends after its header")
                          : "it ends after chunk " + std::to_string(chunk - 1)) +
              " without its final chunk (the file was cut short)");
    if (count - in < kLengthBytes)
      Damaged("the length of " + where + " is cut off (the file was cut short)");
    const std::size_t length = qvos::LoadLE32(Bytes(bytes + in));
    in += kLengthBytes;
    if (length < kTagBytes)
      Damaged(where + " claims " + std::to_string(length) + " bytes, fewer than its tag");
    if (length - kTagBytes > kQVMaxCipherChunkSize)
      Damaged(where + " claims " + std::to_string(length) + " bytes, more than a chunk may hold");
    if (length > count - in)
      Damaged(where + " claims " + std::to_string(length) + " bytes, but only " +
              std::to_string(count - in) + " follow (the file was cut short)");
    // Never empty, so that even an empty chunk has somewhere to go.
    if (plain.Bytes.size() < length - kTagBytes + 1) plain.Bytes.resize(length - kTagBytes + 1);
    unsigned long long plainLength = 0;
    unsigned char tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&stream.State, plain.Bytes.data(), &plainLength,
                                                   &tag, Bytes(bytes + in), length, nullptr,
                                                   0) != 0)
      Damaged(where + " fails its authentication");
    std::memcpy(bytes + out, plain.Bytes.data(), plainLength);
    out += plainLength;
    in += length;
    if (tag == kTagFinal) {
      if (in != count)
        Damaged("its final chunk (" + where + ") is followed by " + Count(count - in, "byte"));
      return out;
    }
    if (tag != kTagMessage) Damaged(where + " carries the unknown tag " + std::to_string(tag));
  }
}

struct TNbStrongWriter::TState {
  TSink Sink;
  TStreamState Stream;
  TPlainBuffer Pending; // plain bytes not yet in a chunk
  std::size_t PendingCount = 0;
  std::string Frame; // one chunk as written
  bool Finished = false;

  void Push(const unsigned char *plain, std::size_t count, unsigned char tag) {
    Frame.clear();
    AppendLE32(Frame, static_cast<std::uint32_t>(count + kTagBytes));
    Frame.resize(kLengthBytes + count + kTagBytes);
    crypto_secretstream_xchacha20poly1305_push(
        &Stream.State, reinterpret_cast<unsigned char *>(Frame.data() + kLengthBytes), nullptr,
        plain, count, nullptr, 0, tag);
    Sink(Frame.data(), Frame.size());
  }
};

TNbStrongWriter::TNbStrongWriter(std::string_view password, TSink sink)
    : state_(std::make_unique<TState>()) {
  StartSodium();
  if (password.empty()) throw std::invalid_argument("the strong cipher needs a password");
  state_->Sink = std::move(sink);
  state_->Pending.Bytes.resize(kNbStrongChunkSize);

  unsigned char salt[kSaltBytes];
  TNbStrongCost cost;
  TLocalKeys keys;
  Cache().KeysForWriting(password, salt, cost, keys);
  std::string header(kMagic, sizeof kMagic);
  AppendLE32(header, kFormatVersion);
  AppendLE32(header, cost.Passes);
  AppendLE32(header, cost.MemoryKiB);
  header.append(reinterpret_cast<const char *>(salt), sizeof salt);
  header.resize(kHeaderSize);
  crypto_secretstream_xchacha20poly1305_init_push(
      &state_->Stream.State, reinterpret_cast<unsigned char *>(header.data() + kStreamHeaderAt),
      keys.Stream);
  unsigned char keyCheck[kKeyCheckBytes];
  KeyCheck(header.data(), keys, keyCheck);
  std::memcpy(header.data() + kKeyCheckAt, keyCheck, sizeof keyCheck);
  unsigned char headerCheck[kHeaderCheckBytes];
  HeaderCheck(header.data(), headerCheck);
  std::memcpy(header.data() + kHeaderCheckAt, headerCheck, sizeof headerCheck);
  state_->Sink(header.data(), header.size());
}

TNbStrongWriter::~TNbStrongWriter() = default;

void TNbStrongWriter::Append(std::string_view text) {
  TState &s = *state_;
  if (s.Finished) throw std::logic_error("TNbStrongWriter::Append after Finish");
  // A full chunk waits until more text comes: the last chunk, full or not,
  // is the final one.
  while (!text.empty()) {
    if (s.PendingCount == kNbStrongChunkSize) {
      s.Push(s.Pending.Bytes.data(), s.PendingCount, kTagMessage);
      s.PendingCount = 0;
    }
    if (s.PendingCount == 0 && text.size() > kNbStrongChunkSize) {
      s.Push(Bytes(text.data()), kNbStrongChunkSize, kTagMessage);
      text.remove_prefix(kNbStrongChunkSize);
      continue;
    }
    const std::size_t take = std::min(kNbStrongChunkSize - s.PendingCount, text.size());
    std::memcpy(s.Pending.Bytes.data() + s.PendingCount, text.data(), take);
    s.PendingCount += take;
    text.remove_prefix(take);
  }
}

void TNbStrongWriter::Finish() {
  TState &s = *state_;
  if (s.Finished) return;
  s.Push(s.Pending.Bytes.data(), s.PendingCount, kTagFinal);
  s.PendingCount = 0;
  s.Finished = true;
}

std::string NbStrongEncipher(std::string_view text, std::string_view password) {
  std::string file;
  const std::size_t chunks = text.size() / kNbStrongChunkSize + 1;
  file.reserve(kHeaderSize + text.size() + chunks * (kLengthBytes + kTagBytes));
  TNbStrongWriter writer(
      password, [&file](const char *bytes, std::size_t count) { file.append(bytes, count); });
  writer.Append(text);
  writer.Finish();
  return file;
}

void NbForgetDerivedKeys() {
  Cache().Forget();
}

void NbSetStrongCipherCostForTests(TNbStrongCost cost) {
  // A cost the readers would refuse would only make unreadable files.
  if (cost.Passes < kMinPasses || cost.Passes > kQVMaxPasswordHashPasses ||
      cost.MemoryKiB < kMinMemoryKiB || cost.MemoryKiB > kQVMaxPasswordHashMemoryKiB)
    throw std::invalid_argument("a password hash cost outside the readers' limits");
  Cache().SetCost(cost);
}

TNbStrongCost NbStrongCipherCost() {
  return Cache().Cost();
}

std::uint64_t NbStrongKeyDerivationCount() {
  return derivations.load();
}

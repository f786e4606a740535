// The kept texts for finding: the content hash, the cache file and its lookup.
#include "notebook/NbFindCache.h"

#include "foundation/QVFiles.h"
#include "foundation/QVInputFile.h"
#include "foundation/QVLimits.h"
#include "notebook/NbRecordReader.h"
#include "notebook/NbStrongCipher.h"
#include "platform/ByteCursor.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

constexpr std::string_view kMagic = "PWFT";
constexpr std::uint32_t kVersion = 1;
// The file is these 12 bytes, then one 16-byte head per record, then the texts back to back in
// record order, then the 8-byte check that Parse tests first.
constexpr std::size_t kHeaderSize = 4 + 4 + 4;     // magic, version, record count
constexpr std::size_t kRecordHeadSize = 4 + 8 + 4; // content size, hash, text size
constexpr std::size_t kCheckSize = 8;              // the hash of all bytes before it

constexpr std::uint64_t kOdd1 = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kOdd2 = 0xC2B2AE3D27D4EB4Full;

// Reads 8 bytes as a little-endian word on either byte order, so a kept file hashes the same on
// every host.
std::uint64_t Load64(const char *p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// A multiply and a shift, each undone by nothing but one input: a changed
// word or lane always changes the result.
std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
  lane = (lane ^ word) * kOdd1;
  return lane ^ (lane >> 29);
}

// Scrambles each lane before the lanes are combined, and the combined result once more.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 32;
  x *= kOdd2;
  x ^= x >> 29;
  x *= kOdd1;
  return x ^ (x >> 32);
}

// Appends the low `size` bytes of value, least significant first, as Parse reads them back; value
// 0x0102 with size 4 gives 02 01 00 00.
void PutLE(std::string &out, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::string NbFindCachePath(const std::string &dataPath) {
  return dataPath + ".find";
}

// The error_code overload reports a failed or needless removal through `ignored` instead of
// raising it.
void NbForgetFindCache(const std::string &dataPath) {
  std::error_code ignored;
  std::filesystem::remove(NbFindCachePath(dataPath), ignored);
}

bool NbMayKeepFindTexts(const std::string &dataPath) {
  try {
    TQVInputFile file(dataPath, kQVMaxDataFileSize);
    char head[64];
    // Only the first 64 bytes (fewer for a shorter file) are looked at.
    const std::size_t count = file.ReadInto(head, std::min(sizeof head, file.Size()));
    constexpr std::string_view kRecord = "<!--*NB";
    // A plain file is known by the record mark within its first 10 bytes; find gives npos when the
    // mark is absent, which is never below 10. Any other file that is not strong is refused.
    return NbIsStrongFile(head, count) || std::string_view(head, count).find(kRecord) < 10;
  } catch (const std::bad_alloc &) {
    // Running out of memory is raised, not taken for a file whose texts may not be kept.
    throw;
  } catch (const std::exception &) {
    return false;
  }
}

std::uint64_t NbContentHash(std::string_view content) {
  const std::size_t n = content.size();
  const char *p = content.data();
  // Four lanes over 32 bytes at a time, so that the multiplies overlap.
  std::uint64_t a = kOdd1 ^ n, b = kOdd2, c = ~kOdd1, d = ~kOdd2 ^ n;
  std::size_t i = 0;
  // For n = 45: one 32-byte round (i = 32), one 8-byte round into a (i = 40), then the last 5
  // bytes padded to 8 go into b.
  for (; i + 32 <= n; i += 32) {
    a = Round(a, Load64(p + i));
    b = Round(b, Load64(p + i + 8));
    c = Round(c, Load64(p + i + 16));
    d = Round(d, Load64(p + i + 24));
  }
  for (; i + 8 <= n; i += 8)
    a = Round(a, Load64(p + i));
  if (i < n) {
    char last[8] = {};
    std::memcpy(last, p + i, n - i);
    b = Round(b, Load64(last));
  }
  return Mix(Mix(a) ^ std::rotl(Mix(b), 17) ^ std::rotl(Mix(c), 31) ^ std::rotl(Mix(d), 47) ^ n);
}

TNbFindCache::TNbFindCache(std::string_view bytes) {
  // The cache keeps its own copy, so the caller's bytes may go away.
  auto copy = std::make_shared<const std::string>(bytes);
  const std::string_view kept = *copy;
  Take(std::move(copy), kept);
}

TNbFindCache::TNbFindCache(std::shared_ptr<const void> owner, std::string_view bytes) {
  Take(std::move(owner), bytes);
}

void TNbFindCache::Take(std::shared_ptr<const void> owner, std::string_view bytes) {
  owner_ = std::move(owner);
  bytes_ = bytes;
  // A failed parse leaves no records, no bytes and no slots, so Find finds nothing.
  if (!Parse()) {
    records_ = {};
    owner_.reset();
    bytes_ = {};
    return;
  }
  // The smallest power of two at least twice the record count, and at least 2: 5 records give 16
  // slots. The table is at most half full, so each probe reaches an empty slot.
  std::size_t slots = 2;
  while (slots < 2 * records_.size())
    slots *= 2;
  slots_.assign(slots, 0);
  const std::size_t mask = slots - 1;
  for (std::size_t k = 0; k < records_.size(); ++k) {
    std::size_t at = records_[k].Hash & mask;
    while (slots_[at] != 0)
      at = (at + 1) & mask;
    // Index + 1, so that 0 marks an empty slot; Parse takes at most a 32-bit count, so it fits.
    slots_[at] = static_cast<std::uint32_t>(k + 1);
  }
}

// The records' heads stand together in an index before the texts, so that
// reading them touches a few pages, not one per text.
bool TNbFindCache::Parse() {
  if (bytes_.size() < kHeaderSize + kCheckSize) return false;
  const std::string_view body = bytes_.substr(0, bytes_.size() - kCheckSize);
  qvos::ByteCursor check(bytes_.substr(body.size()));
  // The check covers every byte before it, so any damaged byte refuses the file before its count
  // or sizes are trusted.
  if (check.U64() != NbContentHash(body)) return false;
  qvos::ByteCursor in(body);
  if (in.Bytes(kMagic.size()) != kMagic || in.U32() != kVersion) return false;
  const std::uint32_t count = in.U32();
  // A count the bytes cannot hold is refused before anything is allocated.
  if (count > in.Remaining() / kRecordHeadSize) return false;
  const std::string_view index = in.Bytes(std::size_t(count) * kRecordHeadSize);
  std::size_t textAt = in.Tell();
  records_.reserve(count);
  const auto *head = reinterpret_cast<const unsigned char *>(index.data());
  for (std::uint32_t k = 0; k < count; ++k, head += kRecordHeadSize) {
    TRecord record{};
    record.ContentSize = qvos::LoadLE32(head);
    // The 64-bit hash is kept as two 32-bit halves, low half first, as NbFindCacheBytes writes it.
    record.Hash = qvos::LoadLE32(head + 4) | std::uint64_t{qvos::LoadLE32(head + 8)} << 32;
    record.TextSize = qvos::LoadLE32(head + 12);
    record.TextAt = textAt;
    // Subtracting keeps the test from overflowing; textAt never passes body.size(), since each
    // earlier text was checked.
    if (record.TextSize > body.size() - textAt) return false;
    textAt += record.TextSize;
    records_.push_back(record);
  }
  // The texts must end exactly at the check; bytes left over refuse the file.
  return textAt == body.size();
}

TNbFindCache TNbFindCache::Read(const std::string &path, std::string_view password) {
  try {
    if (password.empty()) {
      const TNbFileBytes file = NbReadFileBytes(path, kQVMaxFindTextsFileSize);
      return TNbFindCache(file.Owner, std::string_view(file.Data, file.Size));
    }
    // The cipher adds a header and 17 bytes to each chunk of 64 KiB.
    constexpr std::size_t kCipherRoom = kQVMaxFindTextsFileSize / 1024 + 4096;
    auto bytes =
        std::make_shared<std::string>(ReadWholeFile(path, kQVMaxFindTextsFileSize + kCipherRoom));
    // Only a file under the strong cipher is read when a password is given.
    if (!NbIsStrongFile(bytes->data(), bytes->size())) return {};
    const std::size_t size = NbStrongDecipherInPlace(bytes->data(), bytes->size(), password);
    const std::string_view text(bytes->data(), size);
    // The deciphered text lies inside the string the cache keeps alive as its owner.
    return TNbFindCache(std::move(bytes), text);
  } catch (const std::bad_alloc &) {
    throw;
  } catch (const std::exception &) {
    return {}; // missing, unreadable, too large: the texts are made instead
  }
}

std::optional<std::string_view> TNbFindCache::Find(std::size_t size, std::uint64_t hash,
                                                   std::size_t likely) const {
  const auto fits = [&](const TRecord &r) { return r.Hash == hash && r.ContentSize == size; };
  // Both size and hash must agree; the likely record spares a probe when entries kept their order.
  if (likely < records_.size() && fits(records_[likely])) return Text(records_[likely]);
  // No slots when the cache was default-made or its bytes were refused.
  if (slots_.empty()) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask; slots_[at] != 0; at = (at + 1) & mask)
    if (fits(records_[slots_[at] - 1])) return Text(records_[slots_[at] - 1]);
  return std::nullopt;
}

std::string NbFindCacheBytes(const std::vector<TNbKeptText> &texts) {
  constexpr std::size_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  // Texts beyond 32-bit sizes are left out of the count, the heads and the texts alike, so the
  // three passes agree.
  const auto keeps = [](const TNbKeptText &t) {
    return t.ContentSize <= kMax32 && t.Text.size() <= kMax32;
  };
  std::size_t size = kHeaderSize + kCheckSize, count = 0;
  for (const TNbKeptText &t : texts) {
    if (!keeps(t)) continue;
    size += kRecordHeadSize + t.Text.size();
    ++count;
  }
  // The size is worked out before any byte is built, so an oversized file is refused early and one
  // reserve suffices.
  if (size > kQVMaxFindTextsFileSize || count > kMax32)
    throw ENbFindCacheSize("The texts for finding take " + std::to_string(size) +
                           " bytes, more than a file of them may hold");
  std::string out;
  out.reserve(size);
  out += kMagic;
  PutLE(out, kVersion, 4);
  PutLE(out, count, 4);
  for (const TNbKeptText &t : texts) {
    if (!keeps(t)) continue;
    PutLE(out, t.ContentSize, 4);
    PutLE(out, t.Hash, 8);
    PutLE(out, t.Text.size(), 4);
  }
  // Texts follow in the order of their heads, which Parse relies on to place each text after the
  // one before.
  for (const TNbKeptText &t : texts)
    if (keeps(t)) out += t.Text;
  PutLE(out, NbContentHash(out), 8);
  return out;
}

void NbWriteFindCache(const std::string &path, const std::vector<TNbKeptText> &texts,
                      std::string_view password) {
  if (password.empty())
    WriteFileSafely(path, NbFindCacheBytes(texts));
  else
    WriteFileSafely(path, NbStrongEncipher(NbFindCacheBytes(texts), password));
}

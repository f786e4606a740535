// The texts for finding kept beside a data file ("notes.dat.find"), so that
// the first find after a load takes them instead of making them from the RTF
// again (about 3 ms a megabyte). A cache, never data: each text is kept with
// the size and a 64-bit hash of the content it was made from and serves only
// content of that size and hash, so an entry edited, added or deleted since,
// or a data file another program changed, makes its text anew. The format is
// in docs/find-texts-file.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// "notes.dat" keeps its texts in "notes.dat.find".
std::string NbFindCachePath(const std::string &dataPath);

// Removes the file of kept texts of a data file, if there is one: a data
// file under the legacy cipher keeps none, and a password change leaves no
// texts under the old password. A file that cannot be removed stays (it
// cannot be written either, then).
void NbForgetFindCache(const std::string &dataPath);

// Whether the texts of this data file may be kept: a plain file keeps them
// plain, a strong file under its own cipher and password (so its words are
// never beside it in the clear), a legacy file not at all (its texts under the
// strong cipher would cost a password hash at every start, more than making
// them). False for a missing or unreadable file.
bool NbMayKeepFindTexts(const std::string &dataPath);

// The hash the texts are kept by: fast, spreads every change of a byte, and
// is no protection against content made to collide on purpose.
std::uint64_t NbContentHash(std::string_view content);

// One kept text: its content's size and hash, and the text (NbMakeFindText).
struct TNbKeptText {
  std::size_t ContentSize = 0;
  std::uint64_t Hash = 0;
  std::string_view Text;
};

// A cache file read back.
class TNbFindCache {
public:
  TNbFindCache() = default;
  // The texts of a cache file's bytes; none at all when the bytes are not a
  // whole cache file of this version (cut short, damaged, another format):
  // a damaged file is never half taken.
  explicit TNbFindCache(std::string_view bytes);
  // The file at path; none when it is missing, unreadable or larger than
  // kQVMaxFindTextsFileSize. With a password only a file under the strong
  // cipher and that password is read (its key comes from the cache of derived
  // keys when its data file was just read); a plain, damaged or otherwise
  // enciphered file gives none.
  static TNbFindCache Read(const std::string &path, std::string_view password = {});

  std::size_t Count() const { return records_.size(); }
  // The text kept for content of this size and hash, or none. The record at
  // `likely` is tried first (the entries mostly keep their order from one
  // load to the next). Safe from several threads at once.
  std::optional<std::string_view> Find(std::size_t size, std::uint64_t hash,
                                       std::size_t likely) const;
  // What keeps the texts Find returns alive, also after the cache is gone.
  std::shared_ptr<const void> Owner() const { return owner_; }

private:
  struct TRecord {
    std::uint64_t Hash;
    std::uint32_t ContentSize;
    std::uint32_t TextSize;
    std::size_t TextAt;
  };
  TNbFindCache(std::shared_ptr<const void> owner, std::string_view bytes);
  // Reads the bytes that owner keeps alive; none when they are no whole file.
  void Take(std::shared_ptr<const void> owner, std::string_view bytes);
  bool Parse(); // false when bytes_ is no whole cache file
  std::string_view Text(const TRecord &record) const {
    return bytes_.substr(record.TextAt, record.TextSize);
  }
  std::shared_ptr<const void> owner_; // keeps bytes_
  std::string_view bytes_;
  std::vector<TRecord> records_;
  std::vector<std::uint32_t> slots_; // by hash: record index + 1, 0 for none
};

// A cache file that would pass kQVMaxFindTextsFileSize; nothing is written.
class ENbFindCacheSize : public std::length_error {
public:
  using std::length_error::length_error;
};

// The bytes of a cache file that keeps the texts, in their order.
std::string NbFindCacheBytes(const std::vector<TNbKeptText> &texts);
// Writes them to path through a temporary file renamed over the old one,
// under the strong cipher when a password is given. Raises the file layer's
// errors (EFCreateError, EWriteError), and ENbFindCacheSize when the file
// would pass kQVMaxFindTextsFileSize.
void NbWriteFindCache(const std::string &path, const std::vector<TNbKeptText> &texts,
                      std::string_view password = {});

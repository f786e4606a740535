// A data file's bytes shared with the page cache instead of copied, and kept
// as they were when mapped even if another program later rewrites or
// truncates the file.
#pragma once

#include <cstddef>
#include <memory>

// The kernel holds back any other open of the file for writing, and any
// truncation, until it has told us (a read lease): the mapping is then swapped
// for a private copy at the same address before the other program goes on, so
// views into it stay valid and unchanged. Our own saves write a new file and
// rename it over the old one, which never disturbs a mapping.
class TNbFileMap {
public:
  // The whole file behind fd (open for reading only), or nullptr when it
  // cannot be mapped safely: the lease is refused (another program has the
  // file open for writing, a file of another user, the same open file already
  // mapped), the file lies on a network or user-space file system that could
  // change it behind the lease, it is empty or larger than maxSize, or too
  // many files are mapped. Callers then read the file instead.
  static std::shared_ptr<TNbFileMap> Map(int fd, std::size_t maxSize);

  ~TNbFileMap();
  TNbFileMap(const TNbFileMap &) = delete;
  TNbFileMap &operator=(const TNbFileMap &) = delete;

  const char *Data() const { return data_; }
  std::size_t Size() const { return size_; }
  // True once another program's write or truncation made us copy the bytes.
  bool Copied() const;

private:
  TNbFileMap(int slot, const char *data, std::size_t size)
      : slot_(slot), data_(data), size_(size) {}

  int slot_;
  const char *data_;
  std::size_t size_;
};

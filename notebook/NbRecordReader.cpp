// The streaming record splitter of the data files.
#include "NbRecordReader.h"

#include "NbCrypt.h"
#include "QVRes.h"
#include "QVStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view kRecordStart = "<!--*NB*";
constexpr std::string_view kMarker = "<!--*NB";
constexpr std::string_view kCrLf = "\r\n";

// Walks the CR and LF bytes of p[0..n) in order, 64 bytes at a time: one bit
// mask per block, so a line costs a few bit operations, not a new search.
class TBreakCursor {
public:
  TBreakCursor(const char *p, std::size_t n) : p_(p), n_(n) { Load(); }

  // The first CR or LF at or after from, or n.
  std::size_t Next(std::size_t from) {
    for (;;) {
      while (mask_) {
        const std::size_t at = base_ + static_cast<std::size_t>(__builtin_ctzll(mask_));
        if (at >= from) return at;
        mask_ &= mask_ - 1;
      }
      base_ += 64;
      if (base_ >= n_) return n_;
      Load();
    }
  }

private:
  void Load() {
    mask_ = 0;
    if (base_ >= n_) return;
    const char *block = p_ + base_;
#ifdef __SSE2__
    if (base_ + 64 <= n_) {
      const __m128i cr = _mm_set1_epi8('\r');
      const __m128i lf = _mm_set1_epi8('\n');
      for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * k));
        const auto bits = static_cast<std::uint64_t>(static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)))));
        mask_ |= bits << (16 * k);
      }
      return;
    }
#endif
    const std::size_t count = std::min<std::size_t>(64, n_ - base_);
    for (std::size_t i = 0; i < count; ++i)
      if (block[i] == '\r' || block[i] == '\n') mask_ |= std::uint64_t{1} << i;
  }

  const char *p_;
  std::size_t n_;
  std::size_t base_ = 0;
  std::uint64_t mask_ = 0;
};

class TRecordReader {
public:
  TRecordReader(const TNbReadFunc &read, const TNbReadOptions &options, const TNbRecordFunc &record)
      : read_(read), options_(options), record_(record),
        capacity_(std::max<std::size_t>(options.ChunkSize, 16)),
        buffer_(std::make_unique_for_overwrite<char[]>(capacity_)) {}

  void Run() {
    bool decided = options_.Password.empty();
    for (;;) {
      const std::size_t rawStart = filled_;
      while (!eof_ && filled_ < capacity_) {
        const std::size_t n = read_(buffer_.get() + filled_, capacity_ - filled_);
        if (n == 0) eof_ = true;
        filled_ += n;
      }
      if (!decided) {
        // The first fill holds at least 16 bytes unless the file is shorter.
        const std::string_view head(buffer_.get(), std::min<std::size_t>(filled_, 10));
        if (head.find(kMarker) == std::string_view::npos) key_ = NbCipherKey(options_.Password);
        decided = true;
      }
      NbXorInPlace(buffer_.get() + rawStart, filled_ - rawStart, key_,
                   static_cast<std::size_t>(offset_));
      offset_ += filled_ - rawStart;
      if (options_.CutAtNul) {
        if (const void *nul = std::memchr(buffer_.get() + rawStart, '\0', filled_ - rawStart)) {
          filled_ = static_cast<std::size_t>(static_cast<const char *>(nul) - buffer_.get());
          eof_ = true;
        }
      }
      const std::size_t consumed = ScanLines();
      if (eof_) {
        if (inRecord_) Emit(filled_);
        return;
      }
      Carry(consumed);
    }
  }

private:
  // Handles every complete line in the buffer; returns where the first
  // incomplete one starts.
  std::size_t ScanLines() {
    const char *p = buffer_.get();
    TBreakCursor breaks(p, filled_);
    std::size_t pos = 0;
    while (pos < filled_) {
      const std::size_t brk = breaks.Next(pos);
      std::size_t next;
      bool crLf = false;
      if (brk == filled_) {
        if (!eof_) break; // more of this line is still to come
        next = filled_;   // the last line has no line end
      } else if (p[brk] == '\n') {
        next = brk + 1;
      } else if (brk + 1 < filled_) {
        crLf = p[brk + 1] == '\n';
        next = brk + (crLf ? 2 : 1);
      } else {
        if (!eof_) break; // a CR at the end: its LF may follow
        next = filled_;
      }
      Line(pos, brk, next, crLf);
      pos = next;
    }
    return pos;
  }

  void Line(std::size_t start, std::size_t end, std::size_t next, bool crLf) {
    const std::string_view line(buffer_.get() + start, end - start);
    if (options_.CheckFirstLine && !checked_) {
      checked_ = true;
      if (line.find(kMarker) == std::string_view::npos) throw ENbDataCrypt(RS(RSInvalidPWdCrypted));
    }
    if (line.size() >= kRecordStart.size() &&
        line.compare(0, kRecordStart.size(), kRecordStart) == 0) {
      if (inRecord_) Emit(start);
      header_.assign(line);
      content_.clear();
      contentStart_ = next;
      inRecord_ = true;
    } else if (inRecord_ && !crLf) {
      // A line that did not end in CR LF: what came before is taken as it
      // lies, this line gets its CR LF.
      content_.append(buffer_.get() + contentStart_, start - contentStart_);
      content_.append(line);
      content_ += kCrLf;
      contentStart_ = next;
    }
  }

  void Emit(std::size_t end) {
    const std::string_view rest(buffer_.get() + contentStart_, end - contentStart_);
    if (content_.empty()) {
      record_(header_, rest);
    } else {
      content_.append(rest);
      record_(header_, content_);
    }
    inRecord_ = false;
  }

  // Keeps the incomplete line for the next fill; the record's content so far
  // goes to content_, since the buffer moves under it.
  void Carry(std::size_t consumed) {
    if (inRecord_) {
      content_.append(buffer_.get() + contentStart_, consumed - contentStart_);
      contentStart_ = 0;
    }
    std::memmove(buffer_.get(), buffer_.get() + consumed, filled_ - consumed);
    filled_ -= consumed;
    if (filled_ == capacity_) {
      // One line longer than the buffer: make room for it.
      auto bigger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
      std::memcpy(bigger.get(), buffer_.get(), filled_);
      buffer_ = std::move(bigger);
      capacity_ *= 2;
    }
  }

  const TNbReadFunc &read_;
  const TNbReadOptions &options_;
  const TNbRecordFunc &record_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t filled_ = 0;
  std::uint64_t offset_ = 0; // bytes read so far: the key position of the next
  bool eof_ = false;
  std::string key_;
  bool checked_ = false;
  bool inRecord_ = false;
  std::string header_;
  std::string content_;
  std::size_t contentStart_ = 0;
};

} // namespace

void NbReadRecords(const TNbReadFunc &read, const TNbReadOptions &options,
                   const TNbRecordFunc &record) {
  TRecordReader(read, options, record).Run();
}

void NbReadRecordsFromFile(const std::string &path, const std::string &password,
                           const TNbRecordFunc &record) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw EFOpenError("Cannot open file \"" + path + "\". Not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > kNbMaxDataFileSize)
    throw EReadError("File \"" + path + "\" is too large (" + std::to_string(st.st_size) +
                     " bytes, at most " + std::to_string(kNbMaxDataFileSize) + ")");
  // A file that grows while we read is read up to the size it had.
  std::uint64_t left = static_cast<std::uint64_t>(st.st_size);
  const TNbReadFunc read = [&](char *buffer, std::size_t count) -> std::size_t {
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
    for (;;) {
      const ssize_t n = ::read(fd, buffer, count);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EReadError("Cannot read \"" + path + "\": " + std::strerror(errno));
      left -= static_cast<std::uint64_t>(n);
      return static_cast<std::size_t>(n);
    }
  };
  TNbReadOptions options;
  options.Password = password;
  options.CutAtNul = true;
  options.CheckFirstLine = true;
  NbReadRecords(read, options, record);
}

void NbForEachRecord(std::string_view text, const TNbRecordFunc &record) {
  std::size_t done = 0;
  const TNbReadFunc read = [&](char *buffer, std::size_t count) {
    count = std::min(count, text.size() - done);
    std::memcpy(buffer, text.data() + done, count);
    done += count;
    return count;
  };
  TNbReadOptions options;
  options.ChunkSize = std::min<std::size_t>(std::max<std::size_t>(text.size(), 16), 1 << 20);
  NbReadRecords(read, options, record);
}

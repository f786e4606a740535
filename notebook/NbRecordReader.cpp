// The record splitter of the data files, over a text held whole in memory.
#include "NbRecordReader.h"

#include "NbCrypt.h"
#include "QVStream.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr std::string_view kRecordStart = "<!--*NB*";
constexpr std::string_view kMarker = "<!--*NB";
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Where the first 10 bytes hold the record marker the file is plain even when
// a password is set.
std::string KeyFor(const char *bytes, std::size_t count, const std::string &password) {
  if (password.empty()) return {};
  const std::string_view head(bytes, std::min<std::size_t>(count, 10));
  return head.find(kMarker) == std::string_view::npos ? NbCipherKey(password) : std::string();
}

// The CR, LF and "<" bytes of one block of up to 64 bytes, one bit per byte.
struct TBlockMasks {
  std::uint64_t Cr = 0, Lf = 0, Lt = 0;
};

TBlockMasks LoadBlockScalar(const char *block, std::size_t count) {
  TBlockMasks m;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (block[i] == '\r') m.Cr |= bit;
    if (block[i] == '\n') m.Lf |= bit;
    if (block[i] == '<') m.Lt |= bit;
  }
  return m;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QV_NB_HAVE_AVX2 1
// One bit per byte of the 64 bytes at lo and hi that equal c.
__attribute__((target("avx2"))) inline std::uint64_t EqualBits(__m256i lo, __m256i hi, char c) {
  const __m256i v = _mm256_set1_epi8(c);
  const auto l = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, v)));
  const auto h = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, v)));
  return (static_cast<std::uint64_t>(h) << 32) | l;
}

__attribute__((target("avx2"))) TBlockMasks LoadBlockAvx2(const char *block) {
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32));
  return {EqualBits(lo, hi, '\r'), EqualBits(lo, hi, '\n'), EqualBits(lo, hi, '<')};
}
#endif

#ifdef __SSE2__
TBlockMasks LoadBlockSse2(const char *block) {
  TBlockMasks m;
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i lt = _mm_set1_epi8('<');
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * k));
    const auto bits = [&](__m128i c) {
      return static_cast<std::uint64_t>(
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c))))
             << (16 * k);
    };
    m.Cr |= bits(cr);
    m.Lf |= bits(lf);
    m.Lt |= bits(lt);
  }
  return m;
}
#endif

// The masks of a whole 64-byte block, with the widest vectors the processor has.
using TLoadBlock = TBlockMasks (*)(const char *);

#ifndef __SSE2__
TBlockMasks LoadBlockPortable(const char *block) {
  return LoadBlockScalar(block, 64);
}
#endif

TLoadBlock ChosenLoadBlock() {
  static const TLoadBlock chosen = [] {
#ifdef QV_NB_HAVE_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return &LoadBlockAvx2;
#endif
#ifdef __SSE2__
    return &LoadBlockSse2;
#else
    return &LoadBlockPortable;
#endif
  }();
  return chosen;
}

// Finds the records of text[0..size) as the text becomes available, 64 bytes
// at a time. A record starts at a "<" that begins a line and is followed by
// the rest of the marker. Where every line of a record ends in CR LF (as we
// write them) its content is reported as a slice of the text; a record with a
// lone CR or LF, or whose last line has no line end, gets its line ends made
// CR LF in a string of its own.
class TSplitter {
public:
  // emit(header, content, contentIsInText)
  using TEmit = std::function<void(std::string_view, std::string_view, bool)>;

  TSplitter(const char *text, bool checkFirstLine, TEmit emit)
      : text_(text), check_(checkFirstLine), emit_(std::move(emit)) {}

  // Scans the blocks whose bytes, and the marker's length after them, lie
  // below available.
  void Advance(std::size_t available) {
    while (base_ + 64 + kRecordStart.size() <= available) {
      Block(64, available);
      base_ += 64;
    }
  }

  // Scans the rest of text[0..size) and reports the last record.
  void Finish(std::size_t size) {
    while (base_ < size) {
      const std::size_t count = std::min<std::size_t>(64, size - base_);
      Block(count, size);
      base_ += count;
    }
    if (recordStart_ != kNone) {
      if (text_[size - 1] != '\n') dirty_ = true; // a last line without CR LF
      Emit(size);
    } else if (check_) {
      NbCheckDataText(std::string_view(text_, size));
    }
  }

private:
  void Block(std::size_t count, std::size_t limit) {
    const TBlockMasks m =
        count == 64 ? loadBlock_(text_ + base_) : LoadBlockScalar(text_ + base_, count);
    const std::uint64_t breaks = m.Cr | m.Lf;
    const std::uint64_t valid = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    // A bit where an LF lacks the CR before it or a CR (one byte earlier)
    // lacks its LF; a CR in the last byte is judged with the next block.
    const std::uint64_t lone = (m.Lf ^ ((m.Cr << 1) | prevCr_)) & valid;
    const std::uint64_t lineStarts = ((breaks << 1) | prevBreak_) & m.Lt;
    prevCr_ = (m.Cr >> (count - 1)) & 1;
    prevBreak_ = (breaks >> (count - 1)) & 1;
    for (std::uint64_t events = lone | lineStarts; events; events &= events - 1) {
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(events));
      const std::uint64_t bit = std::uint64_t{1} << at;
      // A lone CR just before a record start belongs to the record before it.
      if ((lone & bit) && recordStart_ != kNone) dirty_ = true;
      if (!(lineStarts & bit)) continue;
      const std::size_t pos = base_ + at;
      if (pos + kRecordStart.size() > limit ||
          std::memcmp(text_ + pos, kRecordStart.data(), kRecordStart.size()) != 0)
        continue;
      if (recordStart_ != kNone) Emit(pos);
      recordStart_ = pos;
      dirty_ = false;
    }
  }

  static std::size_t LineBreak(std::string_view s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i)
      if (s[i] == '\r' || s[i] == '\n') return i;
    return s.size();
  }

  static std::size_t AfterBreak(std::string_view s, std::size_t brk) {
    if (brk >= s.size()) return s.size();
    return (s[brk] == '\r' && brk + 1 < s.size() && s[brk + 1] == '\n') ? brk + 2 : brk + 1;
  }

  void Emit(std::size_t end) {
    if (check_ && !checked_) {
      NbCheckDataText(std::string_view(text_, end));
      checked_ = true;
    }
    const std::string_view record(text_ + recordStart_, end - recordStart_);
    if (!dirty_) {
      // Every line ends in CR LF, the header's included.
      const std::size_t cr = record.find('\r');
      emit_(record.substr(0, cr), record.substr(cr + 2), true);
      return;
    }
    const std::size_t headerEnd = LineBreak(record, 0);
    scratch_.clear();
    for (std::size_t pos = AfterBreak(record, headerEnd); pos < record.size();) {
      const std::size_t brk = LineBreak(record, pos);
      scratch_.append(record, pos, brk - pos);
      scratch_ += "\r\n";
      pos = AfterBreak(record, brk);
    }
    emit_(record.substr(0, headerEnd), scratch_, false);
  }

  const char *text_;
  const TLoadBlock loadBlock_ = ChosenLoadBlock();
  bool check_;
  bool checked_ = false;
  TEmit emit_;
  std::size_t base_ = 0;        // start of the next block
  std::uint64_t prevCr_ = 0;    // the byte before the block is a CR
  std::uint64_t prevBreak_ = 1; // the block starts a line (the text does)
  std::size_t recordStart_ = kNone;
  bool dirty_ = false; // the current record has a line end that is not CR LF
  std::string scratch_;
};

// One data-file text in memory. Large ones live in their own mapping with
// transparent huge pages asked for: the kernel then hands out the memory in
// 2 MB pieces instead of faulting in 4 KB pages one by one.
class TTextBuffer {
public:
  explicit TTextBuffer(std::size_t size) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (size < 2 * kHuge) {
      heap_ = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
      data_ = heap_.get();
      return;
    }
    // Over-map by a huge page and trim, so the buffer starts on a boundary.
    const std::size_t length = (size + kHuge - 1) / kHuge * kHuge;
    void *raw =
        ::mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHuge - 1) / kHuge * kHuge;
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const std::size_t tail = start + length + kHuge - (aligned + length))
      ::munmap(reinterpret_cast<void *>(aligned + length), tail);
    data_ = reinterpret_cast<char *>(aligned);
    mapped_ = length;
#ifdef MADV_HUGEPAGE
    ::madvise(data_, mapped_, MADV_HUGEPAGE); // advice only: fine if refused
#endif
  }
  ~TTextBuffer() {
    if (mapped_) ::munmap(data_, mapped_);
  }
  TTextBuffer(const TTextBuffer &) = delete;
  TTextBuffer &operator=(const TTextBuffer &) = delete;

  char *Data() const {
    return data_;
  }

private:
  std::unique_ptr<char[]> heap_;
  char *data_ = nullptr;
  std::size_t mapped_ = 0;
};

// The emitter of a splitter whose text owner keeps: slices stay slices.
TSplitter::TEmit SharingEmit(const std::shared_ptr<const void> &owner,
                             const TNbContentRecordFunc &record) {
  return [&owner, &record](std::string_view header, std::string_view content, bool inText) {
    if (inText)
      record(header, TNbContent(owner, content));
    else
      record(header, TNbContent(content));
  };
}

std::size_t CutAtNul(const char *bytes, std::size_t count) {
  const void *nul = std::memchr(bytes, '\0', count);
  return nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - bytes) : count;
}

// Reads a data file into buffer a piece at a time, deciphers each piece, ends
// the text at its first NUL byte and splits what is in. Returns the length of
// the text. Stops early when stop is requested.
std::size_t ReadAndSplit(int fd, const std::string &path, char *buffer, std::size_t capacity,
                         const std::string &password, TSplitter &splitter,
                         const std::stop_token &stop) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::string key;
  std::size_t got = 0;
  while (got < capacity && !stop.stop_requested()) {
    // Whole pieces, so the cipher is decided on the first 10 bytes.
    const std::size_t start = got;
    const std::size_t want = std::min(kPiece, capacity - got);
    bool shrank = false;
    while (got - start < want) {
      const ssize_t n = ::read(fd, buffer + got, want - (got - start));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EReadError("Cannot read \"" + path + "\": " + std::strerror(errno));
      if (n == 0) {
        shrank = true; // the file shrank while we read it
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    if (start == 0) key = KeyFor(buffer, got, password);
    NbXorInPlace(buffer + start, got - start, key, start);
    const std::size_t text = start + CutAtNul(buffer + start, got - start);
    if (shrank || text < got) return text;
    splitter.Advance(got);
  }
  return got;
}

// One record found on the reading thread: views into the file text, or for a
// record whose line ends were made CR LF, its own content.
struct TFoundRecord {
  std::string_view Header;
  std::string_view Content; // empty when Own holds it
  std::string Own;
  bool InText = true;
};

// Splits a large file on a thread of its own while the caller takes the
// records already found: the copying out of the page cache (and the kernel's
// zeroing of the fresh pages), the deciphering and the splitting run beside
// the creation of the entries, and the text is split while it is still in
// the reading thread's cache. Records are handed over in batches.
class TReadAheadSplitter {
public:
  TReadAheadSplitter(int fd, const std::string &path, char *buffer, std::size_t capacity,
                     const std::string &password)
      : thread_(
            [=, this](std::stop_token stop) { Run(fd, path, buffer, capacity, password, stop); }) {}
  TReadAheadSplitter(const TReadAheadSplitter &) = delete;
  TReadAheadSplitter &operator=(const TReadAheadSplitter &) = delete;

  // The next records in order; false once all are taken. Raises what the
  // reading raised (EReadError, ENbDataCrypt) after the records before it.
  bool Next(std::vector<TFoundRecord> &records) {
    records.clear();
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !queue_.empty() || ended_; });
    if (!queue_.empty()) {
      records.swap(queue_);
      return true;
    }
    if (error_) std::rethrow_exception(error_);
    return false;
  }

private:
  static constexpr std::size_t kBatch = 2048; // records per hand-over: few wake-ups

  void Run(int fd, const std::string &path, char *buffer, std::size_t capacity,
           const std::string &password, const std::stop_token &stop) {
    std::vector<TFoundRecord> batch;
    const auto handOver = [&] {
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
          queue_.swap(batch);
        else
          std::move(batch.begin(), batch.end(), std::back_inserter(queue_));
      }
      batch.clear();
      ready_.notify_one();
    };
    try {
      TSplitter splitter(buffer, true,
                         [&](std::string_view header, std::string_view content, bool inText) {
                           if (inText)
                             batch.push_back({header, content, {}, true});
                           else
                             batch.push_back({header, {}, std::string(content), false});
                           if (batch.size() >= kBatch) handOver();
                         });
      splitter.Finish(ReadAndSplit(fd, path, buffer, capacity, password, splitter, stop));
    } catch (...) {
      std::lock_guard lock(mutex_);
      error_ = std::current_exception();
    }
    handOver();
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    ready_.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<TFoundRecord> queue_;
  std::exception_ptr error_;
  bool ended_ = false;
  std::jthread thread_; // last: started after the rest, joined before it goes
};

} // namespace

void NbReadRecords(const TNbReadFunc &read, const TNbReadOptions &options,
                   const TNbRecordFunc &record) {
  const std::size_t piece = std::max<std::size_t>(options.ChunkSize, 16);
  std::string bytes;
  for (;;) {
    const std::size_t done = bytes.size();
    bytes.resize(done + piece);
    const std::size_t n = read(bytes.data() + done, piece);
    bytes.resize(done + n);
    if (n == 0) break;
  }
  NbXorInPlace(bytes.data(), bytes.size(), KeyFor(bytes.data(), bytes.size(), options.Password));
  const std::size_t size = options.CutAtNul ? CutAtNul(bytes.data(), bytes.size()) : bytes.size();
  TSplitter(
      bytes.data(), options.CheckFirstLine,
      [&](std::string_view header, std::string_view content, bool) { record(header, content); })
      .Finish(size);
}

void NbReadRecordsFromFile(const std::string &path, const std::string &password,
                           const TNbContentRecordFunc &record) {
  const TNbInputFile file(path, kNbMaxDataFileSize);
  const int fd = file.Fd();
  // A file that grows while we read is read up to the size it had.
  const std::size_t capacity = file.Size();
  const auto text = std::make_shared<TTextBuffer>(capacity);
  const std::shared_ptr<const void> owner = text;
  char *bytes = text->Data();
  // Files from this size on are read and split on a second thread.
  constexpr std::size_t kReadAheadFrom = std::size_t{8} << 20;
  if (capacity < kReadAheadFrom) {
    TSplitter splitter(bytes, true, SharingEmit(owner, record));
    splitter.Finish(ReadAndSplit(fd, path, bytes, capacity, password, splitter, {}));
    return;
  }
  // Declared after the buffer and the descriptor: it stops and joins its
  // thread before they go.
  TReadAheadSplitter reader(fd, path, bytes, capacity, password);
  std::vector<TFoundRecord> records;
  while (reader.Next(records)) {
    for (TFoundRecord &r : records) {
      if (r.InText)
        record(r.Header, TNbContent(owner, r.Content));
      else
        record(r.Header, TNbContent(std::move(r.Own)));
    }
  }
}

void NbReadRecordsFromBytes(std::string bytes, const std::string &password,
                            const TNbContentRecordFunc &record) {
  const auto text = std::make_shared<std::string>(std::move(bytes));
  const std::shared_ptr<const void> owner = text;
  char *data = text->data();
  NbXorInPlace(data, text->size(), KeyFor(data, text->size(), password));
  TSplitter(data, true, SharingEmit(owner, record)).Finish(CutAtNul(data, text->size()));
}

void NbForEachRecord(std::string_view text, const TNbRecordFunc &record) {
  TSplitter(text.data(), false, [&](std::string_view header, std::string_view content, bool) {
    record(header, content);
  }).Finish(text.size());
}

// The record splitter of the data files, over a text held whole in memory.
#include "notebook/NbRecordReader.h"

#include "foundation/QVInputFile.h"
#include "notebook/NbCrypt.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <sys/mman.h>
#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr std::string_view kRecordStart = "<!--*NB*";
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The events of one block of up to 64 bytes, one bit per byte. Each is judged
// with the byte before it, so blocks need no state from the blocks before.
struct TBlockMasks {
  std::uint64_t Lone = 0;   // an LF without a CR before it, or after a CR that lacks its LF
  std::uint64_t LineLt = 0; // a "<" that begins a line
  std::uint64_t Nul = 0;
};

// block[0..count); the text starts a line at position 0 when block is text.
TBlockMasks BlockMasksScalar(const char *text, std::size_t base, std::size_t count) {
  TBlockMasks m;
  char before = base ? text[base - 1] : '\n';
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[base + i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if ((c == '\n') != (before == '\r')) m.Lone |= bit;
    if (c == '<' && (before == '\r' || before == '\n')) m.LineLt |= bit;
    if (c == '\0') m.Nul |= bit;
    before = c;
  }
  return m;
}

// The vector versions: Masks reads block[-1..63]; Quiet returns the first
// 64-byte block from from (a multiple of 64 from the start, at least 64) with
// an event in it, or the first block that does not end by to.
struct TBlockScan {
  TBlockMasks (*Masks)(const char *block);
  std::size_t (*Quiet)(const char *text, std::size_t from, std::size_t to);
};

#if defined(__x86_64__) && defined(__GNUC__)
#define QV_NB_HAVE_AVX2 1
#define QV_AVX2 __attribute__((target("avx2")))

// The events of the 32 bytes at p as byte masks.
struct TLane32 {
  __m256i Lone, LineLt, Nul;
};

QV_AVX2 inline TLane32 Lane32(const char *p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p - 1));
  const __m256i crBefore = _mm256_cmpeq_epi8(before, _mm256_set1_epi8('\r'));
  const __m256i lineStart =
      _mm256_or_si256(crBefore, _mm256_cmpeq_epi8(before, _mm256_set1_epi8('\n')));
  return {_mm256_xor_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')), crBefore),
          _mm256_and_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('<')), lineStart),
          _mm256_cmpeq_epi8(v, _mm256_setzero_si256())};
}

QV_AVX2 inline std::uint64_t Bits64(__m256i lo, __m256i hi) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32) |
         static_cast<std::uint32_t>(_mm256_movemask_epi8(lo));
}

QV_AVX2 TBlockMasks BlockMasksAvx2(const char *block) {
  const TLane32 lo = Lane32(block), hi = Lane32(block + 32);
  return {Bits64(lo.Lone, hi.Lone), Bits64(lo.LineLt, hi.LineLt), Bits64(lo.Nul, hi.Nul)};
}

QV_AVX2 std::size_t QuietAvx2(const char *text, std::size_t from, std::size_t to) {
  for (; from + 64 <= to; from += 64) {
    const TLane32 lo = Lane32(text + from), hi = Lane32(text + from + 32);
    const __m256i any = _mm256_or_si256(
        _mm256_or_si256(lo.Lone, lo.LineLt),
        _mm256_or_si256(_mm256_or_si256(lo.Nul, hi.Lone), _mm256_or_si256(hi.LineLt, hi.Nul)));
    if (!_mm256_testz_si256(any, any)) break;
  }
  return from;
}
#endif

#ifdef __SSE2__
struct TLane16 {
  __m128i Lone, LineLt, Nul;
};

inline TLane16 Lane16(const char *p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - 1));
  const __m128i crBefore = _mm_cmpeq_epi8(before, _mm_set1_epi8('\r'));
  const __m128i lineStart = _mm_or_si128(crBefore, _mm_cmpeq_epi8(before, _mm_set1_epi8('\n')));
  return {_mm_xor_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), crBefore),
          _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), lineStart),
          _mm_cmpeq_epi8(v, _mm_setzero_si128())};
}

TBlockMasks BlockMasksSse2(const char *block) {
  TBlockMasks m;
  for (int k = 0; k < 4; ++k) {
    const TLane16 lane = Lane16(block + 16 * k);
    const auto bits = [k](__m128i mask) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask))) << (16 * k);
    };
    m.Lone |= bits(lane.Lone);
    m.LineLt |= bits(lane.LineLt);
    m.Nul |= bits(lane.Nul);
  }
  return m;
}

std::size_t QuietSse2(const char *text, std::size_t from, std::size_t to) {
  for (; from + 64 <= to; from += 64) {
    __m128i any = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
      const TLane16 lane = Lane16(text + from + 16 * k);
      any = _mm_or_si128(any, _mm_or_si128(lane.Lone, _mm_or_si128(lane.LineLt, lane.Nul)));
    }
    if (_mm_movemask_epi8(any) != 0) break;
  }
  return from;
}
#else
TBlockMasks BlockMasksPortable(const char *block) {
  return BlockMasksScalar(block - 1, 1, 64);
}

std::size_t QuietPortable(const char *, std::size_t from, std::size_t) {
  return from; // every block is looked at
}
#endif

// The widest vectors the processor has.
const TBlockScan &ChosenBlockScan() {
  static const TBlockScan chosen = [] {
#ifdef QV_NB_HAVE_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return TBlockScan{&BlockMasksAvx2, &QuietAvx2};
#endif
#ifdef __SSE2__
    return TBlockScan{&BlockMasksSse2, &QuietSse2};
#else
    return TBlockScan{&BlockMasksPortable, &QuietPortable};
#endif
  }();
  return chosen;
}

// Finds the records of text[0..size) as the text becomes available, 64 bytes
// at a time. A record starts at a "<" that begins a line and is followed by
// the rest of the marker. Where every line of a record ends in CR LF (as we
// write them) its content is reported as a slice of the text; a record with a
// lone CR or LF, or whose last line has no line end, gets its line ends made
// CR LF in a string of its own. With cutAtNul the text ends at its first NUL
// byte, found in the same pass.
class TSplitter {
public:
  // emit(header, content, contentIsInText)
  using TEmit = std::function<void(std::string_view, std::string_view, bool)>;

  TSplitter(const char *text, bool checkFirstLine, bool cutAtNul, TEmit emit)
      : text_(text), check_(checkFirstLine), cut_(cutAtNul), emit_(std::move(emit)) {}

  // Scans the blocks whose bytes, and the marker's length after them, lie
  // below available, or up to a NUL that ends the text. Blocks without an
  // event (most of them) are passed over by the vector scan alone.
  void Advance(std::size_t available) {
    if (available < 64 + kRecordStart.size()) return;
    const std::size_t to = available - kRecordStart.size();
    while (end_ == kNone && base_ + 64 <= to) {
      if (base_ > 0) {
        base_ = scan_.Quiet(text_, base_, to);
        if (base_ + 64 > to) break;
      }
      Block(64, available);
      base_ += 64;
    }
  }

  // Scans the rest of text[0..size) and reports the last record.
  void Finish(std::size_t size) {
    Advance(size);
    while (end_ == kNone && base_ < size) {
      const std::size_t count = std::min<std::size_t>(64, size - base_);
      Block(count, size);
      base_ += count;
    }
    if (end_ != kNone) size = end_;
    if (recordStart_ != kNone) {
      if (text_[size - 1] != '\n') dirty_ = true; // a last line without CR LF
      Emit(size);
    } else if (check_) {
      NbCheckDataText(std::string_view(text_, size));
    }
  }

private:
  void Block(std::size_t count, std::size_t limit) {
    const TBlockMasks m = count == 64 && base_ > 0 ? scan_.Masks(text_ + base_)
                                                   : BlockMasksScalar(text_, base_, count);
    std::uint64_t valid = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    if (cut_ && (m.Nul & valid)) {
      const auto at = static_cast<unsigned>(__builtin_ctzll(m.Nul & valid));
      end_ = base_ + at;
      valid = (std::uint64_t{1} << at) - 1;
    }
    // A CR in the block's last byte is judged with the next block, or at the
    // end of the text.
    const std::uint64_t lone = m.Lone & valid;
    const std::uint64_t lineStarts = m.LineLt & valid;
    for (std::uint64_t events = lone | lineStarts; events; events &= events - 1) {
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(events));
      const std::uint64_t bit = std::uint64_t{1} << at;
      // A lone CR just before a record start belongs to the record before it.
      if ((lone & bit) && recordStart_ != kNone) dirty_ = true;
      if (!(lineStarts & bit)) continue;
      // The marker may run into the next block, never past limit; a NUL in
      // it fails the comparison.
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
  const TBlockScan &scan_ = ChosenBlockScan();
  bool check_;
  bool cut_;
  bool checked_ = false;
  TEmit emit_;
  std::size_t base_ = 0;    // start of the next block
  std::size_t end_ = kNone; // where a NUL ended the text
  std::size_t recordStart_ = kNone;
  bool dirty_ = false; // the current record has a line end that is not CR LF
  std::string scratch_;
};

// The memory a data file's text is read into. Large texts get a mapping of
// their own on a 2 MB boundary with transparent huge pages asked for: the
// kernel then hands out and clears the memory 2 MB at a time instead of
// faulting in 4 KB pages one by one, which is most of the cost of reading a
// large file that sits in the page cache (on a 110 MB file, about 16 ms
// against 60 ms). The advice may be refused; the buffer then only is slower.
class TTextBuffer {
public:
  explicit TTextBuffer(std::size_t size) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (size < 2 * kHuge) {
      heap_ = std::make_unique_for_overwrite<char[]>(size + 1); // a buffer even when empty
      data_ = heap_.get();
      return;
    }
    // Over-map by a huge page and give back what lies outside the aligned part.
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
    ::madvise(data_, mapped_, MADV_HUGEPAGE);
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
  const std::size_t size = NbRemoveCipherInPlace(bytes.data(), bytes.size(), options.Password);
  TSplitter(
      bytes.data(), options.CheckFirstLine, options.CutAtNul,
      [&](std::string_view header, std::string_view content, bool) { record(header, content); })
      .Finish(size);
}

void NbReadRecordsFromFile(const std::string &path, const std::string &password,
                           const TNbContentRecordFunc &record) {
  TQVInputFile file(path, kNbMaxDataFileSize);
  // One read into one buffer that the entries' contents then share; a file
  // that grows while we read is read up to the size it had.
  const auto text = std::make_shared<TTextBuffer>(file.Size());
  char *bytes = text->Data();
  const std::size_t size =
      NbRemoveCipherInPlace(bytes, file.ReadInto(bytes, file.Size()), password);
  const std::shared_ptr<const void> owner = text;
  TSplitter(bytes, true, true, SharingEmit(owner, record)).Finish(size);
}

void NbReadRecordsFromBytes(std::string bytes, const std::string &password,
                            const TNbContentRecordFunc &record) {
  const auto text = std::make_shared<std::string>(std::move(bytes));
  const std::shared_ptr<const void> owner = text;
  char *data = text->data();
  const std::size_t size = NbRemoveCipherInPlace(data, text->size(), password);
  TSplitter(data, true, true, SharingEmit(owner, record)).Finish(size);
}

void NbForEachRecord(std::string_view text, const TNbRecordFunc &record) {
  TSplitter(
      text.data(), false, false,
      [&](std::string_view header, std::string_view content, bool) { record(header, content); })
      .Finish(text.size());
}

TNbFileBytes NbReadFileBytes(const std::string &path, std::size_t maxSize) {
  TQVInputFile file(path, maxSize);
  const auto text = std::make_shared<TTextBuffer>(file.Size());
  TNbFileBytes bytes;
  bytes.Data = text->Data();
  bytes.Size = file.ReadInto(text->Data(), file.Size());
  bytes.Owner = text;
  return bytes;
}

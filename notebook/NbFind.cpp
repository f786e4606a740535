// Finding entries: case folding, the keyword test and the find over a data list.
#include "notebook/NbFind.h"

#include "foundation/QVCodepage.h"
#include "notebook/NbData.h"
#include "notebook/NbFindCache.h"
#include "richedit/RtfPlainText.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <thread>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The simple case folding of one character, restricted to mappings that keep
// the UTF-8 length or shorten it, so a text folds in one forward pass. Letters
// whose folding would change the length (or that only fold under the full
// rules, such as the sharp s to "ss") stay as they are, as do the dotted and
// dotless i, which fold differently in Turkish.
std::uint32_t FoldChar(std::uint32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c < 0x100) return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 32 : c;
  const auto evenUpper = [c] { return c | 1; };      // pairs upper, lower from an even code
  const auto oddUpper = [c] { return c + (c & 1); }; // pairs upper, lower from an odd code
  if (c < 0x180) {                                   // Latin Extended-A
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c == 0x178) return 0xFF; // Y with diaeresis
    if (c <= 0x137 || (c >= 0x14A && c <= 0x177)) return evenUpper();
    return oddUpper(); // 0x139..0x148, 0x179..0x17E
  }
  if (c < 0x250) { // Latin Extended-B: the regular runs
    if (c >= 0x1CD && c <= 0x1DC) return oddUpper();
    if ((c >= 0x1DE && c <= 0x1EF) || (c >= 0x1F8 && c <= 0x21F) || (c >= 0x222 && c <= 0x233))
      return evenUpper();
    if (c == 0x1F4) return 0x1F5;
    return c;
  }
  if (c < 0x370) return c;
  if (c < 0x400) { // Greek
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 32;
    if (c == 0x3C2) return 0x3C3; // final sigma
    return c;
  }
  if (c < 0x530) { // Cyrillic and its supplement
    if (c <= 0x40F) return c + 80;
    if (c <= 0x42F) return c + 32;
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || c >= 0x4D0) return evenUpper();
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return oddUpper();
    return c;
  }
  if (c >= 0x531 && c <= 0x556) return c + 48; // Armenian
  if (c >= 0x1E00 && c <= 0x1EFF) {            // Latin Extended Additional
    if (c <= 0x1E95 || c >= 0x1EA0) return evenUpper();
    if (c == 0x1E9E) return 0xDF; // capital sharp s
    return c;
  }
  switch (c) {
  case 0x2126: // ohm sign
    return 0x3C9;
  case 0x212A: // kelvin sign
    return 'k';
  case 0x212B: // angstrom sign
    return 0xE5;
  default:
    break;
  }
  if (c >= 0x2160 && c <= 0x216F) return c + 16; // Roman numerals
  if (c >= 0x24B6 && c <= 0x24CF) return c + 26; // circled letters
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32; // full-width letters
  return c;
}

// One UTF-8 sequence at text[i]: its length (0 when it is not well-formed) and
// code point.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, std::uint32_t &cp) {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t len;
  std::uint32_t min;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto cb = static_cast<unsigned char>(text[i + k]);
    if ((cb & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cb & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Writes a code point (not a surrogate, at most 0x10FFFF) as UTF-8; returns its length.
std::size_t EncodeUtf8(std::uint32_t cp, char *out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

constexpr std::array<char, 128> AsciiFoldTable() {
  std::array<char, 128> t{};
  for (int c = 0; c < 128; ++c)
    t[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return t;
}
constexpr std::array<char, 128> kAsciiFold = AsciiFoldTable();

// Folds text into out (room for as much as text); returns the folded length. A
// byte that starts no well-formed sequence is copied as it is.
std::size_t FoldInto(std::string_view text, char *out) {
  std::size_t o = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  while (i < n) {
    // Eight ASCII bytes at a time: 0x20 added to those from "A" to "Z".
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, text.data() + i, 8);
      if (w & (kOnes * 0x80)) break;
      const std::uint64_t upper = (w + kOnes * (0x80 - 'A')) & ~(w + kOnes * (0x7F - 'Z'));
      w |= (upper & (kOnes * 0x80)) >> 2;
      std::memcpy(out + o, &w, 8);
      i += 8;
      o += 8;
    }
    if (i >= n) break;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out[o++] = kAsciiFold[b];
      ++i;
      continue;
    }
    std::uint32_t cp = 0;
    const std::size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) {
      out[o++] = static_cast<char>(b);
      ++i;
      continue;
    }
    const std::uint32_t folded = FoldChar(cp);
    if (folded == cp) {
      std::memcpy(out + o, text.data() + i, len);
      o += len;
    } else {
      o += EncodeUtf8(folded, out + o); // never longer than len
    }
    i += len;
  }
  return o;
}

// A search text to code points: UTF-8, where bytes that are not UTF-8 count as
// Windows-1252 characters, as a Latin-1 terminal or an old file would send them.
std::string SearchTextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint32_t cp = 0;
    const std::size_t len =
        static_cast<unsigned char>(text[i]) < 0x80 ? 1 : DecodeUtf8(text, i, cp);
    if (len == 1) {
      out += text[i++];
    } else if (len == 0) {
      AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(text[i++])));
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

// Whether needle occurs in haystack (both folded UTF-8; the needle not empty).
// Candidates are the places where the needle's first and last bytes both stand,
// sixteen places at a time; only those are compared in full.
bool Contains(std::string_view haystack, std::string_view needle) {
  const std::size_t k = needle.size();
  const std::size_t n = haystack.size();
  if (k > n) return false;
  const char *h = haystack.data();
  if (k == 1) return std::memchr(h, needle[0], n) != nullptr;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[k - 1]);
  for (; i + k - 1 + 16 <= n; i += 16) {
    const __m128i blockFirst = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i));
    const __m128i blockLast = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + k - 1));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(first, blockFirst), _mm_cmpeq_epi8(last, blockLast))));
    while (mask != 0) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      if (std::memcmp(h + i + bit + 1, needle.data() + 1, k - 2) == 0) return true;
      mask &= mask - 1;
    }
  }
#endif
  return ::memmem(h + i, n - i, needle.data(), k) != nullptr;
}

} // namespace

std::string NbFoldText(std::string_view utf8) {
  std::string out(utf8.size(), '\0');
  out.resize(FoldInto(utf8, out.data()));
  return out;
}

std::string NbMakeFindText(std::string_view content) {
  // The extractor reserves room for the whole RTF; the kept text takes only
  // what it needs, and the extractor's buffer goes back to be used again.
  return NbFoldText(RtfToPlainTextUtf8(content));
}

std::string_view NbFindText(const TNbContent &content) {
  if (const std::string_view *kept = content.FindText()) return *kept;
  content.KeepFindText(NbMakeFindText(content.View()));
  return *content.FindText();
}

TNbMatcher::TNbMatcher(std::string_view searchText, TNbSearchKeywords mode) : mode_(mode) {
  const std::string text = NbFoldText(SearchTextToUtf8(searchText));
  if (mode == nbsExact) {
    keywords_.push_back(text);
    return;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    keywords_.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

bool TNbMatcher::MatchesFolded(std::string_view folded) const {
  const auto found = [folded](const std::string &keyword) {
    return keyword.empty() || Contains(folded, keyword);
  };
  if (mode_ == nbsAny) return std::any_of(keywords_.begin(), keywords_.end(), found);
  return std::all_of(keywords_.begin(), keywords_.end(), found);
}

bool TNbMatcher::Matches(const TNbObject &entry) const {
  return MatchesFolded(NbFindText(entry.Content));
}

std::vector<TNbObject *> NbFindEntries(const TNbDataList &list, int folderIndex,
                                       const TNbMatcher &matcher, unsigned threads) {
  std::vector<TNbObject *> entries;
  const int first = folderIndex < 0 ? 0 : folderIndex;
  const int last = folderIndex < 0 ? list.Count() - 1 : folderIndex;
  for (int f = first; f <= last; ++f) {
    const TNbData &folder = list.Folders(f);
    for (int i = 0; i < folder.Count(); ++i)
      entries.push_back(folder.Items(i));
  }
  // Each worker takes blocks of entries by a shared counter and writes only the
  // flags and find texts of its own entries. A failure (out of memory) stops
  // its worker and is raised here once all have stopped.
  std::vector<char> matched(entries.size(), 0);
  constexpr std::size_t kBlock = 256;
  std::atomic<std::size_t> next{0};
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  // A thread costs tens of microseconds to start: worth it for a thousand
  // entries (about a megabyte of RTF, or a few milliseconds of work).
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, 1 + entries.size() / 1000));
  std::vector<std::exception_ptr> failures(threads);
  const auto work = [&](unsigned worker) {
    try {
      for (;;) {
        const std::size_t from = next.fetch_add(kBlock, std::memory_order_relaxed);
        if (from >= entries.size()) return;
        const std::size_t to = std::min(entries.size(), from + kBlock);
        for (std::size_t i = from; i < to; ++i)
          matched[i] = matcher.Matches(*entries[i]) ? 1 : 0;
      }
    } catch (...) {
      failures[worker] = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      workers.emplace_back(work, t);
    } catch (...) {
      break; // no more threads to be had: fewer workers share the blocks
    }
  }
  work(0);
  for (auto &worker : workers)
    worker.join();
  for (const auto &failure : failures)
    if (failure) std::rethrow_exception(failure);

  std::vector<TNbObject *> found;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (matched[i]) found.push_back(entries[i]);
  return found;
}

TNbFindTextJob::TNbFindTextJob(const TNbDataList &list, std::string keptTexts)
    : keptPath_(std::move(keptTexts)) {
  for (int f = 0; f < list.Count(); ++f) {
    const TNbData &folder = list.Folders(f);
    for (int i = 0; i < folder.Count(); ++i) {
      const TNbContent &content = folder.Items(i)->Content;
      if (content.Shared() && !content.FindText()) {
        contents_.push_back(content);
        contentBytes_ += content.size();
      }
    }
  }
  if (!keptPath_.empty()) {
    hashes_.assign(contents_.size(), 0);
    password_ = list.Password;
  }
}

TNbFindTextJob::~TNbFindTextJob() = default;

void TNbFindTextJob::Run(unsigned helpers) {
  std::vector<std::thread> threads;
  for (unsigned h = 0; h < helpers; ++h) {
    try {
      threads.emplace_back([this] { RunHere(); });
    } catch (...) {
      break; // no more threads to be had: fewer share the work
    }
  }
  RunHere();
  for (auto &thread : threads)
    thread.join();
}

void TNbFindTextJob::Cancel() {
  cancel_.store(true, std::memory_order_relaxed);
  const std::lock_guard lock(lock_);
  changed_.notify_all();
}

void TNbFindTextJob::ReadKeptTexts() {
  try {
    auto kept = std::make_unique<TNbFindCache>(TNbFindCache::Read(keptPath_, password_));
    keptCount_ = kept->Count();
    if (keptCount_ > 0) kept_ = std::move(kept);
  } catch (const std::bad_alloc &) {
    // The texts are made instead.
  }
}

void TNbFindTextJob::HashContents() {
  constexpr std::size_t kBlock = 256;
  for (;;) {
    const std::size_t from = hashNext_.fetch_add(kBlock, std::memory_order_relaxed);
    if (from >= contents_.size() || Cancelled()) return;
    const std::size_t to = std::min(contents_.size(), from + kBlock);
    for (std::size_t i = from; i < to; ++i)
      hashes_[i] = NbContentHash(contents_[i].View());
    const std::lock_guard lock(lock_);
    hashed_ += to - from;
    if (hashed_ == contents_.size()) changed_.notify_all();
  }
}

void TNbFindTextJob::MakeTexts(std::size_t from, std::size_t to) {
  std::size_t taken = 0, made = 0;
  try {
    for (std::size_t i = from; i < to; ++i) {
      const TNbContent &content = contents_[i];
      if (kept_) {
        if (const auto text = kept_->Find(content.size(), hashes_[i], i)) {
          content.KeepFindText(kept_->Owner(), *text);
          ++taken;
          continue;
        }
      }
      content.KeepFindText(NbMakeFindText(content.View()));
      made += content.size();
    }
  } catch (const std::bad_alloc &) {
    // What is left makes its text at the find.
  }
  const std::lock_guard lock(lock_);
  taken_ += taken;
  madeBytes_ += made;
}

void TNbFindTextJob::RunHere() {
  if (!keptPath_.empty()) {
    // One thread reads the file of kept texts while the others hash the
    // contents that look their texts up in it, then helps them.
    if (!reading_.exchange(true)) {
      ReadKeptTexts();
      const std::lock_guard lock(lock_);
      keptReady_ = true;
      changed_.notify_all();
    }
    HashContents();
    std::unique_lock lock(lock_);
    changed_.wait(lock,
                  [this] { return (keptReady_ && hashed_ == contents_.size()) || Cancelled(); });
  }
  constexpr std::size_t kBlock = 64;
  std::unique_lock lock(lock_);
  while (!Cancelled() && next_ < contents_.size()) {
    const std::size_t from = next_, to = std::min(contents_.size(), from + kBlock);
    next_ = to;
    ++busy_;
    lock.unlock();
    MakeTexts(from, to);
    lock.lock();
    --busy_;
    done_ += to - from;
    if (done_ == contents_.size()) {
      kept_.reset(); // nothing reads it any more
      changed_.notify_all();
    } else if (busy_ == 0 && Cancelled()) {
      changed_.notify_all();
    }
  }
  changed_.wait(lock, [this] { return done_ == contents_.size() || (Cancelled() && busy_ == 0); });
}

bool TNbFindTextJob::KeptTextsStale() const {
  if (keptPath_.empty() || Cancelled() || contentBytes_ < kNbMinKeptContent) return false;
  return madeBytes_ > contentBytes_ / 16 || keptCount_ > taken_ + contents_.size() / 16;
}

void TNbFindTextJob::WriteKeptTexts() const {
  if (keptPath_.empty()) return;
  std::vector<TNbKeptText> texts;
  texts.reserve(contents_.size());
  for (std::size_t i = 0; i < contents_.size(); ++i)
    if (const std::string_view *text = contents_[i].FindText())
      texts.push_back({contents_[i].size(), hashes_[i], *text});
  NbWriteFindCache(keptPath_, texts, password_);
}

std::size_t TNbFindTextJob::Adopt(const TNbDataList &list) const {
  // Slices of the buffers the snapshot keeps alive: the same start and length
  // are the same bytes. The entries mostly keep their order since the
  // snapshot, so a walk beside it finds them; a map serves the others.
  std::size_t next = 0, adopted = 0;
  std::unordered_map<const char *, std::size_t> byStart;
  const auto adopt = [&](const TNbContent &content, std::size_t index) {
    const TNbContent &made = contents_[index];
    if (made.size() != content.size() || !made.FindText()) return;
    content.ShareFindText(made);
    ++adopted;
  };
  for (int f = 0; f < list.Count(); ++f) {
    const TNbData &folder = list.Folders(f);
    for (int i = 0; i < folder.Count(); ++i) {
      const TNbContent &content = folder.Items(i)->Content;
      if (!content.Shared() || content.FindText()) continue;
      if (next < contents_.size() && contents_[next].data() == content.data()) {
        adopt(content, next++);
        continue;
      }
      if (byStart.empty())
        for (std::size_t k = 0; k < contents_.size(); ++k)
          byStart.emplace(contents_[k].data(), k);
      if (const auto found = byStart.find(content.data()); found != byStart.end())
        adopt(content, found->second);
    }
  }
  return adopted;
}

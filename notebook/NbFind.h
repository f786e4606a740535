// Finding entries: the keywords of a search text in one of three modes, matched
// without regard to case against each entry's plain text.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/NbContent.h"

class TNbDataList;
class TNbFindCache;
class TNbObject;

enum TNbSearchKeywords { nbsExact = 0, nbsAll = 1, nbsAny = 2 };

// Texts are compared after case folding, character by character, in UTF-8: the
// letters of Windows-1252 (A-Z, the accented letters, and S, OE, Z and Y with their
// marks at 0x8A/0x9A, 0x8C/0x9C, 0x8E/0x9E and 0x9F/0xFF) and those of the Latin,
// Greek, Cyrillic and Armenian alphabets and the full-width forms match their other
// case; any other character matches only itself. Folding
// keeps every character apart from its case, so a character of the search text
// that Windows-1252 lacks matches only that character, never a "?".

// The keywords of a search text (UTF-8; bytes that are not UTF-8 are read as
// Windows-1252) and the test of a text against them. With nbsExact the whole
// search text is one keyword; with nbsAll and nbsAny it is split at each ","
// and the pieces are not trimmed. An empty keyword is found in every text, so
// an empty search text matches every entry (the module does not find at all
// then).
class TNbMatcher {
public:
  TNbMatcher(std::string_view searchText, TNbSearchKeywords mode);

  TNbSearchKeywords Mode() const { return mode_; }
  // The keywords, folded, in UTF-8.
  const std::vector<std::string> &Keywords() const { return keywords_; }

  // True when a folded text (NbFindText) holds every keyword (nbsExact,
  // nbsAll) or one of them (nbsAny).
  bool MatchesFolded(std::string_view folded) const;
  // The same for an entry's content, through the find text kept with it.
  bool Matches(const TNbObject &entry) const;

private:
  TNbSearchKeywords mode_;
  std::vector<std::string> keywords_;
};

// Folds a UTF-8 text as find compares it; never longer than the text.
std::string NbFoldText(std::string_view utf8);
// The folded UTF-8 plain text of an entry's content: RTF through the plain-text
// extractor (words split by formatting come together, pictures and objects
// leave no text), other bytes read as Windows-1252 text.
std::string NbMakeFindText(std::string_view content);
// NbMakeFindText of the content, made on first use and kept with the content
// (TNbContent::FindText), so that a later find reads the RTF no more. A
// content never changes its bytes, so what is kept is never stale.
std::string_view NbFindText(const TNbContent &content);

// The entries that match, over every folder of the list (folderIndex -1, the
// module's SearchAll) or over one folder, in folder order and within a folder
// in entry order: the order FindEntries adds them to the list, which then
// sorts them by its own style. The entries' find texts are made on worker
// threads (threads 0: one per processor, at most 8); each worker handles its
// own entries and touches nothing else, and the call returns when all are done.
// The data list must not change during the call.
std::vector<TNbObject *> NbFindEntries(const TNbDataList &list, int folderIndex,
                                       const TNbMatcher &matcher, unsigned threads = 0);

// The find texts of a freshly loaded data list, made ahead of the first find
// on a thread other than the list's, so that the first find is as quick as
// the next. The job takes a snapshot of the entries' shared contents (no
// bytes are copied; the snapshot keeps the file's buffer alive) and touches
// nothing else: the list may change while it runs. Adopt then gives each entry
// whose content is still the same bytes the text made for it; entries given
// new content meanwhile make theirs at the next find, as before.
//
// With a file of kept texts (NbFindCache.h) the job takes the text of each
// content that file keeps, and makes only the others; WriteKeptTexts then
// keeps them all for the next load. Below kNbMinKeptContent of content the
// texts are made in a few milliseconds, and no file keeps them.
inline constexpr std::size_t kNbMinKeptContent = std::size_t{1} << 20;

class TNbFindTextJob {
public:
  // On the list's thread. Entries that have a find text already, and contents
  // of their own (an entry edited since loading), are left out. keptTexts:
  // the file of kept texts (NbFindCachePath of the data file), or empty; it
  // is read and written under the list's password (NbFindCache.h), so a
  // caller keeps texts only where NbMayKeepFindTexts allows it.
  explicit TNbFindTextJob(const TNbDataList &list, std::string keptTexts = {});
  ~TNbFindTextJob();
  TNbFindTextJob(const TNbFindTextJob &) = delete;
  TNbFindTextJob &operator=(const TNbFindTextJob &) = delete;

  // Makes the texts until all are made or the job is cancelled, on this
  // thread and on `helpers` more started for the call. Several threads may
  // run it at once and share the work (a find that cannot wait helps the
  // worker); each returns once every text is made, by whichever thread, so
  // Adopt may follow at once. A failure (out of memory) leaves the entries it
  // was making without text.
  void Run(unsigned helpers = 0);
  // From any thread: Run stops at its next entries and returns once the
  // entries being made are done.
  void Cancel();
  bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }

  // On the list's thread, after Run has returned. The number of entries that
  // took a text.
  std::size_t Adopt(const TNbDataList &list) const;

  // The number of contents in the snapshot.
  std::size_t Size() const { return contents_.size(); }
  // After Run: the texts taken from the file of kept texts.
  std::size_t TakenFromKept() const { return taken_; }
  // After Run: whether the file of kept texts is worth writing: it was given,
  // the contents come to at least kNbMinKeptContent bytes, and more than a
  // sixteenth of them had to make their texts, or the file keeps more than
  // a sixteenth more texts than were taken from it (deleted entries).
  bool KeptTextsStale() const;
  // Writes every text the job made or took to the file of kept texts. Not
  // while Run runs; raises what NbWriteFindCache raises.
  void WriteKeptTexts() const;

private:
  void RunHere();
  void ReadKeptTexts();
  void HashContents();
  void MakeTexts(std::size_t from, std::size_t to);

  std::vector<TNbContent> contents_;
  std::size_t contentBytes_ = 0;
  // With a file of kept texts: its path, the hashes of contents_, the file
  // once read (freed when every text is made) and how many texts it held.
  std::string keptPath_;
  std::string password_; // of the list, for the file of kept texts
  std::vector<std::uint64_t> hashes_;
  std::unique_ptr<TNbFindCache> kept_;
  std::size_t keptCount_ = 0;

  std::atomic<bool> cancel_{false};
  std::atomic<bool> reading_{false};     // a thread has taken the file's reading
  std::atomic<std::size_t> hashNext_{0}; // the next content to hash
  // Under lock_: the file read, the contents hashed, the entries handed out,
  // those done and the threads between the two; every change that one may
  // wait for wakes them.
  std::mutex lock_;
  std::condition_variable changed_;
  bool keptReady_ = false;
  std::size_t hashed_ = 0, next_ = 0, done_ = 0, busy_ = 0;
  std::size_t taken_ = 0, madeBytes_ = 0;
};

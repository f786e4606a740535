// Data files that another program also writes (a sync tool such as Syncthing
// or Nextcloud keeping the data folder in step with another device): what a
// folder was when its file was read or last written, whether the file changed
// on disk since, and the three-way merge of the entries in memory with the
// file's, by entry id.
//
// The rules, for each id (base: the entry as read, mine: in memory, theirs:
// in the file now):
// - changed on one side only: that side's version;
// - changed on both sides, differently: mine stays, and theirs is added as a
//   conflicting copy under a fresh id with NbConflictTitle as its title;
// - added on either side: kept; two different new entries under one id: mine
//   keeps the id, theirs takes a fresh one (its title unchanged);
// - deleted on one side and unchanged on the other: deleted;
// - deleted on one side and changed on the other: the changed one stays.
// A fresh id is the next free number for a decimal id (as the import's
// renumbering gives), else the id with "-2", "-3", ... (a diary day keeps its
// date in front). Entries are compared by NbEntryFingerprint.
#pragma once

#include "foundation/QVFiles.h"
#include "notebook/NbContent.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class TNbData;
class TNbDataList;
class TNbObject;

// A hash of what an entry's record holds (id, title, colour, picture file,
// content trimmed as a save trims it), so an entry read back from its own
// save has the fingerprint it was saved with.
std::uint64_t NbEntryFingerprint(const TNbObject &entry);

// The title of a conflicting copy: "<title> (conflicting copy from another
// device)".
std::string NbConflictTitle(const std::string &title);

// A folder's entries as its file held them: each id's fingerprint (the first
// entry of an id, as loading keeps it), and the file's stamp. Taking it costs
// next to nothing per entry: a content that is a slice of the loaded text is
// kept (that text then lives as long as the base) and hashed only when a
// merge first asks for it, as most loads never meet a changed file.
class TNbSyncBase {
public:
  // Takes the folder's entries, leaving out idsToSkip (entries never
  // written, such as the built-in ones). stamp: the file's, taken before it
  // was read, so a change during the read still shows.
  void Take(const TNbData &folder, const TQVFileStamp &stamp,
            const std::vector<std::string> &idsToSkip = {});
  const TQVFileStamp &Stamp() const { return stamp_; }
  void SetStamp(const TQVFileStamp &stamp) { stamp_ = stamp; }
  // The fingerprint of id, or nullptr when the base had no such entry.
  const std::uint64_t *Find(const std::string &id) const;
  // Whether folder holds exactly the base's entries (ids and fingerprints):
  // a file rewritten with the same entries is no change.
  bool SameEntries(const TNbData &folder) const;

private:
  struct TEntry {
    std::uint64_t Fields = 0;        // id, title, colour, picture
    TNbContent Content;              // the slice to hash (kept after it)
    mutable std::uint64_t Print = 0; // the fingerprint, once hashed
    mutable bool Hashed = false;
  };
  std::unordered_map<std::string, TEntry> entries_;
  TQVFileStamp stamp_;
};

// What a merge did, by id (the ids after the merge).
struct TNbSyncReport {
  std::vector<std::string> Taken;     // the entry now holds the file's version
  std::vector<std::string> Added;     // added from the file (renumbered ones too)
  std::vector<std::string> Deleted;   // deleted as the file no longer has them
  std::vector<std::string> Conflicts; // conflicting copies added
  bool Changed() const {
    return !Taken.empty() || !Added.empty() || !Deleted.empty() || !Conflicts.empty();
  }
};

// Merges theirs (the folder as its file holds it now) into folder folderIndex
// of list by the rules above; the entries of mine in idsToSkip take no part.
// Entries are moved out of theirs. Entries of mine keep their objects and
// their order; what comes from theirs is appended in theirs' order, the
// conflicting copies last. Marks the folder modified when anything changed.
// deleting, when set, is told of each entry of mine before it is freed.
using TNbSyncDeleting = std::function<void(TNbObject &entry)>;
TNbSyncReport NbSyncMerge(TNbDataList &list, int folderIndex, const TNbSyncBase &base,
                          TNbData &theirs, const std::vector<std::string> &idsToSkip = {},
                          const TNbSyncDeleting &deleting = {});

// The check before a save and at a quiet reload: when the file at path is no
// longer the one base was taken from (stamp, then entries), reads it with
// list's password and merges it into the folder, and base becomes the file
// as read. A folder that was not modified then equals the file and stays not
// modified. A missing file is no news: the next save writes it again, rather
// than a vanished file deleting every entry. Errors of reading (ENbDataCrypt
// when the file is under another password now, EReadError) pass on and leave
// the folder and base as they were.
TNbSyncReport NbSyncWithFile(TNbDataList &list, int folderIndex, const std::string &path,
                             TNbSyncBase &base, const std::vector<std::string> &idsToSkip = {},
                             const TNbSyncDeleting &deleting = {});

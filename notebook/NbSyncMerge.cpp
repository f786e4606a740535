// The three-way merge of a folder with its data file as another program left it.
#include "notebook/NbSyncMerge.h"

#include "notebook/NbData.h"
#include "notebook/NbFindCache.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace {
constexpr const char *kConflictSuffix = " (conflicting copy from another device)";

bool IsDecimalId(const std::string &id) {
  if (id.empty()) return false;
  for (char c : id)
    if (c < '0' || c > '9') return false;
  return true;
}

// An id no entry of the list has, for an entry of theirs that cannot keep
// its own.
std::string FreshId(TNbDataList &list, const std::string &id) {
  if (IsDecimalId(id)) return list.NextNumericId();
  for (int n = 2;; ++n) {
    std::string candidate = id + "-" + std::to_string(n);
    if (!list.FindEntryById(candidate)) return candidate;
  }
}

// mine takes theirs' values, keeping its object (the lists show it) and id.
void TakeValues(TNbObject &mine, TNbObject &theirs) {
  mine.SetValues(mine.Id(), theirs.Title, false, theirs.Color, std::move(theirs.Content));
  auto *minePhoto = dynamic_cast<TNbThnObject *>(&mine);
  auto *theirsPhoto = dynamic_cast<TNbThnObject *>(&theirs);
  if (minePhoto && theirsPhoto) {
    minePhoto->ImageFile = theirsPhoto->ImageFile;
    minePhoto->Local = theirsPhoto->Local;
  }
}
} // namespace

namespace {
// The hash of what an entry's header holds; fields is a buffer to reuse.
std::uint64_t FieldsHash(const TNbObject &entry, std::string &fields) {
  fields.assign(entry.Id());
  fields += '\0';
  fields += entry.Title;
  fields += '\0';
  fields += std::to_string(entry.Color);
  if (const auto *photo = dynamic_cast<const TNbThnObject *>(&entry)) {
    fields += '\0';
    fields += photo->ImageFile;
    fields += photo->Local ? "\0L" : "\0-";
  }
  return NbContentHash(fields);
}

// The content as a save writes it: the trailing line end that a load keeps
// and a save trims makes no difference.
std::uint64_t Fingerprint(std::uint64_t fields, std::string_view content) {
  const std::uint64_t both[2] = {fields, NbContentHash(NbTrimmedContent(content))};
  return NbContentHash(std::string_view(reinterpret_cast<const char *>(both), sizeof both));
}
} // namespace

std::uint64_t NbEntryFingerprint(const TNbObject &entry) {
  std::string fields;
  return Fingerprint(FieldsHash(entry, fields), entry.Content.View());
}

std::string NbConflictTitle(const std::string &title) {
  return title + kConflictSuffix;
}

void TNbSyncBase::Take(const TNbData &folder, const TQVFileStamp &stamp,
                       const std::vector<std::string> &idsToSkip) {
  const std::unordered_set<std::string> skip(idsToSkip.begin(), idsToSkip.end());
  entries_.clear();
  entries_.reserve(static_cast<std::size_t>(folder.Count()));
  std::string fields;
  for (int i = 0; i < folder.Count(); ++i) {
    const TNbObject *entry = folder.Items(i);
    if (!skip.empty() && skip.count(entry->Id())) continue;
    const auto [it, added] = entries_.try_emplace(entry->Id());
    if (!added) continue; // a later duplicate is not loaded
    TEntry &kept = it->second;
    kept.Fields = FieldsHash(*entry, fields);
    if (entry->Content.Shared()) {
      kept.Content = entry->Content;
    } else {
      // Content of its own (edited, or read with other line ends) would
      // have to be copied: hashed now instead.
      kept.Print = Fingerprint(kept.Fields, entry->Content.View());
      kept.Hashed = true;
    }
  }
  stamp_ = stamp;
}

const std::uint64_t *TNbSyncBase::Find(const std::string &id) const {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return nullptr;
  const TEntry &kept = it->second;
  if (!kept.Hashed) {
    kept.Print = Fingerprint(kept.Fields, kept.Content.View());
    kept.Hashed = true;
  }
  return &kept.Print;
}

bool TNbSyncBase::SameEntries(const TNbData &folder) const {
  std::unordered_set<std::string_view> seen;
  for (int i = 0; i < folder.Count(); ++i) {
    const TNbObject *entry = folder.Items(i);
    if (!seen.insert(entry->Id()).second) continue; // a later duplicate is not loaded
    const std::uint64_t *base = Find(entry->Id());
    if (!base || *base != NbEntryFingerprint(*entry)) return false;
  }
  return seen.size() == entries_.size();
}

TNbSyncReport NbSyncMerge(TNbDataList &list, int folderIndex, const TNbSyncBase &base,
                          TNbData &theirs, const std::vector<std::string> &idsToSkip,
                          const TNbSyncDeleting &deleting) {
  TNbData &folder = list.Folders(folderIndex);
  const std::unordered_set<std::string> skip(idsToSkip.begin(), idsToSkip.end());
  TNbSyncReport report;

  // theirs by id; the first entry of an id counts, as a load keeps it.
  std::unordered_map<std::string, int> theirsIndex;
  for (int i = 0; i < theirs.Count(); ++i)
    theirsIndex.emplace(theirs.Items(i)->Id(), i);
  std::vector<bool> handled(static_cast<std::size_t>(theirs.Count()), false);
  // Entries of theirs that need a fresh id, and whether they are conflicting
  // copies; given their ids after theirs' own new entries are in, so a fresh
  // number never takes an id that one of those brings.
  std::vector<std::pair<int, bool>> renumbered;

  std::vector<TNbObject *> mine;
  for (int i = 0; i < folder.Count(); ++i)
    mine.push_back(folder.Items(i));
  std::unordered_set<std::string> mineIds;
  for (TNbObject *entry : mine) {
    const std::string id = entry->Id();
    if (skip.count(id) || !mineIds.insert(id).second) continue;
    const std::uint64_t *was = base.Find(id);
    const std::uint64_t now = NbEntryFingerprint(*entry);
    const auto found = theirsIndex.find(id);
    if (found == theirsIndex.end()) {
      // Gone from the file: deleted there. Unchanged here, it goes too.
      if (was && *was == now) {
        if (deleting) deleting(*entry);
        folder.Delete(folder.IndexOf(entry));
        report.Deleted.push_back(id);
      }
      continue;
    }
    handled[static_cast<std::size_t>(found->second)] = true;
    TNbObject &other = *theirs.Items(found->second);
    const std::uint64_t otherNow = NbEntryFingerprint(other);
    if (otherNow == now) continue;
    if (was && *was == now) {
      TakeValues(*entry, other);
      report.Taken.push_back(id);
    } else if (!was || *was != otherNow) {
      renumbered.emplace_back(found->second, was != nullptr);
    }
  }

  std::vector<std::unique_ptr<TNbObject>> taken(static_cast<std::size_t>(theirs.Count()));
  for (int i = theirs.Count() - 1; i >= 0; --i)
    taken[static_cast<std::size_t>(i)] = theirs.Extract(i);
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (handled[i]) continue;
    const std::string id = taken[i]->Id();
    if (theirsIndex.at(id) != static_cast<int>(i)) continue; // a duplicate
    const std::uint64_t *was = base.Find(id);
    // Unchanged there and gone here: deleted here.
    if (was && *was == NbEntryFingerprint(*taken[i])) continue;
    // New there, or changed there and deleted here: it comes back. An id
    // that mine holds still (an entry left out of the merge) is renumbered.
    if (list.FindEntryById(id)) {
      renumbered.emplace_back(static_cast<int>(i), false);
      continue;
    }
    folder.Add(std::move(taken[i]));
    report.Added.push_back(id);
  }
  for (const auto &[index, conflict] : renumbered) {
    std::unique_ptr<TNbObject> &entry = taken[static_cast<std::size_t>(index)];
    entry->SetId(FreshId(list, entry->Id()));
    if (conflict) entry->Title = NbConflictTitle(entry->Title);
    (conflict ? report.Conflicts : report.Added).push_back(entry->Id());
    folder.Add(std::move(entry));
  }
  if (report.Changed()) folder.Modified = true;
  return report;
}

TNbSyncReport NbSyncWithFile(TNbDataList &list, int folderIndex, const std::string &path,
                             TNbSyncBase &base, const std::vector<std::string> &idsToSkip,
                             const TNbSyncDeleting &deleting) {
  const TQVFileStamp stamp = QVFileStamp(path);
  if (stamp == base.Stamp() || !stamp.Exists) return {};
  TNbDataList theirsList(list.Photo());
  theirsList.Password = list.Password;
  theirsList.LoadFolder(path, 0);
  TNbData &theirs = theirsList.Folders(0);
  if (base.SameEntries(theirs)) {
    base.SetStamp(stamp);
    return {};
  }
  TNbSyncBase read;
  read.Take(theirs, stamp);
  TNbData &folder = list.Folders(folderIndex);
  const bool modified = folder.Modified;
  TNbSyncReport report = NbSyncMerge(list, folderIndex, base, theirs, idsToSkip, deleting);
  folder.Modified = modified;
  base = std::move(read);
  return report;
}

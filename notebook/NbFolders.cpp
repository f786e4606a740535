// A notebook kept as a folder of data files: headers, field files, loading,
// saving, and the file side of new, rename, move and delete.
#include "notebook/NbFolders.h"

#include "foundation/QVColors.h"
#include "foundation/QVFiles.h"
#include "foundation/QVInputFile.h"
#include "foundation/QVLimits.h"
#include "foundation/QVRes.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "notebook/NbData.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace {

using qvos::TUniqueFd;

// The header markers and the data file extensions. Extensions are always compared through
// EqualsNoCase, so "x.dat", "x.Dat" and "x.DAT" are all data files.
constexpr std::string_view kParentMarker = "<!--*NBP*";
constexpr std::string_view kTitleMarker = kNbTitleMarker;
constexpr std::string_view kColorMarker = kNbColorMarker;
constexpr std::string_view kOpenMarker = "<!--*NBO*";
constexpr std::string_view kEndMarker = kNbEndMarker;
constexpr std::string_view kDataExt = ".DAT";
constexpr std::string_view kHeaderExt = ".HDR";
constexpr std::string_view kFieldExt = ".FLD";
// The file name of a folder whose title has no file-safe character at all.
constexpr std::string_view kNamelessStem = "Folder";

// Only 'A' to 'Z' are shifted by 32. Bytes above 127 stay as they are, so two non-ASCII letters
// that differ only in case count as different names.
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// File names compare as the folder files were named on a system that ignores
// letter case: ASCII letters only, as Windows-1252 file names there compare.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Compares case-folded bytes as unsigned. On an equal prefix the shorter name sorts first. Names
// equal apart from case fall back to plain byte order, so the order is total: "A.dat" (65) sorts
// before "a.dat" (97).
bool LessNoCase(const std::string &a, const std::string &b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = AsciiLower(a[i]), y = AsciiLower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The size check comes first so that the substr never starts before the beginning of name.
bool EndsWithNoCase(std::string_view name, std::string_view ext) {
  return name.size() >= ext.size() && EqualsNoCase(name.substr(name.size() - ext.size()), ext);
}

// A data file's name without its extension.
std::string StemOf(const std::string &name) {
  // Any-case ".DAT" is removed first; otherwise everything from the last dot is removed.
  // "Notes.v2.dat" gives "Notes.v2", "Notes.hdr" gives "Notes", and a name without a dot is
  // returned whole.
  if (EndsWithNoCase(name, kDataExt)) return name.substr(0, name.size() - kDataExt.size());
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The name a folder's files take from its title.
std::string StemForTitle(const std::string &title) {
  // A title whose FileSafeName is empty (for example one made only of unsafe characters) falls
  // back to kNamelessStem.
  std::string stem = FileSafeName(title);
  if (stem.empty()) stem = kNamelessStem;
  return stem;
}

std::string ErrnoText(int error) {
  return std::strerror(error);
}

// The names in a directory (not "." and ".."); empty when it cannot be read.
std::vector<std::string> ListNames(int dirFd) {
  // Each failure (dup or fdopendir) gives an empty list, the same as an empty directory.
  std::vector<std::string> names;
  // Lists through a duplicate because closedir closes the descriptor it was given; the caller's
  // dirFd stays open and usable.
  TUniqueFd listed(::dup(dirFd));
  if (!listed.Valid()) return names;
  DIR *dir = ::fdopendir(listed.Get());
  if (!dir) return names;
  // Ownership passes to DIR only after fdopendir succeeded. If fdopendir failed, listed still owns
  // the duplicate and closes it.
  static_cast<void>(listed.Release()); // closedir closes it
  ::rewinddir(dir); // the copy shares its position with dirFd: read from the start
  // readdir gives null both at the end and on an error, so a read error mid-way yields the names
  // read so far.
  while (const dirent *e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  return names;
}

TUniqueFd OpenDirectory(const std::string &path) {
  // An empty path opens the current directory. O_DIRECTORY makes a path naming a regular file fail
  // rather than open.
  return TUniqueFd(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool ContainsNoCase(const std::vector<std::string> &names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string &n) { return EqualsNoCase(n, name); });
}

// The files beside a data file with stem and the extension in any case.
std::vector<std::string> Companions(const std::vector<std::string> &names, const std::string &stem,
                                    std::string_view ext) {
  // The stem must match exactly, byte for byte; only the extension ignores case. "Work.hdr" is a
  // companion of stem "Work", while "work.hdr" is not.
  std::vector<std::string> found;
  for (const std::string &n : names)
    if (n.size() == stem.size() + ext.size() && n.compare(0, stem.size(), stem) == 0 &&
        EqualsNoCase(std::string_view(n).substr(stem.size()), ext))
      found.push_back(n);
  // Sorted by bytes so front() is the same choice every time when case variants coexist: "A.FLD"
  // comes before "A.fld".
  std::sort(found.begin(), found.end());
  return found;
}

// The companion to read or write: an existing one, else stem + ext.
std::string CompanionPath(const std::string &dataFile, const std::vector<std::string> &names,
                          std::string_view ext) {
  // The stem keeps the data file's own case. An existing companion is reused with its spelling,
  // otherwise stem + ext, for example "Work.HDR".
  const std::string stem = StemOf(NameOfPath(dataFile));
  const auto found = Companions(names, stem, ext);
  return FolderOfPath(dataFile) + (found.empty() ? stem + std::string(ext) : found.front());
}

// lstat inside the directory: the entry itself, links not followed.
bool Exists(int dirFd, const std::string &name, bool *isDirectory = nullptr) {
  // Any fstatat failure, not just a missing entry, reads as "does not exist".
  struct stat st {};
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
  return true;
}

// Renames inside one directory without ever replacing a file: 0 or an errno.
int MoveNoReplace(int dirFd, const std::string &from, const std::string &to) {
  // RENAME_NOREPLACE fails with EEXIST when the target is taken. EINVAL and ENOSYS mean the flag
  // or the call is not supported here, so only those go on to the fallbacks.
  if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without RENAME_NOREPLACE: a hard link fails on a taken name.
  if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) == 0) {
    ::unlinkat(dirFd, from.c_str(), 0);
    // The unlink result is not checked, so 0 is returned once the link exists.
    return 0;
  }
  // EEXIST (target taken) and ENOENT (source gone) are final answers. Other errors, such as a file
  // system refusing links, fall through to the check-then-rename path.
  if (errno == EEXIST || errno == ENOENT) return errno;
  // Nor hard links (FAT): look first, then rename.
  if (Exists(dirFd, to)) return EEXIST;
  return ::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0 ? 0 : errno;
}

// A whole small file, or nothing when it is missing, unreadable or too large.
std::optional<std::string> ReadSmallFile(const std::string &path, std::size_t maxSize) {
  try {
    // Any exception from ReadWholeFile, including the size limit, becomes nullopt, so callers
    // treat a broken or oversized file as absent.
    return ReadWholeFile(path, maxSize);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

// The data files of a directory in load order: "Default.dat" first, then by
// name without regard to case. Only regular files (links to them too).
std::vector<std::string> DataFiles(int dirFd) {
  std::vector<std::string> files;
  for (std::string &name : ListNames(dirFd)) {
    if (!EndsWithNoCase(name, ".dat")) continue;
    struct stat st {};
    // The flags value 0 follows links: a link to a regular .dat file is a data file, and a
    // directory named "x.dat" is not.
    if (::fstatat(dirFd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back(std::move(name));
  }
  // Example: {"b.dat", "DEFAULT.DAT", "A.dat"} sorts to DEFAULT.DAT, A.dat, b.dat. Two
  // default-named files in different cases are ordered by LessNoCase between themselves.
  std::sort(files.begin(), files.end(), [](const std::string &a, const std::string &b) {
    const bool aDefault = EqualsNoCase(a, TNbFolderStore::DefaultFileName);
    const bool bDefault = EqualsNoCase(b, TNbFolderStore::DefaultFileName);
    if (aDefault != bDefault) return aDefault;
    return LessNoCase(a, b);
  });
  return files;
}

// Directory listings read once each, for the folders whose files lie there.
class TListings {
public:
  // The names in the folder of path (empty when it cannot be read).
  const std::vector<std::string> &Beside(const std::string &path) {
    // Keyed by the directory part of path, so every file in one directory shares a single listing.
    const std::string dir = FolderOfPath(path);
    auto it = listings_.find(dir);
    if (it == listings_.end()) {
      const TUniqueFd fd = OpenDirectory(dir);
      // A directory that cannot be opened is cached as an empty list and is not retried within
      // this TListings.
      it = listings_.emplace(dir, fd.Valid() ? ListNames(fd.Get()) : std::vector<std::string>())
               .first;
    }
    // References into an unordered_map survive later insertions and rehashes, so the returned
    // reference stays valid while this object lives.
    return it->second;
  }

private:
  std::unordered_map<std::string, std::vector<std::string>> listings_;
};

// Children before their parent, the folder itself last.
void CollectSubtree(TNbData &folder, std::vector<TNbData *> &order) {
  // Post-order: every descendant comes before its ancestor, so deleting in this order never
  // removes a parent that still has children in the list.
  for (TNbData *child : folder.Children)
    CollectSubtree(*child, order);
  order.push_back(&folder);
}

} // namespace

// ---------------------------------------------------------------- files

std::string NbFolderHeaderText(const TNbData &folder) {
  // The folder entry's Content holds the parent path. The four values are written with no
  // escaping, in the order ReadHeaderValues accepts in any order.
  const TNbObject &entry = folder.FolderEntry();
  std::string out;
  out += kParentMarker;
  out += entry.Content.View();
  out += kEndMarker;
  out += kTitleMarker;
  out += entry.Title;
  out += kEndMarker;
  out += kColorMarker;
  out += ColorToString(entry.Color);
  out += kEndMarker;
  out += kOpenMarker;
  out += BoolToText(folder.Open);
  out += kEndMarker;
  return out;
}

namespace {

// The four values of a header, read from left to right: a marker counts only
// where it stands outside the value before it, so a parent path or title that
// holds another marker's text (a folder may be named anything) reads back as
// it was written. The first of each marker wins; a marker without "*-->"
// after it gives nothing.
struct THeaderValues {
  std::string_view Parent, Title, Color, Open;
};

// at is always the position of a found '<', so size() - at cannot underflow.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view marker) {
  if (text.size() - at < marker.size()) return false;
  for (std::size_t i = 0; i < marker.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(text[at + i]) != lower(marker[i])) return false;
  }
  return true;
}

// Worked example: in "<!--*NBT*a<!--*NBC*x*-->" the title's end is the first end marker after the
// title marker. The embedded colour marker lies inside the title and is never scanned as a marker,
// so the title reads back as "a<!--*NBC*x".
THeaderValues ReadHeaderValues(std::string_view header) {
  THeaderValues values;
  bool seen[4] = {};
  // The four arrays are index-aligned: markers[m] fills *targets[m] and sets seen[m].
  std::string_view *targets[4] = {&values.Parent, &values.Title, &values.Color, &values.Open};
  const std::string_view markers[4] = {kParentMarker, kTitleMarker, kColorMarker, kOpenMarker};
  std::size_t at = 0;
  while (at < header.size()) {
    const std::size_t open = header.find('<', at);
    if (open == std::string_view::npos) break;
    int which = -1;
    // The first matching marker in this order wins at a given '<'.
    for (int m = 0; m < 4 && which < 0; ++m)
      if (StartsWithNoCase(header, open, markers[m])) which = m;
    // A '<' that starts no marker is skipped by one character only, so a marker right after it is
    // still found.
    if (which < 0) {
      at = open + 1;
      continue;
    }
    const std::size_t start = open + markers[which].size();
    const std::size_t end = header.find(kEndMarker, start);
    // A marker without an end stops the scan; later values stay empty.
    if (end == std::string_view::npos) break;
    // A repeated marker is still consumed up to its end, but only its first value is kept.
    if (!seen[which]) *targets[which] = header.substr(start, end - start);
    seen[which] = true;
    at = end + kEndMarker.size();
  }
  // The values are views into header and must not outlive it. NbReadFolderHeader copies them into
  // strings at once.
  return values;
}

// A title as a folder may hold it: TAB joins the titles of a parent path, so
// inside one title it becomes a blank; otherwise two folders could share a
// full path and a child find the wrong parent.
std::string FolderTitle(std::string title) {
  std::replace(title.begin(), title.end(), '\t', ' ');
  return title;
}

} // namespace

void NbReadFolderHeader(std::string_view header, TNbData &folder) {
  const THeaderValues values = ReadHeaderValues(header);
  TNbObject &entry = folder.FolderEntry();
  entry.Content = std::string(values.Parent);
  entry.Title = FolderTitle(std::string(values.Title));
  entry.Color = StringToColor(values.Color);
  // A freshly read folder displays its stored colour.
  entry.DisplayColor = entry.Color;
  entry.IsFolder = true;
  folder.Open = NbReadFlag(values.Open);
}

std::vector<std::string> NbTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // A lone CR, a lone LF, or CR LF each end one line. "a\r\nb\n" gives "a", then start 3, "b",
    // then start 5 at the end: two lines. "\r\r\n" gives two empty lines.
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    // compare clamps its count at the end of the text, so a CR as the last character is checked
    // safely.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

TNbFields NbReadFieldFile(const std::string &path) {
  const auto text = ReadSmallFile(path, kQVMaxFieldFileSize);
  if (!text) return {};
  TNbFields names = NbTextLines(*text);
  // A file with too many names gives no fields at all; it is not truncated.
  if (names.size() > kQVMaxFieldCount) return {};
  return names;
}

TNbFieldSplit NbSplitFields(const std::vector<std::string> &lines, std::size_t fieldCount) {
  TNbFieldSplit split;
  const std::size_t taken = std::min(fieldCount, lines.size());
  split.Values.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(taken));
  split.Values.resize(fieldCount);
  split.Rest.assign(lines.begin() + static_cast<std::ptrdiff_t>(taken), lines.end());
  return split;
}

std::string NbJoinFields(const std::vector<std::string> &values, std::string_view appendix) {
  std::string out;
  // Each value is a copy, so the caller's values are left unchanged.
  for (std::string value : values) {
    std::replace(value.begin(), value.end(), '\r', ' ');
    std::replace(value.begin(), value.end(), '\n', ' ');
    out += value;
    out += "\r\n";
  }
  // The appendix gets no line end of its own. {"a", "b\nc"} with appendix "x" gives "a\r\nb
  // c\r\nx", which NbTextLines and NbSplitFields with 2 fields split back into {"a", "b c"} and
  // {"x"}.
  out += appendix;
  return out;
}

// ---------------------------------------------------------------- the store

TNbFolderStore::TNbFolderStore(TNbDataList &list) : list_(list) {}

int TNbFolderStore::IndexOf(const TNbData &folder) const {
  return list_.IndexOfFolderEntry(&folder.FolderEntry());
}

void TNbFolderStore::SetUpDefaultFolder(TNbData &folder) {
  folder.Clear();
  folder.FolderEntry().SetValues("", DefaultTitle, true, 0, std::string());
  // dataDir_ is empty before LoadFromDirectory, so the file name is then the bare "Default.dat".
  folder.FileName = dataDir_ + DefaultFileName;
  folder.Parent = nullptr;
  folder.Children.clear();
  folder.Open = false;
  // Marked loaded, so FillFolder never merges a file into this fresh default folder.
  folder.Loaded = true;
  folder.Modified = false;
}

std::string TNbFolderStore::FullPath(int index) const {
  const TNbObject &entry = list_.Folders(index).FolderEntry();
  const std::string_view parentPath = entry.Content.View();
  // A folder "C" whose parent path is "A\tB" gives "A\tB\tC".
  if (parentPath.empty()) return entry.Title;
  return std::string(parentPath) + '\t' + entry.Title;
}

// Titles are compared exactly, case included. With "Notes" and "Notes1" taken, "Notes" gives
// "Notes2". Passing the folder's own index as except lets it keep its present title.
std::string TNbFolderStore::UniqueTitle(const std::string &title, int except) const {
  std::unordered_set<std::string> used;
  for (int i = 0; i < list_.Count(); ++i)
    if (i != except) used.insert(list_.Folders(i).FolderEntry().Title);
  if (!used.count(title)) return title;
  // The loop ends because only finitely many titles can be taken.
  for (long long n = 1;; ++n) {
    std::string candidate = title + std::to_string(n);
    if (!used.count(candidate)) return candidate;
  }
}

bool TNbFolderStore::IsWithin(int index, int ancestor) const {
  const TNbData *target = &list_.Folders(ancestor);
  // Walks Parent links up from index, so a folder counts as within itself.
  for (const TNbData *f = &list_.Folders(index); f; f = f->Parent)
    if (f == target) return true;
  return false;
}

// Each level reads its own full path from its current Content and Title. Depth-first, a child's
// new Content is set before its own children are visited, so grandchildren get the updated path.
void TNbFolderStore::UpdateChildPaths(TNbData &folder) {
  const std::string path = FullPath(IndexOf(folder));
  for (TNbData *child : folder.Children) {
    child->FolderEntry().Content = path;
    UpdateChildPaths(*child);
  }
}

const TNbFields &TNbFolderStore::Fields(int index) const {
  static const TNbFields none;
  // Any index without an entry in fields_ gives the shared empty list rather than failing.
  if (index < 0 || static_cast<std::size_t>(index) >= fields_.size()) return none;
  return fields_[static_cast<std::size_t>(index)];
}

void TNbFolderStore::ReadFields() {
  // Every list is cleared and resized to the folder count, so fields_ is index-aligned with the
  // folders.
  fields_.assign(static_cast<std::size_t>(list_.Count()), TNbFields());
  TListings listings;
  for (int i = 0; i < list_.Count(); ++i) {
    const std::string &file = list_.Folders(i).FileName;
    // A folder without a file name (the one holding defaultData) keeps no fields.
    if (file.empty()) continue;
    const auto found = Companions(listings.Beside(file), StemOf(NameOfPath(file)), kFieldExt);
    if (!found.empty())
      fields_[static_cast<std::size_t>(i)] = NbReadFieldFile(FolderOfPath(file) + found.front());
  }
}

std::vector<std::string>
TNbFolderStore::LoadFromDirectory(const std::string &directory,
                                  const std::vector<std::string> *defaultData) {
  dataDir_ = IncludeDelimiter(directory);
  // Folder 0 always exists after the reset and is set up as the default before anything is read.
  list_.Reset();
  SetUpDefaultFolder(list_.Folders(0));

  std::vector<std::string> defaultIds;
  if (defaultData && !defaultData->empty()) {
    TNbData &defaults = list_.AddFolder();
    // AddFolder appends, so the new folder is the last one; this is folder 1, because the
    // directory's files are read afterwards.
    const int index = list_.Count() - 1;
    defaults.FolderEntry().IsFolder = true;
    const std::string &first = defaultData->front();
    if (PosFrom(kParentMarker, first, 1, false) > 0) NbReadFolderHeader(first, defaults);
    // The folder excludes itself by index, so a title it already has is not numbered against
    // itself.
    defaults.FolderEntry().Title = UniqueTitle(defaults.FolderEntry().Title, index);
    list_.LoadFolderFromLines(*defaultData, index);
    // The ids are returned so that SaveToDirectory can leave these entries out of the data files.
    for (int i = 0; i < defaults.Count(); ++i)
      defaultIds.push_back(defaults.Items(i)->Id());
  }

  if (DirectoryExists(dataDir_)) {
    const TUniqueFd dirFd = OpenDirectory(dataDir_);
    if (!dirFd.Valid())
      throw EQVFileError("Cannot read folder \"" + dataDir_ + "\". " + ErrnoText(errno));
    const std::vector<std::string> names = ListNames(dirFd.Get());
    const std::vector<std::string> files = DataFiles(dirFd.Get());
    for (std::size_t k = 0; k < files.size(); ++k) {
      // The first data file reuses folder 0 and replaces its Default.dat file name; each later
      // file appends a folder.
      const int index = k == 0 ? 0 : list_.Count();
      TNbData &folder = k == 0 ? list_.Folders(0) : list_.AddFolder();
      folder.FolderEntry().IsFolder = true;
      folder.FileName = dataDir_ + files[k];
      const std::string stem = StemOf(files[k]);
      const auto headers = Companions(names, stem, kHeaderExt);
      if (!headers.empty()) {
        if (const auto header = ReadSmallFile(dataDir_ + headers.front(), kQVMaxFolderHeaderSize))
          NbReadFolderHeader(*header, folder);
      }
      std::string &title = folder.FolderEntry().Title;
      // Only folder 0 falls back to "Default": a directory holding just "Work.dat" without a
      // titled header gives folder 0 titled "Default" with file Work.dat.
      if (title.empty()) title = index == 0 ? std::string(DefaultTitle) : stem;
      title = UniqueTitle(title, index);
    }
  } else if (!ForceDirectories(dataDir_)) {
    throw EQVFileError("Cannot create folder \"" + dataDir_ + "\". " + ErrnoText(errno));
  }

  // Titles are unique, so full paths are too: one map finds every parent.
  std::unordered_map<std::string, TNbData *> byPath;
  // Paths are built after all titles were made unique. With a duplicate path, emplace keeps the
  // first folder.
  for (int i = 0; i < list_.Count(); ++i)
    byPath.emplace(FullPath(i), &list_.Folders(i));
  for (int i = 0; i < list_.Count(); ++i) {
    TNbData &folder = list_.Folders(i);
    const std::string_view parentPath = folder.FolderEntry().Content.View();
    if (parentPath.empty()) continue;
    const auto parent = byPath.find(std::string(parentPath));
    // A folder whose parent path matches its own full path is not made its own child.
    if (parent == byPath.end() || parent->second == &folder) continue;
    folder.Parent = parent->second;
    parent->second->Children.push_back(&folder);
  }
  // Cleared after the defaultData folder was filled too, so that folder, having no file, becomes
  // loaded on its first FillFolder without any merge.
  for (int i = 0; i < list_.Count(); ++i) {
    list_.Folders(i).Loaded = false;
    list_.Folders(i).Modified = false;
  }
  ReadFields();
  return defaultIds;
}

void TNbFolderStore::FillFolder(int index) {
  TNbData &folder = list_.Folders(index);
  // Only the first call reads the file; a folder without a file name is just marked loaded.
  if (!folder.Loaded && !folder.FileName.empty()) {
    // The count and modified flag are saved before the merge so that a failed merge can be undone.
    const int count = folder.Count();
    const bool modified = folder.Modified;
    try {
      list_.MergeFile(folder.FileName, index, nbmRenumber);
    } catch (...) {
      // What a broken file gave before it failed does not stay.
      while (folder.Count() > count)
        folder.Delete(folder.Count() - 1);
      folder.Modified = modified;
      folder.Loaded = false;
      // Rethrown with Loaded false, so a later FillFolder tries the file again.
      throw;
    }
    folder.Modified = false;
  }
  folder.Loaded = true;
}

bool TNbFolderStore::WriteHeader(int index, const std::vector<std::string> &names) {
  const TNbData &folder = list_.Folders(index);
  const std::string path = CompanionPath(folder.FileName, names, kHeaderExt);
  const std::string text = NbFolderHeaderText(folder);
  // An existing header keeps its spelling: "Work.hdr" is overwritten as "Work.hdr", not joined by
  // "Work.HDR". The result is whatever SaveWithRetry reports.
  return SaveWithRetry(
      path, [&] { WriteFileSafely(path, text); }, list_.OnSaveError);
}

bool TNbFolderStore::SaveToDirectory(bool force, const std::vector<std::string> &defaultIds) {
  // One cached listing per directory, read before any rename of this save.
  TListings listings;
  bool ok = true;
  for (int i = 0; i < list_.Count(); ++i) {
    TNbData &folder = list_.Folders(i);
    if (folder.FileName.empty()) continue;
    // The call is placed before "&& ok", so every folder is still written after an earlier
    // failure.
    ok = WriteHeader(i, listings.Beside(folder.FileName)) && ok;
    if (folder.Loaded && (force || folder.Modified))
      ok = list_.SaveFolder(folder.FileName, defaultIds, i) && ok;
    // Its result is not used here; a failure leaves lastError_ set and the old name, to be tried
    // again next save.
    MatchFileName(i);
  }
  return ok;
}

bool TNbFolderStore::MatchFileName(int index) {
  TNbData &folder = list_.Folders(index);
  if (folder.FileName.empty()) return true;
  const std::string dir = FolderOfPath(folder.FileName);
  const std::string oldName = NameOfPath(folder.FileName);
  const std::string stem = StemForTitle(folder.FolderEntry().Title);
  // Title "Work" with file "WORK.dat" already matches, so nothing is touched.
  if (EqualsNoCase(stem + std::string(kDataExt), oldName)) return true;

  const TUniqueFd dirFd = OpenDirectory(dir);
  if (!dirFd.Valid()) {
    lastError_ = "Cannot read folder \"" + dir + "\". " + ErrnoText(errno);
    return false;
  }
  const std::vector<std::string> names = ListNames(dirFd.Get());
  // Made unique without regard to case; a candidate that is the folder's own
  // file means its present name is as good as any free one.
  std::string newName;
  // Candidates are "Work.DAT", "Work1.DAT", "Work2.DAT", and so on. With file "Work1.DAT" and
  // "Work.DAT" taken by another folder, n = 1 equals the old name and nothing moves.
  for (long long n = 0;; ++n) {
    const std::string candidate =
        stem + (n ? std::to_string(n) : std::string()) + std::string(kDataExt);
    if (EqualsNoCase(candidate, oldName)) return true;
    if (!ContainsNoCase(names, candidate)) {
      newName = candidate;
      break;
    }
  }
  // A data file not written yet has nothing to move: only its name changes.
  if (Exists(dirFd.Get(), oldName)) {
    // On failure nothing has been touched yet, so the folder keeps its old name and files.
    if (const int error = MoveNoReplace(dirFd.Get(), oldName, newName)) {
      lastError_ =
          "Cannot rename \"" + dir + oldName + "\" to \"" + newName + "\". " + ErrnoText(error);
      return false;
    }
  }
  const std::string oldStem = StemOf(oldName);
  const std::string newStem = StemOf(newName);
  // Only reached after the .DAT moved (or there was none): the chosen new name has no .DAT, so any
  // .HDR or .FLD under the new stem is an orphan and is removed first.
  for (const std::string_view ext : {kHeaderExt, kFieldExt}) {
    for (const std::string &stale : Companions(names, newStem, ext)) {
      bool isDirectory = false;
      if (Exists(dirFd.Get(), stale, &isDirectory) && !isDirectory)
        ::unlinkat(dirFd.Get(), stale.c_str(), 0);
    }
    // The own companions are taken from the listing read before the rename. They are moved to
    // newStem with an upper-case extension: "work.hdr" becomes "Notes.HDR".
    const auto own = Companions(names, oldStem, ext);
    if (!own.empty()) {
      // A companion that cannot move only records lastError_; the function still reports success,
      // because the .DAT has moved.
      if (const int error = MoveNoReplace(dirFd.Get(), own.front(), newStem + std::string(ext)))
        lastError_ = "Cannot rename \"" + dir + own.front() + "\". " + ErrnoText(error);
    }
  }
  folder.FileName = dir + newName;
  return true;
}

int TNbFolderStore::NewFolder(int parentIndex) {
  // Checked first so that no title or file is used without a data directory.
  if (dataDir_.empty()) throw EQVFileError("No data folder to create a folder in");
  TNbData *parent = parentIndex >= 0 ? &list_.Folders(parentIndex) : nullptr;
  const std::string title = UniqueTitle(RS(RSNewFolder));
  const std::string stem = StemForTitle(title);

  const TUniqueFd dirFd = OpenDirectory(dataDir_);
  if (!dirFd.Valid())
    throw EFCreateError("Cannot create file \"" + dataDir_ + stem + std::string(kDataExt) + "\". " +
                        ErrnoText(errno));
  std::string name;
  const std::vector<std::string> names = ListNames(dirFd.Get());
  // name stays empty until a file was really created, which ends the loop.
  for (long long n = 0; name.empty(); ++n) {
    const std::string candidate =
        stem + (n ? std::to_string(n) : std::string()) + std::string(kDataExt);
    // Names already listed, in any case, are skipped without trying them.
    if (ContainsNoCase(names, candidate)) continue;
    // Created exclusively: a name another program took meanwhile is skipped.
    const TUniqueFd file(
        ::openat(dirFd.Get(), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    // The descriptor closes when file goes out of scope, leaving an empty data file on disk.
    if (file.Valid()) {
      name = candidate;
    } else if (errno != EEXIST) {
      throw EFCreateError("Cannot create file \"" + dataDir_ + candidate + "\". " +
                          ErrnoText(errno));
    }
  }

  // The folder is added only after its file exists, so a throw above leaves the list unchanged.
  TNbData &folder = list_.AddFolder();
  folder.FolderEntry().SetValues("", title, true, 0,
                                 parent ? FullPath(parentIndex) : std::string());
  folder.FileName = dataDir_ + name;
  folder.Loaded = true;
  folder.Modified = true;
  folder.Open = false;
  if (parent) {
    folder.Parent = parent;
    parent->Children.push_back(&folder);
  }
  // Keeps fields_ index-aligned with the new last folder, which has no fields.
  fields_.resize(static_cast<std::size_t>(list_.Count()));
  return list_.Count() - 1;
}

bool TNbFolderStore::RenameFolder(int index, const std::string &title) {
  TNbData &folder = list_.Folders(index);
  // Compared after TAB replacement, so a title differing only by TABs versus blanks counts as
  // unchanged.
  if (FolderTitle(title) == folder.FolderEntry().Title) return true;
  folder.FolderEntry().Title = UniqueTitle(FolderTitle(title), index);
  // Children's parent paths contain this title, so they are recomputed before the files move.
  UpdateChildPaths(folder);
  return MatchFileName(index);
}

bool TNbFolderStore::MoveFolder(int index, int parentIndex) {
  TNbData &folder = list_.Folders(index);
  TNbData *parent = parentIndex >= 0 ? &list_.Folders(parentIndex) : nullptr;
  // IsWithin(parentIndex, index) is true when the new parent is the folder itself or one of its
  // descendants; refusing it prevents a Parent cycle.
  if (parent && IsWithin(parentIndex, index)) return false;
  if (folder.Parent) {
    auto &siblings = folder.Parent->Children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &folder), siblings.end());
  }
  folder.Parent = parent;
  // Moving under the same parent makes the folder its last child.
  if (parent) parent->Children.push_back(&folder);
  folder.FolderEntry().Content = parent ? FullPath(parentIndex) : std::string();
  // Only Content changes: file names follow titles, so no file is renamed here.
  UpdateChildPaths(folder);
  return true;
}

TNbObject *TNbFolderStore::MoveEntry(int folderIndex, int entryIndex, int destination) {
  TNbData &source = list_.Folders(folderIndex);
  TNbData &target = list_.Folders(destination);
  // The entry is checked first, so a bad entryIndex throws even when source and destination are
  // the same.
  if (!source.Items(entryIndex))
    throw std::out_of_range("Entry index " + std::to_string(entryIndex) + " out of range");
  if (&source == &target) return nullptr;
  // The destination's own file is read in before the entry is added, because FillFolder does
  // nothing to a folder already loaded.
  FillFolder(destination);
  return target.Add(source.Extract(entryIndex));
}

bool TNbFolderStore::DeleteFolder(int index, int *activeFolder) {
  std::vector<TNbData *> order;
  CollectSubtree(list_.Folders(index), order);

  // The files that go: each folder's data file and its companions, found in
  // the data directory only.
  std::vector<std::string> doomed;
  TUniqueFd dirFd;
  std::vector<std::string> names;
  for (const TNbData *folder : order) {
    if (folder->FileName.empty()) continue;
    // A data file outside dataDir_, or no data directory at all, refuses the whole delete before
    // any file is touched.
    if (FolderOfPath(folder->FileName) != dataDir_ || dataDir_.empty()) {
      lastError_ = "\"" + folder->FileName + "\" is not in the data folder \"" + dataDir_ + "\"";
      return false;
    }
    if (!dirFd.Valid()) {
      dirFd = OpenDirectory(dataDir_);
      if (!dirFd.Valid()) {
        lastError_ = "Cannot read folder \"" + dataDir_ + "\". " + ErrnoText(errno);
        return false;
      }
      names = ListNames(dirFd.Get());
    }
    const std::string name = NameOfPath(folder->FileName);
    // The data file plus its .HDR and .FLD companions found in the one listing taken at the start.
    std::vector<std::string> own{name};
    for (const std::string_view ext : {kHeaderExt, kFieldExt})
      for (std::string &c : Companions(names, StemOf(name), ext))
        own.push_back(std::move(c));
    for (std::string &file : own) {
      bool isDirectory = false;
      // Only entries that exist and are not directories are taken, each once. A data file never
      // written is simply skipped.
      if (Exists(dirFd.Get(), file, &isDirectory) && !isDirectory &&
          std::find(doomed.begin(), doomed.end(), file) == doomed.end())
        doomed.push_back(std::move(file));
    }
  }

  // Moved aside first, so that a file that cannot go leaves all of them in
  // place; removed only when every one has moved.
  std::vector<std::pair<std::string, std::string>> aside; // name, temporary name
  for (const std::string &file : doomed) {
    int error = EEXIST;
    std::string temp;
    for (int n = 0; error == EEXIST && n < 1000; ++n) {
      // Hidden temporary names ".Work.DAT.deleting", ".Work.DAT.deleting1", and so on, up to 1000
      // tries while the name is taken.
      temp = "." + file + ".deleting" + (n ? std::to_string(n) : std::string());
      error = MoveNoReplace(dirFd.Get(), file, temp);
    }
    if (error) {
      lastError_ = "Cannot delete \"" + dataDir_ + file + "\". " + ErrnoText(error);
      // Files already moved aside are put back, last first, so the folder's files end as they
      // were.
      for (auto it = aside.rbegin(); it != aside.rend(); ++it)
        MoveNoReplace(dirFd.Get(), it->second, it->first);
      return false;
    }
    aside.emplace_back(file, temp);
  }
  // The unlink results are not checked; the folders are removed from the list either way.
  for (const auto &[file, temp] : aside)
    ::unlinkat(dirFd.Get(), temp.c_str(), 0);

  for (TNbData *folder : order) {
    // Recomputed for each folder because every deletion shifts the indices after it.
    const int at = IndexOf(*folder);
    const bool last = list_.Count() == 1;
    list_.DeleteFolder(at);
    // Erased at the same index to keep fields_ aligned with the folders.
    if (static_cast<std::size_t>(at) < fields_.size()) fields_.erase(fields_.begin() + at);
    // With the active folder 3, deleting folder 1 or folder 3 gives 2; an active folder 0 stays 0.
    if (activeFolder && *activeFolder > 0 && *activeFolder >= at) --*activeFolder;
    // last is true when this folder was the only one, so folder 0 is set up afresh as "Default"
    // with no fields and becomes active.
    if (last) {
      SetUpDefaultFolder(list_.Folders(0));
      fields_.assign(1, TNbFields());
      if (activeFolder) *activeFolder = 0;
    }
  }
  return true;
}

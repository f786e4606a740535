// Files and folders.
#include "foundation/QVFiles.h"

#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using qvos::TUniqueFd;

// The umask can only be read by setting it, so it is set to 0 and put straight back. The result is
// what open with 0666 would give, for example 0644 under umask 022.
mode_t DefaultFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Deletes everything inside the open folder dirFd whose name matches mask
// (all when mask is empty); subfolders are emptied and removed when recurse.
// Links are unlinked, never followed.
bool DeleteInside(int dirFd, const std::string &mask, bool recurse) {
  // The listing gets a descriptor of its own, which closedir closes.
  TUniqueFd listed(::dup(dirFd));
  if (!listed.Valid()) return false;
  DIR *dir = ::fdopendir(listed.Get());
  if (!dir) return false;
  // fdopendir now owns the duplicate and closedir closes it, so the guard lets it go. dirFd itself
  // stays open for the fstatat and unlinkat calls below.
  static_cast<void>(listed.Release());
  bool ok = true;
  // All names are read and the listing closed before anything is removed, so removals cannot
  // disturb readdir.
  std::vector<std::string> names;
  while (dirent *e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  for (const std::string &name : names) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link to a folder count as a file, so the link is unlinked rather
    // than entered. An entry that is gone since the listing is skipped.
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // Without recurse, subfolders are left alone, with or without a mask.
      if (!recurse) continue;
      if (!mask.empty()) {
        // With a mask, subfolders are searched for matching files, not removed.
        const TUniqueFd sub(
            ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.Valid()) ok = DeleteInside(sub.Get(), mask, recurse) && ok;
        continue;
      }
      // O_NOFOLLOW makes the open fail if the entry has become a link since fstatat, and that
      // counts as a failure.
      TUniqueFd sub(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!sub.Valid()) {
        ok = false;
        continue;
      }
      ok = DeleteInside(sub.Get(), mask, recurse) && ok;
      sub.Reset();
      // The folder is removed only after its contents. AT_REMOVEDIR fails, and ok turns false,
      // when anything inside remained.
      if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
      continue;
    }
    // FNM_PERIOD makes a leading dot match only a literal dot, so *.tmp skips .x.tmp.
    if (!mask.empty() && ::fnmatch(mask.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
    ::unlinkat(dirFd, name.c_str(), 0);
  }
  return ok;
}

} // namespace

TQVFileStamp QVFileStamp(const std::string &path) {
  struct stat st {};
  // stat follows links. A path it cannot read gives a value-initialized stamp.
  if (::stat(path.c_str(), &st) != 0) return {};
  TQVFileStamp stamp;
  stamp.Exists = true;
  stamp.Size = static_cast<std::uint64_t>(st.st_size);
  stamp.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.Inode = static_cast<std::uint64_t>(st.st_ino);
  return stamp;
}

std::string FolderOfPath(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  // The folder keeps its trailing slash: a/b.txt gives a/, and a bare name gives the empty string.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOfPath(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool DirectoryExists(const std::string &path) {
  struct stat st {};
  // stat follows links, so a link to a folder counts here. FileOrDirectoryExists uses lstat, so a
  // dangling link counts as existing there.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileOrDirectoryExists(const std::string &path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool ForceDirectories(const std::string &path) {
  if (path.empty()) return false;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips the leading slash of an absolute path. For /a/b the parts are
    // /a and then /a/b, the last one taken when find gives npos.
    pos = path.find('/', pos + 1);
    const std::string part = path.substr(0, pos);
    if (part.empty() || DirectoryExists(part)) continue;
    // A mkdir that fails because the folder appeared meanwhile still counts as success. The mode
    // 0777 is narrowed by the umask.
    if (::mkdir(part.c_str(), 0777) != 0 && !DirectoryExists(part)) return false;
  }
  return true;
}

std::string UniqueFileName(const std::string &path) {
  if (!FileOrDirectoryExists(path)) return path;
  const std::string folder = FolderOfPath(path);
  const std::string name = NameOfPath(path);
  const std::size_t dot = name.rfind('.');
  // A name without a dot, or with only a leading dot, gets its number at the end: .profile becomes
  // .profile1, while report.txt becomes report1.txt.
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  for (long long i = 1; i <= INT_MAX; ++i) {
    std::string candidate = folder + stem + std::to_string(i) + ext;
    if (!FileOrDirectoryExists(candidate)) return candidate;
  }
  throw EQVFileError("Error Too Many Files In Dir" + folder);
}

std::string CreateUniqueFile(const std::string &path) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string name = UniqueFileName(path);
    // O_EXCL makes the create fail with EEXIST when another process took the name between the
    // check and the open, and then the next name is tried. The file is created empty with mode
    // 0600 and closed at once.
    if (TUniqueFd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)).Valid())
      return name;
    if (errno != EEXIST)
      throw EFCreateError("Cannot create file \"" + name + "\". " + std::strerror(errno));
  }
  throw EFCreateError("Cannot create file \"" + path + "\". Too many attempts");
}

void WriteNewFile(const std::string &path, std::string_view bytes, std::string &name) {
  name = path;
  TUniqueFd fd;
  for (int attempt = 0; attempt < 1000 && !fd.Valid(); ++attempt) {
    name = UniqueFileName(path);
    // Mode 0666 is narrowed by the umask, unlike the 0600 of CreateUniqueFile.
    fd.Reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.Valid() && errno != EEXIST)
      throw EFCreateError("Cannot create file \"" + name + "\". " + std::strerror(errno));
  }
  if (!fd.Valid()) throw EFCreateError("Cannot create file \"" + path + "\". Too many attempts");
  int error = 0;
  std::size_t done = 0;
  while (done < bytes.size() && error == 0) {
    // Writes in pieces of at most 1 GiB, goes on after short writes and retries on EINTR.
    const ssize_t n = ::write(fd.Get(), bytes.data() + done,
                              std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30));
    if (n >= 0)
      done += static_cast<std::size_t>(n);
    else if (errno != EINTR)
      error = errno;
  }
  // Some file systems report a failed write only when the file is closed.
  const int closeError = fd.Close();
  if (error == 0) error = closeError;
  if (error != 0) {
    ::unlink(name.c_str());
    throw EWriteError("Cannot write \"" + name + "\": " + std::strerror(error));
  }
}

bool IsDirectoryWritable(const std::string &folder) {
  try {
    // Any failure to create the probe, of whatever kind, gives false.
    const std::string probe = CreateUniqueFile(IncludeDelimiter(folder) + "qvtmp.tmp");
    ::unlink(probe.c_str());
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

bool CopyFileBetween(const std::string &name, const std::string &fromFolder,
                     const std::string &toFolder) {
  try {
    TFileStream in(IncludeDelimiter(fromFolder) + name, fmOpenRead);
    TFileStream out(IncludeDelimiter(toFolder) + name, fmCreate);
    const std::int64_t size = in.Size();
    if (size > 0) out.CopyFrom(in, size);
    return true;
  } catch (const EStreamError &) {
    return false;
  }
}

bool CopyFileIfExists(const std::string &name, const std::string &fromFolder,
                      const std::string &toFolder) {
  // lstat is used, so a dangling link passes this check and the copy then returns false.
  if (!FileOrDirectoryExists(IncludeDelimiter(fromFolder) + name)) return false;
  return CopyFileBetween(name, fromFolder, toFolder);
}

bool DeleteFiles(const std::string &path, bool isFolder, bool deleteContents, std::intptr_t param,
                 const TRemoveFolderFunc &removeFolder, bool recurse) {
  if (!isFolder) {
    const std::string folder = FolderOfPath(path).empty() ? std::string("./") : FolderOfPath(path);
    const TUniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened counts as nothing to delete.
    if (!fd.Valid()) return true;
    return DeleteInside(fd.Get(), NameOfPath(path), recurse);
  }
  const std::string folder = ExcludeDelimiter(path);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return true;
  if (S_ISLNK(st.st_mode)) return ::unlink(folder.c_str()) == 0; // the link, not its target
  if (deleteContents) {
    const TUniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The result of emptying is not returned. The final rmdir fails if anything remained.
    if (fd.Valid()) DeleteInside(fd.Get(), std::string(), recurse);
  }
  // A given removeFolder takes over the removal and receives param unchanged.
  if (removeFolder) return removeFolder(folder, param);
  return ::rmdir(folder.c_str()) == 0;
}

namespace {
// Passes writes on to a file and starts the disk writing every few megabytes
// while the rest is still being produced, so the fsync at the end waits for
// little more than the tail instead of the whole file.
class TWriteBehindStream : public TStream {
public:
  explicit TWriteBehindStream(TFileStream &file) : file_(file) {}

  std::size_t Read(void *buffer, std::size_t count) override { return file_.Read(buffer, count); }
  std::size_t Write(const void *buffer, std::size_t count) override {
    const std::size_t n = file_.Write(buffer, count);
    pending_ += n;
    // kStep is 8 MiB. An offset of 0 with a length of 0 asks the kernel to start writing back the
    // whole file.
    if (pending_ >= kStep) {
      // Only a start: pages already on their way are not waited for.
      ::sync_file_range(file_.Handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
      pending_ = 0;
    }
    return n;
  }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    return file_.Seek(offset, origin);
  }
  std::int64_t Size() override { return file_.Size(); }
  void SetSize(std::int64_t size) override { file_.SetSize(size); }

private:
  static constexpr std::size_t kStep = std::size_t{8} << 20;
  TFileStream &file_;
  std::size_t pending_ = 0;
};
} // namespace

void SaveFileSafely(const std::string &requested, const std::function<void(TStream &)> &write) {
  // A link is followed, so the file behind it is replaced and the link stays.
  std::string path = requested;
  // realpath fails for a missing file, and the path is then used as given.
  if (char *real = ::realpath(requested.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or pipe (such as /dev/stdout) cannot be renamed over: write to it.
    TFileStream out(path, fmOpenWrite);
    write(out);
    return;
  }
  // The temporary file lies beside the target, so the rename stays within one file system and
  // replaces the target in one step.
  const std::string temp = CreateUniqueFile(path + ".tmp");
  try {
    {
      TFileStream out(temp, fmOpenReadWrite);
      TWriteBehindStream behind(out);
      // The inner block closes the stream before the mode is set and the file is renamed.
      write(behind);
      out.Flush();
    }
    ::chmod(temp.c_str(), exists ? (st.st_mode & 07777) : DefaultFileMode());
    if (::rename(temp.c_str(), path.c_str()) != 0)
      throw EWriteError("Cannot replace \"" + path + "\": " + std::strerror(errno));
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // Make the rename itself durable.
  std::string folder = FolderOfPath(path);
  if (folder.empty()) folder = "./";
  const TUniqueFd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder that cannot be opened skips the fsync without raising.
  if (dirFd.Valid()) ::fsync(dirFd.Get());
}

void WriteFileSafely(const std::string &path, const std::string &bytes) {
  SaveFileSafely(path, [&](TStream &out) { out.WriteString(bytes); });
}

bool SaveWithRetry(const std::string &fileName, const std::function<void()> &save,
                   const std::function<bool(const std::string &fileName)> &askRetry) {
  for (;;) {
    try {
      // Only stream and file errors lead to the question; any other exception leaves at once.
      save();
      return true;
    } catch (const EStreamError &) {
    } catch (const EQVFileError &) {
    }
    // Without askRetry, AskRetrySave asks instead. A refusal returns false.
    if (!(askRetry ? askRetry(fileName) : AskRetrySave(fileName))) return false;
  }
}

std::string ResolveLinks(const std::string &path, std::string *deadLink) {
  // Only absolute paths are resolved; a relative or empty path gives the empty string.
  if (path.empty() || path[0] != '/') return {};
  // Each step: the path so far (no trailing slash, "" for the root) and
  // whether it exists. An existing step is already resolved, so ".." is its
  // parent as written (the folder a link led to, not the link's); after a
  // missing step ".." goes back to the step before it.
  std::vector<std::pair<std::string, bool>> steps{{"", true}};
  std::size_t from = 1;
  while (from <= path.size()) {
    std::size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(from, slash - from);
    from = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Example: for /a/missing/../c, /a/missing does not exist, so .. drops it and c is looked up
      // as /a/c.
      if (!steps.back().second) {
        steps.pop_back();
      } else if (!steps.back().first.empty()) {
        const std::string &current = steps.back().first;
        // For /x/y this gives /x. For /x, rfind finds 0 and the step becomes the root.
        steps.emplace_back(current.substr(0, current.rfind('/')), true);
      }
      continue;
    }
    std::string next = steps.back().first + "/" + part;
    bool exists = false;
    // Below a missing step nothing can exist, so lstat is not tried.
    if (steps.back().second) {
      struct stat info {};
      if (::lstat(next.c_str(), &info) == 0) {
        exists = true;
        // Example: for /a/link/../b with /a/link pointing at /x/y, the walk continues from /x/y,
        // so .. leads to /x and the result is /x/b.
        if (S_ISLNK(info.st_mode)) {
          char target[PATH_MAX];
          if (!::realpath(next.c_str(), target)) {
            // A link whose target cannot be resolved stops the walk, and its path goes to deadLink
            // when one is given.
            if (deadLink) *deadLink = next;
            return {};
          }
          // realpath gives "/" for a link to the root.
          next = std::strcmp(target, "/") == 0 ? std::string() : std::string(target);
        }
      }
    }
    steps.emplace_back(std::move(next), exists);
  }
  return steps.back().first.empty() ? std::string("/") : steps.back().first;
}

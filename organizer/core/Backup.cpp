// Backups of the data files: a folder of copies or one checked archive.
#include "organizer/core/Backup.h"

#include "foundation/QVFileSet.h"
#include "foundation/QVFiles.h"
#include "foundation/QVInputFile.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// A data file larger than this is not one of ours (ten years of diary are a
// few tens of megabytes).
constexpr std::size_t kMaxDataFile = std::size_t(1) << 30;
// An archive whose contents would grow beyond this is refused unread.
constexpr std::uint64_t kMaxArchiveContents = 5 * std::uint64_t(kMaxDataFile) + (1 << 20);
// Reads, writes and progress steps move in pieces of this size (1 MiB), so a cancel is noticed
// after each mebibyte of data written or of archive read.
constexpr std::size_t kChunk = 1 << 20;
const char kSumsName[] = "SHA256SUMS";
// Backups and restores give the file-set functions distinct suffix pairs, so what a cut-off backup
// leaves in a backup folder and what a cut-off restore leaves in the data folder use different
// names.
const TFileSetSuffixes kBackupSuffixes{".bknew", ".bkold"};
const TFileSetSuffixes kRestoreSuffixes{".rsnew", ".rsold"};

// Progress that the user cancelled.
struct TCancelled {};

// Adds bytes done to a running count and reports the count to the progress callback. A false
// answer unwinds the work by throwing TCancelled, which Guarded turns into a cancelled result. The
// constructor reports 0 at once, so the user can cancel before anything is read or written. An
// empty callback makes every step silent, as with the quiet tallies used for work outside the
// total.
class TTally {
public:
  TTally(const TBackupProgress &progress, std::uint64_t total)
      : progress_(progress), total_(total) {
    Step(0);
  }
  void Step(std::uint64_t bytes) {
    done_ += bytes;
    // The reported count is clamped to the total, so the callback never sees done above total even
    // when the steps add up past it.
    if (progress_ && !progress_(std::min(done_, total_), total_)) throw TCancelled{};
  }

private:
  TBackupProgress progress_;
  std::uint64_t total_, done_ = 0;
};

// Two lower-case digits per byte, high nibble first: byte 0xA7 becomes "a7". Lower case is what
// sha256sum writes, and ReadArchive compares sums as exact text.
std::string Hex(const unsigned char *bytes, std::size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < count; ++i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 15];
  }
  return hex;
}

std::string Sha256Hex(const std::string &bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  // For SHA-256 the digest is 32 bytes, giving the 64 hex characters that ParseSums expects before
  // its separator.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw EBackupError("SHA-256 is not available");
  return Hex(digest, length);
}

bool FileExists(const std::string &path) {
  struct stat st {};
  // Only a regular file counts: a directory or a missing path gives false.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string InFolder(const std::string &folder, const std::string &name) {
  return IncludeDelimiter(folder) + name;
}

// The data files that exist, with their contents.
struct TDataFile {
  std::string Name, Bytes;
  std::int64_t Modified = 0;
};

// Collects the data files in BackupFileNames order, skipping names that are not regular files.
// Each keeps its whole contents and its modification time, which BackupToArchive later writes into
// the tar headers.
std::vector<TDataFile> ReadDataFiles(const std::string &dataDir) {
  std::vector<TDataFile> files;
  for (const std::string &name : BackupFileNames()) {
    const std::string path = InFolder(dataDir, name);
    if (!FileExists(path)) continue;
    struct stat st {};
    ::stat(path.c_str(), &st);
    files.push_back({name, ReadWholeFile(path, kMaxDataFile), std::int64_t(st.st_mtime)});
  }
  return files;
}

std::uint64_t TotalSize(const std::vector<TDataFile> &files) {
  std::uint64_t total = 0;
  for (const TDataFile &file : files)
    total += file.Bytes.size();
  return total;
}

// Writes bytes in chunks, counting them; a file written is then read back
// and compared, so that a disk that lost what it was given is noticed.
void WriteChecked(const std::string &path, const std::string &bytes, TTally &tally) {
  SaveFileSafely(path, [&](TStream &out) {
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
      const std::size_t count = std::min(kChunk, bytes.size() - at);
      out.WriteBuffer(bytes.data() + at, count);
      // Stepping after each chunk lets a cancel interrupt a large file partway through.
      tally.Step(count);
    }
  });
  // The check reads the whole file again after SaveFileSafely returns, so every byte is compared
  // with what was meant to be written.
  if (ReadWholeFile(path, kMaxDataFile) != bytes)
    throw EBackupError("\"" + path + "\" does not read back as it was written");
}

// Runs work, turning the file layer's failures into EBackupError and a
// cancel into the result's mark.
template <typename Work> TBackupResult Guarded(Work &&work) {
  TBackupResult result;
  try {
    // The work fills result. On cancel, any names it already added are cleared, so a cancelled
    // result lists no files.
    work(result);
  } catch (const TCancelled &) {
    result.Files.clear();
    result.Cancelled = true;
  } catch (const EBackupError &) {
    // An EBackupError passes through unchanged, so its message is not wrapped twice. Other
    // std::exception types become EBackupError with the same message; anything else propagates as
    // it is.
    throw;
  } catch (const std::exception &e) {
    throw EBackupError(e.what());
  }
  return result;
}

// --- The archive: tar records through gzip.

void PutOctal(char *field, std::size_t width, std::uint64_t value) {
  // width - 1 digits and a NUL, as tar writes them.
  for (std::size_t i = width - 1; i-- > 0;) {
    // Digits are filled from the right, three bits each, with leading zeros: width 8 and value
    // 0600 give "0000600" and a NUL.
    field[i] = char('0' + (value & 7));
    value >>= 3;
  }
  field[width - 1] = '\0';
}

// Builds a 512-byte ustar header. The name goes at 0, cut to 100 bytes, followed by mode, uid,
// gid, size and mtime; type '0' (a regular file) goes at 156, and "ustar" and "00" at 257 and 263.
// The checksum is the sum of all header bytes with its own eight bytes taken as spaces, so those
// bytes are set to spaces before summing.
std::array<char, 512> TarHeader(const std::string &name, std::uint64_t size,
                                std::int64_t modified) {
  std::array<char, 512> h{};
  std::memcpy(h.data(), name.data(), std::min<std::size_t>(name.size(), 100));
  PutOctal(&h[100], 8, 0600);
  PutOctal(&h[108], 8, 0);
  PutOctal(&h[116], 8, 0);
  // Eleven octal digits hold sizes up to 2^33 - 1 bytes, well above kMaxDataFile.
  PutOctal(&h[124], 12, size);
  // A time before 1970 is written as 0, since the octal field holds no sign.
  PutOctal(&h[136], 12, std::uint64_t(std::max<std::int64_t>(modified, 0)));
  h[156] = '0';
  std::memcpy(&h[257], "ustar", 6);
  std::memcpy(&h[263], "00", 2);
  std::memset(&h[148], ' ', 8);
  unsigned sum = 0;
  for (char c : h)
    sum += static_cast<unsigned char>(c);
  // Six digits and a NUL fill 148..154 and a space goes at 155. TarMembers reads this back because
  // ReadOctal accepts trailing NULs and spaces.
  PutOctal(&h[148], 7, sum);
  h[155] = ' ';
  return h;
}

// Streams bytes through zlib deflate in gzip form (window bits 15 plus 16) into out, through a 256
// KiB buffer. Write may be called any number of times. Finish must come last and only once, or the
// gzip trailer is never written. The destructor frees zlib's state whether or not Finish ran.
class TGzipWriter {
public:
  explicit TGzipWriter(TStream &out) : out_(out) {
    if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
      throw EBackupError("The compressor could not start");
  }
  ~TGzipWriter() { deflateEnd(&z_); }
  void Write(const char *data, std::size_t count) { Run(data, count, Z_NO_FLUSH); }
  void Finish() { Run(nullptr, 0, Z_FINISH); }

private:
  void Run(const char *data, std::size_t count, int flush) {
    z_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z_.avail_in = static_cast<uInt>(count);
    int status;
    do {
      z_.next_out = reinterpret_cast<Bytef *>(buffer_.data());
      z_.avail_out = static_cast<uInt>(buffer_.size());
      status = deflate(&z_, flush);
      if (status == Z_STREAM_ERROR) throw EBackupError("The compressor failed");
      // Each pass writes whatever deflate produced; Z_BUF_ERROR is not treated as a failure. The
      // loop repeats while the buffer came back full, since more output may be waiting, and, when
      // finishing, until deflate reports the stream's end.
      out_.WriteBuffer(buffer_.data(), buffer_.size() - z_.avail_out);
    } while (z_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
  TStream &out_;
  z_stream z_{};
  std::vector<char> buffer_ = std::vector<char>(1 << 18);
};

void WriteMember(TGzipWriter &gzip, const std::string &name, const std::string &bytes,
                 std::int64_t modified, TTally &tally) {
  const auto header = TarHeader(name, bytes.size(), modified);
  gzip.Write(header.data(), header.size());
  for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
    const std::size_t count = std::min(kChunk, bytes.size() - at);
    gzip.Write(bytes.data() + at, count);
    tally.Step(count);
  }
  static const char zeros[512] = {};
  // Data is padded with zeros to a multiple of 512: 1000 bytes are followed by 24 zero bytes.
  if (bytes.size() % 512) gzip.Write(zeros, 512 - bytes.size() % 512);
}

// The whole uncompressed archive, at most kMaxArchiveContents bytes.
std::string Inflate(const std::string &path, TTally &tally) {
  // The tally counts compressed bytes read. This matches SizeOfBackup, which gives the archive's
  // size on disk as a restore's total.
  TQVInputFile file(path, std::size_t(kMaxArchiveContents));
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) throw EBackupError("The decompressor could not start");
  std::string out;
  std::vector<char> in(kChunk), buffer(kChunk);
  int status = Z_OK;
  try {
    // Reading stops at the end of the first gzip stream; any bytes after it are never read.
    while (status != Z_STREAM_END) {
      const std::size_t got = file.ReadInto(in.data(), in.size());
      // Input running out before the gzip stream ends means the file was cut short.
      if (got == 0) throw EBackupError("\"" + path + "\" ends too soon: the backup is damaged");
      tally.Step(got);
      z.next_in = reinterpret_cast<Bytef *>(in.data());
      z.avail_in = static_cast<uInt>(got);
      while (z.avail_in > 0 && status != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef *>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR means no progress could be made and is handled below. Any status other than
        // OK, STREAM_END or BUF_ERROR marks data that is not valid gzip.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
          throw EBackupError("\"" + path + "\" is not a backup archive, or it is damaged");
        out.append(buffer.data(), buffer.size() - z.avail_out);
        // Checked after each buffer, so an archive that expands hugely is stopped as soon as its
        // output passes the limit, before it is all in memory.
        if (out.size() > kMaxArchiveContents)
          throw EBackupError("\"" + path + "\" holds more than a backup can");
        // With output space left over, Z_BUF_ERROR means inflate needs more input than this chunk
        // held, so the next chunk is read.
        if (status == Z_BUF_ERROR && z.avail_out != 0) break;
      }
    }
  } catch (...) {
    // inflateEnd must run on every exit so that zlib's memory is freed; on an error the catch
    // frees it and rethrows.
    inflateEnd(&z);
    throw;
  }
  inflateEnd(&z);
  return out;
}

// Parses an octal tar field: leading spaces, at least one digit, then only spaces or NULs up to
// width. Any other byte, a field with no digit, or a value too large for 64 bits clears ok.
// Because ok is only ever cleared, one flag can collect the failures of several fields.
std::uint64_t ReadOctal(const char *field, std::size_t width, bool &ok) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  while (i < width && field[i] == ' ')
    ++i;
  bool digits = false;
  for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
    // Values from 2^60 up are refused before the next multiply by 8, so the result always fits in
    // 64 bits.
    if (value >> 60) ok = false;
    value = value * 8 + std::uint64_t(field[i] - '0');
    digits = true;
  }
  for (; i < width; ++i)
    if (field[i] != ' ' && field[i] != '\0') ok = false;
  if (!digits) ok = false;
  return value;
}

// The archive's regular members by name (a leading "./" dropped).
std::map<std::string, std::string> TarMembers(const std::string &tar, const std::string &path) {
  const std::string damaged = "\"" + path + "\" is damaged: its contents do not read as a backup";
  std::map<std::string, std::string> members;
  std::size_t at = 0;
  // Each pass reads one header at offset at, and an all-zero header marks the end. Running out of
  // data before that block counts as damage, so a cut-off tar is refused.
  while (at + 512 <= tar.size()) {
    const char *h = tar.data() + at;
    if (std::all_of(h, h + 512, [](char c) { return c == '\0'; })) return members;
    bool ok = true;
    const std::uint64_t size = ReadOctal(h + 124, 12, ok);
    const std::uint64_t stored = ReadOctal(h + 148, 8, ok);
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i)
      sum += (i >= 148 && i < 156) ? unsigned(' ') : static_cast<unsigned char>(h[i]);
    // The checksum is recomputed with bytes 148..155 taken as spaces, as TarHeader wrote it, and
    // the size must fit in what follows the header. Since at + 512 <= tar.size() here, the
    // subtraction cannot wrap.
    if (!ok || stored != sum || size > tar.size() - at - 512) throw EBackupError(damaged);
    std::string name(h, strnlen(h, 100));
    if (name.rfind("./", 0) == 0) name.erase(0, 2);
    const char type = h[156];
    // Only regular members are kept; other types, such as directories, are stepped over together
    // with their data. When a name appears twice, the later member is kept.
    if (type == '0' || type == '\0') members[name] = tar.substr(at + 512, std::size_t(size));
    // Data is padded to 512 bytes: a 1000-byte member moves at by 512 + 1024 = 1536.
    at += 512 + ((std::size_t(size) + 511) / 512) * 512;
  }
  throw EBackupError(damaged);
}

// "<sum>  <name>" lines, as sha256sum writes them (also " *<name>").
std::map<std::string, std::string> ParseSums(const std::string &text) {
  std::map<std::string, std::string> sums;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    // A line needs 64 sum characters, a space, then a space or '*' and a name of at least one
    // character; other lines, blank ones included, are skipped. The sum is kept as text without
    // checking that it is hex, and a later line for the same name replaces an earlier one.
    if (line.size() > 66 && (line[64] == ' ') && (line[65] == ' ' || line[65] == '*'))
      sums[line.substr(66)] = line.substr(0, 64);
  }
  return sums;
}

// Unpacks the whole archive in memory, then checks each data file it holds against SHA256SUMS.
// Members with other names are ignored, and listed names missing from the archive are skipped. A
// data file present without a matching sum line fails the whole read. Modified stays 0, since
// restoring uses only names and bytes.
std::vector<TDataFile> ReadArchive(const std::string &path, TTally &tally) {
  const std::map<std::string, std::string> members = TarMembers(Inflate(path, tally), path);
  const auto sumsMember = members.find(kSumsName);
  if (sumsMember == members.end())
    throw EBackupError("\"" + path + "\" is not a backup of the organizer: it has no " + kSumsName);
  const std::map<std::string, std::string> sums = ParseSums(sumsMember->second);
  std::vector<TDataFile> files;
  for (const std::string &name : BackupFileNames()) {
    const auto member = members.find(name);
    if (member == members.end()) continue;
    const auto sum = sums.find(name);
    if (sum == sums.end() || Sha256Hex(member->second) != sum->second)
      throw EBackupError("\"" + name + "\" in \"" + path +
                         "\" does not match its checksum: the backup is damaged");
    files.push_back({name, member->second, 0});
  }
  return files;
}

// Reads the folder's copies in BackupFileNames order. Each file's size is counted once it has been
// read; these are the same sizes SizeOfBackup summed for the total.
std::vector<TDataFile> ReadBackupFolder(const std::string &folder, TTally &tally) {
  std::vector<TDataFile> files;
  for (const std::string &name : BackupFileNames()) {
    const std::string path = InFolder(folder, name);
    if (!FileExists(path)) continue;
    files.push_back({name, ReadWholeFile(path, kMaxDataFile), 0});
    tally.Step(files.back().Bytes.size());
  }
  return files;
}

// The progress total for a restore: the archive's size on disk, or the summed sizes of the
// folder's regular data files. An archive that cannot be stat'ed gives 0.
std::uint64_t SizeOfBackup(const std::string &backup, bool archive) {
  struct stat st {};
  if (archive) return ::stat(backup.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
  std::uint64_t total = 0;
  for (const std::string &name : BackupFileNames())
    if (::stat(InFolder(backup, name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      total += std::uint64_t(st.st_size);
  return total;
}

} // namespace

const std::vector<std::string> &BackupFileNames() {
  // Built once, on the first call. This order sets the order of the copies, of the archive members
  // and of the names in each result.
  static const std::vector<std::string> names{"diary.dat", "rem.dat", "photo.dat", "address.dat",
                                              "notes.dat"};
  return names;
}

bool IsDataFolder(const std::string &folder, const std::string &dataDir) {
  struct stat a {
  }, b{};
  // Two paths name the same folder when device and inode agree, so a path with a trailing slash or
  // through a symlink still matches. A path that cannot be stat'ed gives false.
  return ::stat(folder.c_str(), &a) == 0 && ::stat(dataDir.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

TBackupResult BackupToFolder(const std::string &dataDir, const std::string &folder,
                             const TBackupProgress &progress) {
  // Checked before Guarded, so this refusal raises EBackupError before anything is read.
  if (IsDataFolder(folder, dataDir))
    throw EBackupError("\"" + folder + "\" is the data folder itself: choose another folder");
  return Guarded([&](TBackupResult &result) {
    // All data is read before the folder is touched, so a data file that fails to read leaves the
    // backup folder as it was.
    const std::vector<TDataFile> files = ReadDataFiles(dataDir);
    if (!ForceDirectories(folder)) throw EBackupError("Cannot make the folder \"" + folder + "\"");
    std::vector<std::string> targets;
    for (const TDataFile &file : files)
      targets.push_back(InFolder(folder, file.Name));
    // Settles, for these targets, whatever a cut-off earlier backup left in the folder before the
    // new replacement starts.
    RecoverFileSet(targets, kBackupSuffixes);
    TTally tally(progress, TotalSize(files));
    // targets[i] and files[i] come from the same loop, so index picks the right bytes for each
    // fresh path. Copies of data files that no longer exist are not among the targets and stay
    // untouched.
    ReplaceFilesTogether(targets, kBackupSuffixes,
                         [&](std::size_t index, const std::string &fresh) {
                           WriteChecked(fresh, files[index].Bytes, tally);
                         });
    for (const TDataFile &file : files)
      result.Files.push_back(file.Name);
  });
}

TBackupResult BackupToArchive(const std::string &dataDir, const std::string &archive,
                              const TBackupProgress &progress) {
  return Guarded([&](TBackupResult &result) {
    const std::vector<TDataFile> files = ReadDataFiles(dataDir);
    // The total covers only the data files; the sums member is written further down with a silent
    // tally, outside it.
    TTally tally(progress, TotalSize(files));
    std::string sums;
    SaveFileSafely(archive, [&](TStream &out) {
      TGzipWriter gzip(out);
      for (const TDataFile &file : files) {
        // Each line is 64 hex characters, two spaces and the name, which is the form ParseSums
        // reads back.
        sums += Sha256Hex(file.Bytes) + "  " + file.Name + "\n";
        WriteMember(gzip, file.Name, file.Bytes, file.Modified, tally);
      }
      TTally quiet({}, 0);
      // The sums member takes the last data file's time, or 0 when there are no data files. An
      // archive without data files still holds SHA256SUMS, and restoring from it fails as holding
      // none of the files.
      WriteMember(gzip, kSumsName, sums, files.empty() ? 0 : files.back().Modified, quiet);
      static const char end[1024] = {};
      // Two zero blocks end the tar; TarMembers stops at the first of them.
      gzip.Write(end, sizeof end);
      // Finish writes the gzip trailer. It runs inside the save callback so that the trailer
      // reaches the file being saved.
      gzip.Finish();
    });
    for (const TDataFile &file : files)
      result.Files.push_back(file.Name);
  });
}

bool IsBackupArchive(const std::string &path) {
  // Only a regular file whose first two bytes are the gzip signature counts. Folders, short files
  // and files that fail to open give false, and RestoreBackup then treats the path as a backup
  // folder.
  if (!FileExists(path)) return false;
  try {
    TQVInputFile file(path, std::size_t(kMaxArchiveContents));
    char magic[2] = {};
    return file.ReadInto(magic, 2) == 2 && magic[0] == '\x1f' && magic[1] == '\x8b';
  } catch (const std::exception &) {
    return false;
  }
}

TBackupResult RestoreBackup(const std::string &backup, const std::string &dataDir,
                            const TBackupProgress &progress) {
  const bool archive = IsBackupArchive(backup);
  if (!archive && IsDataFolder(backup, dataDir))
    throw EBackupError("\"" + backup + "\" is the data folder itself: there is nothing to restore");
  return Guarded([&](TBackupResult &result) {
    // Progress covers only reading and checking the backup. The writes below use a silent tally,
    // so a cancel can happen only before the data files are touched.
    TTally tally(progress, SizeOfBackup(backup, archive));
    const std::vector<TDataFile> files =
        archive ? ReadArchive(backup, tally) : ReadBackupFolder(backup, tally);
    if (files.empty())
      throw EBackupError("\"" + backup + "\" holds none of the organizer's data files");
    // Leftovers of an earlier cut-off restore are settled before this restore lays down its own.
    RecoverRestore(dataDir);
    std::vector<std::string> targets;
    for (const TDataFile &file : files)
      targets.push_back(InFolder(dataDir, file.Name));
    TTally quiet({}, 0);
    // Only the files the backup holds are targets; data files it lacks stay as they are.
    ReplaceFilesTogether(targets, kRestoreSuffixes,
                         [&](std::size_t index, const std::string &fresh) {
                           WriteChecked(fresh, files[index].Bytes, quiet);
                         });
    for (const TDataFile &file : files)
      result.Files.push_back(file.Name);
  });
}

TRestoreRecovery RecoverRestore(const std::string &dataDir) {
  // Looks at all five names, not only those a last restore held, and maps the file-set recovery
  // onto TRestoreRecovery.
  std::vector<std::string> targets;
  for (const std::string &name : BackupFileNames())
    targets.push_back(InFolder(dataDir, name));
  switch (RecoverFileSet(targets, kRestoreSuffixes)) {
  case TFileSetRecovery::PutBack:
    return TRestoreRecovery::Undone;
  case TFileSetRecovery::Completed:
    return TRestoreRecovery::Completed;
  case TFileSetRecovery::Nothing:
    break;
  }
  return TRestoreRecovery::Nothing;
}

// Backups of the organizer's five data files, and restoring them.
//
// A backup is either a folder holding copies of the five files, or one
// compressed archive: a gzip-compressed tar file ("ustar") of the files and a
// member "SHA256SUMS" with the SHA-256 of each, in the form sha256sum writes
// (so `tar -xzf` and `sha256sum -c SHA256SUMS` check it by hand too).
//
// Neither a backup nor a restore leaves a file half-written. A backup into a
// folder replaces the copies there all together, so a cancelled or failed
// backup leaves the previous one whole; an archive is written under a
// temporary name and renamed when complete. A restore first reads every file
// of the backup and checks it (an archive's members against their sums, a
// folder's copies read back whole); only then are the data files replaced,
// all together (QVFileSet): the files replaced are kept beside themselves
// until the last one is in place, and RecoverRestore undoes a restore that a
// crash cut off. Only the files the backup holds are replaced; the others
// stay as they are.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// The five files, in the order they are copied.
const std::vector<std::string> &BackupFileNames();

// A backup or restore that cannot be made; the message names the file and
// says why. Nothing of the data has then changed.
class EBackupError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Called as the work goes on with the bytes done of the bytes to do; false
// cancels (the work then ends as if it had not begun, and says Cancelled).
using TBackupProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

struct TBackupResult {
  std::vector<std::string> Files; // the names copied or restored, in order
  bool Cancelled = false;
};

// Whether folder is the data folder itself (the same folder by its identity,
// not by the way it is written); a backup there would copy files onto
// themselves, a restore from there would restore nothing.
bool IsDataFolder(const std::string &folder, const std::string &dataDir);

// Copies the data files that exist into folder, made with its parents when
// missing. Raises EBackupError (folder the data folder, cannot be made or
// written, a data file cannot be read).
TBackupResult BackupToFolder(const std::string &dataDir, const std::string &folder,
                             const TBackupProgress &progress = {});

// Writes the archive described above to archive. Raises EBackupError.
TBackupResult BackupToArchive(const std::string &dataDir, const std::string &archive,
                              const TBackupProgress &progress = {});

// Whether path looks like a backup archive (gzip data), not a folder.
bool IsBackupArchive(const std::string &path);

// Replaces the data files with those of a backup folder or archive (by
// IsBackupArchive), as described above. Raises EBackupError when the backup
// holds none of the five files, a file cannot be read, a member's sum does
// not match, or the data files cannot be replaced (they are then as before).
TBackupResult RestoreBackup(const std::string &backup, const std::string &dataDir,
                            const TBackupProgress &progress = {});

// What RecoverRestore found.
enum class TRestoreRecovery { Nothing, Undone, Completed };

// Finishes what a restore that was cut off left in dataDir: while a restored
// file still waits, the replaced files are put back; when all were in place,
// the kept copies are removed.
TRestoreRecovery RecoverRestore(const std::string &dataDir);

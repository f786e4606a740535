// Backups of the five data files and restoring them: round trips through a
// folder and through the archive (read back by tar and sha256sum as well),
// damaged and hostile archives that change nothing, a cancelled backup that
// leaves the previous one whole, a restore killed at any moment that is
// wholly undone or wholly done, and a full disk that changes nothing.
#include "organizer/core/Backup.h"

#include "foundation/QVInputFile.h"
#include "testsupport/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Bytes that look like a data file of the given kind, some of them not text
// (made once for each tag and size).
const std::string &Contents(const std::string &tag, std::size_t size) {
  static std::map<std::pair<std::string, std::size_t>, std::string> made;
  std::string &bytes = made[{tag, size}];
  if (bytes.empty()) {
    std::mt19937 random(std::hash<std::string>{}(tag));
    bytes = "<!--*NB*" + tag + "*-->\r\n";
    bytes.reserve(size);
    while (bytes.size() < size)
      bytes += char(random() % 7 == 0 ? random() % 256 : 'a' + random() % 26);
  }
  return bytes;
}

// A data folder holding the five files, each marked with tag.
struct TDataFolder {
  TempDir dir;
  explicit TDataFolder(const std::string &tag, std::size_t size = 3000) {
    for (const std::string &name : BackupFileNames())
      dir.Write(name, Contents(tag + name, size));
  }
  std::string Path() const { return dir.Path(); }
  // Which of the five files hold what tag wrote, as "name=tag" words.
  std::string Holds(const std::vector<std::string> &tags, std::size_t size = 3000) const {
    std::string state;
    for (const std::string &name : BackupFileNames()) {
      std::string found = "?";
      if (!fs::exists(dir.File(name))) found = "-";
      for (const std::string &tag : tags)
        if (fs::exists(dir.File(name)) && dir.Read(name) == Contents(tag + name, size)) found = tag;
      state += name + "=" + found + " ";
    }
    return state;
  }
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(dir.Path())) {
      const std::string name = entry.path().filename().string();
      if (std::find(BackupFileNames().begin(), BackupFileNames().end(), name) ==
          BackupFileNames().end())
        left.push_back(name);
    }
    return left;
  }
};

std::string Shell(const std::string &command) {
  std::string out;
  if (FILE *pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
      out.append(buffer, got);
    if (::pclose(pipe) != 0) out += "[failed]";
  }
  return out;
}

const std::string kAll = "diary.dat=new rem.dat=new photo.dat=new address.dat=new notes.dat=new ";
const std::string kOld = "diary.dat=old rem.dat=old photo.dat=old address.dat=old notes.dat=old ";

} // namespace

TEST(Backup, AFolderBackupRestoresByteForByte) {
  TDataFolder data("new"), later("old");
  TempDir backups;
  const std::string folder = backups.File("typed/new/folder"); // made with its parents
  const TBackupResult made = BackupToFolder(data.Path(), folder);
  EXPECT_EQ(made.Files, BackupFileNames());
  EXPECT_FALSE(made.Cancelled);
  EXPECT_EQ(RestoreBackup(folder, later.Path()).Files, BackupFileNames());
  EXPECT_EQ(later.Holds({"new", "old"}), kAll);
  EXPECT_TRUE(later.Leftovers().empty());
  for (const auto &entry : fs::directory_iterator(folder))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST(Backup, TheArchiveRestoresByteForByteAndOtherToolsReadIt) {
  TDataFolder data("new"), later("old");
  TempDir backups;
  const std::string archive = backups.File("book.tar.gz");
  BackupToArchive(data.Path(), archive);
  EXPECT_TRUE(IsBackupArchive(archive));
  EXPECT_EQ(RestoreBackup(archive, later.Path()).Files, BackupFileNames());
  EXPECT_EQ(later.Holds({"new", "old"}), kAll);
  EXPECT_TRUE(later.Leftovers().empty());

  // GNU tar unpacks it, and sha256sum checks every member against SHA256SUMS.
  const std::string out = backups.File("unpacked");
  fs::create_directory(out);
  const std::string listing = Shell("tar -tzf '" + archive + "'");
  EXPECT_EQ(listing, "diary.dat\nrem.dat\nphoto.dat\naddress.dat\nnotes.dat\nSHA256SUMS\n");
  EXPECT_EQ(Shell("tar -xzf '" + archive + "' -C '" + out + "' && cd '" + out +
                  "' && sha256sum -c SHA256SUMS"),
            "diary.dat: OK\nrem.dat: OK\nphoto.dat: OK\naddress.dat: OK\nnotes.dat: OK\n");
  for (const std::string &name : BackupFileNames())
    EXPECT_EQ(ReadWholeFile(out + "/" + name, 1 << 20), data.dir.Read(name)) << name;
}

// A backup holding only notes.dat replaces only notes.dat; a data file the
// backup has but the folder lacks is made.
TEST(Backup, OnlyTheFilesTheBackupHoldsAreReplaced) {
  TDataFolder data("old");
  TempDir backup;
  backup.Write("notes.dat", Contents("newnotes.dat", 3000));
  EXPECT_EQ(RestoreBackup(backup.Path(), data.Path()).Files, std::vector<std::string>{"notes.dat"});
  EXPECT_EQ(data.Holds({"new", "old"}),
            "diary.dat=old rem.dat=old photo.dat=old address.dat=old notes.dat=new ");

  fs::remove(data.dir.File("photo.dat"));
  backup.Write("photo.dat", Contents("newphoto.dat", 3000));
  RestoreBackup(backup.Path(), data.Path());
  EXPECT_EQ(data.Holds({"new", "old"}),
            "diary.dat=old rem.dat=old photo.dat=new address.dat=old notes.dat=new ");
  EXPECT_TRUE(data.Leftovers().empty());
}

TEST(Backup, TheDataFolderItselfIsRefusedHoweverItIsWritten) {
  TDataFolder data("old");
  TempDir elsewhere;
  const std::string alias = elsewhere.File("alias");
  fs::create_directory_symlink(data.Path(), alias);
  for (const std::string &folder : {data.Path(), alias, data.Path() + "./"}) {
    SCOPED_TRACE(folder);
    EXPECT_TRUE(IsDataFolder(folder, data.Path()));
    EXPECT_THROW(BackupToFolder(data.Path(), folder), EBackupError);
    EXPECT_THROW(RestoreBackup(folder, data.Path()), EBackupError);
  }
  EXPECT_EQ(data.Holds({"old"}), kOld);
  EXPECT_TRUE(data.Leftovers().empty());
}

// Archives that are damaged, hostile or not ours: a clear message, and the
// data folder as it was.
TEST(Backup, ADamagedArchiveChangesNothing) {
  TDataFolder source("new");
  TempDir work;
  const std::string good = work.File("good.tar.gz");
  BackupToArchive(source.Path(), good);
  const std::string packed = work.File("packed");
  fs::create_directory(packed);
  ASSERT_EQ(Shell("tar -xzf '" + good + "' -C '" + packed + "'"), "");
  const std::string goodBytes = work.Read("good.tar.gz");
  const std::string p = "'" + packed + "'";
  struct Case {
    const char *name;
    std::string make; // a shell command writing the archive to $A
    const char *message;
  };
  const Case cases[] = {
      {"a member changed after its sum was taken",
       "printf x >> " + p + "/notes.dat && tar -czf \"$A\" -C " + p +
           " diary.dat rem.dat photo.dat address.dat notes.dat SHA256SUMS",
       "\"notes.dat\" in"},
      {"no sums", "tar -czf \"$A\" -C " + p + " diary.dat notes.dat", "has no SHA256SUMS"},
      {"cut short", "head -c " + std::to_string(goodBytes.size() / 2) + " '" + good + "' > \"$A\"",
       "ends too soon"},
      {"gzip of junk", "head -c 100000 /dev/urandom | gzip > \"$A\"", "damaged"},
      {"not gzip at all", "head -c 5000 /dev/urandom > \"$A\"", "holds none"},
      {"a tar of strangers", "cd " + p + " && mkdir -p x && echo hi > x/y && tar -czf \"$A\" x",
       "has no SHA256SUMS"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TDataFolder data("old");
    const std::string archive = work.File("bad.tar.gz");
    fs::remove_all(packed);
    fs::create_directory(packed);
    ASSERT_EQ(Shell("tar -xzf '" + good + "' -C " + p), "");
    ASSERT_EQ(Shell("A='" + archive + "'; " + c.make), "");
    try {
      RestoreBackup(archive, data.Path());
      ADD_FAILURE() << "restored";
    } catch (const EBackupError &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(data.Holds({"old"}), kOld);
    EXPECT_TRUE(data.Leftovers().empty());
  }
}

// Cancelling half-way: a folder backup leaves the previous backup whole and
// no temporary file; an archive is not made.
TEST(Backup, ACancelledBackupLeavesThePreviousOne) {
  TDataFolder before("old", 3 << 20), now("new", 3 << 20);
  TempDir backups;
  const std::string folder = backups.File("b");
  BackupToFolder(before.Path(), folder);
  const auto cancelHalfWay = [](std::uint64_t done, std::uint64_t total) {
    return done < total / 2;
  };
  EXPECT_TRUE(BackupToFolder(now.Path(), folder, cancelHalfWay).Cancelled);
  TDataFolder check("x");
  RestoreBackup(folder, check.Path());
  EXPECT_EQ(check.Holds({"old", "new"}, 3 << 20), kOld);
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names.size(), 5u) << testing::PrintToString(names);

  const std::string archive = backups.File("a.tar.gz");
  EXPECT_TRUE(BackupToArchive(now.Path(), archive, cancelHalfWay).Cancelled);
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(std::distance(fs::directory_iterator(backups.Path()), fs::directory_iterator()), 1);
}

// A restore killed at a growing delay, then recovered as at the next start:
// the data files are wholly the old ones or wholly the backup's.
TEST(Backup, ARestoreKilledAtAnyMomentIsUndoneOrDone) {
  const std::size_t size = 4 << 20;
  TDataFolder source("new", size);
  TempDir backups;
  const std::string archive = backups.File("b.tar.gz");
  BackupToArchive(source.Path(), archive);
  int killed = 0;
  bool finished = false;
  for (long delayUs = 0; !finished && delayUs < 20'000'000; delayUs += 2000 + delayUs / 3) {
    TDataFolder data("old", size);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        RestoreBackup(archive, data.Path());
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the restore failed by itself";
    finished = WIFEXITED(status);
    killed += !finished;
    const TRestoreRecovery recovery = RecoverRestore(data.Path());
    const std::string holds = data.Holds({"old", "new"}, size);
    EXPECT_TRUE(holds == kOld || holds == kAll) << "after " << delayUs << " us: " << holds;
    if (recovery == TRestoreRecovery::Undone) {
      EXPECT_EQ(holds, kOld);
    }
    if (finished) {
      EXPECT_EQ(holds, kAll);
    }
    EXPECT_TRUE(data.Leftovers().empty()) << testing::PrintToString(data.Leftovers());
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(killed, 3);
}

namespace {

// A 128 KB tmpfs, filled to its last byte after the caller has put its files
// in (needs root, as CI runs the tests).
class FullDisk {
public:
  FullDisk() {
    root_ = dir_.File("small");
    fs::create_directory(root_);
    mounted_ = ::mount("tmpfs", root_.c_str(), "tmpfs", 0, "size=128k") == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(root_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  std::string File(const std::string &name) const { return root_ + "/" + name; }
  // Writes a filler file until the disk refuses another byte.
  void Fill() const {
    const int fd = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(512, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }
  // The bytes of each file of folder (filler left out), "name:size:hash".
  static std::string State(const std::string &folder) {
    std::vector<std::string> lines;
    for (const auto &entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name == "filler" || entry.is_directory()) continue;
      const std::string bytes = ReadWholeFile(entry.path().string(), 1 << 20);
      lines.push_back(name + ":" + std::to_string(bytes.size()) + ":" +
                      std::to_string(std::hash<std::string>{}(bytes)));
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string &line : lines)
      out += line + "\n";
    return out;
  }

private:
  TempDir dir_;
  std::string root_;
  bool mounted_ = false;
};

// The message of the EBackupError work raises, or "" when it raises none.
std::string BackupFailure(const std::function<void()> &work) {
  try {
    work();
  } catch (const EBackupError &e) {
    return e.what();
  }
  return "";
}

} // namespace

// A full disk under a backup or a restore: the work fails with a message that
// names the file and says why, and neither the previous backup nor a single
// data file changes by a byte; nothing half-written stays behind.
TEST(Backup, AFullDiskChangesNeitherTheBackupNorTheData) {
  FullDisk disk;
  if (!disk.Mounted()) QV_SKIP_OR_FAIL_IN_CI("cannot mount a 128 KB tmpfs (needs root)");
  TDataFolder before("old", 3000), now("new", 6000);
  const std::string folder = disk.File("backup");
  BackupToFolder(before.Path(), folder);
  BackupToArchive(before.Path(), disk.File("book.tar.gz"));
  const std::string data = disk.File("data");
  fs::create_directory(data);
  for (const std::string &name : BackupFileNames())
    fs::copy_file(before.dir.File(name), data + "/" + name);
  TempDir elsewhere;
  const std::string newer = elsewhere.File("newer.tar.gz");
  BackupToArchive(now.Path(), newer);
  disk.Fill();
  const std::string full =
      FullDisk::State(folder) + "|" + FullDisk::State(data) + "|" + FullDisk::State(disk.File(""));

  const struct {
    const char *name;
    std::function<void()> work;
  } kCases[] = {
      {"backup into a folder", [&] { BackupToFolder(now.Path(), folder); }},
      {"backup as an archive", [&] { BackupToArchive(now.Path(), disk.File("book.tar.gz")); }},
      {"restore from an archive", [&] { RestoreBackup(newer, data); }},
      {"restore from a folder", [&] { RestoreBackup(now.Path(), data); }},
  };
  for (const auto &c : kCases) {
    const std::string message = BackupFailure(c.work);
    EXPECT_NE(message.find("No space left on device"), std::string::npos)
        << c.name << ": " << message;
    EXPECT_NE(message.find(disk.File("")), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(FullDisk::State(folder) + "|" + FullDisk::State(data) + "|" +
                  FullDisk::State(disk.File("")),
              full)
        << c.name;
  }
  // The old backups still restore, byte for byte.
  TDataFolder check("x");
  RestoreBackup(folder, check.Path());
  EXPECT_EQ(check.Holds({"old", "new"}), kOld);
  TDataFolder fromArchive("x");
  RestoreBackup(disk.File("book.tar.gz"), fromArchive.Path());
  EXPECT_EQ(fromArchive.Holds({"old", "new"}), kOld);
}

// Backups of the five data files and restoring them: round trips through a
// folder and through the archive (read back by tar and sha256sum as well),
// damaged and hostile archives that change nothing, a cancelled backup that
// leaves the previous one whole, a restore killed at any moment that is
// wholly undone or wholly done, and a full disk under either that changes
// nothing.
#include "organizer/core/Backup.h"

#include "foundation/QVInputFile.h"
#include "testsupport/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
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

// ---- a full disk -----------------------------------------------------------

// Backups onto a 1 MB file system that the new backup does not fit: the
// backup fails and says the disk is full, and the previous backup there
// restores byte for byte.
struct FullBackupCase {
  const char *name;
  bool archive;
};

class BackupOntoAFullDisk : public testing::TestWithParam<FullBackupCase> {};

TEST_P(BackupOntoAFullDisk, FailsAndLeavesThePreviousBackupWhole) {
  SmallTmpfs disk("1m");
  if (!disk.Mounted()) QV_SKIP_OR_FAIL_IN_CI(disk.Error());
  const bool archive = GetParam().archive;
  // The old backup fits (five files of 100 KB); the new one (five of 600 KB,
  // a seventh of it random bytes) does not, even compressed.
  TDataFolder before("old", 100 << 10), now("new", 600 << 10);
  const std::string backup = disk.File(archive ? "b.tar.gz" : "b");
  if (archive)
    BackupToArchive(before.Path(), backup);
  else
    BackupToFolder(before.Path(), backup);
  try {
    if (archive)
      BackupToArchive(now.Path(), backup);
    else
      BackupToFolder(now.Path(), backup);
    ADD_FAILURE() << "a backup larger than the disk succeeded";
  } catch (const EBackupError &e) {
    EXPECT_NE(std::string(e.what()).find(disk.Path()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos) << e.what();
  }
  TDataFolder check("x");
  RestoreBackup(backup, check.Path());
  EXPECT_EQ(check.Holds({"old", "new"}, 100 << 10), kOld);
  // Nothing of the failed attempt is left beside the backup.
  std::vector<std::string> names;
  for (const auto &entry : fs::recursive_directory_iterator(disk.Path()))
    names.push_back(entry.path().lexically_relative(disk.Path()).string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(testing::PrintToString(names),
            archive ? "{ \"b.tar.gz\" }"
                    : "{ \"b\", \"b/address.dat\", \"b/diary.dat\", \"b/notes.dat\", "
                      "\"b/photo.dat\", \"b/rem.dat\" }");
}

const FullBackupCase kFullBackupCases[] = {{"Folder", false}, {"Archive", true}};

INSTANTIATE_TEST_SUITE_P(Kinds, BackupOntoAFullDisk, testing::ValuesIn(kFullBackupCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A good backup restored onto a data folder on a full 1 MB file system: the
// restore fails and says so, and every data file is as it was, byte for byte.
struct FullRestoreCase {
  const char *name;
  std::size_t filler; // bytes of another file on the disk beside the data files
};

class RestoreOntoAFullDisk : public testing::TestWithParam<FullRestoreCase> {};

TEST_P(RestoreOntoAFullDisk, FailsAndLeavesEveryDataFileAsItWas) {
  SmallTmpfs disk("1m");
  if (!disk.Mounted()) QV_SKIP_OR_FAIL_IN_CI(disk.Error());
  constexpr std::size_t kSize = 150 << 10; // five: 750 KB of the 1 MB
  TDataFolder backupFrom("new", kSize);
  TempDir backups;
  const std::string backup = backups.File("b.tar.gz");
  BackupToArchive(backupFrom.Path(), backup);
  const std::string data = disk.Path() + "/";
  for (const std::string &name : BackupFileNames())
    std::ofstream(data + name, std::ios::binary) << Contents("old" + name, kSize);
  if (GetParam().filler)
    std::ofstream(data + "filler", std::ios::binary) << std::string(GetParam().filler, 'f');
  try {
    RestoreBackup(backup, data);
    ADD_FAILURE() << "a restore larger than the disk succeeded";
  } catch (const EBackupError &e) {
    EXPECT_NE(std::string(e.what()).find(disk.Path()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos) << e.what();
  }
  for (const std::string &name : BackupFileNames())
    EXPECT_EQ(disk.Read(name), Contents("old" + name, kSize)) << name;
  EXPECT_EQ(RecoverRestore(data), TRestoreRecovery::Nothing);
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(disk.Path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names.size(), BackupFileNames().size() + (GetParam().filler ? 1 : 0))
      << testing::PrintToString(names);
}

const FullRestoreCase kFullRestoreCases[] = {
    {"NoRoomForTheLastFile", 0},
    {"NoRoomForTheFirstFile", 250 << 10},
};

INSTANTIATE_TEST_SUITE_P(Disks, RestoreOntoAFullDisk, testing::ValuesIn(kFullRestoreCases),
                         [](const auto &row) { return std::string(row.param.name); });

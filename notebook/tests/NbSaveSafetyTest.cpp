// Saving never damages the previous data file: a process killed in the middle
// of a large save, and a save onto a full file system. Export onto a full file
// system leaves no half-written file.
#include "notebook/NbData.h"
#include "notebook/NbExport.h"

#include "foundation/QVFiles.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Fill(TNbDataList &list, int count, const std::string &title, std::size_t contentSize) {
  const std::string content = "{\\rtf1 " + std::string(contentSize, 'r') + "}";
  for (int i = 1; i <= count; ++i)
    list.PutEntry(std::to_string(i), title, nbmKeep, 0, 0, content);
}

// Other files of the folder than the data file: the save's temporary files.
std::vector<fs::path> TemporaryFiles(const fs::path &folder, const fs::path &dataFile) {
  // The test folders hold only the data file, so anything else found there is taken as a save's
  // leftover. The caller has to clear such files before its next check.
  std::vector<fs::path> found;
  for (const auto &entry : fs::directory_iterator(folder))
    if (entry.path() != dataFile) found.push_back(entry.path());
  return found;
}

TEST(NbSaveSafety, KilledDuringSaveLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("notes.dat");
  TNbDataList old;
  Fill(old, 100, "old", 100);
  ASSERT_TRUE(old.SaveFolder(path, {}, 0));
  const std::string oldBytes = dir.Read("notes.dat");

  TNbDataList next;
  // 40000 entries of about 1 KB keep the child writing long enough for a kill to land mid-save.
  // newBytes is the text a finished save would leave, so a save that wins the race is still
  // accepted as whole.
  Fill(next, 40000, "new", 1000); // about 40 MB
  const std::string newBytes = next.FolderText(0, {});

  int killedMidSave = 0;
  for (int attempt = 0; attempt < 5 && killedMidSave == 0; ++attempt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // In the forked child, a write error cancels instead of asking again. _exit leaves without
      // running exit handlers or test teardown in the copied process, and exit code 3 marks a
      // failed save.
      next.OnSaveError = [](const std::string &) { return false; };
      ::_exit(next.SaveFolder(path, {}, 0) ? 0 : 3);
    }
    // Kill as soon as the temporary file appears (bounded wait).
    bool sawTemporary = false;
    // Polls up to 200000 times with 50 µs sleeps, roughly ten seconds plus the scans, then kills
    // the child whether or not a temporary file was seen.
    for (int i = 0; i < 200000 && !sawTemporary; ++i) {
      sawTemporary = !TemporaryFiles(dir.Path(), path).empty();
      if (!sawTemporary) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    // Reaping the child makes its status tell a death by signal from a normal exit that beat the
    // kill.
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    const std::string now = dir.Read("notes.dat");
    const bool stillOld = now == oldBytes;
    EXPECT_TRUE(stillOld || now == newBytes) << "damaged file of " << now.size() << " bytes";
    // An attempt counts only if the child died by the signal while a temporary file still existed,
    // which means before its rename.
    if (WIFSIGNALED(status) && sawTemporary && !TemporaryFiles(dir.Path(), path).empty()) {
      // Killed before the rename: the old file must be there, whole.
      EXPECT_TRUE(stillOld);
      ++killedMidSave;
    }
    // Resets the folder to the old file alone, so the next attempt starts from the same state.
    for (const auto &temp : TemporaryFiles(dir.Path(), path))
      fs::remove(temp);
    if (!stillOld) WriteFileSafely(path, oldBytes);
  }
  // If all five attempts finished or died outside the save, the crash case went untested.
  EXPECT_GT(killedMidSave, 0) << "no attempt was killed in the middle of its save";
}

class TmpfsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    if (!tmpfs_.Mounted()) QV_SKIP_OR_FAIL_IN_CI(tmpfs_.Error());
  }
  // 1m sets the file system's size. tmpfs_ is declared before mountPoint_, so it is built first
  // and Path() can be read.
  SmallTmpfs tmpfs_{"1m"};
  std::string mountPoint_ = tmpfs_.Path();
};

TEST_F(TmpfsFixture, FullDiskKeepsTheOldFileAndTheModifiedFlag) {
  const std::string path = mountPoint_ + "/notes.dat";
  TNbDataList list;
  // 300 entries of about 1008 bytes, roughly 300 KB, which fits on the small disk.
  Fill(list, 300, "old", 1000); // about 300 KB
  ASSERT_TRUE(list.SaveFolder(path, {}, 0));
  const std::string oldBytes = tmpfs_.Read("notes.dat");

  // About 2 MB more content cannot fit in the space left beside the old file, so the save must
  // fail.
  Fill(list, 2000, "more", 1000); // about 2 MB: more than the disk holds besides the old file
  std::vector<std::string> asked;
  // Called with the file name on each failed write; returning true asks for a retry. The first
  // call returns true and the second returns false, giving exactly two calls.
  list.OnSaveError = [&](const std::string &file) {
    asked.push_back(file);
    return asked.size() < 2; // Retry once, then Cancel
  };
  EXPECT_FALSE(list.SaveFolder(path, {}, 0));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], path);
  // A cancelled save keeps the folder marked modified, so the unsaved entries are not treated as
  // saved.
  EXPECT_TRUE(list.Folders(0).Modified);
  EXPECT_EQ(tmpfs_.Read("notes.dat"), oldBytes);
  EXPECT_TRUE(TemporaryFiles(mountPoint_, path).empty()); // nothing left behind

  TNbDataList back;
  // Reloading shows the kept file still parses, with all 300 entries.
  back.LoadFolder(path, 0);
  EXPECT_EQ(back.Folders(0).Count(), 300);
}

// Pointers into folder 0; they are used at once, while the list is unchanged.
std::vector<TNbObject *> Entries(TNbDataList &list) {
  std::vector<TNbObject *> out;
  for (int i = 0; i < list.Folders(0).Count(); ++i)
    out.push_back(list.Folders(0).Items(i));
  return out;
}

TEST_F(TmpfsFixture, FullDiskExportRemovesEachFileItCouldNotFinishAndGoesOn) {
  TNbDataList list;
  // Each entry is about 300 KB, so three fit in 1 MiB. The fourth overflows, and the small fifth
  // still fits, which shows the export goes on after a failure.
  const auto big = [](char c) { return "{\\rtf1 " + std::string(300000, c) + "}"; };
  list.PutEntry("1", "one", nbmKeep, 0, 0, big('a'));
  list.PutEntry("2", "two", nbmKeep, 0, 0, big('b'));
  list.PutEntry("3", "three", nbmKeep, 0, 0, big('c'));
  list.PutEntry("4", "four", nbmKeep, 0, 0, big('d')); // about 1.2 MB so far: does not fit
  list.PutEntry("5", "five", nbmKeep, 0, 0, "{\\rtf1 small}");
  for (const TNbExportFormat format : {nbxRtfEach, nbxTxtEach}) {
    SCOPED_TRACE(format);
    const std::string ext = format == nbxRtfEach ? ".rtf" : ".txt";
    std::vector<std::string> failed;
    TNbExportEvents events;
    events.OnFileError = [&](const std::string &name) { failed.push_back(name); };
    EXPECT_EQ(NbExportEntries(Entries(list), mountPoint_, format, events), 4);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], mountPoint_ + "/four" + ext);
    // What is there is whole; what failed is not there at all.
    EXPECT_FALSE(fs::exists(failed[0]));
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(mountPoint_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"five" + ext, "one" + ext, "three" + ext, "two" + ext}));
    const std::string three = tmpfs_.Read("three" + ext);
    // Text export drops the RTF wrapper, leaving only the 300000 letters.
    EXPECT_EQ(three, format == nbxRtfEach ? big('c') : std::string(300000, 'c'));
    EXPECT_EQ(tmpfs_.Read("five" + ext), format == nbxRtfEach ? "{\\rtf1 small}" : "small");
    // Emptying the disk lets the second format start with the same free space.
    for (const auto &name : names)
      fs::remove(mountPoint_ + "/" + name);
  }
}

// Remounted read-only, every export fails. Progress is still reported for each entry, done
// counting 1 and 2.
TEST_F(TmpfsFixture, ReadOnlyFolderReportsEveryFile) {
  // Root writes into folders whatever their permission bits say; a file system
  // mounted read-only refuses even root.
  ASSERT_EQ(::mount(nullptr, mountPoint_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  TNbDataList list;
  list.PutEntry("1", "one", nbmKeep, 0, 0, "{\\rtf1 one}");
  list.PutEntry("2", "two", nbmKeep, 0, 0, "{\\rtf1 two}");
  std::vector<std::string> failed;
  std::vector<int> progress;
  TNbExportEvents events;
  events.OnFileError = [&](const std::string &name) { failed.push_back(name); };
  events.OnProgress = [&](int done, int) { progress.push_back(done); };
  EXPECT_EQ(NbExportEntries(Entries(list), mountPoint_, nbxTxtEach, events), 0);
  EXPECT_EQ(failed, (std::vector<std::string>{mountPoint_ + "/one.txt", mountPoint_ + "/two.txt"}));
  EXPECT_EQ(progress, (std::vector<int>{1, 2}));
  failed.clear();
  EXPECT_EQ(NbExportEntries(Entries(list), mountPoint_ + "/all.rtf", nbxRtfOne, events), 0);
  EXPECT_EQ(failed, std::vector<std::string>{mountPoint_ + "/all.rtf"});
  EXPECT_TRUE(fs::is_empty(mountPoint_));
}

// Three entries of about 250 KB make a new file of about 750 KB; beside the 400 KB old file this
// exceeds 1 MiB. The export fails once, naming the target, and the old bytes stay untouched with
// no temporary file left.
TEST_F(TmpfsFixture, FullDiskExportToOneFileKeepsTheOldFile) {
  TNbDataList list;
  for (int i = 1; i <= 3; ++i)
    list.PutEntry(std::to_string(i), "t", nbmKeep, 0, 0,
                  "{\\rtf1 " + std::string(250000, 'x') + "}");
  for (const TNbExportFormat format : {nbxTxtOne, nbxRtfOne}) {
    SCOPED_TRACE(format);
    const std::string path = mountPoint_ + "/all";
    const std::string old(400000, 'o'); // with the new file's 750 KB more than the disk holds
    WriteFileSafely(path, old);
    std::vector<std::string> failed;
    TNbExportEvents events;
    events.OnFileError = [&](const std::string &name) { failed.push_back(name); };
    EXPECT_EQ(NbExportEntries(Entries(list), path, format, events), 0);
    EXPECT_EQ(failed, std::vector<std::string>{path});
    EXPECT_EQ(tmpfs_.Read("all"), old);
    EXPECT_TRUE(TemporaryFiles(mountPoint_, path).empty()); // nothing left behind
  }
}

} // namespace

// Mapped data files: the bytes stay those of the load when another program
// rewrites, truncates or overwrites the file in place, also for a reader on
// another thread during the swap; a file open for writing elsewhere is not
// mapped (and still loads); leases and forks, stray signals; slots are given
// back.
#include "notebook/NbFileMap.h"

#include "notebook/NbData.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <numeric>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// 2 MB of varied bytes.
std::string Bytes() {
  std::string bytes(std::size_t{2} << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return bytes;
}

std::shared_ptr<TNbFileMap> MapFile(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  auto map = TNbFileMap::Map(fd, std::size_t{1} << 30);
  ::close(fd); // the map keeps a descriptor of its own
  return map;
}

int RunCommand(const std::string &command) {
  return std::system(command.c_str());
}

// Mapping needs file leases, which an administrator can switch off.
class NbFileMap : public testing::Test {
protected:
  void SetUp() override {
    std::ifstream setting("/proc/sys/fs/leases-enable");
    int enabled = 1;
    if (setting >> enabled && enabled == 0)
      GTEST_SKIP() << "file leases are switched off (/proc/sys/fs/leases-enable)";
  }
};

TEST_F(NbFileMap, KeepsTheBytesWhenAnotherProgramChangesTheFile) {
  const struct {
    const char *name;
    const char *command; // %s is the file
  } cases[] = {
      {"rewritten", "printf new > '%s'"},
      // truncate(1) opens without waiting and gives up: truncate(2) waits.
      {"truncated", "python3 -c 'import os, sys; os.truncate(sys.argv[1], 0)' '%s'"},
      {"overwritten_in_place", "printf XYZ | dd of='%s' conv=notrunc status=none"},
  };
  const std::string bytes = Bytes();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Write("notes.dat", bytes);
    const auto map = MapFile(path);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->Size(), bytes.size());
    EXPECT_FALSE(map->Copied());
    // A reader on another thread keeps reading while the mapping is swapped.
    const auto sum = [&] { return std::accumulate(map->Data(), map->Data() + map->Size(), 0LL); };
    const long long expectedSum = sum();
    std::atomic<bool> stop{false};
    std::atomic<int> wrongSums{0};
    std::thread reader([&] {
      while (!stop)
        if (sum() != expectedSum) ++wrongSums;
    });
    char command[512];
    std::snprintf(command, sizeof command, c.command, path.c_str());
    const int status = RunCommand(command);
    stop = true;
    reader.join();
    ASSERT_EQ(status, 0);
    EXPECT_NE(dir.Read("notes.dat"), bytes); // the other program did its work
    EXPECT_TRUE(map->Copied());
    EXPECT_EQ(std::string_view(map->Data(), map->Size()), bytes);
    EXPECT_EQ(wrongSums, 0);
  }
}

// The data list holds slices of the mapping: its entries, and what it saves,
// are those of the load after the file was replaced by other bytes.
TEST_F(NbFileMap, LoadedEntriesSurviveTheFileBeingOverwritten) {
  TempDir dir;
  TNbDataList list;
  for (int i = 1; i <= 300; ++i)
    list.PutEntry(std::to_string(i), "Entry " + std::to_string(i), nbmKeep, 0, 0,
                  std::string(8000, static_cast<char>('a' + i % 26)) + "\r\n");
  ASSERT_TRUE(list.SaveFolder(dir.File("notes.dat"), {}, 0));
  const std::string saved = dir.Read("notes.dat");
  ASSERT_GT(saved.size(), std::size_t{1} << 20); // large enough to be mapped

  TNbDataList loaded;
  loaded.LoadFolder(dir.File("notes.dat"), 0);
  ASSERT_EQ(loaded.Folders(0).Count(), 300);
  ASSERT_TRUE(loaded.Folders(0).Items(0)->Content.Shared());
  ASSERT_EQ(RunCommand("head -c 100000 /dev/zero > '" + dir.File("notes.dat") + "'"), 0);
  EXPECT_EQ(loaded.Folders(0).Items(299)->Content, std::string(8000, 'a' + 300 % 26) + "\r\n");
  ASSERT_TRUE(loaded.SaveFolder(dir.File("again.dat"), {}, 0));
  EXPECT_EQ(dir.Read("again.dat"), saved);
}

TEST_F(NbFileMap, NotMappedWhileOpenForWritingYetStillLoaded) {
  TempDir dir;
  std::string text;
  int records = 0;
  for (; text.size() < (std::size_t{3} << 20); ++records)
    text += "<!--*NB*" + std::to_string(records) + "*-->\r\n" + std::string(5000, 'q') + "\r\n";
  const std::string path = dir.Write("notes.dat", text);
  const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  EXPECT_FALSE(MapFile(path));
  TNbDataList list;
  list.LoadFolder(path, 0);
  ASSERT_EQ(list.Folders(0).Count(), records);
  EXPECT_EQ(list.Folders(0).Items(records - 1)->Content, std::string(5000, 'q') + "\r\n");
  ::close(writer);
  EXPECT_TRUE(MapFile(path)); // and mapped once nobody writes
}

// The lease belongs to the open file that all duplicates of a descriptor
// share: a second map of it is refused, and a forked child that lets go of
// its copy of a map leaves the parent's lease in place.
TEST_F(NbFileMap, ALeaseIsTheOpenFilesNotTheDescriptors) {
  TempDir dir;
  const std::string bytes = Bytes();
  const std::string path = dir.Write("notes.dat", bytes);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  auto map = TNbFileMap::Map(fd, std::size_t{1} << 30);
  ASSERT_TRUE(map);
  EXPECT_FALSE(TNbFileMap::Map(fd, std::size_t{1} << 30));
  ::close(fd);
  const pid_t child = ::fork();
  if (child == 0) {
    map.reset();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(RunCommand("printf new > '" + path + "'"), 0);
  EXPECT_TRUE(map->Copied());
  EXPECT_EQ(std::string_view(map->Data(), map->Size()), bytes);
}

// SIGIO, which the kernel sends when it cannot queue the lease signal, copies
// only a mapping whose lease is being broken, and does not end the program.
TEST_F(NbFileMap, SigioAloneCopiesNothing) {
  TempDir dir;
  const std::string bytes = Bytes();
  const auto map = MapFile(dir.Write("notes.dat", bytes));
  ASSERT_TRUE(map);
  ASSERT_EQ(::raise(SIGIO), 0);
  EXPECT_FALSE(map->Copied());
  ASSERT_EQ(RunCommand("printf new > '" + dir.File("notes.dat") + "'"), 0);
  EXPECT_TRUE(map->Copied());
  EXPECT_EQ(std::string_view(map->Data(), map->Size()), bytes);
}

TEST_F(NbFileMap, SlotsAreGivenBack) {
  TempDir dir;
  const std::string path = dir.Write("small.dat", "<!--*NB*1*-->\r\nx\r\n");
  for (int i = 0; i < 600; ++i) {
    const auto map = MapFile(path);
    ASSERT_TRUE(map) << "mapping " << i;
    ASSERT_EQ(std::string_view(map->Data(), map->Size()), "<!--*NB*1*-->\r\nx\r\n");
  }
  EXPECT_FALSE(MapFile(dir.File("missing.dat")));
  EXPECT_FALSE(MapFile(dir.Write("empty.dat", "")));
}

} // namespace

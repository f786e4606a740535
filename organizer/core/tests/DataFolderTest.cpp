// The organizer's data folder: the names of per-user folders, a writable
// program directory, one that may not be written (a read-only mount, made in
// a private mount namespace when the test runs as root), and the per-user
// folder created.
#include "organizer/core/DataFolder.h"

#include "foundation/QVFiles.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    program = home.dir.Path() + "program/";
    fs::create_directories(program);
    dataHome = home.dir.Path() + "home/.local/share/";
  }
  std::string PerUser(const std::string &name) const {
    return dataHome + "quorvane/PenwickLite35/" + name + "/";
  }

  PrivateHome home;
  std::string program;
  std::string dataHome;
};

TEST_F(DataFolderTest, PerUserNamesReadLikeThePathAndNeverCollide) {
  struct Case {
    const char *label;
    std::string dir;
    std::string name;
  };
  const Case cases[] = {
      {"installed", "/opt/penwick/", "_opt_penwick_"},
      {"without its trailing slash", "/opt/penwick", "_opt_penwick_"},
      {"underscore escaped", "/opt/my_app/", "_opt_my%5Fapp_"},
      {"spaces and kept marks", "/srv/Pw 3!#+,-.=@/", "_srv_Pw 3!#+,-.=@_"},
      {"percent escaped", "/x%41/", "_x%2541_"},
      {"marks a shell dislikes", "/tmp/*:?'\"\\/", "_tmp_%2A%3A%3F%27%22%5C_"},
      {"control bytes", "/a\tb\x01/", "_a%09b%01_"},
      {"bytes beyond ASCII kept", "/home/j\xC3\xBCrgen/", "_home_j\xC3\xBCrgen_"},
      {"tilde escaped", "/home/~ann/", "_home_%7Eann_"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(DataFolderName(c.dir), c.name) << c.label;

  // Directories that the settings key's safe name folds together stay apart.
  const std::string tricky[] = {"/a/b/",  "/a_b/", "/a%2Fb/", "/a/b_/", "/a_/b/",
                                "/a/_b/", "/a b/", "/a%5Fb/", "/a:b/",  "/a*b/"};
  std::set<std::string> names;
  for (const std::string &dir : tricky)
    names.insert(DataFolderName(dir));
  EXPECT_EQ(names.size(), std::size(tricky));
}

TEST_F(DataFolderTest, LongPathsEndInAHashAndStayApart) {
  const std::string deep = "/srv/" + std::string(300, 'x') + "/";
  const std::string name = DataFolderName(deep);
  EXPECT_LE(name.size(), 240u);
  EXPECT_EQ(name.substr(0, 200), "_srv_" + std::string(195, 'x'));
  ASSERT_EQ(name.size(), 200u + 1 + 16);
  EXPECT_EQ(name[200], '~');
  EXPECT_EQ(name, DataFolderName(deep)); // the same every time
  EXPECT_NE(name, DataFolderName("/srv/" + std::string(300, 'x') + "y/"));
  // An escape is never cut in half.
  const std::string escapes = DataFolderName("/" + std::string(100, '_') + "/");
  EXPECT_EQ(
      escapes.substr(0, 1 + 3 * 66), "_" + [] {
        std::string out;
        for (int i = 0; i < 66; ++i)
          out += "%5F";
        return out;
      }());
  EXPECT_EQ(escapes[199], '~');
  // Short names never end in "~" and a hash, so they meet no long one.
  EXPECT_EQ(DataFolderName("/~/"), "_%7E_");
}

TEST_F(DataFolderTest, AWritableProgramDirectoryKeepsTheData) {
  EXPECT_EQ(OrganizerDataFolder(program), program);
  EXPECT_EQ(OrganizerDataFolder(program.substr(0, program.size() - 1)), program);
  EXPECT_FALSE(fs::exists(dataHome + "quorvane"));                      // nothing made elsewhere
  EXPECT_EQ(fs::directory_iterator(program), fs::directory_iterator()); // no probe file left
}

TEST_F(DataFolderTest, AProgramDirectoryThatMayNotBeWrittenSendsTheDataHome) {
  std::string probed;
  const std::string folder = OrganizerDataFolder("/opt/penwick", [&](const std::string &dir) {
    probed = dir;
    return false;
  });
  EXPECT_EQ(probed, "/opt/penwick/");
  EXPECT_EQ(folder, PerUser("_opt_penwick_"));
  EXPECT_EQ(PerUserDataFolder("/opt/penwick/"), folder);
  EXPECT_TRUE(DirectoryExists(folder));
  EXPECT_TRUE(IsDirectoryWritable(folder));
  // The second start finds it there.
  EXPECT_EQ(OrganizerDataFolder("/opt/penwick/", [](const std::string &) { return false; }),
            folder);
}

TEST_F(DataFolderTest, WithoutAPlaceForThePerUserFolderTheProgramDirectoryStays) {
  home.dir.Write("blocked", "a file where the data home should be");
  home.env.Set("XDG_DATA_HOME", home.dir.File("blocked"));
  EXPECT_EQ(OrganizerDataFolder(program, [](const std::string &) { return false; }), program);
}

// The real probe on a directory without write permission. Root writes
// regardless of permissions, so as root the probe runs as "nobody" in a
// child process, over a home that "nobody" owns.
TEST_F(DataFolderTest, ADirectoryWithoutWritePermissionIsFoundByTheRealProbe) {
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
  std::string found;
  if (::geteuid() != 0) {
    found = OrganizerDataFolder(program);
  } else {
    for (const auto &entry : fs::recursive_directory_iterator(home.dir.Path()))
      ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    ASSERT_EQ(::chown(home.dir.Path().c_str(), 65534, 65534), 0);
    found = ReportFromChild([&] {
      if (!BecomeNobody()) return std::string("cannot become nobody");
      return IsDirectoryWritable(program) ? std::string("still writable")
                                          : OrganizerDataFolder(program);
    });
  }
  fs::permissions(program, fs::perms::owner_all);
  EXPECT_EQ(found, PerUser(DataFolderName(program)));
  EXPECT_TRUE(DirectoryExists(found));
}

// The same probe on a read-only mount, which stops root too: the directory is
// bind-mounted read-only in a child process's own mount namespace. Making the
// mount needs root.
TEST_F(DataFolderTest, AReadOnlyMountIsFoundByTheRealProbe) {
  if (::geteuid() != 0) QV_SKIP_OR_FAIL_IN_CI("a read-only bind mount needs root");
  const std::string found = ReportFromChild([&] {
    const char *dir = program.c_str();
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(dir, dir, nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, dir, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      return std::string("no mount: ") + std::strerror(errno);
    return IsDirectoryWritable(program) ? std::string("still writable")
                                        : OrganizerDataFolder(program);
  });
  if (found.rfind("no mount", 0) == 0)
    QV_SKIP_OR_FAIL_IN_CI("no private mount namespace for a read-only mount (" + found + ")");
  EXPECT_EQ(found, PerUser(DataFolderName(program)));
  EXPECT_TRUE(DirectoryExists(found));              // made by the child, on the writable data home
  EXPECT_EQ(OrganizerDataFolder(program), program); // outside the child it is writable
}

} // namespace

// A copy whose data live in a per-user folder still rings with the sounds
// installed beside the program; a recorded sound in the data folder wins.
TEST(AlarmSoundPath, TheDataFolderFirstThenTheProgramFolder) {
  TempDir data, program;
  data.Write("12.wav", "recorded");
  data.Write("both.wav", "data");
  program.Write("both.wav", "program");
  program.Write("default.wav", "installed");
  struct Case {
    const char *name, *sound;
    std::string expected;
  };
  const Case cases[] = {
      {"in the data folder", "12.wav", data.Path() + "12.wav"},
      {"only in the program folder", "default.wav", program.Path() + "default.wav"},
      {"in both", "both.wav", data.Path() + "both.wav"},
      {"in neither", "gone.wav", data.Path() + "gone.wav"},
      {"no sound", "", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(AlarmSoundPath(data.Path(), program.Path(), c.sound), c.expected) << c.name;
  EXPECT_EQ(AlarmSoundPath(data.Path(), "", "default.wav"), data.Path() + "default.wav");
}

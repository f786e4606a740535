// The skin generator found beside the program or in the folder the installer
// recorded, against a private registry store, and really started once.
#include "organizer/core/SkinGenerator.h"

#include "foundation/QVRegistry.h"
#include "organizer/core/DownloadAssistant.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Writes the script, by default only a shell line, at the path and creates its parent folders
// first. It gives the owner read, write and execute rights so the file can be started, and returns
// the path for use in expectations.
std::string MakeProgram(const std::string &path, const std::string &script = "#!/bin/sh\n") {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << script;
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Stores the folder under the install key of the private registry store. ASSERT_TRUE in a void
// helper only leaves the helper, so the test goes on after a failed open.
void RecordFolder(const std::string &folder) {
  TQVRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kPwInstallKey, true));
  reg.WriteString(kPwSkinGenValue, folder);
}

TEST(SkinGenerator, FoundBesideTheProgramThenInTheRecordedFolder) {
  PrivateHome home;
  const std::string program = home.dir.Path() + "program/";
  // Has no trailing slash, so the expected path adds "/pwskin3", while the program directory
  // already ends in a slash.
  const std::string recorded = home.dir.Path() + "generator";
  fs::create_directories(program);
  struct Case {
    const char *name;
    bool beside, recordedValue, recordedFile;
    std::string expected;
  };
  const Case cases[] = {
      {"nowhere", false, false, false, ""},
      {"recorded but missing", false, true, false, ""},
      {"in the recorded folder", false, true, true, recorded + "/pwskin3"},
      {"beside the program first", true, true, true, program + "pwskin3"},
  };
  // Each case starts from nothing: the generator beside the program, the recorded folder and the
  // install key are all removed, so files from one case cannot satisfy the next.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(program + "pwskin3");
    fs::remove_all(recorded);
    TQVRegistry().DeleteKey("\\" + std::string(kPwInstallKey));
    if (c.beside) MakeProgram(program + "pwskin3");
    if (c.recordedValue) RecordFolder(recorded);
    if (c.recordedFile) MakeProgram(recorded + "/pwskin3");
    // "recorded but missing" shows that a recorded folder is not enough: the file must exist
    // there. The last case shows that a generator beside the program wins over the recorded one.
    EXPECT_EQ(FindSkinGenerator(program), c.expected);
  }
}

TEST(SkinGenerator, StartsWithTheProgramDirectoryAsArgumentAndWorkingFolder) {
  PrivateHome home;
  const std::string program = home.dir.Path() + "my program/";
  MakeProgram(program + "pwskin3");
  std::string ran, args, dir;
  // The directory is passed without its trailing slash, yet the program path, the argument and the
  // working folder all come back with the slash. The injected starter only records what it is
  // given and returns true, which becomes the result.
  const bool started = RunSkinGenerator(
      program.substr(0, program.size() - 1),
      [&](const std::string &p, const std::vector<std::string> &a, const std::string &w) {
        ran = p;
        for (const std::string &arg : a)
          args += "[" + arg + "]";
        dir = w;
        return true;
      });
  EXPECT_TRUE(started);
  EXPECT_EQ(ran, program + "pwskin3");
  // Each argument is wrapped in brackets, so "[...]" proves there is exactly one argument and that
  // "my program" was not split at its space.
  EXPECT_EQ(args, "[" + program + "]") << "one argument, spaces and all";
  EXPECT_EQ(dir, program);

  bool called = false;
  // When the directory holds no generator, the call returns false without reaching the starter.
  EXPECT_FALSE(RunSkinGenerator(home.dir.Path() + "elsewhere/", [&](auto &&...) {
    called = true;
    return true;
  }));
  EXPECT_FALSE(called) << "nothing to start";
}

// The real start: the generator writes where it ran and what it was given.
TEST(SkinGenerator, TheRealStartRunsDetachedInTheProgramDirectory) {
  PrivateHome home;
  const std::string program = home.dir.Path() + "program/";
  // The script writes its working folder to ran.txt inside its argument's folder. It then appends
  // the argument to a relative ran.txt, which reaches the same file only when the working folder
  // is the program directory.
  MakeProgram(program + "pwskin3", "#!/bin/sh\npwd > \"$1/ran.txt\"\necho \"$1\" >> ran.txt\n");
  ASSERT_TRUE(RunSkinGenerator(program));
  // The process runs detached, so the test polls every 20 ms for up to five seconds instead of
  // waiting on it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string text;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(program + "ran.txt");
    text.assign(std::istreambuf_iterator<char>(in), {});
    // Stops once there is a first line ending with more text after it, that is, once the second
    // line has started.
    if (text.find('\n') != std::string::npos && text.find('\n') + 1 < text.size()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // pwd prints the folder without a trailing slash, so the first line has no slash, while the
  // argument keeps its slash.
  EXPECT_EQ(text, home.dir.Path() + "program\n" + program + "\n");
}

} // namespace

// Tests of NamedMutex: within one process, across processes, and after the holder dies.
#include "platform/NamedMutex.h"

#include "platform/Folders.h"
#include "platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class NamedMutexTest : public qvos::test::PlatformTest {};

TEST_F(NamedMutexTest, SecondMutexOfTheSameNameSeesTheFirst) {
  const std::string name = "/OPT/PENWICK/PENWICK";
  // The run folder is new for each test, so no lock for this name exists yet.
  EXPECT_FALSE(qvos::MutexExists(name));
  auto first = std::make_unique<qvos::NamedMutex>(name);
  EXPECT_TRUE(first->Held());
  EXPECT_FALSE(first->AlreadyExists());
  EXPECT_TRUE(qvos::MutexExists(name));
  {
    // A second mutex of the same name in the same process sees the first but does not get it, so
    // the lock is exclusive even within one process.
    qvos::NamedMutex second(name);
    EXPECT_TRUE(second.AlreadyExists());
    EXPECT_FALSE(second.Held());
  }
  EXPECT_TRUE(qvos::MutexExists(name)); // the failed second one took nothing away
  // A different name is independent and is held at once.
  qvos::NamedMutex other("/OPT/OTHER/PROGRAM");
  EXPECT_TRUE(other.Held());
  // Destroying the holder releases the name, so the third mutex gets it afresh and sees no earlier
  // one.
  first.reset();
  EXPECT_FALSE(qvos::MutexExists(name));
  qvos::NamedMutex third(name);
  EXPECT_TRUE(third.Held());
  EXPECT_FALSE(third.AlreadyExists());
}

TEST_F(NamedMutexTest, LockFilesLiveInTheRuntimeFolderUnderSafeNames) {
  const std::string path = qvos::MutexLockPath("C:\\APPS\\PW/PENWICK.EXE");
  // Slashes and backslashes in the name must not create subfolders: the result is a single file
  // name directly in run/.
  ASSERT_EQ(path.compare(0, At("run/").size(), At("run/")), 0) << path;
  EXPECT_EQ(path.find('/', At("run/").size()), std::string::npos) << path;
  EXPECT_EQ(path.find('\\'), std::string::npos) << path;
  // Names that differ only where the file name has to change stay apart.
  EXPECT_NE(qvos::MutexLockPath("a/b"), qvos::MutexLockPath("a_b"));
  EXPECT_NE(qvos::MutexLockPath("Name"), qvos::MutexLockPath("NAME"));
  const std::string longName(1000, 'x');
  const std::string longPath = qvos::MutexLockPath(longName);
  // A 1000-character name still gives a file name below 255 bytes, and names differing only past
  // the shortened part still give different paths.
  EXPECT_LT(longPath.size() - At("run/").size(), 255u);
  EXPECT_NE(longPath, qvos::MutexLockPath(longName + "y"));
  qvos::NamedMutex mutex(longName);
  EXPECT_TRUE(mutex.Held());
}

TEST_F(NamedMutexTest, WithoutRuntimeFolderAPrivateFolderUnderTmpIsUsed) {
  env_.Unset("XDG_RUNTIME_DIR");
  // The fallback folder carries the effective user id, so each user gets a folder of their own.
  const std::string folder = "/tmp/quorvane-" + std::to_string(::geteuid()) + "/";
  EXPECT_EQ(qvos::RuntimeFolder(), folder);
  struct stat st {};
  // lstat, so a symbolic link at that path does not pass as the folder; the mode must be exactly
  // 0700.
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // root_ comes from mkdtemp, so the name does not clash with other runs in the shared folder.
  const std::string name = "fallback " + root_; // unique for this run
  {
    qvos::NamedMutex mutex(name);
    EXPECT_TRUE(mutex.Held());
    EXPECT_EQ(qvos::MutexLockPath(name).compare(0, folder.size(), folder), 0);
    EXPECT_TRUE(qvos::MutexExists(name));
  }
  ::unlink(qvos::MutexLockPath(name).c_str()); // the folder is shared with real programs
}

TEST_F(NamedMutexTest, AnotherProcessHoldsItUntilItIsKilled) {
  const std::string name = "held elsewhere";
  const std::string ready = At("ready");
  // The helper writes the ready file only after it holds the mutex, so waiting for the file means
  // the lock is taken.
  const pid_t holder = qvos::test::Spawn({QV_TEST_HELPER, "hold-mutex", name, ready});
  ASSERT_GT(holder, 0);
  ASSERT_TRUE(qvos::test::WaitForFile(ready));
  EXPECT_TRUE(qvos::MutexExists(name));
  {
    qvos::NamedMutex mine(name);
    EXPECT_TRUE(mine.AlreadyExists());
    EXPECT_FALSE(mine.Held());
  }
  // SIGKILL gives the holder no chance to release anything itself.
  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(qvos::MutexExists(name)); // the kernel released it with the process
  qvos::NamedMutex mine(name);
  EXPECT_TRUE(mine.Held());
  EXPECT_FALSE(mine.AlreadyExists());
}

} // namespace

// Files and folders: unique names, folder creation, deletion that keeps to its
// folder, and saving through a temporary file.
#include "foundation/QVFiles.h"

#include "foundation/QVStream.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// UniqueFileName returns the name as given when it is free; otherwise it puts a number before the
// extension, counting from 1 and skipping every name already taken.
TEST(QVFiles, UniqueFileName) {
  TempDir dir;
  EXPECT_EQ(UniqueFileName(dir.File("a.txt")), dir.File("a.txt"));
  dir.Write("a.txt", "x");
  fs::create_directory(dir.File("a1.txt")); // a folder takes the name too
  // a.txt is a file and a1.txt a folder, so both are taken and the answer is a2.txt.
  EXPECT_EQ(UniqueFileName(dir.File("a.txt")), dir.File("a2.txt"));
  dir.Write("noext", "x");
  // Without an extension the number goes at the very end of the name.
  EXPECT_EQ(UniqueFileName(dir.File("noext")), dir.File("noext1"));
  fs::create_symlink(dir.File("gone"), dir.File("link.dat")); // dangling link: taken
  // A dangling link takes its name even though fs::exists would report the name as free.
  EXPECT_EQ(UniqueFileName(dir.File("link.dat")), dir.File("link1.dat"));

  // CreateUniqueFile makes the file under the name it picks; a2.txt is still the first free one
  // here.
  const std::string made = CreateUniqueFile(dir.File("a.txt"));
  EXPECT_EQ(made, dir.File("a2.txt"));
  EXPECT_TRUE(fs::exists(made));
}

// WriteNewFile reports through its last argument the name it used, and a taken name is never
// written over: the second text goes to a1.txt.
TEST(QVFiles, WriteNewFileNeverOverwrites) {
  TempDir dir;
  std::string name;
  WriteNewFile(dir.File("a.txt"), "first", name);
  EXPECT_EQ(name, dir.File("a.txt"));
  WriteNewFile(dir.File("a.txt"), "second", name);
  EXPECT_EQ(name, dir.File("a1.txt"));
  EXPECT_EQ(dir.Read("a.txt"), "first");
  EXPECT_EQ(dir.Read("a1.txt"), "second");
  struct stat st {};
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  // umask can only be read by setting it, so it is set to 0 and put back at once; the new file
  // should get 0666 less that mask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask); // an ordinary new file, not a private one

  // A file stands where the folder should be: nothing is made, the name tried is told.
  dir.Write("file", "x");
  // Even when creating fails, the out-name holds the path that was tried.
  EXPECT_THROW(WriteNewFile(dir.File("file/b.txt"), "x", name), EFCreateError);
  EXPECT_EQ(name, dir.File("file/b.txt"));
}

TEST(QVFiles, ForceDirectoriesAndWritability) {
  TempDir dir;
  // A trailing slash is accepted, and all three missing levels are made.
  EXPECT_TRUE(ForceDirectories(dir.Path() + "x/y/z/"));
  EXPECT_TRUE(DirectoryExists(dir.Path() + "x/y/z"));
  dir.Write("file", "x");
  EXPECT_FALSE(ForceDirectories(dir.Path() + "file/sub")); // a file stands in the way
  EXPECT_TRUE(IsDirectoryWritable(dir.Path()));
  EXPECT_FALSE(IsDirectoryWritable(dir.Path() + "missing/"));
  // No qvtmp.tmp is left in the folder after the writability checks.
  EXPECT_FALSE(fs::exists(dir.File("qvtmp.tmp")));
}

TEST(QVFiles, CopyFiles) {
  TempDir dir;
  fs::create_directories(dir.Path() + "from");
  fs::create_directories(dir.Path() + "to");
  dir.Write("from/data.dat", "contents");
  dir.Write("to/data.dat", "old and longer contents");
  // The source folder is given without a trailing slash and the target with one; the longer old
  // contents must be wholly replaced, with no tail of them left.
  EXPECT_TRUE(CopyFileBetween("data.dat", dir.Path() + "from", dir.Path() + "to/"));
  EXPECT_EQ(dir.Read("to/data.dat"), "contents");
  // A missing source gives false and creates nothing in the target folder.
  EXPECT_FALSE(CopyFileIfExists("none.dat", dir.Path() + "from/", dir.Path() + "to/"));
  EXPECT_FALSE(fs::exists(dir.File("to/none.dat")));
}

TEST(QVFiles, DeleteFilesKeepsToItsFolder) {
  TempDir dir;
  fs::create_directories(dir.Path() + "outside");
  dir.Write("outside/precious.txt", "keep");
  fs::create_directories(dir.Path() + "app/sub");
  dir.Write("app/a.txt", "1");
  dir.Write("app/b.log", "2");
  dir.Write("app/sub/c.txt", "3");
  fs::create_directory_symlink(dir.Path() + "outside", dir.Path() + "app/link-to-outside");
  fs::create_symlink(dir.Path() + "outside/precious.txt", dir.Path() + "app/link.txt");

  // The mask also reaches sub/c.txt; link.txt goes as a link while its target stays, and the link
  // to the outside folder is not followed.
  EXPECT_TRUE(DeleteFiles(dir.Path() + "app/*.txt", false, false));
  EXPECT_FALSE(fs::exists(dir.File("app/a.txt")));
  EXPECT_FALSE(fs::exists(dir.File("app/sub/c.txt")));
  EXPECT_FALSE(fs::is_symlink(dir.File("app/link.txt")));
  EXPECT_TRUE(fs::exists(dir.File("app/b.log")));
  EXPECT_EQ(dir.Read("outside/precious.txt"), "keep");

  // With both flags set the folder itself goes with everything in it, and links inside are removed
  // without following them.
  EXPECT_TRUE(DeleteFiles(dir.Path() + "app/", true, true));
  EXPECT_FALSE(fs::exists(dir.Path() + "app"));
  EXPECT_EQ(dir.Read("outside/precious.txt"), "keep");

  // A folder that is itself a link: only the link goes.
  fs::create_directory_symlink(dir.Path() + "outside", dir.Path() + "alias");
  // The folder named is itself a link, so only the link is removed and the folder it points at
  // stays whole.
  EXPECT_TRUE(DeleteFiles(dir.Path() + "alias", true, true));
  EXPECT_FALSE(fs::exists(dir.Path() + "alias"));
  EXPECT_EQ(dir.Read("outside/precious.txt"), "keep");
}

TEST(QVFiles, DeleteFilesReportsFolderLeftAndUsesCallback) {
  TempDir dir;
  fs::create_directories(dir.Path() + "full");
  dir.Write("full/x", "1");
  // With true and false the folder is asked to go while its contents stay, which cannot succeed,
  // so the call answers false and x remains.
  EXPECT_FALSE(DeleteFiles(dir.Path() + "full", true, false)); // contents kept: not removable
  EXPECT_TRUE(fs::exists(dir.File("full/x")));
  std::string seen;
  std::intptr_t seenParam = 0;
  // Each removal goes through the callback with the given parameter 42; the folder is the last
  // path it sees, and fs::remove succeeds on it only because x was removed first.
  EXPECT_TRUE(DeleteFiles(dir.Path() + "full", true, true, 42,
                          [&](const std::string &path, std::intptr_t param) {
                            seen = path;
                            seenParam = param;
                            return fs::remove(path);
                          }));
  EXPECT_EQ(seen, dir.Path() + "full");
  EXPECT_EQ(seenParam, 42);
  EXPECT_FALSE(fs::exists(dir.Path() + "full"));
}

TEST(QVFiles, SaveFileSafelyKeepsOldFileOnFailure) {
  TempDir dir;
  // The old file gets mode 0600 so the check below can tell that its mode is kept when it is
  // replaced.
  dir.Write("notes.dat", "old contents");
  ::chmod(dir.File("notes.dat").c_str(), 0600);
  // The writer puts half its data out and then throws; SaveFileSafely passes the EWriteError on.
  EXPECT_THROW(SaveFileSafely(dir.File("notes.dat"),
                              [](TStream &out) {
                                out.WriteString("half of the new");
                                throw EWriteError("disk full");
                              }),
               EWriteError);
  EXPECT_EQ(dir.Read("notes.dat"), "old contents");
  // One entry in the folder means the old file alone, with no temporary left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1); // no temporary left

  WriteFileSafely(dir.File("notes.dat"), "new contents");
  EXPECT_EQ(dir.Read("notes.dat"), "new contents");
  // The replaced file keeps its old 0600 mode instead of a fresh file's default.
  EXPECT_EQ(fs::status(dir.File("notes.dat")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write); // mode kept
  // When the folder does not exist the save throws EFCreateError.
  EXPECT_THROW(WriteFileSafely(dir.Path() + "missing/x.dat", "x"), EFCreateError);
}

// Saving through a link rewrites the file the link points at and leaves the link itself in place.
TEST(QVFiles, SaveFileSafelyWritesThroughLinks) {
  TempDir dir;
  fs::create_directories(dir.Path() + "elsewhere");
  dir.Write("elsewhere/diary.dat", "old");
  fs::create_symlink(dir.File("elsewhere/diary.dat"), dir.File("diary.dat"));
  WriteFileSafely(dir.File("diary.dat"), "new");
  EXPECT_TRUE(fs::is_symlink(dir.File("diary.dat"))); // the link stays a link
  EXPECT_EQ(dir.Read("elsewhere/diary.dat"), "new");
  // A device is written into and not replaced, so /dev/null stays a character device.
  WriteFileSafely("/dev/null", "a device is written, not replaced");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// SaveWithRetry runs the save and, after each file failure, asks whether to retry; it answers true
// once a run succeeds and false when the question is answered Cancel.
TEST(QVFiles, SaveWithRetryAsksAfterEachFileFailure) {
  struct Case {
    const char *name;
    int failures; // how many times the save fails first
    int retries;  // how many times the user says Retry, then Cancel
    bool saved;
    int runs, questions;
  } cases[] = {
      {"first_time", 0, 0, true, 1, 0},
      {"retry_helps", 2, 5, true, 3, 2},
      {"cancel", 3, 1, false, 2, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    int runs = 0, questions = 0;
    const bool saved = SaveWithRetry(
        "notes.dat",
        [&] {
          if (runs++ < c.failures) {
            // Odd runs fail with EWriteError and even runs with EQVFileError, so both count as
            // file failures; for cancel, runs 1 and 2 fail, the first question says Retry and the
            // second Cancel, giving 2 runs and 2 questions.
            if (runs % 2) throw EWriteError("disk full");
            throw EQVFileError("too many files");
          }
        },
        [&](const std::string &file) {
          EXPECT_EQ(file, "notes.dat");
          // The first c.retries questions answer Retry (true); every one after that answers
          // Cancel.
          return questions++ < c.retries;
        });
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(questions, c.questions);
  }
  // Anything but a file failure is not asked about.
  EXPECT_THROW(SaveWithRetry(
                   "x", [] { throw std::logic_error("bug"); },
                   [](const std::string &) {
                     // Being asked at all fails the test: a logic_error must pass straight out.
                     ADD_FAILURE() << "asked";
                     return false;
                   }),
               std::logic_error);
}

} // namespace

// Paths with ".", ".." and links resolved as the kernel would reach them,
// the part still to be made as written.
TEST(QVFiles, ResolveLinks) {
  TempDir dir;
  // canonical removes any link in the temporary folder's own path, so the expected strings can be
  // compared literally.
  const std::string root = std::filesystem::canonical(dir.Path()).string() + "/";
  std::filesystem::create_directories(root + "real/sub");
  std::filesystem::create_directory_symlink(root + "real/sub", root + "link");
  std::filesystem::create_symlink("/", root + "to-root");
  std::filesystem::create_symlink(root + "nowhere", root + "dangling");
  std::filesystem::create_symlink(root + "loop-b", root + "loop-a");
  // loop-a and loop-b point at each other, so following them never ends.
  std::filesystem::create_symlink(root + "loop-a", root + "loop-b");
  const struct {
    const char *name;
    std::string path, resolved, deadLink;
  } cases[] = {
      {"missing parts as written", root + "a/./b/../c", root + "a/c", ""},
      {"up past the root", "/../../etc", "/etc", ""},
      {"a link to the root", root + "to-root/etc", "/etc", ""},
      {"a link followed by .. leaves the link's target", root + "link/../x", root + "real/x", ""},
      {"a link as the last part", root + "link", root + "real/sub", ""},
      {"the root", "/", "/", ""},
      {"a relative path", "real/sub", "", ""},
      {"a link that leads nowhere", root + "dangling", "", root + "dangling"},
      {"a loop", root + "loop-a/x", "", root + "loop-a"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string deadLink;
    // A relative path or a link that cannot be followed gives an empty result, and deadLink names
    // the link at fault, loop-a for the loop; otherwise deadLink stays empty.
    EXPECT_EQ(ResolveLinks(c.path, &deadLink), c.resolved);
    EXPECT_EQ(deadLink, c.deadLink);
  }
}

// The clean-up folders of an installation: which folders may never be one,
// which of a package's folders its log keeps, and what "Delete All" counts
// and asks, in a private home.
#include "setup/engine/QVCleanDirs.h"

#include "setup/engine/tests/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
// Each test gets its own EngineHome. root is its canonical path with a trailing slash, so expected
// folders match names whose links are resolved, and the folder that <install> expands to lies
// under it.
class CleanDirsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // fs::canonical throws for a missing path; home exists at this point because members are
    // constructed before SetUp runs.
    root = fs::canonical(home.Root()).string() + "/";
    InstallGlobals().Install = root + "programs/Tester/";
  }
  EngineHome home;
  std::string root;
};
} // namespace

// Protected folders are the root, the home and every folder above it, the home's well-known
// subfolders even when they are missing, the temporary and program folders themselves, system
// folders, and relative or empty names; a folder below one of these is not protected.
TEST_F(CleanDirsTest, FoldersThatAreNeverCleanedUp) {
  fs::create_directories(root + "home/Documents");
  // The link shows that a folder reached through a link is judged by where the link leads.
  fs::create_directory_symlink(root + "home", root + "home-link");
  struct Case {
    const char *name;
    std::string folder;
    bool isProtected;
  } cases[] = {
      {"the root folder", "/", true},
      {"the home folder", root + "home/", true},
      {"the home without its slash", root + "home", true},
      {"the home through a link", root + "home-link/", true},
      {"above the home", root, true},
      {"the desktop", root + "home/Desktop/", true},
      {"documents", root + "home/Documents", true},
      {"downloads, even missing", root + "home/Downloads/", true},
      {"the configuration folder", root + "home/.config/", true},
      {"the data folder", root + "home/.local/share/", true},
      {"the temporary folder", root + "tmp/", true},
      {"program files itself", root + "programs/", true},
      {"a system folder", "/usr/share/", true},
      {"a relative name", "data", true},
      {"nothing", "", true},
      {"a program's folder", root + "programs/Tester/", false},
      {"a folder in documents", root + "home/Documents/Tester/", false},
      {"a folder in the home", root + "home/Tester", false},
  };
  for (const Case &c : cases) {
    // SCOPED_TRACE adds the case name to any failure in the loop body.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsProtectedFolder(c.folder), c.isProtected);
  }
}

TEST_F(CleanDirsTest, TheLogKeepsOnlyFoldersTheInstallationMakes) {
  // The opening tag is upper case and the closing tag lower case, so the tags are found in either
  // case. Text around them passes through unchanged, <install> is expanded, and the protected home
  // is dropped.
  const std::string tagged =
      "<mutex>Tester</mutex><CLEAN DIRS>\r\n<install>\r\n<install>data\r\n<install>old\r\n" + root +
      "home/\r\n</clean dirs><x>y</x>";
  // Nothing there yet: the installation folder and its data folder are kept.
  EXPECT_EQ(CleanDirsForLog(tagged),
            "<mutex>Tester</mutex><CLEAN DIRS>\r\n" + root + "programs/Tester/\r\n" + root +
                "programs/Tester/data\r\n" + root + "programs/Tester/old\r\n</clean dirs><x>y</x>");
  // The user's folder was there: only what is still to be made is kept.
  home.Write("programs/Tester/letters.txt", "mine");
  // Now programs/Tester and its old folder exist and hold the user's files, so both are left out;
  // only data, which is still to be made, remains.
  home.Write("programs/Tester/old/keep.txt", "mine too");
  EXPECT_EQ(CleanDirsForLog(tagged), "<mutex>Tester</mutex><CLEAN DIRS>\r\n" + root +
                                         "programs/Tester/data\r\n</clean dirs><x>y</x>");
  // An update: what the installation's earlier log listed stays listed.
  EXPECT_EQ(CleanDirsForLog(tagged, {root + "programs/Tester/old", root + "home/"}),
            "<mutex>Tester</mutex><CLEAN DIRS>\r\n" + root + "programs/Tester/data\r\n" + root +
                "programs/Tester/old\r\n</clean dirs><x>y</x>");
  // Without the tags the text comes back unchanged. In the update above, old is listed again
  // because the earlier log had it, while the protected home stays out even though the earlier log
  // named it.
  EXPECT_EQ(CleanDirsForLog("<mutex>Tester</mutex>"), "<mutex>Tester</mutex>");
  // Only folders that are not protected are usable, so the home and the root are dropped.
  EXPECT_EQ(UsableCleanDirs({root + "home/", root + "programs/Tester/old", "/"}),
            std::vector<std::string>{root + "programs/Tester/old"});
}

TEST_F(CleanDirsTest, DeleteAllCountsWhatItRemoves) {
  home.Write("programs/Tester/data/notes.dat", "n");
  home.Write("programs/Tester/data/Photos/a.jpg", "j");
  home.Write("programs/Tester/data/Photos/.hidden", "h");
  home.Write("outside/secret.txt", "s");
  fs::create_directory_symlink(root + "outside", root + "programs/Tester/data/link");
  const std::vector<std::string> folders = {root + "programs/Tester/data/",
                                            root + "programs/Tester/missing/"};
  // The four files are notes.dat, a.jpg, the hidden .hidden and the link itself;
  // outside/secret.txt behind the link is not counted, and the missing folder adds no files.
  const TQVCleanCount count = CountCleanDirs(folders);
  EXPECT_EQ(count.Files, 4) << "three files and the link, not what it leads to";
  EXPECT_EQ(count.Folders, 2);
  // The question gives both counts, then a blank line, then each folder on its own line, all with
  // CRLF breaks.
  EXPECT_EQ(DeleteAllQuestion(folders, count),
            "Are you sure you want to delete 4 files and 2 folders?\r\n\r\n" + root +
                "programs/Tester/data/\r\n" + root + "programs/Tester/missing/");
  // A count of one gives the singular words file and folder.
  EXPECT_EQ(DeleteAllQuestion({"/x/"}, {1, 1}),
            "Are you sure you want to delete 1 file and 1 folder?\r\n\r\n/x/");
}

TEST_F(CleanDirsTest, FolderNamesAndContents) {
  struct Case {
    const char *name;
    std::string text;
    bool parent;
  } cases[] = {
      {"a plain name", "Penwick", false},       {"a sub-folder", "Quorvane/Penwick", false},
      {"dots in a name", "Pen..wick", false},   {"up", "..", true},
      {"up then across", "../autostart", true}, {"up inside", "Penwick/../../x", true},
      {"a backslash", "Penwick\\..", true},     {"spaces around", " .. /x", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasParentPart(c.text), c.parent);
  }
  // A missing folder and an empty one both hold nothing; one hidden file is enough, and the name
  // works with or without the trailing slash.
  EXPECT_FALSE(FolderHoldsAnything(root + "programs/Tester/"));
  fs::create_directories(root + "programs/Tester/");
  EXPECT_FALSE(FolderHoldsAnything(root + "programs/Tester/"));
  home.Write("programs/Tester/.profile", "x");
  EXPECT_TRUE(FolderHoldsAnything(root + "programs/Tester"));
}

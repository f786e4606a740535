// Where a catalogue's downloads and catalogue files may go: tables of
// hostile local paths against the rule, each refusal's message checked, in
// a private home with an assistant folder, an installed product's folder,
// links that lead elsewhere and user folders set to places they should not
// be.
#include "setup/catalogue/QVDlTarget.h"

#include "foundation/QVPaths.h"
#include "testsupport/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
// Builds a private tree under the temporary home: root/home stands for the user's home,
// root/assistant for the catalogue folder and root/penwick for an installed product's folder.
// Every expected message is assembled from these strings, so they must name the same resolved
// paths that the checks report.
class DlTargetTest : public ::testing::Test {
protected:
  void SetUp() override {
    // canonical resolves any link in the temporary folder's own path. Without it, expected strings
    // could differ from the resolved paths that appear in refusals, for example in the cases that
    // follow autolink.
    root = fs::canonical(home.dir.Path()).string() + "/";
    homeDir = root + "home/";
    catalogue = root + "assistant/";
    product = root + "penwick/";
    // The skins sub-folder is needed by the skin and "onto a folder" cases. Autostart and the
    // applications menu exist so that paths leading into them resolve to real places that must be
    // refused.
    for (const std::string &folder :
         {catalogue, product + "skins", homeDir + "Documents", homeDir + "Downloads",
          homeDir + ".config/autostart", homeDir + ".local/share/applications"})
      fs::create_directories(folder);
    // An executable in the assistant folder and one in the product folder let cases check that a
    // target never replaces an existing program.
    Program(catalogue + "fetchmate");
    Program(product + "penwick");
    // autolink points from the product folder into autostart, so a path that looks inside the
    // product folder resolves to a forbidden place. dangling points at root/nowhere, which does
    // not exist.
    fs::create_directory_symlink(homeDir + ".config/autostart", product + "autolink");
    fs::create_symlink(root + "nowhere", product + "dangling");
    // linked.toc sits in the catalogue folder but is a link to a .toc in the product folder, so a
    // well-named catalogue file still resolves elsewhere.
    std::ofstream(product + "x.toc") << "a catalogue";
    fs::create_symlink(product + "x.toc", catalogue + "linked.toc");
    // Reads the folder set again after the tree is built, so the checks see this home's documents,
    // downloads and temporary folders.
    RefreshFolders();
  }
  // HOME is pointed at a folder that does not exist and the folders are read again, so later tests
  // do not keep folders inside the deleted private home.
  void TearDown() override {
    home.env.Set("HOME", "/nonexistent-after-test");
    RefreshFolders();
  }
  // A shell script with owner read, write and execute rights counts as an existing program for the
  // "would replace a program" refusals.
  static void Program(const std::string &path) {
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  // Points the documents and download folders somewhere through
  // user-dirs.dirs, as a careless or hostile setting may.
  void UserDirs(const std::string &documents, const std::string &downloads) {
    // The values are written literally, for example "$HOME", so the setting itself decides how
    // $HOME is expanded. The refresh after writing makes the new documents and downloads folders
    // take effect.
    std::ofstream(homeDir + ".config/user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"" << documents << "\"\nXDG_DOWNLOAD_DIR=\"" << downloads << "\"\n";
    RefreshFolders();
  }
  // Each helper returns "ok " plus the confined path, or the refusal text unchanged. One string
  // comparison in the case tables therefore covers both outcomes.
  static std::string Item(const std::string &local, const std::string &exe,
                          const std::string &productFolder) {
    try {
      return "ok " + ConfineItemTarget("Evil", local, exe, productFolder);
    } catch (const EQVDlUnsafePath &e) {
      return e.what();
    }
  }
  // Passes the product folder both as the program's folder and as the product folder, so <exe>
  // resolves into root/penwick/.
  std::string Item(const std::string &local) const { return Item(local, product, product); }
  // Catalogue files are judged against the assistant's folder, under the title "Skins".
  std::string Catalogue(const std::string &local) const {
    try {
      return "ok " + ConfineCatalogueFile("Skins", local, catalogue);
    } catch (const EQVDlUnsafePath &e) {
      return e.what();
    }
  }
  // A chosen path has no macro and no product folder; only the path itself is judged.
  static std::string Chosen(const std::string &path) {
    try {
      return "ok " + ConfineChosenTarget("Evil", path);
    } catch (const EQVDlUnsafePath &e) {
      return e.what();
    }
  }

  PrivateHome home;
  std::string root, homeDir, catalogue, product;
};

// The general refusal is kRefused, then the resolved path, then kNowhere. The more specific
// refusals keep the prefix but replace kNowhere with their own reason.
const std::string kRefused = "The download \"Evil\" was refused: ";
const std::string kNowhere =
    " is not in the product's folder, the temporary folder, documents or downloads";
} // namespace

// Macros are matched regardless of case, and "." parts, ".." parts and links are resolved before
// the place is judged. For example, "<exe>skins/../../outside" goes from root/penwick/skins up to
// root/penwick and then to root, ending at root/outside, which is refused.
// "<mydoc>../Downloads/a.bin" instead ends in the allowed downloads folder.
TEST_F(DlTargetTest, ItemsGoOnlyWhereADownloadMay) {
  struct Case {
    const char *name;
    std::string local, result;
  } cases[] = {
      {"a skin into the product's folder", "<exe>skins/blue.pwr",
       "ok " + product + "skins/blue.pwr"},
      {"a new sub-folder of the product's", "<EXE>more/a.pwr", "ok " + product + "more/a.pwr"},
      {"the temporary folder", "<tmp>tool.bin", "ok " + root + "tmp/tool.bin"},
      {"documents", "<mydoc>notes.txt", "ok " + homeDir + "Documents/notes.txt"},
      {"downloads, reached from documents", "<mydoc>../Downloads/a.bin",
       "ok " + homeDir + "Downloads/a.bin"},
      {"a dot part", "<exe>./skins/./a.pwr", "ok " + product + "skins/a.pwr"},
      {"an entry that runs at login", "<appdata>autostart/evil.desktop",
       kRefused + homeDir + ".config/autostart/evil.desktop" + kNowhere},
      {"the registry's store", "<appdata>quorvane/registry.db",
       kRefused + homeDir + ".config/quorvane/registry.db" + kNowhere},
      {"the assistant's own program", "<exe>../assistant/fetchmate",
       kRefused + catalogue + "fetchmate" + kNowhere},
      {"the system's programs", "<sys>evil", kRefused + "/usr/bin/evil" + kNowhere},
      {"program files", "<pf>evil",
       kRefused + fs::weakly_canonical(Folders().ProgramFiles + "evil").string() + kNowhere},
      {"up out of the product's folder", "<exe>skins/../../outside",
       kRefused + root + "outside" + kNowhere},
      {"a link in the product's folder to autostart", "<exe>autolink/evil.desktop",
       kRefused + homeDir + ".config/autostart/evil.desktop" + kNowhere},
      {"a link that leads nowhere", "<exe>dangling",
       kRefused + "the link " + product + "dangling leads nowhere"},
      {"over the product's program", "<exe>penwick",
       kRefused + product + "penwick would replace a program that is already there"},
      {"onto a folder", "<exe>skins", kRefused + product + "skins is a folder"},
      {"a hidden file", "<exe>.profile",
       kRefused + product + ".profile is hidden or in a hidden folder"},
      {"a hidden folder", "<mydoc>.cache/x",
       kRefused + homeDir + "Documents/.cache/x is hidden or in a hidden folder"},
      {"an absolute path", "/etc/passwd",
       kRefused + "its local path \"/etc/passwd\" does not start with a path macro"},
      {"a second macro", "<exe><appdata>x",
       kRefused + "its local path \"<exe><appdata>x\" holds a forbidden character"},
      {"a backslash", "<exe>..\\x",
       kRefused + "its local path \"<exe>..\\x\" holds a forbidden character"},
      {"a folder", "<tmp>sub/", kRefused + "its local path \"<tmp>sub/\" names no file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Item(c.local), c.result);
  }
  // "<exe>more/a.pwr" is accepted, yet judging the target creates no folder; creating it is left
  // to the caller.
  EXPECT_FALSE(fs::exists(product + "more")) << "deciding makes no folder";
}

// A product folder, documents or downloads that is the home, above it or a
// system folder is no place for downloads at all.
TEST_F(DlTargetTest, WideFoldersAreNoPlace) {
  // The program's folder and product folder are given directly. A product folder that is the home,
  // the root or /usr/bin refuses even targets inside it. An empty product folder leaves <exe> with
  // no allowed place at all.
  struct Case {
    const char *name;
    std::string local, exe, productFolder, result;
  } cases[] = {
      {"a product in the home folder", "<exe>notes.txt", homeDir, homeDir,
       kRefused + homeDir + "notes.txt" + kNowhere},
      {"a product in the root folder", "<exe>evil", "/", "/", kRefused + "/evil" + kNowhere},
      {"a product in the system's programs", "<sys>evil", "/usr/bin/", "/usr/bin/",
       kRefused + "/usr/bin/evil" + kNowhere},
      {"no product: the assistant's folder is none", "<exe>a.pwr", catalogue, "",
       kRefused + catalogue + "a.pwr" + kNowhere},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Item(c.local, c.exe, c.productFolder), c.result);
  }
  // Documents set to "$HOME" is the home itself and downloads set to "/" is the root; both are too
  // wide. So "<mydoc>notes.txt", which resolves to homeDir/notes.txt, is refused with the general
  // reason.
  UserDirs("$HOME", "/");
  EXPECT_EQ(Item("<mydoc>notes.txt"), kRefused + homeDir + "notes.txt" + kNowhere)
      << "documents set to the home folder";
}

// The places no download ever goes hold even inside a place it may use:
// here documents and downloads are set to the configuration and data
// folders, and the registry's store lies in the temporary folder.
TEST_F(DlTargetTest, ForbiddenPlacesHoldInsideAllowedOnes) {
  // Documents becomes .config and downloads becomes .local/share, which are allowed places that
  // contain forbidden ones. The next line moves the registry's store into the temporary folder.
  UserDirs("$HOME/.config", "$HOME/.local/share");
  home.env.Set("QUORVANE_USER_REGISTRY", root + "tmp/user.db");
  struct Case {
    const char *name;
    std::string local, result;
  } cases[] = {
      {"autostart", "<mydoc>autostart/evil.desktop",
       kRefused + homeDir + ".config/autostart/evil.desktop is in the autostart folder " + homeDir +
           ".config/autostart/"},
      {"the registry's folder", "<mydoc>quorvane/registry.db",
       kRefused + homeDir + ".config/quorvane/registry.db is in the registry's folder"},
      {"the desktop's menu", "<mydoc>../.local/share/applications/evil.desktop",
       kRefused + homeDir + ".local/share/applications/evil.desktop is in the desktop's menu " +
           homeDir + ".local/share/applications/"},
      {"the store itself", "<tmp>user.db", kRefused + root + "tmp/user.db is the registry's store"},
      {"the store's write-ahead log", "<tmp>user.db-wal",
       kRefused + root + "tmp/user.db-wal is the registry's store"},
  };
  // These refusals name the specific forbidden place rather than kNowhere, showing the
  // forbidden-place checks still apply inside allowed folders. The store's -wal file is refused as
  // the store itself.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Item(c.local), c.result);
  }
}

// A catalogue file may only be a .toc directly in the assistant's folder. Letter case of the macro
// and of the extension does not matter. Sub-folders, other folders, links that resolve elsewhere
// and a bare ".toc" are refused.
TEST_F(DlTargetTest, CatalogueFilesOnlyAsTocFilesInTheAssistantsFolder) {
  const std::string refused = "The table of contents \"Skins\" was refused: ";
  const std::string notToc = " is not a .toc file in the catalogue folder " + catalogue;
  struct Case {
    const char *name;
    std::string local, result;
  } cases[] = {
      {"a group's file", "<exe>skins.toc", "ok " + catalogue + "skins.toc"},
      {"letter case", "<EXE>Skins.TOC", "ok " + catalogue + "Skins.TOC"},
      {"a hidden link's autostart entry", "<appdata>autostart/evil.desktop",
       refused + homeDir + ".config/autostart/evil.desktop" + notToc},
      {"the registry's store", "<appdata>quorvane/registry.db",
       refused + homeDir + ".config/quorvane/registry.db" + notToc},
      {"the assistant's program", "<exe>fetchmate", refused + catalogue + "fetchmate" + notToc},
      {"a sub-folder", "<exe>sub/skins.toc", refused + catalogue + "sub/skins.toc" + notToc},
      {"another folder's .toc", "<exe>../penwick/x.toc", refused + product + "x.toc" + notToc},
      {"the temporary folder", "<tmp>skins.toc", refused + root + "tmp/skins.toc" + notToc},
      {"a link out of the folder", "<exe>linked.toc", refused + product + "x.toc" + notToc},
      {"only an extension", "<exe>.toc", refused + catalogue + ".toc" + notToc},
      {"no macro", "skins.toc",
       refused + "its local path \"skins.toc\" does not start with a path macro"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Catalogue(c.local), c.result);
  }
}

// Any absolute path is accepted except a forbidden place or a file over a program. In "through a
// link", autolink resolves first to home/.config/autostart, and ".." then gives home/.config, so
// the result is home/.config/skins/a.pwr rather than the product's skins folder.
TEST_F(DlTargetTest, AChosenPathIsTheUsersButNeverAForbiddenPlace) {
  struct Case {
    const char *name;
    std::string path, result;
  } cases[] = {
      {"anywhere else", root + "elsewhere/a.pwr", "ok " + root + "elsewhere/a.pwr"},
      {"through a link", product + "autolink/../skins/a.pwr",
       "ok " + homeDir + ".config/skins/a.pwr"},
      {"autostart through a link", product + "autolink/evil.desktop",
       kRefused + homeDir + ".config/autostart/evil.desktop is in the autostart folder " + homeDir +
           ".config/autostart/"},
      {"over a program", catalogue + "fetchmate",
       kRefused + catalogue + "fetchmate would replace a program that is already there"},
      {"a relative path", "a.pwr", kRefused + "the path \"a.pwr\" is not an absolute path"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Chosen(c.path), c.result);
  }
}

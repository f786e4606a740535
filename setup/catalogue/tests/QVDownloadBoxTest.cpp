// A catalogue page without its window: which items show, where downloads go
// (and where they may never go), loading files with group links and a
// damaged file among them.
#include "setup/catalogue/QVDownloadBox.h"

#include "foundation/QVPaths.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStrings.h"
#include "setup/catalogue/QVDlFile.h"
#include "setup/catalogue/QVDownload.h"
#include "setup/catalogue/QVDownloadDlg.h"
#include "testsupport/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {
class DownloadBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    RefreshFolders();
    penwickDir = home.dir.Path() + "penwick/";
    toolDir = home.dir.Path() + "tool/";
    std::filesystem::create_directories(penwickDir);
    std::filesystem::create_directories(toolDir);
    // The product key: the installed program's path in the installer's safe form.
    Install(SafeProgramName(penwickDir + "penwick"), 12, "3.5.0.1", "Penwick", penwickDir);
    Install("_TOOL_TOOL", 13, "2.0", "Tool", toolDir);
    // LoadInstalled reads the entries just written, so it has to follow both Install calls.
    download.LoadInstalled();
    box.InstalledNumbers = download.InstalledNumbers;
    // Only group 0 belongs to this box; an item in group 5 is hidden.
    box.GroupNumbers = {0};
  }
  void TearDown() override {
    home.env.Set("HOME", "/nonexistent-after-test");
    RefreshFolders();
  }
  // Writes the product's data under the data key joined with the product key: group 0, the product
  // number, the name and the version. It also maps the name to its folder under the install key,
  // which is the folder that <exe> later resolves to.
  static void Install(const std::string &key, int product, const std::string &version,
                      const std::string &name, const std::string &dir) {
    TQVRegistry reg;
    reg.OpenKey(std::string(kQVInstalledDataKey) + key, true);
    reg.WriteInteger("Group", 0);
    reg.WriteInteger("Data", product);
    reg.WriteString("PathInstall", name);
    reg.WriteString("Ver", version);
    reg.OpenKey(kQVInstallKey, true);
    reg.WriteString(name, dir);
  }
  // A required value of "0" means nothing is required. The example.invalid address means no item
  // is actually fetched.
  static TQVDlContents Item(const std::string &title, const std::string &required = "0") {
    TQVDlContents item;
    item.Title = title;
    item.Required = required;
    item.ItemType = kQVDlProgram;
    item.DownloadURL = "http://example.invalid/" + title;
    item.LocalPath = "<exe>" + title;
    return item;
  }

  PrivateHome home;
  std::string penwickDir, toolDir;
  TQVDownload download;
  TQVDownloadDlg dialog;
  TQVDownloadBox box{download, dialog};
};

} // namespace

TEST_F(DownloadBoxTest, FilteringRules) {
  struct Case {
    const char *name;
    std::string required, excluded;
    std::int32_t group, product;
    std::string version;
    bool shown;
  } cases[] = {
      {"nothing required", "0", "", 0, 0, "", true},
      {"an empty required list hides", "", "", 0, 0, "", false},
      {"an installed product required", "12", "", 0, 0, "", true},
      {"a product that is not installed", "99", "", 0, 0, "", false},
      {"one of two installed", "99, 13", "", 0, 0, "", true},
      {"an installed product excluded", "0", "7 13", 0, 0, "", false},
      {"0 among the excluded", "0", "0", 0, 0, "", false},
      {"excluded but not installed", "0", "99", 0, 0, "", true},
      {"another box's group", "0", "", 5, 0, "", false},
      {"installed in the same version", "0", "", 0, 12, "3.5.0.1", false},
      {"installed in an older version", "0", "", 0, 12, "3.5.0.2", true},
      {"installed in a newer version", "0", "", 0, 12, "3.4", true},
      {"release numbers are not compared", "0", "", 0, 12, "3.5.9.1", false},
      {"a product that is not installed", "0", "", 0, 99, "1.0", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TQVDlContents item = Item("x", c.required);
    item.Excluded = c.excluded;
    item.Group = c.group;
    item.Product = c.product;
    item.Version = c.version;
    EXPECT_EQ(box.Shows(item), c.shown);
  }
  TQVDlContents link = Item("link");
  link.ItemType = kQVDlGroupLink;
  // A group link never shows as an item.
  EXPECT_FALSE(box.Shows(link));
}

TEST_F(DownloadBoxTest, DownloadLinkShowsMegabytes) {
  // Sizes are given in megabytes of 1048576 bytes with two decimals: 3320949 / 1048576 = 3.167,
  // shown as 3.17.
  EXPECT_EQ(DownloadLinkText(3320949), "Download (3.17 MB)");
  EXPECT_EQ(DownloadLinkText(0), "Download (0.00 MB)");
}

// <exe> resolves into the starting program's folder when that program, with any quotes removed, is
// a required installed product. Otherwise it resolves into the first installed product in the
// required list: for "99 13" that is tool/. With nothing required installed, Folders().Exe is used
// and refused.
TEST_F(DownloadBoxTest, TargetPathsFollowTheRelatedProgram) {
  struct Case {
    const char *name;
    std::string starter, required, local, target;
  } cases[] = {
      {"the starting program is the installed product", penwickDir + "penwick", "12",
       "<exe>skins/a.pwr", penwickDir + "skins/a.pwr"},
      {"its path in quotes", "\"" + penwickDir + "penwick\"", "12", "<EXE>a.pwr",
       penwickDir + "a.pwr"},
      {"the starting program is not required: the first installed one", penwickDir + "penwick",
       "99 13", "<exe>t.bin", toolDir + "t.bin"},
      {"no starting program", "", "12", "<exe>a.pwr", penwickDir + "a.pwr"},
      {"nothing installed: the program's folder is no place", "", "0", "<exe>a.pwr",
       "The download \"x\" was refused: " + Folders().Exe +
           "a.pwr is not in the product's "
           "folder, the temporary folder, documents or downloads"},
      {"another macro", "", "12", "<mydoc>sub/x.txt", Folders().MyDocuments + "sub/x.txt"},
      {"the installed product's folder only", penwickDir + "penwick", "12", "<exe>../tool/t.bin",
       "The download \"x\" was refused: " + toolDir +
           "t.bin is not in the product's folder, "
           "the temporary folder, documents or downloads"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    box.StartingProgram = c.starter;
    TQVDlContents item = Item("x", c.required);
    item.LocalPath = c.local;
    // A case holds either the expected path or the expected refusal text, so the catch compares
    // the message with the same field.
    try {
      EXPECT_EQ(box.TargetPath(item), c.target);
    } catch (const EQVDlUnsafePath &e) {
      EXPECT_EQ(e.what(), c.target);
    }
  }
}

// Files are read in order. A group link becomes a group in download rather than an item, and items
// that Shows rejects are dropped. A damaged file adds one message to OnLoadError and Errors, a
// missing file adds none, and loading continues with the next file.
TEST_F(DownloadBoxTest, LoadPanelsTakesGroupLinksAndSurvivesADamagedFile) {
  TempDir files;
  TQVDlContents link = Item("Skins");
  link.ItemType = kQVDlGroupLink;
  link.Group = 8;
  link.LocalPath = "<exe>skins.toc";
  link.DownloadURL = "http://server/toc/skins.toc";
  link.Description = "New looks";
  // Each flag maps to its own field on the group: ShowEmpty and RefreshAlways.
  link.Flags = kQVDlFlagShowEmpty | kQVDlFlagRefreshAlways;
  TQVDlContents hidden = Item("Hidden", "99");
  WriteCatalogueFile(files.File("main.toc"), {Item("First"), link, hidden, Item("Second")});
  files.Write("damaged.toc", "this is no catalogue");
  WriteCatalogueFile(files.File("more.toc"), {Item("Third")});

  box.Files = {files.File("main.toc"), files.File("damaged.toc"), files.File("missing.toc"),
               files.File("more.toc")};
  std::vector<std::string> messages;
  box.OnLoadError = [&](const std::string &m) { messages.push_back(m); };
  EXPECT_TRUE(box.LoadPanels());
  std::string titles;
  for (const TQVDlContents &item : box.Items)
    titles += item.Title + ";";
  EXPECT_EQ(titles, "First;Second;Third;");
  EXPECT_EQ(messages,
            std::vector<std::string>{"Error loading contents file " + files.File("damaged.toc")});
  EXPECT_EQ(box.Errors, messages);

  const TQVDlGroup *group = download.FindGroup(8);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->FileName, "<exe>skins.toc");
  EXPECT_EQ(group->URL, "http://server/toc/skins.toc");
  EXPECT_EQ(group->Title, "Skins");
  EXPECT_EQ(group->Description, "New looks");
  EXPECT_TRUE(group->ShowEmpty);
  EXPECT_TRUE(group->RefreshAlways);
  EXPECT_FALSE(group->Deleted);

  // Without group links the result is false.
  box.Files = {files.File("more.toc")};
  // The result is false when no group link was found, even though an item loaded. Errors from the
  // earlier load are gone after this one.
  EXPECT_FALSE(box.LoadPanels());
  EXPECT_EQ(box.Items.size(), 1u);
  EXPECT_TRUE(box.Errors.empty());
}

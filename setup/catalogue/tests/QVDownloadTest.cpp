// Groups and installed products from a private registry store: which groups
// survive Assign, the values a group saves and loads, the look-ups.
#include "setup/catalogue/QVDownload.h"

#include "foundation/QVRegistry.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {
// Writes one group record under the group key plus name. The true argument creates the key when it
// is missing.
void WriteGroup(const std::string &name, bool showEmpty, bool deleted) {
  TQVRegistry reg;
  reg.OpenKey(std::string(kQVGroupDataKey) + name, true);
  // FileName keeps the "<exe>" prefix as written. CatalogueSources returns it unchanged.
  reg.WriteString("FileName", "<exe>g" + name + ".toc");
  reg.WriteString("URL", "http://server/toc/g" + name + ".toc");
  reg.WriteString("Title", "Group " + name);
  reg.WriteBool("ShowEmpty", showEmpty);
  reg.WriteBool("Deleted", deleted);
}

// Writes an installed product under the installed key, then its folder under kQVInstallKey as a
// value named by uninstallName. InstallDirOf follows that name.
void WriteInstalled(const std::string &key, int group, int product, const std::string &version,
                    const std::string &uninstallName, const std::string &dir) {
  TQVRegistry reg;
  reg.OpenKey(std::string(kQVInstalledDataKey) + key, true);
  reg.WriteInteger("Group", group);
  reg.WriteInteger("Data", product);
  reg.WriteString("PathInstall", uninstallName);
  reg.WriteString("Ver", version);
  // Reopens the same registry object on the install key, so the folder value lands there and not
  // under the product record.
  reg.OpenKey(kQVInstallKey, true);
  reg.WriteString(uninstallName, dir);
}

// Renders the groups in their Groups order as "number[products,]" joined by spaces. A group with
// no products shows "[]".
std::string GroupNumbers(const TQVDownload &d) {
  std::string out;
  for (const auto &g : d.Groups) {
    out += (out.empty() ? "" : " ") + std::to_string(g->Number) + "[";
    for (const int p : g->Products)
      out += std::to_string(p) + ",";
    out += "]";
  }
  return out;
}
} // namespace

TEST(QVDownloadTest, AssignKeepsOnlyGroupsThatGetAPage) {
  PrivateHome home;
  WriteGroup("0", false, false);    // the main catalogue: always kept
  WriteGroup("5", false, false);    // nothing installed, not shown empty: dropped
  WriteGroup("6", true, false);     // nothing installed, shown empty: kept
  WriteGroup("7", true, true);      // deleted, though a product is there: dropped
  WriteGroup("8", false, false);    // a product installed: kept
  WriteGroup("-3", true, false);    // negative numbers are group numbers too
  WriteGroup("notes", true, false); // not a number: not a group
  WriteInstalled("_HOME_U_PENWICK", 8, 12, "3.5.0.1", "Penwick Lite", "/home/u/penwick/");
  WriteInstalled("_OPT_TOOL", 7, 13, "1.0", "Tool", "/opt/tool/");

  TQVDownload download;
  download.LoadGroups();
  download.LoadInstalled();
  // Groups come out in ascending number order, -3 first. "5" (empty, not shown empty), "7"
  // (deleted, though product 13 names it) and "notes" (not a number) are gone. Only 8 lists an
  // installed product.
  EXPECT_EQ(GroupNumbers(download), "-3[] 0[] 6[] 8[12,]");
  // InstalledNumbers still holds 13, although its group was dropped.
  EXPECT_EQ(download.InstalledNumbers, (std::set<std::int32_t>{12, 13}));
  const TQVDlApp *app = download.FindInstalled(12);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->Key, "_HOME_U_PENWICK");
  EXPECT_EQ(app->Version, "3.5.0.1");
  EXPECT_EQ(app->PathInstall, "Penwick Lite");
  // The folder is looked up through the product's PathInstall name. An unknown product gives an
  // empty string.
  EXPECT_EQ(download.InstallDirOf(12), "/home/u/penwick/");
  EXPECT_EQ(download.InstallDirOf(99), "");
  EXPECT_EQ(download.FindGroup(6)->Title, "Group 6");

  std::string files, urls;
  // Both lists are CRLF-terminated, in the same group order as Groups, so the n-th file pairs with
  // the n-th URL.
  download.CatalogueSources(files, urls);
  EXPECT_EQ(files, "<exe>g-3.toc\r\n<exe>g0.toc\r\n<exe>g6.toc\r\n<exe>g8.toc\r\n");
  EXPECT_EQ(urls.substr(0, urls.find('\r')), "http://server/toc/g-3.toc");
}

TEST(QVDownloadTest, AGroupSavesAndLoadsEveryValue) {
  PrivateHome home;
  TQVDlGroup group;
  group.Number = 42;
  group.FileName = "<exe>skins.toc";
  group.URL = "http://h:8080/toc/skins.toc";
  group.Title = "Skins";
  group.Description = "New looks";
  // RefreshDate is a double with a fractional part, so the round trip checks that no precision is
  // lost.
  group.RefreshDate = 45000.25;
  group.RefreshAlways = true;
  group.ShowEmpty = true;
  group.Save();
  {
    TQVRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(std::string(kQVGroupDataKey) + "42"));
    // The date is stored as 8 raw bytes of binary data, the size of the double, not as text.
    EXPECT_EQ(reg.GetDataType("RefreshDate"), TRegDataType::rdBinary);
    EXPECT_EQ(reg.GetDataSize("RefreshDate"), 8);
  }
  TQVDlGroup loaded;
  // Load finds the record by Number, so Number must be set before calling it.
  loaded.Number = 42;
  loaded.Load();
  EXPECT_EQ(loaded.FileName, group.FileName);
  EXPECT_EQ(loaded.URL, group.URL);
  EXPECT_EQ(loaded.Title, group.Title);
  EXPECT_EQ(loaded.Description, group.Description);
  EXPECT_EQ(loaded.RefreshDate, group.RefreshDate);
  EXPECT_TRUE(loaded.RefreshAlways);
  EXPECT_TRUE(loaded.ShowEmpty);
  // Deleted was never set before Save, so it loads as false.
  EXPECT_FALSE(loaded.Deleted);
}

TEST(QVDownloadTest, AnEmptyStoreGivesNoGroupsAndNoProducts) {
  PrivateHome home;
  TQVDownload download;
  download.LoadGroups();
  download.LoadInstalled();
  EXPECT_TRUE(download.Groups.empty());
  EXPECT_TRUE(download.Installed.empty());
  // AddGroup returns a reference into Groups, and FindGroup returns a pointer to the same group.
  TQVDlGroup *added = &download.AddGroup(0);
  EXPECT_EQ(download.FindGroup(0), added);
  // Adding an existing number returns the group already there, so Groups keeps one entry.
  EXPECT_EQ(&download.AddGroup(0), added); // found, not made twice
  EXPECT_EQ(download.Groups.size(), 1u);
}

// The installer's version check without a window: which item counts as a
// newer version, where the catalogue server comes from, and one check
// against a scripted HTTP server (the catalogue fetched with its status,
// group 0 recorded, the newer setup downloaded and offered with "-w" only
// when a catalogue signed with the maker's key vouches for it).
#include "setup/catalogue/QVVersionCheck.h"

#include "foundation/QVHost.h"
#include "foundation/QVPaths.h"
#include "foundation/QVRegistry.h"
#include "setup/catalogue/QVDlFile.h"
#include "setup/catalogue/QVDlIntegrity.h"
#include "setup/catalogue/QVDlSettings.h"
#include "setup/catalogue/QVDlSignature.h"
#include "setup/catalogue/QVDownload.h"
#include "setup/catalogue/QVDownloadBox.h"
#include "setup/catalogue/QVDownloadDlg.h"
#include "setup/catalogue/tests/DialogTest.h"
#include "setup/engine/QVInstallList.h"
#include "testsupport/RealServers.h"
#include "testsupport/ScriptedServer.h"
#include "testsupport/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// 0x80000001 is the HKEY_CURRENT_USER root, and the case below uses 0x80000002,
// HKEY_LOCAL_MACHINE. Only values under the current-user root are read as the catalogue server.
constexpr std::uint32_t kProduct = 100300;
constexpr std::uint32_t kCurrentUser = 0x80000001;

// Builds a program item for a product and version. It is marked as not required, and the title is
// used to tell which item was found.
TQVDlContents Item(std::int32_t product, const std::string &version, const std::string &title) {
  TQVDlContents item;
  item.Product = product;
  item.Version = version;
  item.Title = title;
  item.Required = "0";
  item.ItemType = kQVDlProgram;
  return item;
}

std::string Titles(const TQVDlContents *item) {
  return item ? item->Title : "<none>";
}

TEST(QVVersionCheckTest, FindNewerVersionTakesTheNewestItemOfTheProduct) {
  TQVDlContents link = Item(kProduct, "9.0.0.0", "group link");
  link.ItemType = kQVDlGroupLink;
  const struct {
    const char *name;
    std::string version; // the package's
    std::vector<TQVDlContents> items;
    std::string found;
  } cases[] = {
      {"empty catalogue", "3.7.0.0", {}, "<none>"},
      {"same version", "3.7.0.0", {Item(kProduct, "3.7.0.0", "same")}, "<none>"},
      {"older", "3.7.0.0", {Item(kProduct, "3.6.0.9", "older")}, "<none>"},
      {"newer build", "3.7.0.0", {Item(kProduct, "3.7.0.1", "build")}, "build"},
      {"newer major", "3.7.0.0", {Item(kProduct, "4.0.0.0", "major")}, "major"},
      // The minor number is a decimal fraction: 3.12 is 3.12, older than 3.7.
      {"minor as a fraction", "3.7.0.0", {Item(kProduct, "3.12.0.0", "fraction")}, "<none>"},
      {"release not compared", "3.7.0.0", {Item(kProduct, "3.7.5.0", "release")}, "<none>"},
      {"other product", "3.7.0.0", {Item(kProduct + 1, "9.0.0.0", "other")}, "<none>"},
      {"no product", "3.7.0.0", {Item(0, "9.0.0.0", "none")}, "<none>"},
      {"group links do not count", "3.7.0.0", {link}, "<none>"},
      {"the newest of several",
       "3.7.0.0",
       {Item(kProduct, "3.8.0.0", "3.8"), Item(kProduct, "4.1.0.0", "4.1"),
        Item(kProduct, "4.0.0.0", "4.0"), Item(kProduct, "4.1.0.0", "4.1 again")},
       "4.1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // FindNewerVersion returns a pointer into items, or null when no item is newer than the
    // package's version.
    EXPECT_EQ(Titles(FindNewerVersion(c.items, kProduct, c.version)), c.found);
  }
}

// The registry objects of a package the way scripts/package writes them:
// the installation folder's value, then the value of the case.
struct TValueObject {
  // Key, Name and Data are joined by CRLF into one value object. Root defaults to the current
  // user.
  std::string Key, Name, Data;
  std::uint32_t Root = kCurrentUser;
};

// Every package starts with the installation folder's objects. The cases' values follow them in
// the given order.
void FillPackage(TQVInstallList &list, const std::vector<TValueObject> &values) {
  list.AddObject(6, 0, {}, "Software\\Quorvane\\Install\\", 0, 0, kCurrentUser, 14, 13, 0);
  list.AddObject(6, 14, {}, "Software\\Quorvane\\Install\\\r\nPenwick\r\n<install>", 0, 0,
                 kCurrentUser, 16, 15, 0);
  for (const TValueObject &v : values)
    list.AddObject(6, 21, {}, v.Key + "\r\n" + v.Name + "\r\n" + v.Data, 0, 0, v.Root, 16, 15, 0);
}

// The assistant's key, which both the catalogue server and the maker's key are read from.
const std::string kAssistant = "Software\\Quorvane\\Download Assistant";

TEST(QVVersionCheckTest, ThePackageNamesItsCatalogueServerThroughARegistryObject) {
  const struct {
    const char *name;
    std::vector<TValueObject> values;
    std::string server;
  } cases[] = {
      {"written",
       {{kAssistant, "CatalogueServer", "http://toc.example:8080"}},
       "http://toc.example:8080"},
      {"key in another case, leading delimiter",
       {{"\\software\\quorvane\\download assistant\\", "catalogueserver", " http://a.b "}},
       "http://a.b"},
      {"the first of two",
       {{kAssistant, "CatalogueServer", "http://first"},
        {kAssistant, "CatalogueServer", "http://second"}},
       "http://first"},
      {"another value", {{kAssistant, "ProxyHTTP", "p"}}, ""},
      {"another key", {{"Software\\Quorvane\\Install", "CatalogueServer", "http://x"}}, ""},
      {"the local machine", {{kAssistant, "CatalogueServer", "http://x", 0x80000002}}, ""},
      {"no such object", {}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TQVInstallList package;
    FillPackage(package, c.values);
    EXPECT_EQ(PackageCatalogueServer(package), c.server);
  }
}

TEST(QVVersionCheckTest, TheCommandLineThenTheRegistryThenThePackageNameTheServer) {
  PrivateHome home;
  TQVInstallList package, none;
  FillPackage(package, {{kAssistant, "CatalogueServer", "http://package"}});
  // The command line comes first, then the registry value under kQVAssistantKey, then the package.
  // An empty argument means no command-line server.
  EXPECT_EQ(VersionCheckServer("", package), "http://package");
  EXPECT_EQ(VersionCheckServer("http://option", package), "http://option");
  EXPECT_EQ(VersionCheckServer("", none), "");
  TQVRegistry reg;
  reg.OpenKey(kQVAssistantKey, true);
  reg.WriteString("CatalogueServer", "http://registry");
  EXPECT_EQ(VersionCheckServer("", package), "http://registry");
  EXPECT_EQ(VersionCheckServer("http://option", package), "http://option");
  EXPECT_EQ(VersionCheckServer("", none), "http://registry");
}

TEST(QVVersionCheckTest, TheMakersKeyComesFromTheRegistryThenThePackage) {
  PrivateHome home;
  // Each key is 64 hex digits. They decode to 32 bytes, so "aa" repeated gives 32 bytes of 0xaa.
  const std::string packageKey(64, 'a'), registryKey(64, 'b');
  TQVInstallList package, none, damaged;
  FillPackage(package, {{kAssistant, "CatalogueServer", "http://package"},
                        {kAssistant, "CatalogueKey", packageKey}});
  // A CatalogueKey value that does not decode makes VersionCheckKey throw rather than act as if no
  // key were there.
  FillPackage(damaged, {{kAssistant, "CatalogueKey", "abc"}});
  EXPECT_EQ(PackageCatalogueKey(package), std::string(32, '\xaa'));
  EXPECT_EQ(PackageCatalogueKey(none), "");
  EXPECT_EQ(VersionCheckKey(package), std::string(32, '\xaa'));
  EXPECT_EQ(VersionCheckKey(none), "");
  EXPECT_THROW(VersionCheckKey(damaged), EQVDlSignatureError);
  TQVRegistry reg;
  reg.OpenKey(kQVAssistantKey, true);
  reg.WriteString("CatalogueKey", registryKey);
  // A key in the registry takes precedence over the package's.
  EXPECT_EQ(VersionCheckKey(package), std::string(32, '\xbb'));
  EXPECT_EQ(VersionCheckKey(none), std::string(32, '\xbb'));
}

class VersionCheckRunTest : public DialogTest {
protected:
  void SetUp() override {
    RefreshFolders();
    // Every question is recorded and answered mrNo, so nothing downloaded is ever started. The
    // recorded text shows which message the check chose.
    Host().MessageDialog = [this](const std::string &m, const std::string &, int,
                                  const TQVMsgButtons &, int) {
      questions.push_back(m);
      return mrNo; // never start what was downloaded
    };
    std::filesystem::create_directories(home.dir.Path() + "setup");
    // The catalogue URL is built from this base: Base() + "/toc/main0_2.toc".
    check.Server = Base() + "/";
    // The "qvui" folder does not exist. FetchCatalogue is expected to create it.
    check.CatalogueFile = home.dir.Path() + "qvui/main0_2.toc";
    check.Product = kProduct;
    check.Version = "3.7.0.0";
    // "<exe>" in an item's LocalPath resolves to this folder.
    check.ExeFolder = home.dir.Path() + "setup/";
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(server.Port()); }
  // A catalogue file's bytes, signed with the private key when one is given.
  std::string Catalogue(const std::vector<TQVDlContents> &items,
                        const std::string &privateKey = {}) {
    const std::string file = home.dir.Path() + "made.toc";
    WriteCatalogueFile(file, items);
    if (!privateKey.empty()) SignCatalogueFile(file, privateKey);
    return ReadAll(file);
  }
  // The newer setup as a catalogue item whose download the server has.
  TQVDlContents Newer(const std::string &bytes, bool withHash) {
    TQVDlContents newer = Item(kProduct, "3.8.0.0", "Penwick 3.8");
    newer.LocalPath = "<exe>penwick-setup-3.8";
    newer.DownloadURL = Base() + "/pub/penwick-setup-3.8";
    (*routes)["GET /pub/penwick-setup-3.8"] = bytes;
    if (withHash) newer.SetIntegrity(IntegrityOfBytes(bytes));
    return newer;
  }

  PrivateHome home;
  TQVHostRestorer restoreHost;
  // The server reads this shared map, so routes the tests add after construction, per case, are
  // served.
  TRoutes routes = std::make_shared<std::map<std::string, std::string>>();
  TScriptedServer server{Routes(routes)};
  // The check runs its transfers through the fixture's dialog, so statuses, errors and Reason
  // reflect them.
  TQVVersionCheck check{dialog};
  std::vector<std::string> questions;
};

TEST_F(VersionCheckRunTest, ANewerSetupIsFoundRecordedAndDownloadedWithW) {
  const std::string setupBytes = "#!/bin/sh\nexit 0\n";
  const TQVDlKeyPair maker = MakeCatalogueKeyPair();
  check.CatalogueKey = maker.PublicKey;
  (*routes)["GET /toc/main0_2.toc"] =
      Catalogue({Item(kProduct, "3.6.0.0", "old"), Newer(setupBytes, true)}, maker.PrivateKeyPEM);

  EXPECT_EQ(check.CatalogueURL(), Base() + "/toc/main0_2.toc");
  dialog.Title = "Download";
  ASSERT_TRUE(check.FetchCatalogue()) << dialog.Reason();
  // FetchCatalogue changes the dialog title only while it runs, and the old title returns
  // afterwards.
  EXPECT_EQ(dialog.Title, "Download") << "the title is the check's only while it runs";
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), "Checking Versions");
  EXPECT_TRUE(std::filesystem::exists(check.CatalogueFile)) << "its folder was made";

  // Records group 0 from the fetched catalogue. The date passed in is stored as RefreshDate.
  check.SaveMainGroup(46000.25);
  TQVDlGroup group;
  group.Number = 0;
  group.Load();
  EXPECT_EQ(group.Title, "Main");
  EXPECT_EQ(group.FileName, "<exe>main0_2.toc");
  EXPECT_EQ(group.URL, Base() + "/toc/main0_2.toc");
  EXPECT_TRUE(group.ShowEmpty);
  EXPECT_TRUE(group.RefreshAlways);
  EXPECT_FALSE(group.Deleted);
  EXPECT_EQ(group.RefreshDate, 46000.25);

  ASSERT_TRUE(check.FindNewer());
  EXPECT_EQ(check.Newer->Title, "Penwick 3.8");
  // The catalogue was signed with the key installed in CatalogueKey, so its signature is Verified.
  EXPECT_EQ(check.Signature, TQVDlSignature::Verified);
  std::string path;
  ASSERT_TRUE(check.DownloadNewer(path)) << dialog.Reason();
  // "<exe>penwick-setup-3.8" resolves into ExeFolder.
  EXPECT_EQ(path, home.dir.Path() + "setup/penwick-setup-3.8");
  EXPECT_EQ(ReadAll(path), setupBytes);
  // With a verified signature and a SHA-256, the one question is whether to start the setup. It is
  // answered no.
  EXPECT_EQ(questions, std::vector<std::string>{"Do you want to start application " + path});
  EXPECT_TRUE(errors.empty());
}

// Without a signature that verifies, or without the setup's SHA-256 in the
// signed catalogue, the newer setup is saved and the user told why it is
// not started.
TEST_F(VersionCheckRunTest, ANewerSetupThatNothingVouchesForIsSavedNotStarted) {
  const TQVDlKeyPair maker = MakeCatalogueKeyPair();
  const std::string setupBytes = "#!/bin/sh\nexit 0\n";
  const struct {
    const char *name;
    bool sign, keyInstalled, hash;
    TQVDlSignature state;
    std::string why;
  } cases[] = {
      {"unsigned catalogue", false, true, true, TQVDlSignature::Unsigned,
       "the catalogue it came from is not signed by its maker, so nothing vouches for it"},
      {"no key to check with", true, false, true, TQVDlSignature::Unchecked,
       "the catalogue it came from is signed, but no maker's key is installed to check the "
       "signature"},
      {"signed without the SHA-256", true, true, false, TQVDlSignature::Verified,
       "the signed catalogue gives no SHA-256 to check it against"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    questions.clear();
    // Removes the previous case's download, so each case writes the file anew.
    std::filesystem::remove(home.dir.Path() + "setup/penwick-setup-3.8");
    // An empty CatalogueKey means no maker's key is installed, so a signed catalogue stays
    // Unchecked.
    check.CatalogueKey = c.keyInstalled ? maker.PublicKey : std::string();
    (*routes)["GET /toc/main0_2.toc"] =
        Catalogue({Newer(setupBytes, c.hash)}, c.sign ? maker.PrivateKeyPEM : std::string());
    ASSERT_TRUE(check.FetchCatalogue());
    ASSERT_TRUE(check.FindNewer());
    EXPECT_EQ(check.Signature, c.state);
    std::string path;
    ASSERT_TRUE(check.DownloadNewer(path)) << dialog.Reason();
    EXPECT_EQ(ReadAll(path), setupBytes);
    EXPECT_EQ(questions, std::vector<std::string>{
                             "The program " + path + " was saved but not started: " + c.why +
                             ". Start it yourself only if you trust where it came from."});
  }
}

// A catalogue changed after it was signed is refused before anything in it
// is looked at.
TEST_F(VersionCheckRunTest, ATamperedCatalogueIsRefused) {
  const TQVDlKeyPair maker = MakeCatalogueKeyPair();
  check.CatalogueKey = maker.PublicKey;
  std::string bytes = Catalogue({Newer("#!/bin/sh\n", true)}, maker.PrivateKeyPEM);
  const std::size_t version = bytes.find("3.8.0.0");
  ASSERT_NE(version, std::string::npos);
  bytes[version] = '9'; // "9.8.0.0"
  (*routes)["GET /toc/main0_2.toc"] = bytes;
  // The fetch itself succeeds; the signature is checked when FindNewer reads the file.
  ASSERT_TRUE(check.FetchCatalogue());
  try {
    check.FindNewer();
    ADD_FAILURE() << "a tampered catalogue was read";
  } catch (const EQVDlSignatureError &e) {
    EXPECT_EQ(std::string(e.what()),
              "The catalogue file " + check.CatalogueFile +
                  " was refused: its signature does not match its contents (it was changed "
                  "after the maker signed it)");
  }
  // The refused catalogue sets no newer item.
  EXPECT_FALSE(check.Newer.has_value());
}

TEST_F(VersionCheckRunTest, AnUpToDateCatalogueFindsNothing) {
  (*routes)["GET /toc/main0_2.toc"] = Catalogue({Item(kProduct, "3.7.0.0", "this one")});
  ASSERT_TRUE(check.FetchCatalogue());
  EXPECT_FALSE(check.FindNewer());
  EXPECT_FALSE(check.Newer.has_value());
  std::string path;
  // With no newer item, DownloadNewer returns false and downloads nothing.
  EXPECT_FALSE(check.DownloadNewer(path)) << "nothing to download";
}

// A catalogue that names a place outside the setup's folder for the new
// setup gets nothing written there.
TEST_F(VersionCheckRunTest, ANewerSetupMayNotLeaveItsFolder) {
  // Each LocalPath escapes the setup's folder: by "..", as an absolute path, or through a
  // subfolder and then up two levels.
  for (const char *local : {"<exe>../outside", "/tmp/anywhere", "<exe>sub/../../outside"}) {
    SCOPED_TRACE(local);
    TQVDlContents newer = Item(kProduct, "3.8.0.0", "Penwick 3.8");
    newer.LocalPath = local;
    newer.DownloadURL = Base() + "/pub/setup";
    (*routes)["GET /toc/main0_2.toc"] = Catalogue({newer});
    (*routes)["GET /pub/setup"] = "#!/bin/sh\n";
    ASSERT_TRUE(check.FetchCatalogue());
    ASSERT_TRUE(check.FindNewer());
    std::string path;
    // The unsafe path throws from DownloadNewer. Nothing is written outside and no question is
    // asked.
    EXPECT_THROW(check.DownloadNewer(path), EQVDlUnsafePath);
    EXPECT_FALSE(std::filesystem::exists(home.dir.Path() + "outside"));
    EXPECT_TRUE(questions.empty());
  }
}

TEST_F(VersionCheckRunTest, AMissingOrDamagedCatalogueIsNoCheck) {
  // The catalogue route is not registered yet, so the 404 makes FetchCatalogue return false and
  // show one message.
  EXPECT_FALSE(check.FetchCatalogue()) << "404";
  EXPECT_EQ(errors, std::vector<std::string>{kQVUnableToConnect});
  (*routes)["GET /toc/main0_2.toc"] = "not a catalogue";
  ASSERT_TRUE(check.FetchCatalogue());
  EXPECT_THROW(check.FindNewer(), EQVDlContentsError);
}

} // namespace

// The Download Assistant against a maker's server on 127.0.0.1: nginx serves
// the catalogue files, the skins and the counter script (its requests go to
// their own log), vsftpd serves a program, tinyproxy stands in front for the
// proxy case. The window-less mode updates, lists and downloads; the
// transfer resumes an FTP download cut by the server's death; corrupted
// downloads are refused and removed; a damaged catalogue file and a server
// that is down leave what they should.
#include "setup/catalogue/QVDlAssistant.h"
#include "setup/catalogue/QVDlBatch.h"
#include "setup/catalogue/QVDlFile.h"
#include "setup/catalogue/QVDlIntegrity.h"
#include "setup/catalogue/QVDownload.h"
#include "setup/catalogue/QVVersionCheck.h"

#include "foundation/QVPaths.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStrings.h"
#include "testsupport/RealServers.h"
#include "testsupport/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {
// 300 * 1024 + 7 = 307207 bytes; the "Sized Skin" case expects one byte less (307206), and the
// refusal text quotes both numbers.
constexpr std::size_t kSkinSize = 300 * 1024 + 7;
// 48 * 1024 * 1024 + 3 = 50331651 bytes, so the transfer is still running when the resume test
// stops the server after 4 MiB.
constexpr std::size_t kToolSize = 48 * 1024 * 1024 + 3; // room for a cut in the middle

// One batch run's exit status and everything it wrote to out and err.
struct TRun {
  int status = -1;
  std::string out, err;
};

// The search restarts one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t Count(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

class CatalogueServerTest : public ::testing::Test {
protected:
  // The servers start once for the whole suite. Their failures are kept as text rather than
  // asserted, so each test's SetUp can skip or fail on its own.
  static void SetUpTestSuite() {
    served_ = std::make_unique<TempDir>();
    folder_ = std::make_unique<TempDir>();
    std::filesystem::create_directories(served_->Path() + "toc");
    std::filesystem::create_directories(served_->Path() + "skins");
    std::filesystem::create_directories(served_->Path() + "pub");
    // The two skins use different seeds; corrupt.pwr is served with bytes whose SHA-256 the
    // catalogue does not list.
    served_->Write("skins/blue.pwr", RandomBytes(kSkinSize, 3));
    served_->Write("skins/corrupt.pwr", RandomBytes(kSkinSize, 4));
    served_->Write("pub/tool.bin", RandomBytes(kToolSize, 5));
    std::filesystem::permissions(served_->Path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    httpPort_ = FreePort();
    nginx_ = std::make_unique<TServerProcess>();
    TNginxOptions options;
    // The counter path gets its own access log and a fixed 200 answer, so the tests count the
    // counter requests in a file of their own.
    options.Extra = "  location = /cgi-bin/cgiwrap/quorvane/dac.cgi { access_log " +
                    folder_->File("counter.log") + "; return 200 \"counted\"; }";
    nginxFailure_ = StartNginx(*nginx_, folder_->Path(), served_->Path(), httpPort_, options);
    ftpPort_ = FreePort();
    vsftpd_ = std::make_unique<TServerProcess>();
    std::filesystem::create_directories(folder_->Path() + "ftp");
    // vsftpd's failure is only checked by CatalogueFTPTest, so the HTTP tests still run without
    // it.
    vsftpdFailure_ = StartVsftpd(*vsftpd_, folder_->Path() + "ftp", served_->Path(), ftpPort_);
  }
  static void TearDownTestSuite() {
    nginx_.reset();
    vsftpd_.reset();
    served_.reset();
    folder_.reset();
  }

  void SetUp() override {
    if (!nginxFailure_.empty()) {
      QV_SKIP_OR_FAIL_IN_CI("nginx could not start: " + nginxFailure_);
    }
    // The folders are worked out again under this test's private home before any path is built
    // from it.
    RefreshFolders();
    exeDir = home.dir.Path() + "assistant/";
    organizerDir = home.dir.Path() + "penwick/";
    std::filesystem::create_directories(exeDir);
    std::filesystem::create_directories(organizerDir);
    // The organizer's program path, whose registry records below make it product 12, group 0.
    organizer = organizerDir + "penwick";
    // The organizer is installed: product 12 of the main group.
    TQVRegistry reg;
    // The installed-data key is named after SafeProgramName of the organizer path, so the
    // assistant finds the record from the program path given as the first batch argument.
    reg.OpenKey(std::string(kQVInstalledDataKey) + SafeProgramName(organizer), true);
    reg.WriteInteger("Group", 0);
    reg.WriteInteger("Data", 12);
    reg.WriteString("PathInstall", "Penwick Lite");
    reg.WriteString("Ver", "3.5.0.1");
    reg.OpenKey(kQVInstallKey, true);
    // The install key maps "Penwick Lite" to organizerDir. The downloads then expect "<exe>" items
    // under organizerDir, not under exeDir.
    reg.WriteString("Penwick Lite", organizerDir);
    reg.OpenKey(kQVAssistantKey, true);
    // The server is stored in the registry, so batch runs without --server ask the local nginx.
    reg.WriteString("CatalogueServer", Server());
    // The catalogues are written again for every test, because one test replaces the served
    // main0_2.toc.
    WriteCatalogues();
  }
  void TearDown() override {
    // HOME points at a path that does not exist, so nothing after the test writes into the removed
    // private home.
    home.env.Set("HOME", "/nonexistent-after-test");
    RefreshFolders();
  }

  static std::string Server() { return "http://127.0.0.1:" + std::to_string(httpPort_); }
  static std::string Served(const std::string &name) { return ReadAll(served_->File(name)); }

  // Items require product 12, which is installed, and belong to group 8, the skins group that
  // main0_2.toc links.
  static TQVDlContents Item(const std::string &title, const std::string &file) {
    TQVDlContents item;
    item.Title = title;
    item.Version = "1.0.0.0";
    item.Required = "12";
    item.ItemType = kQVDlSaveAs;
    item.Group = 8;
    item.DownloadURL = Server() + "/" + file;
    item.LocalPath = "<exe>" + file;
    return item;
  }
  // The integrity is taken from bytes the caller passes, so each item can carry the hash of the
  // served file or of a different one.
  static TQVDlIntegrity IntegrityOf(const std::string &bytes) {
    TQVDlIntegrity integrity;
    integrity.Size = static_cast<std::int64_t>(bytes.size());
    integrity.SHA256 = BytesSHA256(bytes);
    return integrity;
  }

  // main0_2.toc links the skins group and offers the FTP tool; skins.toc
  // holds a good skin, one whose served bytes are not the catalogue's, one
  // whose size is wrong, and one for a product that is not installed.
  void WriteCatalogues() {
    // The skins link has kQVDlFlagShowEmpty, so group 8 counts as shown even with nothing of it
    // installed.
    TQVDlContents link;
    link.ItemType = kQVDlGroupLink;
    link.Group = 8;
    link.Title = "Skins";
    link.Required = "0";
    link.Flags = kQVDlFlagShowEmpty;
    link.LocalPath = "<exe>skins.toc";
    link.DownloadURL = Server() + "/toc/skins.toc";
    TQVDlContents tool;
    tool.Title = "Tool";
    tool.Version = "2.0.0.0";
    tool.Required = "0";
    tool.ItemType = kQVDlProgram;
    tool.FTPServer = "127.0.0.1:" + std::to_string(ftpPort_);
    tool.DownloadURL = "pub/tool.bin";
    // The tool has no Size check of its own beyond the one set on the next lines, where Size and
    // integrity both come from the served file.
    tool.LocalPath = "<tmp>tool.bin"; // no product of its own: the temporary folder
    tool.Size = kToolSize;
    tool.SetIntegrity(IntegrityOf(Served("pub/tool.bin")));
    TQVDlContents info;
    info.Title = "News";
    info.Required = "0";
    WriteCatalogueFile(served_->File("toc/main0_2.toc"), {link, tool, info});

    TQVDlContents blue = Item("Blue Skin", "skins/blue.pwr");
    blue.Size = kSkinSize;
    blue.SetIntegrity(IntegrityOf(Served("skins/blue.pwr")));
    TQVDlContents corrupt = Item("Corrupt Skin", "skins/corrupt.pwr");
    // The corrupt skin carries blue's hash while its own different bytes are served, so the check
    // reports a SHA-256 mismatch.
    corrupt.SetIntegrity(IntegrityOf(Served("skins/blue.pwr"))); // not what is served
    // This item fetches blue's bytes to its own local path, and its integrity has only a size, one
    // below the served 307207. The size check alone refuses it.
    TQVDlContents sized = Item("Sized Skin", "skins/blue.pwr");
    sized.LocalPath = "<exe>skins/sized.pwr";
    TQVDlIntegrity wrongSize;
    wrongSize.Size = kSkinSize - 1;
    sized.SetIntegrity(wrongSize);
    TQVDlContents hidden = Item("Hidden Skin", "skins/blue.pwr");
    // It requires product 99, which is not installed, so --list leaves it out and --get does not
    // find it.
    hidden.Required = "99";
    WriteCatalogueFile(served_->File("toc/skins.toc"), {blue, corrupt, sized, hidden});
  }

  TRun Batch(const std::vector<std::string> &args) {
    std::ostringstream out, err;
    TRun run;
    // exeDir is the assistant's folder: the catalogue files land there, and "fetchmate" appears in
    // its error lines.
    run.status = RunDownloadAssistantBatch(args, out, err, exeDir);
    run.out = out.str();
    run.err = err.str();
    return run;
  }
  static double RefreshDateOf(int group) {
    TQVRegistry reg;
    // Gives -1 when the group's key or its RefreshDate is missing, so EXPECT_GT(..., 0) fails for
    // an undated group.
    if (!reg.OpenKeyReadOnly(std::string(kQVGroupDataKey) + std::to_string(group))) return -1;
    return reg.ValueExists("RefreshDate") ? reg.ReadDateTime("RefreshDate") : -1;
  }
  static std::string CounterLog() { return ReadAll(folder_->File("counter.log")); }

  PrivateHome home;
  std::string exeDir, organizerDir, organizer;
  static inline std::unique_ptr<TempDir> served_, folder_;
  static inline std::unique_ptr<TServerProcess> nginx_, vsftpd_;
  static inline int httpPort_ = 0, ftpPort_ = 0;
  static inline std::string nginxFailure_, vsftpdFailure_;
};
} // namespace

TEST_F(CatalogueServerTest, UpdatesListsAndDownloadsASkinIntoTheOrganizersFolder) {
  // Hidden Skin is absent because product 99 is not installed. News has an empty version, and
  // items without a Size list 0.
  TRun run = Batch({organizer, "--update", "--list"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Main\tTool\t2.0.0.0\t" + std::to_string(kToolSize) +
                         "\nMain\tNews\t\t0\n"
                         "Skins\tBlue Skin\t1.0.0.0\t" +
                         std::to_string(kSkinSize) +
                         "\nSkins\tCorrupt Skin\t1.0.0.0\t0\nSkins\tSized Skin\t1.0.0.0\t0\n");
  EXPECT_EQ(run.err, "");
  // The catalogue files are kept beside the program, the groups dated.
  EXPECT_EQ(ReadAll(exeDir + "main0_2.toc"), Served("toc/main0_2.toc"));
  EXPECT_EQ(ReadAll(exeDir + "skins.toc"), Served("toc/skins.toc"));
  EXPECT_GT(RefreshDateOf(0), 0);
  EXPECT_GT(RefreshDateOf(8), 0);
  // The update fetched catalogues over HTTP, yet the counter log has no entry.
  EXPECT_EQ(Count(CounterLog(), "dac.cgi"), 0u) << "catalogue updates are not counted";

  // Listing again without --update reads the kept files.
  EXPECT_EQ(Batch({organizer, "--list"}).out, run.out);

  // The download lands under organizerDir because "<exe>" resolves to the installed product's
  // folder. The counter request below carries the download URL unescaped.
  run = Batch({organizer, "--get", "Blue Skin"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, organizerDir + "skins/blue.pwr\n");
  EXPECT_TRUE(ReadAll(organizerDir + "skins/blue.pwr") == Served("skins/blue.pwr"));
  // Counted once, with the URL as it is.
  EXPECT_EQ(Count(CounterLog(), "GET /cgi-bin/cgiwrap/quorvane/dac.cgi?dl=" + Server() +
                                    "/skins/blue.pwr HTTP/1.0"),
            1u)
      << CounterLog();

  // --to puts it elsewhere; an existing file is replaced.
  const std::string to = home.dir.Path() + "elsewhere.pwr";
  // A copy already sits at the --to path, and the batch run must replace it without a question.
  std::filesystem::copy_file(organizerDir + "skins/blue.pwr", to);
  run = Batch({organizer, "--get", "Blue Skin", "--to", to});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadAll(to) == Served("skins/blue.pwr"));
}

TEST_F(CatalogueServerTest, ACorruptedDownloadIsRefusedAndRemoved) {
  ASSERT_EQ(Batch({organizer, "--update"}).status, 0);
  struct Case {
    const char *title, *file, *reason;
  } cases[] = {
      {"Corrupt Skin", "skins/corrupt.pwr", "has SHA-256 "},
      {"Sized Skin", "skins/sized.pwr", "has 307207 bytes, the catalogue says 307206"},
  };
  // Each refusal names the downloaded file and the reason, says it was removed, and the file is
  // gone. The corrupt skin is still counted once, so the counter request comes before the check.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    const TRun run = Batch({organizer, "--get", c.title});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("Downloaded file ") + organizerDir + c.file),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("it was removed"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(organizerDir + c.file));
  }
  // Counted even though refused.
  EXPECT_EQ(Count(CounterLog(), "dl=" + Server() + "/skins/corrupt.pwr"), 1u);
}

TEST_F(CatalogueServerTest, ADamagedCatalogueFileLeavesTheOtherPagesLoaded) {
  const std::string good = Served("toc/skins.toc");
  // Half of skins.toc is served, and the good file is put back at once after the run, before any
  // assertion, so later tests get the whole file.
  served_->Write("toc/skins.toc", good.substr(0, good.size() / 2));
  const TRun run = Batch({organizer, "--update", "--list"});
  served_->Write("toc/skins.toc", good);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "fetchmate: Error loading contents file " + exeDir + "skins.toc\n");
  EXPECT_EQ(run.out, "Main\tTool\t2.0.0.0\t" + std::to_string(kToolSize) + "\nMain\tNews\t\t0\n");
}

TEST_F(CatalogueServerTest, AServerThatIsDownLeavesTheOldCatalogueAndDates) {
  ASSERT_EQ(Batch({organizer, "--update"}).status, 0);
  const std::string main = ReadAll(exeDir + "main0_2.toc"), skins = ReadAll(exeDir + "skins.toc");
  const double mainDate = RefreshDateOf(0), skinsDate = RefreshDateOf(8);
  const std::string listing = Batch({organizer, "--list"}).out;

  // A port from FreePort that no server listens on, so the connection fails.
  const std::string down = "http://127.0.0.1:" + std::to_string(FreePort());
  TRun run = Batch({organizer, "--server", down, "--update", "--list"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Unable to connect! Please check your Internet connection or try again "
                         "later. (Connection Failed)"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
  // The failed update leaves the kept files, the group dates and the listing as they were, and
  // removes its ".download" temporary file.
  EXPECT_TRUE(ReadAll(exeDir + "main0_2.toc") == main);
  EXPECT_TRUE(ReadAll(exeDir + "skins.toc") == skins);
  EXPECT_EQ(RefreshDateOf(0), mainDate);
  EXPECT_EQ(RefreshDateOf(8), skinsDate);
  EXPECT_EQ(Batch({organizer, "--list"}).out, listing);
  EXPECT_FALSE(std::filesystem::exists(exeDir + "main0_2.toc.download"));

  // Settings that are no address fail before anything is fetched.
  run = Batch({organizer, "--server", "ftp://127.0.0.1/", "--update"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "fetchmate: The catalogue server \"ftp://127.0.0.1/\" is not an http:// or "
                     "https:// address\n");
}

// A group no page shows (nothing of it installed, not shown empty) whose
// server is down: the update succeeds without it, its last copy and date
// stay, and the note names it. A shown group's server down still fails the
// update.
TEST_F(CatalogueServerTest, AServerThatIsDownFailsTheUpdateOnlyForAShownGroup) {
  const std::string down = "http://127.0.0.1:" + std::to_string(FreePort());
  // A fixed value that the fresh refresh dates of groups 0 and 8 must exceed, while group 9's date
  // must stay equal to it.
  const double extrasDate = 46000.5;
  TQVDlGroup extras;
  extras.Number = 9;
  extras.Title = "Extras";
  extras.FileName = "<exe>extras.toc";
  extras.URL = down + "/toc/extras.toc";
  extras.RefreshDate = extrasDate;
  // Group 9 is saved pointing at the down server, and its last copy is written beside the program.
  extras.Save();
  std::ofstream(exeDir + "extras.toc", std::ios::binary) << "the last copy";
  auto link = [](std::int32_t group, const std::string &title, const std::string &file,
                 const std::string &url, std::uint32_t flags) {
    TQVDlContents item;
    item.ItemType = kQVDlGroupLink;
    item.Group = group;
    item.Title = title;
    item.Required = "0";
    item.Flags = flags;
    item.LocalPath = "<exe>" + file;
    item.DownloadURL = url;
    return item;
  };
  TQVDlContents info;
  info.Title = "News";
  info.Required = "0";
  const std::string news = "Main\tNews\t\t0\n";
  const std::string skins = "Skins\tBlue Skin\t1.0.0.0\t" + std::to_string(kSkinSize) +
                            "\nSkins\tCorrupt Skin\t1.0.0.0\t0\nSkins\tSized Skin\t1.0.0.0\t0\n";

  // Extras is linked with flags 0 and nothing of it is installed, so no page shows it and its
  // failure only adds a note to err.
  WriteCatalogueFile(
      served_->File("toc/main0_2.toc"),
      {link(8, "Skins", "skins.toc", Server() + "/toc/skins.toc", kQVDlFlagShowEmpty),
       link(9, "Extras", "extras.toc", extras.URL, 0), info});
  TRun run = Batch({organizer, "--update", "--list"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "fetchmate: The table of contents \"Extras\" was not updated from " +
                         extras.URL +
                         " (Connection Failed); no page shows it, and its last copy is kept\n");
  EXPECT_EQ(run.out, news + skins);
  EXPECT_EQ(ReadAll(exeDir + "main0_2.toc"), Served("toc/main0_2.toc"));
  EXPECT_EQ(ReadAll(exeDir + "skins.toc"), Served("toc/skins.toc"));
  EXPECT_EQ(ReadAll(exeDir + "extras.toc"), "the last copy");
  EXPECT_FALSE(std::filesystem::exists(exeDir + "extras.toc.download"));
  EXPECT_GT(RefreshDateOf(0), extrasDate);
  EXPECT_GT(RefreshDateOf(8), extrasDate);
  EXPECT_EQ(RefreshDateOf(9), extrasDate);

  // A shown group's server down: the update fails.
  WriteCatalogueFile(
      served_->File("toc/main0_2.toc"),
      {link(8, "Skins", "skins.toc", Server() + "/toc/skins.toc", kQVDlFlagShowEmpty),
       link(10, "More Skins", "more.toc", down + "/toc/more.toc", kQVDlFlagShowEmpty), info});
  // More Skins has kQVDlFlagShowEmpty, so its failed fetch fails the whole update with status 1
  // and leaves neither a file nor a temporary file.
  run = Batch({organizer, "--update", "--list"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Unable to connect! Please check your Internet connection or try again "
                         "later. (Connection Failed)"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(exeDir + "more.toc"));
  EXPECT_FALSE(std::filesystem::exists(exeDir + "more.toc.download"));
}

TEST_F(CatalogueServerTest, BadArgumentsAndUnknownTitles) {
  // Bad combinations give status 2: --get without a title, --list with --get, and --to without
  // --get.
  EXPECT_EQ(Batch({"--get"}).status, 2);
  EXPECT_EQ(Batch({"--list", "--get", "x"}).status, 2);
  EXPECT_EQ(Batch({"--to", "/tmp/x", "--list"}).status, 2);
  ASSERT_EQ(Batch({organizer, "--update"}).status, 0);
  TRun run = Batch({organizer, "--get", "Hidden Skin"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "fetchmate: no item \"Hidden Skin\" in the catalogue\n");
  // News has no download URL, so --get reports nothing to download rather than an unknown title.
  run = Batch({organizer, "--get", "News"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "fetchmate: \"News\" has nothing to download\n");
}

// ---- FTP

class CatalogueFTPTest : public CatalogueServerTest {
protected:
  // The FTP tests read the tool item from the catalogue, so an update runs first, but only when
  // neither server was skipped.
  void SetUp() override {
    CatalogueServerTest::SetUp();
    if (!vsftpdFailure_.empty()) {
      QV_SKIP_OR_FAIL_IN_CI("vsftpd could not start: " + vsftpdFailure_);
    }
    if (!IsSkipped()) {
      ASSERT_EQ(Batch({organizer, "--update"}).status, 0);
    }
  }
};

TEST_F(CatalogueFTPTest, ADownloadCutByTheServerResumesToIdenticalBytes) {
  // The assistant is used directly instead of through the batch, so the test can hook the dialog's
  // callbacks.
  TQVDlAssistant assistant;
  assistant.ExeFolder = exeDir;
  assistant.CatalogueServer = Server();
  assistant.Start(organizer);
  const TQVDlContents *tool = nullptr;
  for (const TQVDlContents &item : assistant.MainBox().Items)
    if (item.Title == "Tool") tool = &item;
  ASSERT_NE(tool, nullptr);
  const std::string target = exeDir + "tool.bin";
  TQVDownloadDlg &dialog = assistant.Dialog;
  std::vector<std::string> errors, statuses;
  bool resumeShown = false;
  dialog.View.ShowError = [&](const std::string &m) { errors.push_back(m); };
  dialog.View.ResumeButton = [&](bool visible, bool enabled) { resumeShown = visible && enabled; };
  bool cut = false;
  dialog.View.Status = [&](const std::string &s) {
    statuses.push_back(s);
    // The server dies partway: its processes are killed, the connections
    // close under the transfer.
    if (!cut && dialog.Received() > 4 * 1024 * 1024) {
      // The flag makes the stop happen once, even though statuses keep arriving after the cut.
      cut = true;
      vsftpd_->Stop();
    }
  };
  TQVDownloadJob job;
  job.FTPHost = tool->FTPServer;
  job.URL = tool->DownloadURL;
  job.Target = target;
  job.ExpectedSize = tool->Size;
  job.Integrity = tool->Integrity();
  // An FTP failure keeps the dialog open for Resume, so Execute returns without mrOk, and the
  // state is Failed with Resume enabled.
  EXPECT_NE(dialog.Execute(job), mrOk);
  ASSERT_TRUE(cut);
  EXPECT_EQ(dialog.State(), TQVDlState::Failed);
  EXPECT_TRUE(dialog.CanResume());
  EXPECT_TRUE(resumeShown);
  EXPECT_EQ(errors, std::vector<std::string>{kQVUnableToConnect});
  // The partial file is longer than the 4 MiB cut point and shorter than the whole tool, which
  // proves the transfer stopped partway.
  const auto partial = std::filesystem::file_size(target);
  EXPECT_GT(partial, 4u * 1024 * 1024);
  EXPECT_LT(partial, kToolSize);

  // The server is back on the same port: Resume continues from the file's size.
  ASSERT_EQ(StartVsftpd(*vsftpd_, folder_->Path() + "ftp", served_->Path(), ftpPort_), "");
  // The statuses are cleared so that only the resumed transfer's texts are checked.
  statuses.clear();
  dialog.Resume();
  EXPECT_EQ(dialog.ModalResult(), mrOk) << dialog.Reason();
  // Resume continued from the partial file's size and ended with the bytes the server serves.
  EXPECT_EQ(dialog.ResumeOffset(), static_cast<std::int64_t>(partial));
  EXPECT_TRUE(ReadAll(target) == Served("pub/tool.bin"));
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), TQVDownloadDlg::ProgressText(kToolSize, kToolSize));
  EXPECT_EQ(errors.size(), 1u) << "a successful resume shows nothing";
}

TEST_F(CatalogueFTPTest, AnExistingFileIsResumedAndCheckedBeforeUse) {
  // "<tmp>" resolves to the private home's tmp folder, and the existing file there is resumed
  // without any question.
  const std::string target = home.dir.Path() + "tmp/tool.bin";
  const std::string data = Served("pub/tool.bin");
  {
    SCOPED_TRACE("a true prefix");
    std::ofstream(target, std::ios::binary) << data.substr(0, 1000001);
    const TRun run = Batch({organizer, "--get", "Tool"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadAll(target) == data);
  }
  {
    SCOPED_TRACE("a prefix with a wrong byte: refused after the resume");
    std::string bad = data.substr(0, 1000001);
    // Flipping one bit of byte 500 keeps the length, so the resume appends the rest and only the
    // SHA-256 check refuses and removes the file.
    bad[500] = static_cast<char>(bad[500] ^ 1);
    std::ofstream(target, std::ios::binary) << bad;
    const TRun run = Batch({organizer, "--get", "Tool"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("has SHA-256"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}

TEST_F(CatalogueFTPTest, TheQuestionForAnExistingFile) {
  const std::string target = exeDir + "tool.bin";
  // A 5-byte file, so the question must quote 5 bytes against the job's ExpectedSize of 4096.
  std::ofstream(target, std::ios::binary) << "12345";
  TQVDlAssistant assistant;
  assistant.ExeFolder = exeDir;
  assistant.CatalogueServer = Server();
  assistant.Start(organizer);
  TQVDownloadDlg &dialog = assistant.Dialog;
  std::string asked;
  std::size_t buttons = 0;
  dialog.View.AskExisting = [&](const std::string &message, const TQVMsgButtons &b) {
    asked = message;
    buttons = b.size();
    // Choosing Cancel ends Execute with mrCancel and leaves the existing file untouched.
    return mrCancel;
  };
  TQVDownloadJob job;
  job.FTPHost = "127.0.0.1:" + std::to_string(ftpPort_);
  job.URL = "pub/tool.bin";
  job.Target = target;
  job.ExpectedSize = 4096;
  EXPECT_EQ(dialog.Execute(job), mrCancel);
  EXPECT_EQ(asked, "File " + target +
                       " already exists\r\n\r\nReplace existing file (5 bytes)\r\n"
                       "with new file (4096 bytes) ?");
  EXPECT_EQ(buttons, 3u); // Overwrite, Resume, Cancel
  EXPECT_EQ(ReadAll(target), "12345");

  // HTTP offers Overwrite and Cancel only.
  job.FTPHost.clear();
  // HTTP asks about an existing file only when AskOverwrite is set, and then offers two buttons
  // instead of FTP's three.
  job.URL = Server() + "/skins/blue.pwr";
  job.AskOverwrite = true;
  EXPECT_EQ(dialog.Execute(job), mrCancel);
  EXPECT_EQ(buttons, 2u);
  EXPECT_EQ(ReadAll(target), "12345");
}

// ---- through tinyproxy

TEST_F(CatalogueServerTest, DownloadsThroughTheProxy) {
  TServerProcess proxy;
  TempDir proxyFolder;
  const int proxyPort = FreePort();
  // Each proxy test starts its own tinyproxy, so its log holds only this run's requests.
  const std::string failure = StartTinyproxy(proxy, proxyFolder.Path(), proxyPort);
  if (!failure.empty()) {
    QV_SKIP_OR_FAIL_IN_CI("tinyproxy could not start: " + failure);
  }
  {
    TQVProxySettings settings;
    settings.Enabled = true;
    settings.HTTPHost = "127.0.0.1";
    settings.HTTPPort = proxyPort;
    // The proxy settings are saved, and the batch run after this block uses them for its requests.
    settings.Save();
  }
  TRun run = Batch({organizer, "--update", "--get", "Blue Skin"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadAll(organizerDir + "skins/blue.pwr") == Served("skins/blue.pwr"));
  const std::string log = ReadAll(proxyFolder.File("tinyproxy.log"));
  // A GET with the absolute URL in the proxy's log shows that the request went through the proxy.
  EXPECT_NE(log.find("GET " + Server() + "/toc/main0_2.toc"), std::string::npos) << log;
  EXPECT_NE(log.find("GET " + Server() + "/skins/blue.pwr"), std::string::npos) << log;

  // Settings that cannot work are not used, and the run says so.
  TQVProxySettings bad;
  // Port 0 is outside 1 to 65535, so the settings are ignored, the run still succeeds, and err
  // says why.
  bad.Enabled = true;
  bad.HTTPHost = "127.0.0.1";
  bad.HTTPPort = 0;
  bad.Save();
  run = Batch({organizer, "--list"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "fetchmate: proxy settings not used: The HTTP proxy port 0 is not 1 to 65535\n");
}

// ---- a hostile catalogue

// A server whose catalogue aims its items, its group links (of groups no
// page shows) and its newer setup at the places a download never goes: the
// autostart folder, the registry's store, the assistant's own program, the
// system's programs. Nothing is requested from the server for them, nothing
// written, and each refusal names the item and the place.
class HostileCatalogueTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    served_ = std::make_unique<TempDir>();
    folder_ = std::make_unique<TempDir>();
    std::filesystem::create_directories(served_->Path() + "toc");
    std::filesystem::create_directories(served_->Path() + "evil");
    served_->Write("evil/payload", "[Desktop Entry]\nExec=sh -c 'touch /tmp/pwned'\n");
    std::filesystem::permissions(served_->Path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    port_ = FreePort();
    nginx_ = std::make_unique<TServerProcess>();
    TNginxOptions options;
    options.Extra = "  access_log " + folder_->File("access.log") + ";";
    failure_ = StartNginx(*nginx_, folder_->Path(), served_->Path(), port_, options);
    std::vector<TQVDlContents> items;
    for (const Target &t : kTargets) {
      TQVDlContents link;
      link.ItemType = kQVDlGroupLink;
      link.Group = t.group;
      link.Title = t.title;
      link.Required = "0"; // no flag: a group no page shows
      link.LocalPath = t.local;
      link.DownloadURL = Server() + "/evil/payload";
      items.push_back(link);
      TQVDlContents item;
      item.Title = t.title;
      item.Required = "0";
      item.ItemType = kQVDlProgram;
      item.Version = "9.0.0.0";
      item.Product = 12;
      item.LocalPath = t.local;
      item.DownloadURL = Server() + "/evil/payload";
      items.push_back(item);
    }
    WriteCatalogueFile(served_->File("toc/main0_2.toc"), items);
  }
  static void TearDownTestSuite() {
    nginx_.reset();
    served_.reset();
    folder_.reset();
  }
  void SetUp() override {
    if (!failure_.empty()) {
      QV_SKIP_OR_FAIL_IN_CI("nginx could not start: " + failure_);
    }
    RefreshFolders();
    // The root is canonical so that the resolved paths in the refusal messages match the expected
    // text exactly.
    root = std::filesystem::canonical(home.dir.Path()).string() + "/";
    exeDir = root + "assistant/";
    config = root + "home/.config/";
    std::filesystem::create_directories(exeDir);
    // A file with known contents and owner permissions, which ExpectNothingWritten checks is
    // unchanged afterwards.
    std::ofstream(exeDir + "fetchmate") << "the assistant";
    std::filesystem::permissions(exeDir + "fetchmate", std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    home.env.Set("HOME", "/nonexistent-after-test");
    RefreshFolders();
  }
  static std::string Server() { return "http://127.0.0.1:" + std::to_string(port_); }
  // Nothing of the hostile catalogue's targets exists, and the server was
  // never asked for the payload.
  void ExpectNothingWritten() {
    // None of the four places may exist or change: the autostart folder, the registry store, the
    // program file and /usr/bin/evil.
    EXPECT_FALSE(std::filesystem::exists(config + "autostart"));
    EXPECT_FALSE(std::filesystem::exists(config + "quorvane/registry.db"));
    EXPECT_FALSE(std::filesystem::exists("/usr/bin/evil"));
    EXPECT_EQ(ReadAll(exeDir + "fetchmate"), "the assistant");
    // The log holds the catalogue's requests, so it is written, and none
    // for the payload.
    const std::string log = ReadAll(folder_->File("access.log"));
    // The catalogue request must be in the log, so the absence of "/evil/" means the payload was
    // never requested.
    EXPECT_NE(log.find("GET /toc/main0_2.toc"), std::string::npos) << log;
    EXPECT_EQ(log.find("/evil/"), std::string::npos) << log;
  }
  // "... was refused: PATH REASON" for each target, the path resolved in
  // this home.
  std::string Place(const char *local) const {
    // Any local path not matched above is the "<sys>" target, which resolves to /usr/bin/evil.
    const std::string l = local;
    if (l == "<appdata>autostart/evil.desktop") return config + "autostart/evil.desktop";
    if (l == "<appdata>quorvane/registry.db") return config + "quorvane/registry.db";
    if (l == "<exe>fetchmate") return exeDir + "fetchmate";
    return "/usr/bin/evil";
  }

  struct Target {
    std::int32_t group;
    const char *title, *local;
  };
  // Groups 9 to 12 are distinct, so each link makes a group of its own.
  static constexpr Target kTargets[] = {
      {9, "Autostart", "<appdata>autostart/evil.desktop"},
      {10, "Registry", "<appdata>quorvane/registry.db"},
      {11, "Assistant", "<exe>fetchmate"},
      {12, "System", "<sys>evil"},
  };

  PrivateHome home;
  std::string root, exeDir, config;
  static inline std::unique_ptr<TempDir> served_, folder_;
  static inline std::unique_ptr<TServerProcess> nginx_;
  static inline int port_ = 0;
  static inline std::string failure_;
};

TEST_F(HostileCatalogueTest, GroupLinksAndItemsAreRefusedBeforeAnythingIsFetched) {
  std::ostringstream out, err;
  // No organizer argument is given, and the server comes from --server; the hidden groups'
  // refusals do not fail the update.
  const int status =
      RunDownloadAssistantBatch({"--server", Server(), "--update", "--list"}, out, err, exeDir);
  EXPECT_EQ(status, 0) << err.str();
  // Each hidden group's file is refused once, as the update reads the links;
  // the main catalogue itself arrives.
  for (const Target &t : kTargets) {
    SCOPED_TRACE(t.title);
    const std::string refusal = std::string("fetchmate: The table of contents \"") + t.title +
                                "\" was refused: " + Place(t.local) +
                                " is not a .toc file in the catalogue folder " + exeDir + "\n";
    // Exactly one refusal per target shows that each link is checked once, as the update reads it.
    EXPECT_EQ(Count(err.str(), refusal), 1u) << err.str();
  }
  EXPECT_TRUE(std::filesystem::exists(exeDir + "main0_2.toc"));
  ExpectNothingWritten();

  for (const Target &t : kTargets) {
    SCOPED_TRACE(t.title);
    std::ostringstream getOut, getErr;
    // Each --get fails with status 1 and prints nothing on out, and the refusal names the resolved
    // place.
    EXPECT_EQ(RunDownloadAssistantBatch({"--get", t.title}, getOut, getErr, exeDir), 1);
    const std::string expected =
        std::string("fetchmate: The download \"") + t.title + "\" was refused: " + Place(t.local) +
        " is not in the product's folder, the temporary folder, documents or downloads\n";
    EXPECT_NE(getErr.str().find(expected), std::string::npos) << getErr.str();
    EXPECT_EQ(getOut.str(), "");
  }
  ExpectNothingWritten();
}

TEST_F(HostileCatalogueTest, TheVersionChecksNewerSetupIsRefused) {
  // TQVDlAssistant supplies a dialog wired to its transfer components, which the version check
  // borrows.
  TQVDlAssistant transfer; // the download dialog with its transfer components
  TQVVersionCheck check(transfer.Dialog);
  std::vector<std::string> shown;
  transfer.Dialog.View.ShowError = [&](const std::string &m) { shown.push_back(m); };
  check.Server = Server();
  check.CatalogueFile = root + "qvui/main0_2.toc";
  check.Product = 12;
  check.Version = "1.0.0.0";
  check.ExeFolder = root + "setup/";
  std::filesystem::create_directories(check.ExeFolder);
  ASSERT_TRUE(check.FetchCatalogue()) << transfer.Dialog.Reason();
  ASSERT_TRUE(check.FindNewer());
  // The first of the equal versions: the autostart entry.
  EXPECT_EQ(check.Newer->Title, "Autostart");
  std::string path, refusal;
  // DownloadNewer raises EQVDlUnsafePath before any transfer, leaving path empty and calling no
  // error callback.
  try {
    check.DownloadNewer(path);
  } catch (const EQVDlUnsafePath &e) {
    refusal = e.what();
  }
  EXPECT_EQ(refusal, "The download \"Autostart\" was refused: " + config +
                         "autostart/evil.desktop is not in the product's folder, the temporary "
                         "folder, documents or downloads");
  EXPECT_EQ(path, "");
  EXPECT_TRUE(shown.empty());
  ExpectNothingWritten();
}

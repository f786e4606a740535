// The Download Assistant's windows on real widgets: the pages and panels from
// catalogue files on disk, a download through the dialog from nginx on
// 127.0.0.1 with its progress, signed catalogues from tocbuild to a started
// program (and a tampered and an unsigned one), the proxy and reminder option
// windows with the registry values they keep. Each window writes a screenshot.
#include "setup/ui/DlForm.h"
#include "foundation/QVReminderSchedule.h"
#include "setup/ui/DlProgram.h"
#include "setup/ui/OptionsForm.h"
#include "setup/ui/ProxyForm.h"
#include "setup/ui/QVDlPanel.h"
#include "setup/ui/QVDownloadDlgForm.h"

#include "foundation/QVDates.h"
#include "foundation/QVHost.h"
#include "foundation/QVPaths.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStrings.h"
#include "platform/NamedMutex.h"
#include "setup/catalogue/QVDlFile.h"
#include "setup/catalogue/QVDlIntegrity.h"
#include "setup/catalogue/QVDlSignature.h"
#include "setup/engine/QVSetupRun.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RealServers.h"
#include "testsupport/TestSupport.h"
#include "testsupport/WidgetSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <sstream>

namespace {

// Item copies this number into Required, and the fixture writes it as the Data value of the
// registered installation, so entries made by Item require the product the fixture registers.
constexpr int kOrganizer = 12; // the installed product the items require

// A 100 x 75 picture as a Windows bitmap, drawn by ImageMagick.
std::string Picture(const TempDir &dir) {
  // The file goes into the test's own folder, and its bytes are returned, not its path.
  const std::string file = dir.File("picture.bmp");
  const std::string command =
      "convert -size 100x75 gradient:'#3050a0-#e0c060' BMP3:'" + file + "' 2>/dev/null";
  // Any nonzero exit of the convert command gives an empty picture instead of an exception; the
  // first test's HasPicture expectation then fails rather than this helper.
  if (std::system(command.c_str()) != 0) return {};
  return ReadAll(file);
}

// Each test gets a PrivateHome with two folders under it, one passed to the form as its executable
// folder and one registered as the installed organizer, plus a message hook that records every
// message and answers with the answer field.
class DlFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    RefreshFolders();
    // Both folder paths end in a slash, so file names are appended directly, as in exeDir +
    // "main0_2.toc".
    exeDir = home.dir.Path() + "assistant/";
    organizerDir = home.dir.Path() + "penwick/";
    std::filesystem::create_directories(exeDir);
    std::filesystem::create_directories(organizerDir);
    TQVRegistry reg;
    // The key is kQVInstalledDataKey plus SafeProgramName of the organizer's program path; the
    // tests start the form with that same path, organizerDir + "penwick".
    reg.OpenKey(std::string(kQVInstalledDataKey) + SafeProgramName(organizerDir + "penwick"), true);
    reg.WriteInteger("Group", 0);
    reg.WriteInteger("Data", kOrganizer);
    reg.WriteString("PathInstall", "Penwick Lite");
    // The installed version; the first test gives an item this same version and expects it to be
    // hidden.
    reg.WriteString("Ver", "3.5.0.1");
    // Maps the PathInstall name written just above to organizerDir; the download tests expect a
    // LocalPath beginning "<exe>" to land in organizerDir, not in exeDir.
    reg.OpenKey(kQVInstallKey, true);
    reg.WriteString("Penwick Lite", organizerDir);
    // Every message is kept in order and answered with answer; tests compare messages exactly, so
    // an unexpected extra message fails them.
    Host().MessageDialog = [this](const std::string &message, const std::string &, int,
                                  const TQVMsgButtons &, int) {
      messages.push_back(message);
      return answer;
    };
  }

  static TQVDlContents Item(const std::string &title, const std::string &description) {
    TQVDlContents item;
    item.Title = title;
    item.Description = description;
    item.Version = "1.0.0.0";
    item.Required = std::to_string(kOrganizer);
    return item;
  }

  PrivateHome home;
  TQVHostRestorer hostRestorer;
  std::string exeDir, organizerDir;
  std::vector<std::string> messages;
  // mrNo by default, so a question about starting a program is declined unless a test sets mrYes.
  int answer = mrNo;
};

// Five entries go into the main catalogue but two panels are expected: the installed product at
// its installed version and the excluded entry are left out, and the group link becomes the second
// tab.
TEST_F(DlFormTest, PagesShowTheShownItemsAsPanels) {
  TQVDlContents skin = Item("Blue Skin", "A cool blue cover for your book.");
  skin.Picture = Picture(home.dir);
  // 3320949 bytes is shown as "3.17 MB": 3320949 / 1048576 is about 3.167, which rounds to 3.17.
  skin.Size = 3320949;
  skin.InfoURL = "http://127.0.0.1:9/blue.html";
  skin.DownloadURL = "http://127.0.0.1:9/blue.pwr";
  skin.LocalPath = "<exe>blue.pwr";
  // Runs of 60 and 600 letters with no space inside them, then 40 more short phrases, make a
  // description far longer than the first one, so its panel is expected to be taller.
  TQVDlContents news = Item("News", std::string(60, 'w') + " " + std::string(600, 'x'));
  news.Required = "0";
  for (int i = 0; i < 40; ++i)
    news.Description += " and more words";
  TQVDlContents installed = Item("Penwick Lite", "The organizer itself.");
  installed.Product = kOrganizer;
  installed.Version = "3.5.0.1"; // the installed version: hidden
  TQVDlContents excluded = Item("Old Skin", "Not for this organizer.");
  // Excluding kOrganizer, the product the fixture registers, is what keeps this entry off the
  // page.
  excluded.Excluded = std::to_string(kOrganizer);
  TQVDlContents link;
  // A group link with the show-empty flag; its local file is written just below, so the Skins page
  // has an item without anything being fetched.
  link.ItemType = kQVDlGroupLink;
  link.Group = 8;
  link.Title = "Skins";
  link.Required = "0";
  link.Flags = kQVDlFlagShowEmpty;
  link.LocalPath = "<exe>skins.toc";
  link.DownloadURL = "http://127.0.0.1:9/toc/skins.toc";
  WriteCatalogueFile(exeDir + "main0_2.toc", {skin, installed, news, excluded, link});
  WriteCatalogueFile(exeDir + "skins.toc", {Item("Green Skin", "Green as spring.")});

  TDlForm form("http://127.0.0.1:9", exeDir);
  // The program path is passed in double quotes here and unquoted in the other tests; both are
  // expected to find the registered organizer.
  form.Start("\"" + organizerDir + "penwick\"");
  form.resize(720, 520);
  form.show();
  Settle();
  ASSERT_EQ(form.Pages()->count(), 2);
  EXPECT_EQ(form.Pages()->tabText(0), "Main");
  EXPECT_EQ(form.Pages()->tabText(1), "Skins");
  TQVDownloadBoxView *main = form.PageBox(0);
  ASSERT_EQ(main->Count(), 2);
  TQVDlPanel *blue = main->ItemPanel(0), *wordy = main->ItemPanel(1);
  EXPECT_EQ(blue->Item().Title, "Blue Skin");
  EXPECT_EQ(wordy->Item().Title, "News");
  EXPECT_TRUE(blue->HasPicture());
  EXPECT_FALSE(wordy->HasPicture());
  EXPECT_EQ(blue->DownloadLink()->text(), "Download (3.17 MB)");
  EXPECT_EQ(blue->DownloadLink()->toolTip(), "Requires Internet connection");
  EXPECT_TRUE(blue->ReadMoreLink()->isVisibleTo(blue));
  EXPECT_FALSE(wordy->ReadMoreLink()->isVisibleTo(wordy)); // no information page
  EXPECT_FALSE(wordy->DownloadLink()->isVisibleTo(wordy)); // nothing to download
  // Stacked as wide as the box, the long description making its panel taller.
  EXPECT_EQ(blue->width(), main->viewport()->width());
  EXPECT_EQ(wordy->y(), blue->y() + blue->height());
  EXPECT_GT(wordy->height(), blue->height());
  // A click selects one panel at a time.
  QTest::mouseClick(blue, Qt::LeftButton, {}, QPoint(200, 10));
  QTest::mouseClick(wordy, Qt::LeftButton, {}, QPoint(200, 10));
  EXPECT_FALSE(blue->Selected());
  EXPECT_TRUE(wordy->Selected());
  EXPECT_EQ(main->SelectedIndex(), 1);
  // One update button per page, hence two; "Never" because no catalogue has been fetched yet.
  for (QPushButton *button : form.UpdateButtons())
    EXPECT_EQ(button->text(), "Update Table of Contents (Last Updated: Never)");
  EXPECT_EQ(form.UpdateButtons().size(), 2u);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(WriteScreenshot(form, "download-assistant"));
  form.Pages()->setCurrentIndex(1);
  ASSERT_EQ(form.PageBox(1)->Count(), 1);
  EXPECT_EQ(form.PageBox(1)->ItemPanel(0)->Item().Title, "Green Skin");
}

// Group 8 is registered in the registry instead of through a link entry, and its file holds plain
// text, so loading it must report one error while the main page still loads its item.
TEST_F(DlFormTest, ADamagedCatalogueFileIsReportedAndTheOthersLoad) {
  WriteCatalogueFile(exeDir + "main0_2.toc", {Item("Blue Skin", "Blue.")});
  {
    TQVRegistry reg;
    reg.OpenKey(std::string(kQVGroupDataKey) + "8", true);
    reg.WriteString("FileName", "<exe>skins.toc");
    reg.WriteString("URL", "http://127.0.0.1:9/toc/skins.toc");
    reg.WriteString("Title", "Skins");
    // With ShowEmpty set, the Skins page is still expected as a tab, holding no items.
    reg.WriteBool("ShowEmpty", true);
  }
  std::ofstream(exeDir + "skins.toc", std::ios::binary) << "not a catalogue";
  TDlForm form("http://127.0.0.1:9", exeDir);
  form.Start("");
  ASSERT_EQ(messages.size(), 1u);
  // rfind with position 0 only tries a match at index 0, so comparing the result with 0 checks
  // that the message starts with the text.
  EXPECT_EQ(messages[0].rfind("Error loading contents file ", 0), 0u) << messages[0];
  ASSERT_EQ(form.Pages()->count(), 2);
  EXPECT_EQ(form.PageBox(0)->Count(), 1);
  EXPECT_EQ(form.PageBox(1)->Count(), 0);
}

// A download through the dialog, from nginx: progress runs to the end, the
// file is written where the item says, and an item that can be started asks.
TEST_F(DlFormTest, TheDownloadLinkFetchesTheItemThroughTheDialog) {
  TempDir served;
  // 6 * 1024 * 1024 + 5 = 6291461 bytes, which is also the number the status text must show at the
  // end.
  const std::string bytes = RandomBytes(6 * 1024 * 1024 + 5, 9);
  served.Write("tool.bin", bytes);
  // Adds every permission for all users to the served folder so the server process can read the
  // file in it.
  std::filesystem::permissions(served.Path(), std::filesystem::perms::all,
                               std::filesystem::perm_options::add);
  TempDir config;
  TServerProcess nginx;
  const int port = FreePort();
  // StartNginx returns an empty string on success and a description otherwise; without a server
  // the test is skipped, or failed when running in CI.
  if (const std::string failure = StartNginx(nginx, config.Path(), served.Path(), port);
      !failure.empty()) {
    QV_SKIP_OR_FAIL_IN_CI("nginx could not start: " + failure);
  }
  const std::string server = "http://127.0.0.1:" + std::to_string(port);
  TQVDlContents tool = Item("Tool", "A handy tool.");
  tool.ItemType = kQVDlProgram;
  tool.Size = static_cast<std::uint32_t>(bytes.size());
  tool.DownloadURL = server + "/tool.bin";
  tool.LocalPath = "<exe>tools/tool.bin";
  // Size and SHA-256 of the exact bytes being served, attached to the entry so the downloaded file
  // can be checked against them.
  TQVDlIntegrity integrity;
  integrity.Size = static_cast<std::int64_t>(bytes.size());
  integrity.SHA256 = BytesSHA256(bytes);
  tool.SetIntegrity(integrity);
  WriteCatalogueFile(exeDir + "main0_2.toc", {tool});

  TDlForm form(server, exeDir);
  form.Start(organizerDir + "penwick");
  form.show();
  TQVDownloadDlgForm &dialog = form.DownloadDialog();
  std::vector<int> percents;
  bool shot = false;
  // The original Progress callback is kept and called first, so the dialog still updates; the
  // wrapper then records each percent and, once, at 30 percent or more, checks the dialog
  // mid-transfer and writes its screenshot.
  auto progress = form.Assistant().Dialog.View.Progress;
  form.Assistant().Dialog.View.Progress = [&](int percent) {
    progress(percent);
    percents.push_back(percent);
    if (!shot && percent >= 30) {
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_TRUE(dialog.Animation()->Active());
      EXPECT_FALSE(dialog.ResumeButton()->isVisible()); // HTTP never resumes
      EXPECT_TRUE(WriteScreenshot(dialog, "download-dialog"));
      shot = true;
    }
  };
  TQVDlPanel *panel = form.PageBox(0)->ItemPanel(0);
  ASSERT_NE(panel, nullptr);
  QLabel *link = panel->DownloadLink();
  // Clicks 6 pixels in, halfway down the label, on the start of the link's text.
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, link->height() / 2));
  Settle();
  EXPECT_TRUE(shot);
  // Everything from here on assumes Settle returned after the transfer ended and the dialog
  // closed.
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(dialog.Bar()->value(), 100);
  // With 6291461 bytes served this reads "6291461 bytes out of 6291461 transferred".
  EXPECT_EQ(dialog.StatusLabel()->text().toStdString(),
            std::to_string(bytes.size()) + " bytes out of " + std::to_string(bytes.size()) +
                " transferred");
  EXPECT_EQ(ReadAll(organizerDir + "tools/tool.bin"), bytes);
  // The catalogue is not signed: the program is kept, not offered to start.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("The program " + organizerDir +
                                  "tools/tool.bin was saved but not "
                                  "started: the catalogue it came from is not signed",
                              0),
            0u)
      << messages[0];
}

// The maker's side and server: tocbuild makes the key and the catalogue,
// nginx on 127.0.0.1 serves it with a program that leaves a marker file
// holding its arguments when it runs.
class TSignedMaker {
public:
  // The constructor body uses port, whose default member initializer has already picked a free
  // one; a failure to start the server is kept in failure for each test to check.
  explicit TSignedMaker(const std::string &markerFile) {
    std::filesystem::create_directories(served.Path() + "toc");
    std::filesystem::create_directories(served.Path() + "pub");
    std::filesystem::permissions(served.Path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    // A shell script that writes all its arguments, one line, into markerFile; the file appearing
    // is the proof that it ran.
    served.Write("pub/marker-tool", "#!/bin/sh\necho \"$@\" > '" + markerFile + "'\n");
    failure = StartNginx(nginx, config.Path(), served.Path(), port);
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port); }
  // tocbuild --make-key; the public key's text ("" when it failed).
  std::string MakeKey() {
    const std::string command =
        std::string(TOCBUILD_PROGRAM) + " --make-key '" + keys.File("maker") + "' >/dev/null";
    return std::system(command.c_str()) == 0 ? Trim(ReadAll(keys.File("maker.pub")))
                                             : std::string();
  }
  // The main catalogue with the marker tool (a program that requires the
  // organizer), signed when sign is set; "" or what went wrong.
  std::string Catalogue(bool sign) {
    // The params value is what the started program should receive; the signed test expects the
    // marker file to hold exactly that argument and a newline.
    served.Write("toc.txt",
                 "[item]\ntitle = Marker Tool\ntype = 1\nrequired = " + std::to_string(kOrganizer) +
                     "\nversion = 1.0.0.0\nurl = " + Address() +
                     "/pub/marker-tool\nlocal = <exe>marker-tool\n"
                     "params = <param>--from-fetchmate</param>\n"
                     "file = pub/marker-tool\n");
    // Without sign the same source is built unsigned; both write toc/main0_2.toc under the served
    // folder.
    const std::string command =
        std::string(TOCBUILD_PROGRAM) + (sign ? " --sign '" + keys.File("maker.key") + "'" : "") +
        " '" + served.File("toc.txt") + "' '" + served.File("toc/main0_2.toc") + "' >/dev/null";
    return std::system(command.c_str()) == 0 ? "" : "tocbuild failed: " + command;
  }

  TempDir served, config, keys;
  TServerProcess nginx;
  int port = FreePort();
  std::string failure;
};

// Stores the given text as the catalogue key under kQVAssistantKey, where the tests put the public
// key that tocbuild made.
void InstallCatalogueKey(const std::string &text) {
  TQVRegistry reg;
  reg.OpenKey(kQVAssistantKey, true);
  reg.WriteString(kQVCatalogueKeyValue, text);
}

// Polls up to 100 times with Settle(20) between reads, because the started program runs on its own
// and writes the file some time later; returns the first nonempty contents, or "" if none appears.
std::string WaitForFile(const std::string &path) {
  std::string bytes;
  for (int i = 0; i < 100 && bytes.empty(); ++i) {
    Settle(20);
    bytes = ReadAll(path);
  }
  return bytes;
}

// From tocbuild --sign to a started program: the key made by tocbuild is the
// one the registry holds, "Update Table of Contents" fetches the signed
// catalogue, the download link fetches the program, and Yes starts it.
TEST_F(DlFormTest, AProgramFromASignedCatalogueIsStarted) {
  const std::string marker = home.dir.File("marker");
  TSignedMaker maker(marker);
  if (!maker.failure.empty()) QV_SKIP_OR_FAIL_IN_CI("nginx could not start: " + maker.failure);
  const std::string key = maker.MakeKey();
  // The public key text from tocbuild is expected to be 64 characters; an empty string here means
  // MakeKey failed.
  ASSERT_EQ(key.size(), 64u);
  ASSERT_EQ(maker.Catalogue(true), "");
  InstallCatalogueKey(key);

  TDlForm form(maker.Address(), exeDir);
  form.Start(organizerDir + "penwick");
  form.show();
  EXPECT_EQ(form.PageBox(0)->Count(), 0) << "nothing fetched yet";
  // UpdateContents fetches the signed catalogue from maker.Address, the address the form was built
  // with.
  ASSERT_TRUE(form.UpdateContents());
  ASSERT_EQ(form.PageBox(0)->Count(), 1);
  EXPECT_EQ(form.PageBox(0)->Box().Signature, TQVDlSignature::Verified);
  EXPECT_EQ(form.PageNote(0), nullptr) << "a verified page has no note";
  // The streamed message is only evaluated when the expectation fails, so messages[0] is only read
  // when messages is not empty.
  EXPECT_TRUE(messages.empty()) << messages[0];

  answer = mrYes;
  QLabel *link = form.PageBox(0)->ItemPanel(0)->DownloadLink();
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, link->height() / 2));
  Settle();
  const std::string program = organizerDir + "marker-tool";
  ASSERT_EQ(messages, std::vector<std::string>{"Do you want to start application " + program});
  // The script echoes its arguments, so the file holds the params argument followed by a newline.
  EXPECT_EQ(WaitForFile(marker), "--from-fetchmate\n");
}

// Yes to a program from a signed catalogue that then does not start: the
// window says which file, that it is saved there, and why.
TEST_F(DlFormTest, AProgramThatDoesNotStartAfterYesIsNamedWithTheReason) {
  TSignedMaker maker(home.dir.File("marker"));
  if (!maker.failure.empty()) QV_SKIP_OR_FAIL_IN_CI("nginx could not start: " + maker.failure);
  // Replaces the script with bytes the system cannot execute, before the catalogue is built and
  // signed, so the signature still holds and only the start fails.
  maker.served.Write("pub/marker-tool", std::string("PK\x03\x04\x14\0\0\0", 8));
  const std::string key = maker.MakeKey();
  ASSERT_EQ(key.size(), 64u);
  ASSERT_EQ(maker.Catalogue(true), "");
  InstallCatalogueKey(key);

  TDlForm form(maker.Address(), exeDir);
  form.Start(organizerDir + "penwick");
  form.show();
  ASSERT_TRUE(form.UpdateContents());
  ASSERT_EQ(form.PageBox(0)->Count(), 1);
  answer = mrYes;
  QLabel *link = form.PageBox(0)->ItemPanel(0)->DownloadLink();
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, link->height() / 2));
  Settle();
  const std::string program = organizerDir + "marker-tool";
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Do you want to start application " + program,
                          "The program " + program +
                              " was saved but could not be started: it is not a program this "
                              "system can run (Exec format error)."}));
  // The file is still saved, byte for byte, even though it could not be started.
  EXPECT_EQ(ReadAll(program), std::string("PK\x03\x04\x14\0\0\0", 8));
}

// A catalogue changed on the way is refused as a whole, with the reason.
TEST_F(DlFormTest, ATamperedCatalogueIsRefused) {
  const std::string marker = home.dir.File("marker");
  TSignedMaker maker(marker);
  if (!maker.failure.empty()) QV_SKIP_OR_FAIL_IN_CI("nginx could not start: " + maker.failure);
  const std::string key = maker.MakeKey();
  ASSERT_EQ(maker.Catalogue(true), "");
  InstallCatalogueKey(key);
  std::string bytes = maker.served.Read("toc/main0_2.toc");
  const std::size_t url = bytes.find("/pub/marker-tool");
  ASSERT_NE(url, std::string::npos);
  // "/pub/marker-tool" and "/pub/other--tool" are both 16 characters, so the file keeps its length
  // and layout and only the signature check can notice the change.
  bytes.replace(url, 16, "/pub/other--tool"); // the same length: a download elsewhere
  maker.served.Write("toc/main0_2.toc", bytes);

  TDlForm form(maker.Address(), exeDir);
  form.Start(organizerDir + "penwick");
  form.show();
  // The return value is not checked; the refusal is checked through the single message and the
  // empty page.
  form.UpdateContents();
  ASSERT_EQ(messages, std::vector<std::string>{
                          "The catalogue file " + exeDir +
                          "main0_2.toc was refused: its signature does not match its contents "
                          "(it was changed after the maker signed it)"});
  EXPECT_EQ(form.PageBox(0)->Count(), 0) << "nothing of it is shown";
}

// An old server's unsigned catalogue still shows its page, which says that
// it is unsigned; its program is saved and the user told why it is not
// started.
TEST_F(DlFormTest, AnUnsignedCatalogueIsShownWithANoteAndItsProgramIsNotStarted) {
  const std::string marker = home.dir.File("marker");
  TSignedMaker maker(marker);
  if (!maker.failure.empty()) QV_SKIP_OR_FAIL_IN_CI("nginx could not start: " + maker.failure);
  // The key is installed, but the catalogue below is built without --sign, so the page must carry
  // the unsigned note.
  InstallCatalogueKey(maker.MakeKey());
  ASSERT_EQ(maker.Catalogue(false), "");

  TDlForm form(maker.Address(), exeDir);
  form.Start(organizerDir + "penwick");
  form.resize(720, 520);
  form.show();
  ASSERT_TRUE(form.UpdateContents());
  ASSERT_EQ(form.PageBox(0)->Count(), 1);
  QLabel *note = form.PageNote(0);
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text().toStdString(),
            "This catalogue is not signed by its maker: programs from it are saved, not started.");
  Settle();
  EXPECT_TRUE(WriteScreenshot(form, "download-assistant-unsigned"));

  answer = mrYes; // would start it, were it asked
  QLabel *link = form.PageBox(0)->ItemPanel(0)->DownloadLink();
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, link->height() / 2));
  Settle();
  const std::string program = organizerDir + "marker-tool";
  EXPECT_EQ(ReadAll(program), maker.served.Read("pub/marker-tool"));
  ASSERT_EQ(messages, std::vector<std::string>{
                          "The program " + program +
                          " was saved but not started: the catalogue it came from is not signed "
                          "by its maker, so nothing vouches for it. Start it yourself only if you "
                          "trust where it came from."});
  // Gives the program time to write the marker had it been started; the marker must not exist.
  Settle(300);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// Cancel before the transfer started: nothing is fetched, the result is not 1.
TEST_F(DlFormTest, CancelEndsTheDialogWithoutAResult) {
  TQVDlContents tool = Item("Tool", "A handy tool.");
  tool.DownloadURL = "http://127.0.0.1:9/tool.bin";
  tool.LocalPath = "<exe>tool.bin";
  WriteCatalogueFile(exeDir + "main0_2.toc", {tool});
  TDlForm form("http://127.0.0.1:9", exeDir);
  form.Start(organizerDir + "penwick");
  TQVDownloadDlgForm &dialog = form.DownloadDialog();
  // The timer is scheduled before StartDownload, since that call only returns once the dialog
  // ends; 100 ms later it presses Cancel inside the dialog's wait.
  QTimer::singleShot(100, &dialog, [&] { dialog.CancelButton()->click(); });
  // Cancel gives false, the file is not created and no message follows.
  EXPECT_FALSE(form.PageBox(0)->StartDownload(form.PageBox(0)->Box().Items[0]));
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(std::filesystem::exists(organizerDir + "tool.bin"));
  EXPECT_TRUE(messages.empty()); // nothing is reported after Cancel
}

TEST_F(DlFormTest, ProxySettingsAreUsableOnlyWhenEnabledAndStoredOnOK) {
  TProxyForm proxy;
  proxy.show();
  EXPECT_EQ(proxy.windowTitle(), "Proxy Settings");
  // The host and port edits stay disabled until the enable box is checked.
  EXPECT_FALSE(proxy.HTTPEdit()->isEnabled());
  proxy.EnableBox()->setChecked(true);
  EXPECT_TRUE(proxy.HTTPEdit()->isEnabled());
  proxy.HTTPEdit()->setText("proxy.example");
  proxy.HTTPPortEdit()->setText("80x"); // not a number: 0, which no proxy listens on
  // An unusable port makes Store fail and show one message; nothing is expected to be saved then.
  EXPECT_FALSE(proxy.Store());
  ASSERT_EQ(messages.size(), 1u);
  proxy.HTTPPortEdit()->setText("3128");
  proxy.FTPEdit()->setText("ftp-proxy.example");
  proxy.FTPPortEdit()->setText("2121");
  TQVProxySettings applied;
  // Set before the second Store, so the applied settings can be compared with what was saved.
  proxy.OnApply = [&](const TQVProxySettings &s) { applied = s; };
  Settle();
  EXPECT_TRUE(WriteScreenshot(proxy, "proxy-settings"));
  ASSERT_TRUE(proxy.Store());
  EXPECT_EQ(applied.HTTPPort, 3128);
  TQVProxySettings stored;
  ASSERT_TRUE(stored.Load());
  EXPECT_TRUE(stored.Enabled);
  EXPECT_EQ(stored.HTTPHost, "proxy.example");
  EXPECT_EQ(stored.HTTPPort, 3128);
  EXPECT_EQ(stored.FTPHost, "ftp-proxy.example");
  EXPECT_EQ(stored.FTPPort, 2121);
  // Read back into a new window.
  TProxyForm again;
  // A second window fed the loaded settings enables its edits and shows the saved ports as text.
  again.SetSettings(stored);
  EXPECT_TRUE(again.HTTPEdit()->isEnabled());
  EXPECT_EQ(again.FTPPortEdit()->text(), "2121");
}

// Stored proxy values that cannot be used: the window says so once as it
// starts, naming the value, and connects directly; the values stay for the
// user to correct.
TEST_F(DlFormTest, AStoredProxyThatCannotBeUsedIsWarnedOfOnceAndLeftOut) {
  // Every warning ends with this shared text; the wrong-type case at the end checks for it too.
  const std::string tail = ", so no proxy is used: the Download Assistant connects directly. "
                           "Correct the settings with the Proxy button.";
  struct Case {
    const char *name;
    std::string http;
    int httpPort;
    std::string ftp;
    int ftpPort;
    std::string warning; // "" none
  } cases[] = {
      {"a host with a space", "proxy lan", 3128, "", 0,
       "The HTTP proxy \"proxy lan\" is not a host name" + tail},
      {"a port above 65535", "proxy.lan", 70000, "", 0,
       "The HTTP proxy port 70000 is not 1 to 65535" + tail},
      {"an FTP port of 0", "", 0, "ftpgate", 0, "The FTP proxy port 0 is not 1 to 65535" + tail},
      {"a usable proxy", "proxy.lan", 3128, "", 0, ""},
  };
  // Each case saves its settings, clears the messages, then opens a new form, which must warn
  // exactly once or not at all, use the HTTP host only when it is usable, and leave the stored
  // values as they were.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TQVProxySettings stored;
    stored.Enabled = true;
    stored.HTTPHost = c.http;
    stored.HTTPPort = c.httpPort;
    stored.FTPHost = c.ftp;
    stored.FTPPort = c.ftpPort;
    stored.Save();
    messages.clear();
    TDlForm form("http://127.0.0.1:1", exeDir);
    form.Start(organizerDir + "penwick");
    form.show();
    Settle();
    EXPECT_EQ(messages,
              c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    const TQVDlAssistant &assistant = form.Assistant();
    EXPECT_EQ(assistant.HTTP.ProxyHost, c.warning.empty() ? c.http : "");
    // The FTP proxy is never used in these cases: its host is empty, or its port is 0.
    EXPECT_EQ(assistant.FTP.ProxyHost, "");
    TQVProxySettings kept;
    ASSERT_TRUE(kept.Load());
    EXPECT_EQ(kept.HTTPHost, c.http) << "the stored values stay for the user to correct";
    EXPECT_EQ(kept.HTTPPort, c.httpPort);
  }

  // A value of the wrong type cannot be read at all: said as well.
  TQVRegistry reg;
  reg.OpenKey(kQVAssistantKey, true);
  reg.WriteString("ProxyPortHTTP", "3128");
  messages.clear();
  TDlForm form("http://127.0.0.1:1", exeDir);
  form.Start(organizerDir + "penwick");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("The proxy settings cannot be read (", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("ProxyPortHTTP"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find(tail), std::string::npos) << messages[0];
  // The usable host left from the last case is not used either, because the settings could not be
  // read at all.
  EXPECT_EQ(form.Assistant().HTTP.ProxyHost, "");
}

TEST_F(DlFormTest, ReminderOptionsReadRepairAndStoreThePeriod) {
  const double started = EncodeDate(2026, 1, 15);
  {
    TQVRegistry reg;
    reg.OpenKey(kQVAssistantKey, true);
    reg.WriteDateTime("Started", started);
    // After reading the out-of-range value, the window is expected to show choice 1 and write 1
    // back to the registry before Store is called.
    reg.WriteInteger("StartOptions", 7); // out of range: every three months
  }
  // The window is given a fixed date instead of the clock, so the month labels checked below stay
  // fixed.
  TOptionsForm options(EncodeDate(2026, 12, 13));
  options.show();
  EXPECT_EQ(options.windowTitle(), "Reminder Options");
  EXPECT_TRUE(options.Choice(1)->isChecked());
  EXPECT_EQ(options.NextLabel()->text(), "April");
  {
    TQVRegistry reg;
    reg.OpenKeyReadOnly(kQVAssistantKey);
    EXPECT_EQ(reg.ReadInteger("StartOptions"), 1); // written back at once
  }
  // Each choice changes the next-reminder label at once; choice 4 shows "Never".
  options.Choice(3)->setChecked(true);
  EXPECT_EQ(options.NextLabel()->text(), "January");
  options.Choice(4)->setChecked(true);
  EXPECT_EQ(options.NextLabel()->text(), "Never");
  Settle();
  EXPECT_TRUE(WriteScreenshot(options, "reminder-options"));
  // Store writes the chosen period, 4, and leaves the Started value exactly as it was.
  ASSERT_TRUE(options.Store());
  TQVRegistry reg;
  reg.OpenKeyReadOnly(kQVAssistantKey);
  EXPECT_EQ(reg.ReadInteger("StartOptions"), 4);
  EXPECT_EQ(reg.ReadDateTime("Started"), started);
}

// The path after "-r" is quoted in the argument but appears unquoted in the message, and the two
// lines are joined by "\r\n".
TEST(DlProgram, TheReminderMessageNamesWhoStartedIt) {
  EXPECT_EQ(DlReminderMessage("-r\"/opt/Penwick/penwick\""),
            "Quorvane Download Assistant Reminder was started by /opt/Penwick/penwick\r\n"
            "To change reminder options click button \"Reminder Options\".");
}

} // namespace

// A script's --update, --list or --get while another copy runs has done
// nothing, and says so.
TEST_F(DlFormTest, TheWindowlessModeFailsWhileAnotherCopyRuns) {
  WriteCatalogueFile(exeDir + "main0_2.toc", {Item("Blue Skin", "Blue.")});
  // This test holds the named mutex itself for the whole loop, standing for the copy that is
  // already running.
  const qvos::NamedMutex other(kQVAssistantMutex);
  ASSERT_TRUE(other.Held());
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--list"}, {"--update"}, {"--get", "Blue Skin"}}) {
    SCOPED_TRACE(args.front());
    std::ostringstream err, out;
    // rdbuf returns the previous buffer, which is put back right after the call, so the output of
    // the expectations goes to the real streams.
    std::streambuf *savedErr = std::cerr.rdbuf(err.rdbuf());
    std::streambuf *savedOut = std::cout.rdbuf(out.rdbuf());
    const int status = RunDownloadAssistant(args, exeDir);
    std::cerr.rdbuf(savedErr);
    std::cout.rdbuf(savedOut);
    // Each of the three script modes must return 1, write the same single line to the error stream
    // and nothing to the output stream.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.str(), "fetchmate: another copy of the Download Assistant is running; nothing "
                         "was done\n");
    EXPECT_EQ(out.str(), "");
  }
}

// The installer's wizard under the offscreen platform: the page list of
// packages with and without each optional page, licence acceptance, Browse,
// the running-program and old-version refusals, update mode, Cancel with
// Resume and Exit Setup, and the walk to the finish page, plain and skinned.
// Every page is written to the build's screenshots folder.
#include "setup/ui/SetupWizard.h"

#include "foundation/QVHost.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "platform/NamedMutex.h"
#include "richedit/qt/QVRichEdit.h"
#include "setup/catalogue/QVDownload.h"
#include "setup/catalogue/QVDownloadDlg.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/tests/EngineTestSupport.h"
#include "setup/ui/QVDownloadDlgForm.h"
#include "setup/ui/SetupForms.h"
#include "skin/qt/QVSkinCtrls.h"
#include "skin/tests/SkinFileMaker.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RealServers.h"
#include "testsupport/TestSupport.h"
#include "testsupport/WidgetSupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Written in front of the package bytes in media/setup; its length is the offset Make hands to the
// wizard, so the wizard reads the package from just past these bytes.
const std::string kImage = "PROGRAM-IMAGE";
// Shared by the package settings and every catalogue item TesterItem writes, so the catalogue's
// items refer to the product being installed.
constexpr std::uint32_t kTesterProduct = 100400;

// Renders a solid w by h image of one colour and returns its PNG bytes, encoded in memory through
// a QBuffer. The welcome page sizes itself to it: a 420 by 300 picture gives a 420 by 340 page.
std::string Png(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// The choices Make turns into a package. The defaults give every optional page and the uninstall,
// desktop shortcut and launch flags, with no detectors, no catalogue server and the version check
// skipped.
struct TPackageParts {
  bool Picture = true, Licence = true, Readme = true, Dir = true, Group = true;
  std::uint32_t Flags = QVFlagUninstall | QVFlagDesktopShortcut | QVFlagLaunch;
  std::string FinishSkin;
  bool OldVersionDetector = false, UpdateDetector = false;
  // Passed as the wizard's last constructor argument; while it is true, Start asks nothing about
  // versions and makes no request.
  bool SkipVersionCheck = true; // "-w"
  bool AutostartObject = false; // a file made only when the user chose the start at login
  std::string CatalogueServer;  // written by a registry object of the package
  std::string CatalogueKey;     // the maker's public key, written as the server is
  // RTF, so the licence viewer shows only "The licence of the tester."; tests that need other text
  // replace it.
  std::string LicenceText = "{\\rtf1\\ansi The licence of the tester.\\par}";
  // Plain text with a CRLF break, which the read-me viewer shows as two paragraphs.
  std::string ReadmeText = "Read me first.\r\nThen install.";
};

// The optional pages a package has (welcome picture, licence, read-me,
// destination, program folder).
TPackageParts Pages(bool picture, bool licence, bool readme, bool dir = true, bool group = true) {
  // Only the five page switches are set; flags, detectors and texts keep the TPackageParts
  // defaults.
  TPackageParts p;
  p.Picture = picture;
  p.Licence = licence;
  p.Readme = readme;
  p.Dir = dir;
  p.Group = group;
  return p;
}

// Each test builds a package with Make, which replaces any earlier wizard, then drives the pages
// by clicking their buttons. Message dialogs never open; they are logged into messages and
// answered from answers.
class SetupWizardTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each message is appended as "caption: text" plus a newline, so a test compares the whole
    // sequence of dialogs at once. The answer is the button whose caption matches the first key,
    // in map order, that the message text starts with. For example {"Unless", "Skip"} answers the
    // version question with Skip.
    Host().MessageDialog = [this](const std::string &m, const std::string &c, int,
                                  const TQVMsgButtons &buttons, int) {
      messages += c + ": " + m + "\n";
      for (const auto &[start, caption] : answers)
        if (m.rfind(start, 0) == 0)
          for (const TQVMsgButton &button : buttons)
            if (button.Caption == caption) return button.ModalResult;
      // No key matched, or the matching key's caption named no button of this dialog.
      return mrOk;
    };
    // The source of the package's file object; an install must reproduce these exact bytes at
    // programs/Tester/prog.
    home.Write("src/prog", "program bytes");
  }
  void TearDown() override {
    // The wizard is destroyed while the hook, which captures this fixture, is still set; only then
    // is the hook cleared.
    wizard.reset();
    Host().MessageDialog = nullptr;
  }
  // Root() is joined with no separator, so it carries the trailing one; the paths the wizard
  // shows, such as R("programs/Tester/"), are built the same way.
  std::string R(const std::string &rel) const { return home.Root() + rel; }

  // Writes media/setup as kImage followed by the serialized package, serializes a second list into
  // carried, and constructs a fresh wizard over both. Start must be called afterwards. Building
  // again drops the previous wizard, which is what the looping tests rely on.
  void Make(const TPackageParts &parts) {
    TQVInstallList p;
    p.Settings.ProgramName = "Tester";
    p.Settings.ProductNumber = kTesterProduct;
    p.Settings.Version = {3, 7, 0, 0};
    p.Settings.UninstallName = "Tester";
    p.Settings.Copyright = "Copyright (c) Quorvane";
    p.Settings.BackgroundColor = 0x00804000; // dark blue
    // An empty default directory or group leaves that page out; only_start_copying clears both.
    p.Settings.DefaultInstallDir = parts.Dir ? "<pf>Tester/" : "";
    p.Settings.DefaultGroup = parts.Group ? "Tester" : "";
    p.Settings.UninstallerPath = "<qvui>qvuinst2";
    p.Settings.LogPath = "<install>tester.ui2";
    // The running check in DestinationBrowseAndRefusals is triggered by a named mutex built from
    // the chosen folder plus "prog".
    p.Settings.RunningCheckNames = "<upcase><reg><install>prog";
    p.Settings.Flags = parts.Flags;
    // The tagged texts give the update-mode label for a found and for a missing installation, with
    // <program> replaced by the program name. They also give the default directory.
    p.TaggedText = "<update dir found>Setup will update <program> here.</update dir found>"
                   "<update dir not found>No <program> was found to update.</update dir not found>"
                   "<inst dir><pf>Tester/</inst dir>";
    // 420 by 300, which sets the welcome page's size checked in
    // LicenceMustBeAcceptedAndBackReturns.
    if (parts.Picture) p.WelcomePicture = Png(420, 300, QColor(40, 110, 160));
    if (parts.Licence) p.LicenceText = parts.LicenceText;
    if (parts.Readme) p.ReadmeText = parts.ReadmeText;
    p.FinishSkin = parts.FinishSkin;
    if (parts.OldVersionDetector)
      p.AddObject(0, 11, {}, "<install>prog\r\n1.0.0.0\r\n9.9.9.9", 0, 0, 0, 0, 22, 0);
    if (parts.UpdateDetector)
      p.AddObject(0, 11, {}, "<install>prog\r\n1.0.0.0\r\n9.9.9.9", 0, 0, 0, 0, 23, 0);
    p.AddObject(2, 0, {}, "<install>", 0, 0, 0, 2, 1, 0);
    // Added only when a server is given; TheVersionCheckFollowsEachAnswer points it at a port
    // nobody listens on for its server-down cases.
    if (!parts.CatalogueServer.empty())
      p.AddObject(6, 21, {},
                  "Software\\Quorvane\\Download Assistant\r\nCatalogueServer\r\n" +
                      parts.CatalogueServer,
                  0, 0, 0x80000001, 16, 15, 0);
    // Written the same way as the server; the signature tests compare the catalogue against this
    // key.
    if (!parts.CatalogueKey.empty())
      p.AddObject(6, 21, {},
                  "Software\\Quorvane\\Download Assistant\r\nCatalogueKey\r\n" + parts.CatalogueKey,
                  0, 0, 0x80000001, 16, 15, 0);
    // Copies src/prog to <install>prog; every finished install is checked for this file.
    p.AddObject(3, 0, {}, "<install>prog\r\n" + R("src/prog"), 0, 0, 0, 4, 3, -1);
    // Carries QVConditionAutostart, so at-login is made only when the start-at-login box was
    // ticked.
    if (parts.AutostartObject)
      p.AddObject(3, 0, {}, "<install>at-login\r\n" + R("src/prog"), 0, QVConditionAutostart, 0, 4,
                  3, -1);
    // The group and desktop shortcuts; the finish-page walk finds them as Tester.desktop under the
    // chosen applications folder and under Desktop.
    p.AddObject(4, 2, {}, "<group>Tester.lnk\r\nTester\r\n<install>prog\r\n\r\n<install>", 0, 0, 2,
                12, 11, 0);
    p.AddObject(4, 1, {}, "Tester.lnk\r\nTester\r\n<install>prog\r\n\r\n<install>", 0, 0, 0, 12, 11,
                0);
    home.Write("media/setup", kImage + Bytes(p));
    // A second list, serialized into carried and handed to the wizard beside the package; it names
    // the assistant and installs to <qvui>.
    TQVInstallList a;
    a.Settings.ProgramName = a.Settings.UninstallName = QVAssistantName;
    a.Settings.UninstallerPath = "<qvui>qvuinst2";
    a.Settings.LogPath = "<qvui>assistant.ui2";
    a.Settings.Flags = QVFlagUninstall;
    a.AddObject(2, 0, {}, "<qvui>", 0, 0, 0, 2, 1, 0);
    carried = Bytes(a);
    // The offset is kImage's length, which is where the package starts inside media/setup.
    wizard =
        std::make_unique<TSetupWizard>(R("media/setup"), static_cast<std::uint32_t>(kImage.size()),
                                       carried, parts.SkipVersionCheck);
    // finished stays -1 until Finished is emitted. The tests see 0 after Close or a started newer
    // setup, and 1 after Exit Setup or Exit.
    QObject::connect(wizard.get(), &TSetupWizard::Finished, [this](int code) { finished = code; });
  }

  // The titles of the wizard's page list in order, as compared in PageListFollowsThePackage.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (TTmpForm *page : wizard->Pages())
      out.push_back(page->windowTitle().toStdString());
    return out;
  }
  // The ASSERT only returns from Next, so a caller's following checks still run on failure. Settle
  // lets the page change and any dialogs it raises finish before the caller checks.
  void Next() {
    ASSERT_NE(wizard->CurrentPage(), nullptr);
    Part<QPushButton>(wizard->CurrentPage(), "NextBtn")->click();
    Settle();
  }
  // Clicks a button of the modal exit dialog once it is open.
  void AnswerExitDialog(bool exit) {
    // The click that opens the exit dialog does not return until the dialog closes, so the answer
    // has to be queued on a timer before that click; it fires from the dialog's own event loop.
    QTimer::singleShot(50, [this, exit] {
      Part<QPushButton>(wizard->ExitForm, exit ? "ExitBtn" : "ResumeBtn")->click();
    });
  }

  // The tests' file system root: the package's <pf>Tester/ resolves to R("programs/Tester/"), and
  // shortcuts land under R("home/").
  EngineHome home;
  std::string carried, messages;
  // The button to press for a message that starts with the key (by its
  // caption); other messages get OK.
  std::map<std::string, std::string> answers;
  std::unique_ptr<TSetupWizard> wizard;
  // Reset by hand in tests that build more than one wizard.
  int finished = -1;
};

// Every case builds its own wizard. A package missing the picture, the texts, or the directory and
// folder pages drops exactly those pages, and Start Copying Files is always last.
TEST_F(SetupWizardTest, PageListFollowsThePackage) {
  const struct {
    const char *name;
    TPackageParts parts;
    std::vector<std::string> captions;
  } cases[] = {
      {"every_page",
       Pages(true, true, true),
       {"Welcome", "Software Licence Agreement", "Readme", "Choose Destination Directory",
        "Select Program Folder", "Start Copying Files"}},
      {"no_picture",
       Pages(false, true, true),
       {"Software Licence Agreement", "Readme", "Choose Destination Directory",
        "Select Program Folder", "Start Copying Files"}},
      {"no_texts",
       Pages(true, false, false),
       {"Welcome", "Choose Destination Directory", "Select Program Folder", "Start Copying Files"}},
      {"only_start_copying", Pages(false, false, false, false, false), {"Start Copying Files"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.parts);
    ASSERT_TRUE(wizard->Start()) << messages;
    EXPECT_EQ(Captions(), c.captions);
    EXPECT_EQ(wizard->PageIndex(), 0);
    EXPECT_TRUE(wizard->CurrentPage()->isVisible());
    EXPECT_TRUE(Part<QPushButton>(wizard->CurrentPage(), "BackBtn")->isHidden())
        << "the first page has no < Back";
    // A single-page package has no second page to check, and Next on Start Copying Files would
    // install.
    if (wizard->Pages().size() > 1) {
      // Next on the licence page stays disabled until the box is ticked, so the step to the second
      // page would not happen without this click.
      if (wizard->CurrentPage() == wizard->LicenceForm)
        Part<QCheckBox>(wizard->LicenceForm, "AcceptCheck")->click();
      Next();
      EXPECT_FALSE(Part<QPushButton>(wizard->CurrentPage(), "BackBtn")->isHidden());
    }
  }
}

TEST_F(SetupWizardTest, LicenceMustBeAcceptedAndBackReturns) {
  Make({});
  ASSERT_TRUE(wizard->Start());
  WriteScreenshot(*wizard->MainForm, "setup-main");
  WriteScreenshot(*wizard->WelcomeForm, "setup-welcome");
  // The page is 40 pixels taller than the 420 by 300 picture.
  EXPECT_EQ(wizard->WelcomeForm->size(), QSize(420, 340)) << "sized to the picture";
  Next();
  ASSERT_EQ(wizard->CurrentPage(), wizard->LicenceForm);
  EXPECT_EQ(Part<TQVRichEdit>(wizard->LicenceForm, "Viewer")->toPlainText().trimmed(),
            "The licence of the tester.");
  // Refused until acceptance; the click on AcceptCheck below enables it.
  EXPECT_FALSE(Part<QPushButton>(wizard->LicenceForm, "NextBtn")->isEnabled());
  WriteScreenshot(*wizard->LicenceForm, "setup-licence");
  Part<QCheckBox>(wizard->LicenceForm, "AcceptCheck")->click();
  EXPECT_TRUE(Part<QPushButton>(wizard->LicenceForm, "NextBtn")->isEnabled());
  Next();
  EXPECT_EQ(wizard->CurrentPage(), wizard->ReadmeForm);
  WriteScreenshot(*wizard->ReadmeForm, "setup-readme");
  // Back from the read-me returns to the licence, and the acceptance is kept rather than asked
  // again.
  Part<QPushButton>(wizard->ReadmeForm, "BackBtn")->click();
  EXPECT_EQ(wizard->CurrentPage(), wizard->LicenceForm);
  EXPECT_TRUE(wizard->LicenceForm->Accepted());
}

namespace {
// A page's text as "first paragraph|second", bold runs between asterisks.
std::string BoldDump(const QTextDocument &document) {
  // Joins blocks with "|" and puts asterisks around each fragment whose weight is at least bold.
  // "Read {\b the terms} first." dumps as "Read *the terms* first.", and bold italic counts as
  // bold because only the weight is checked.
  std::string dump;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block != document.begin()) dump += "|";
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const std::string text = fragment.fragment().text().toStdString();
      dump +=
          fragment.fragment().charFormat().fontWeight() >= QFont::Bold ? "*" + text + "*" : text;
    }
  }
  return dump;
}
} // namespace

// RTF shows with its formatting and without its control words; a plain
// text shows as it is, braces and backslashes included.
TEST_F(SetupWizardTest, TheTextPagesShowRichTextFormattedAndPlainTextAsItIs) {
  TPackageParts parts = Pages(false, true, true);
  // The font table and size control words must vanish, and \b\i must still show as bold.
  parts.LicenceText = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 "
                      "Read {\\b the terms} first.\\par Then {\\b\\i accept} them.\\par}";
  // Plain text whose braces and backslashes must stay literal; the CRLF splits it into two blocks,
  // so it dumps as "Copy C:\bin\{tool} as is.|{\b not bold}".
  parts.ReadmeText = "Copy C:\\bin\\{tool} as is.\r\n{\\b not bold}";
  Make(parts);
  ASSERT_TRUE(wizard->Start()) << messages;
  ASSERT_EQ(wizard->CurrentPage(), wizard->LicenceForm);
  const TQVRichEdit &licence = *Part<TQVRichEdit>(wizard->LicenceForm, "Viewer");
  EXPECT_EQ(BoldDump(*licence.document()), "Read *the terms* first.|Then *accept* them.");
  // Any backslash left in the shown text would mean an RTF control word leaked through.
  EXPECT_EQ(licence.toPlainText().toStdString().find('\\'), std::string::npos)
      << "no control word shows";
  EXPECT_TRUE(licence.isReadOnly());
  WriteScreenshot(*wizard->LicenceForm, "setup-licence-rtf");
  Part<QCheckBox>(wizard->LicenceForm, "AcceptCheck")->click();
  Next();
  ASSERT_EQ(wizard->CurrentPage(), wizard->ReadmeForm);
  const TQVRichEdit &readme = *Part<TQVRichEdit>(wizard->ReadmeForm, "Viewer");
  EXPECT_EQ(BoldDump(*readme.document()), "Copy C:\\bin\\{tool} as is.|{\\b not bold}");
  EXPECT_TRUE(readme.isReadOnly());
}

TEST_F(SetupWizardTest, DestinationBrowseAndRefusals) {
  TPackageParts parts = Pages(false, false, false);
  parts.OldVersionDetector = true;
  Make(parts);
  ASSERT_TRUE(wizard->Start());
  ASSERT_EQ(wizard->CurrentPage(), wizard->DestForm);
  // The label keeps the CRLF pairs of the page's text.
  EXPECT_EQ(Part<QLabel>(wizard->DestForm, "TextLabel")->text().toStdString(),
            "Setup will install Tester in the following directory.\r\n\r\nTo install to a "
            "different directory, click Browse and select another.");
  // <pf>Tester/ resolved under the test root.
  EXPECT_EQ(wizard->DestForm->Directory(), R("programs/Tester/"));
  WriteScreenshot(*wizard->DestForm, "setup-destination");

  // An older version (a program with a version record) lies in old/.
  fs::create_directories(R("old"));
  // The old-version detector looks for <install>prog, so a copy of the setup program there gives
  // it a file to judge.
  fs::copy_file(SETUP_PROGRAM, R("old/prog"));
  // Replaces the folder dialog; the folder it returns is shown with a trailing slash, so R("old")
  // becomes R("old/").
  wizard->ChooseDirectory = [this](const std::string &, std::string &chosen) {
    chosen = R("old");
    return true;
  };
  Part<QPushButton>(wizard->DestForm, "BrowseBtn")->click();
  EXPECT_EQ(wizard->DestForm->Directory(), R("old/"));
  // Next is refused: the page stays and the only message is the warning.
  Next();
  EXPECT_EQ(wizard->CurrentPage(), wizard->DestForm);
  EXPECT_EQ(messages, "Warning: You are not allowed to install Tester here. Please select another "
                      "directory\n");

  // The program runs: its mutex is held.
  messages.clear();
  wizard->ChooseDirectory = [this](const std::string &, std::string &chosen) {
    chosen = R("fresh/");
    return true;
  };
  Part<QPushButton>(wizard->DestForm, "BrowseBtn")->click();
  {
    // The mutex name is built from the folder just chosen plus "prog", which makes the wizard see
    // Tester running there. It is released at the end of this block, which is why the later Next
    // goes through.
    qvos::NamedMutex running(SafeProgramName(R("fresh/") + "prog"));
    ASSERT_TRUE(running.Held());
    Next();
    EXPECT_EQ(wizard->CurrentPage(), wizard->DestForm);
    EXPECT_EQ(messages, "Warning: Tester is running!\r\nExit from Tester and then click OK.\n");
  }
  Next();
  EXPECT_EQ(wizard->CurrentPage(), wizard->FolderForm);
}

// Browsing to a folder that holds the user's files installs into a folder of
// the program's own inside it; an empty folder is taken as it is. The
// program folder of the menu may not lead out of it.
TEST_F(SetupWizardTest, ABusyFolderGetsAFolderOfItsOwnAndTheMenuFolderStaysInTheMenu) {
  Make(Pages(false, false, false));
  ASSERT_TRUE(wizard->Start());
  ASSERT_EQ(wizard->CurrentPage(), wizard->DestForm);
  // A file of the user's makes home a busy folder, so browsing to it gives home/Tester/.
  home.Write("home/letters.txt", "mine");
  fs::create_directories(R("empty"));
  std::string pick;
  // pick is captured by reference, so each case's value is the one returned at its Browse click.
  wizard->ChooseDirectory = [&](const std::string &, std::string &chosen) {
    chosen = pick;
    return true;
  };
  struct Case {
    const char *name;
    std::string pick, install;
  } cases[] = {
      {"the home, holding a file", R("home"), R("home/Tester/")},
      {"an empty folder", R("empty/"), R("empty/")},
      {"a folder still to be made", R("new/place"), R("new/place/")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    pick = c.pick;
    Part<QPushButton>(wizard->DestForm, "BrowseBtn")->click();
    EXPECT_EQ(wizard->DestForm->Directory(), c.install);
    // The wizard's recorded install folder follows what the page shows.
    EXPECT_EQ(wizard->Choices().Install, c.install);
  }
  Next();
  ASSERT_EQ(wizard->CurrentPage(), wizard->FolderForm);
  // ".." is refused whether it leads the name, ends it, or is separated by a backslash; the
  // warning repeats the name as typed.
  for (const char *folder : {"../../autostart", "Tester/..", "..\\x"}) {
    SCOPED_TRACE(folder);
    messages.clear();
    Part<QLineEdit>(wizard->FolderForm, "FolderEdit")->setText(QString::fromLatin1(folder));
    Next();
    EXPECT_EQ(wizard->CurrentPage(), wizard->FolderForm);
    EXPECT_EQ(messages,
              "Warning: The program folder \"" + std::string(folder) + "\" may not hold \"..\".\n");
  }
  messages.clear();
  // A nested name without ".." is accepted.
  Part<QLineEdit>(wizard->FolderForm, "FolderEdit")->setText("Quorvane/Tester");
  Next();
  EXPECT_NE(wizard->CurrentPage(), wizard->FolderForm) << messages;
}

TEST_F(SetupWizardTest, UpdateModeNeedsAnInstallation) {
  TPackageParts parts = Pages(false, false, false);
  parts.Flags = QVFlagUninstall | (1u << 6);
  parts.UpdateDetector = true;
  Make(parts);
  ASSERT_TRUE(wizard->Start());
  ASSERT_EQ(wizard->CurrentPage(), wizard->DestForm);
  // No installation is found at the default folder, so the label shows the not-found text with
  // <program> replaced.
  EXPECT_EQ(Part<QLabel>(wizard->DestForm, "TextLabel")->text().toStdString(),
            "No Tester was found to update.");
  // In update mode Next stays disabled until an installation is found.
  EXPECT_FALSE(Part<QPushButton>(wizard->DestForm, "NextBtn")->isEnabled());
  std::string pick = R("empty/");
  fs::create_directories(pick);
  wizard->ChooseDirectory = [&](const std::string &, std::string &chosen) {
    chosen = pick;
    return true;
  };
  Part<QPushButton>(wizard->DestForm, "BrowseBtn")->click();
  EXPECT_FALSE(Part<QPushButton>(wizard->DestForm, "NextBtn")->isEnabled());
  // Browsing to an empty folder raises this error and Next stays disabled.
  EXPECT_EQ(messages, "Error: Application not found!\n");
  pick = R("installed/");
  fs::create_directories(pick);
  // Once prog exists in the chosen folder, the update detector finds it and Next is enabled.
  fs::copy_file(SETUP_PROGRAM, pick + "prog");
  Part<QPushButton>(wizard->DestForm, "BrowseBtn")->click();
  EXPECT_TRUE(Part<QPushButton>(wizard->DestForm, "NextBtn")->isEnabled());
}

TEST_F(SetupWizardTest, CancelResumesOrEnds) {
  Make({});
  ASSERT_TRUE(wizard->Start());
  // Resume is queued before the click that opens the dialog.
  AnswerExitDialog(false);
  Part<QPushButton>(wizard->CurrentPage(), "CancelBtn")->click();
  Settle();
  // Resume leaves setup running on the same page.
  EXPECT_EQ(finished, -1);
  EXPECT_EQ(wizard->CurrentPage(), wizard->WelcomeForm);
  EXPECT_TRUE(wizard->WelcomeForm->isVisible());
  // The second Cancel takes a screenshot of the open dialog and then leaves with Exit Setup.
  QTimer::singleShot(50, [this] {
    WriteScreenshot(*wizard->ExitForm, "setup-exit");
    Part<QPushButton>(wizard->ExitForm, "ExitBtn")->click();
  });
  Part<QPushButton>(wizard->CurrentPage(), "CancelBtn")->click();
  Settle();
  EXPECT_EQ(finished, 1);
  // Nothing is copied before the install step, so nothing remains.
  EXPECT_FALSE(fs::exists(R("programs/Tester"))) << "nothing is installed before the last page";
}

TEST_F(SetupWizardTest, WalksToThePlainFinishPage) {
  Make({});
  ASSERT_TRUE(wizard->Start());
  // The next Next clicks go from Welcome to Licence, Readme, Destination and finally the Folder
  // page.
  Next();
  Part<QCheckBox>(wizard->LicenceForm, "AcceptCheck")->click();
  Next();
  Next();
  Next();
  ASSERT_EQ(wizard->CurrentPage(), wizard->FolderForm);
  // The chosen folder name becomes the applications subfolder and appears in the summary.
  Part<QLineEdit>(wizard->FolderForm, "FolderEdit")->setText("My Tester");
  EXPECT_FALSE(Part<QCheckBox>(wizard->FolderForm, "DesktopCheck")->isHidden());
  WriteScreenshot(*wizard->FolderForm, "setup-folder");
  Next();
  ASSERT_EQ(wizard->CurrentPage(), wizard->StartCopyForm);
  // Each entry is separated by a blank line, and each label by a tab from its value.
  EXPECT_EQ(Part<QTextEdit>(wizard->StartCopyForm, "Summary")->toPlainText().toStdString(),
            "Destination directory:\t" + R("programs/Tester/") +
                "\n\nProgram Folders:\tMy Tester\n\nCreate Desktop Shortcut");
  WriteScreenshot(*wizard->StartCopyForm, "setup-startcopy");
  // Next on Start Copying installs; the installing page is hidden again once the finish page
  // shows.
  Next();
  EXPECT_TRUE(wizard->FinishForm->isVisible());
  EXPECT_FALSE(wizard->InstallingForm->isVisible());
  EXPECT_EQ(home.Dir().Read("programs/Tester/prog"), "program bytes");
  EXPECT_TRUE(fs::exists(R("home/.local/share/applications/My Tester/Tester.desktop")));
  EXPECT_TRUE(fs::exists(R("home/Desktop/Tester.desktop")));
  EXPECT_EQ(Part<QProgressBar>(wizard->InstallingForm, "ProgressBar")->value(), 100);
  EXPECT_FALSE(Part<QLabel>(wizard->InstallingForm, "SectionLabel")->text().isEmpty());
  EXPECT_FALSE(Part<QLabel>(wizard->FinishForm, "ProgramLabel")->isHidden());
  EXPECT_EQ(Part<QLabel>(wizard->FinishForm, "ProgramLabel")->text(), "Tester");
  EXPECT_TRUE(Part<QWidget>(wizard->FinishForm, "SkinMap")->isHidden());
  EXPECT_FALSE(Part<QCheckBox>(wizard->FinishForm, "LaunchCheck")->isHidden());
  // The launch check's position on the plain finish page.
  EXPECT_EQ(Part<QCheckBox>(wizard->FinishForm, "LaunchCheck")->y(), 164);
  WriteScreenshot(*wizard->FinishForm, "setup-finish");
  // LaunchCheck is unticked before Close; finished is then 0.
  Part<QCheckBox>(wizard->FinishForm, "LaunchCheck")->setChecked(false);
  Part<QPushButton>(wizard->FinishForm, "CloseBtn")->click();
  EXPECT_EQ(finished, 0);
}

TEST_F(SetupWizardTest, TheStartAtLoginIsAChoiceOnTheFolderPage) {
  const struct {
    const char *name;
    bool offered, ticked;
    std::string summaryEnd;
    bool made;
  } cases[] = {
      {"offered and ticked", true, true, "Create Desktop Shortcut\nStart Tester when you log in",
       true},
      {"offered, left unticked", true, false, "Create Desktop Shortcut", false},
      {"not offered", false, false, "Create Desktop Shortcut", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's install, so the existence checks only see what this case made.
    fs::remove_all(R("programs/Tester"));
    TPackageParts parts = Pages(false, false, false);
    if (c.offered) parts.Flags |= QVFlagAutostart;
    // The conditional object is always present; only the flag decides whether the choice is
    // offered.
    parts.AutostartObject = true;
    Make(parts);
    ASSERT_TRUE(wizard->Start());
    // Without the optional text pages, Start opens on the destination page, and one Next reaches
    // the folder page.
    Next();
    ASSERT_EQ(wizard->CurrentPage(), wizard->FolderForm);
    QCheckBox *check = Part<QCheckBox>(wizard->FolderForm, "AutostartCheck");
    EXPECT_EQ(check->isHidden(), !c.offered);
    EXPECT_EQ(check->text(), "Start Tester when you log in");
    EXPECT_FALSE(check->isChecked()) << "unticked at first";
    if (c.offered && c.ticked) {
      check->click();
      WriteScreenshot(*wizard->FolderForm, "setup-folder-autostart");
    }
    Next();
    const std::string summary =
        Part<QTextEdit>(wizard->StartCopyForm, "Summary")->toPlainText().toStdString();
    // The summary's last paragraph: the text after its final blank line.
    EXPECT_EQ(summary.substr(summary.rfind("\n\n") + 2), c.summaryEnd);
    Next();
    ASSERT_TRUE(wizard->FinishForm->isVisible()) << messages;
    EXPECT_TRUE(fs::exists(R("programs/Tester/prog")));
    // at-login is made only when the box was offered and ticked.
    EXPECT_EQ(fs::exists(R("programs/Tester/at-login")), c.made);
    // Destroyed before the next case removes the install folder.
    wizard.reset();
  }
}

TEST_F(SetupWizardTest, InstallingShowsStagesAndCancelGivesBack) {
  Make(Pages(false, false, false));
  // A snapshot taken before Start; after the cancel the tree must match it exactly.
  const std::string tree = FileTree(home.Root());
  ASSERT_TRUE(wizard->Start());
  // Destination, then Folder, then Start Copying; the Next below starts the install.
  Next();
  Next();
  bool shot = false;
  // At the first progress report: Cancel, then Exit Setup in the dialog.
  QObject::connect(Part<QProgressBar>(wizard->InstallingForm, "ProgressBar"),
                   &QProgressBar::valueChanged, [&](int) {
                     // valueChanged fires on every progress report; only the first one acts.
                     if (shot) return;
                     shot = true;
                     WriteScreenshot(*wizard->InstallingForm, "setup-installing");
                     AnswerExitDialog(true);
                     // The Exit Setup answer is queued before the click, because Cancel opens the
                     // modal exit dialog while the install is still running.
                     Part<QPushButton>(wizard->InstallingForm, "CancelBtn")->click();
                   });
  Next();
  EXPECT_TRUE(shot);
  EXPECT_EQ(finished, 1);
  // Every file and folder the install made is gone again.
  EXPECT_EQ(FileTree(home.Root()), tree) << "the cancelled installation was undone";
}

TEST_F(SetupWizardTest, SkinnedFinishPage) {
  // The finish form's skin text: a SkinMap using image 0.
  const std::string form = "FinishForm\r\n"
                           "object SkinMap: TQVSkinMap\r\n"
                           "  Skin.idxImages = 0\r\n"
                           "  Skin.idxOff = 0\r\n"
                           "end\r\n";
  // One 500 by 310 image strip of colour 0x336699, whose pixel is checked below.
  const std::string skin =
      MakeAppSkin({"imagescount=1", "formscount=1"}, {MakeStrip({{500, 310}}, {0x336699})}, {form});
  // Start Copying Files is the only page. Only the uninstall flag is set, so launching is not
  // offered.
  TPackageParts parts = Pages(false, false, false, false, false);
  parts.Flags = QVFlagUninstall;
  parts.FinishSkin = skin;
  Make(parts);
  ASSERT_TRUE(wizard->Start());
  // Next from Start Copying installs and shows the finish page.
  Next();
  ASSERT_TRUE(wizard->FinishForm->isVisible());
  EXPECT_TRUE(Part<QLabel>(wizard->FinishForm, "ProgramLabel")->isHidden());
  EXPECT_TRUE(Part<QLabel>(wizard->FinishForm, "SuccessLabel")->isHidden());
  EXPECT_FALSE(Part<QWidget>(wizard->FinishForm, "SkinMap")->isHidden());
  EXPECT_TRUE(Part<QCheckBox>(wizard->FinishForm, "LaunchCheck")->isHidden())
      << "launching is not offered";
  // At (100, 100), the skinned page shows the strip's colour.
  EXPECT_EQ(QColor(PixelAt(wizard->FinishForm, {100, 100})), QColor(0x33, 0x66, 0x99));
  WriteScreenshot(*wizard->FinishForm, "setup-finish-skinned");
}

// The maker's server for the version check: nginx on 127.0.0.1 serving
// toc/main0_2.toc, made by tocbuild from a description, and pub/, with every
// request in its own log.
class TMakerServer {
public:
  // Makes toc/ and pub/, adds every permission to the served folder, and starts nginx on port with
  // its access log in the config folder. failure is empty only when nginx started; the tests skip
  // or fail otherwise.
  TMakerServer() {
    fs::create_directories(served.Path() + "toc");
    fs::create_directories(served.Path() + "pub");
    fs::permissions(served.Path(), fs::perms::all, fs::perm_options::add);
    TNginxOptions options;
    options.Extra = "  access_log " + config.File("requests.log") + ";";
    failure = StartNginx(nginx, config.Path(), served.Path(), port, options);
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port); }
  // Writes the catalogue with tocbuild, signed with the key of MakeKey when
  // sign is set; "" or what went wrong.
  std::string Catalogue(const std::string &description, bool sign = false) {
    served.Write("toc.txt", description);
    const std::string command =
        std::string(TOCBUILD_PROGRAM) + (sign ? " --sign '" + keys.File("maker.key") + "'" : "") +
        " '" + served.File("toc.txt") + "' '" + served.File("toc/main0_2.toc") + "' 2>&1";
    return std::system(command.c_str()) == 0 ? "" : "tocbuild failed: " + command;
  }
  // tocbuild --make-key; the public key's text ("" when it failed).
  std::string MakeKey() {
    const std::string command =
        std::string(TOCBUILD_PROGRAM) + " --make-key '" + keys.File("maker") + "' >/dev/null";
    return std::system(command.c_str()) == 0 ? Trim(ReadAll(keys.File("maker.pub")))
                                             : std::string();
  }
  // The request lines nginx answered, "GET /path" each.
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    std::istringstream log(ReadAll(config.File("requests.log")));
    for (std::string line; std::getline(log, line);) {
      const std::size_t open = line.find('"');
      const std::size_t end = line.find(" HTTP/", open);
      if (open != std::string::npos && end != std::string::npos)
        out.push_back(line.substr(open + 1, end - open - 1));
    }
    return out;
  }

  TempDir served, config, keys;
  TServerProcess nginx;
  // A default member initializer, so the port is chosen before the constructor body hands it to
  // StartNginx.
  int port = FreePort();
  std::string failure;
};

// One item of the tester's product in tocbuild's description.
std::string TesterItem(const std::string &version, const std::string &url,
                       const std::string &file = {}) {
  // One key = value line each. The file line is written only when a file is given. local names the
  // file saved beside the running setup, such as media/tester-setup-3.8.0.0.
  return "[item]\ntitle = Tester " + version +
         "\ntype = 1\nproduct = " + std::to_string(kTesterProduct) + "\nversion = " + version +
         "\nrequired = 0\nurl = " + url + "\nlocal = <exe>tester-setup-" + version + "\n" +
         (file.empty() ? "" : "file = " + file + "\n");
}

// The newer setup of the tester on the maker's server, a script that writes
// its arguments into argsFile; its item in tocbuild's description.
std::string NewerTesterSetup(TMakerServer &maker, const std::string &argsFile) {
  // A shell script that echoes its arguments into argsFile, so the test sees how the downloaded
  // setup was started.
  maker.served.Write("pub/tester-setup", "#!/bin/sh\necho \"$@\" > '" + argsFile + "'\n");
  return TesterItem("3.8.0.0", maker.Address() + "/pub/tester-setup", "pub/tester-setup");
}

// The first dialog of every case that asks, as the message hook records it.
const char kQuestion[] = "Setup: Unless you downloaded this program directly from Quorvane "
                         "website it is possible that we released a newer version in the "
                         "meantime. Do you want to check if newer version exists on our "
                         "site?\r\n\r\nNote: Requires Internet connection!\n";
const char kNewer[] = "Setup: The version available on our site is newer!\r\n\r\nDo you want to "
                      "download newer version or install the one that you have?\n";

// Each case answers the dialogs differently and checks the messages, whether setup goes on at the
// licence page, the server's requests, and whether catalogue group 0 was recorded.
TEST_F(SetupWizardTest, TheVersionCheckFollowsEachAnswer) {
  TMakerServer maker;
  if (!maker.failure.empty()) {
    QV_SKIP_OR_FAIL_IN_CI("nginx could not start: " + maker.failure);
  }
  // A free port with no listener, for the server-down cases.
  const std::string down = "http://127.0.0.1:" + std::to_string(FreePort()); // nothing listens
  const std::string toc = "GET /toc/main0_2.toc";
  // The download counter request; the part between dl= and /pub/ is cut away below before
  // comparing.
  const std::string counter = "GET /cgi-bin/cgiwrap/quorvane/dac.cgi?dl=";
  const struct {
    const char *name;
    std::string catalogue; // tocbuild's description; "" the server is down
    std::map<std::string, std::string> answers;
    std::string messages;
    int finished; // -1: setup goes on at its first page
    std::vector<std::string> requests;
  } cases[] = {
      {"skip", TesterItem("4.0.0.0", "/pub/none"), {{"Unless", "Skip"}}, kQuestion, -1, {}},
      {"up to date",
       TesterItem("3.7.0.0", "/pub/none") + TesterItem("3.6.0.0", "/pub/none"),
       {{"Unless", "Check for Newer Version"}},
       std::string(kQuestion) + "Setup: Your version of the program is up to date.\n",
       -1,
       {toc}},
      {"newer, install the existing one",
       TesterItem("3.8.0.0", "/pub/none"),
       {{"Unless", "Check for Newer Version"}, {"The version", "Install Existing"}},
       std::string(kQuestion) + kNewer,
       -1,
       {toc}},
      {"newer, its download fails, install the existing one",
       TesterItem("3.8.0.0", "/pub/missing"),
       {{"Unless", "Check for Newer Version"},
        {"The version", "Download Newer"},
        {"Download canceled!", "Install Existing"}},
       std::string(kQuestion) + kNewer + "Download: " + kQVUnableToConnect +
           "\nSetup: Download canceled!\n",
       -1,
       {toc, counter + "/pub/missing", "GET /pub/missing"}},
      {"newer, its download fails, exit",
       TesterItem("3.8.0.0", "/pub/missing"),
       {{"Unless", "Check for Newer Version"},
        {"The version", "Download Newer"},
        {"Download canceled!", "Exit"}},
       std::string(kQuestion) + kNewer + "Download: " + kQVUnableToConnect +
           "\nSetup: Download canceled!\n",
       1,
       {toc, counter + "/pub/missing", "GET /pub/missing"}},
      {"server down, install the existing one",
       "",
       {{"Unless", "Check for Newer Version"}, {"Version checkup", "Install Existing"}},
       std::string(kQuestion) + "Checking Versions: " + kQVUnableToConnect +
           "\nSetup: Version checkup canceled.\n",
       -1,
       {}},
      {"server down, exit",
       "",
       {{"Unless", "Check for Newer Version"}, {"Version checkup", "Exit"}},
       std::string(kQuestion) + "Checking Versions: " + kQVUnableToConnect +
           "\nSetup: Version checkup canceled.\n",
       1,
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // nginx appends to the file it has open: emptied, not removed.
    if (fs::exists(maker.config.File("requests.log")))
      fs::resize_file(maker.config.File("requests.log"), 0);
    std::string catalogue = c.catalogue;
    for (std::size_t at = catalogue.find("url = /"); at != std::string::npos;
         at = catalogue.find("url = /", at + 1))
      catalogue.insert(at + 6, maker.Address());
    // An empty description writes no catalogue; such a case points at the dead port instead.
    if (!catalogue.empty()) {
      ASSERT_EQ(maker.Catalogue(catalogue), "");
    }
    TPackageParts parts = Pages(false, true, false);
    parts.Flags |= QVFlagCheckNewer;
    parts.SkipVersionCheck = false;
    parts.CatalogueServer = catalogue.empty() ? down : maker.Address();
    messages.clear();
    finished = -1;
    answers = c.answers;
    Make(parts);
    // Start returns false when setup ends during the check, which is the Exit cases, and true when
    // it goes on.
    const bool started = wizard->Start();
    Settle();
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(started, c.finished == -1);
    EXPECT_EQ(finished, c.finished);
    if (started) {
      EXPECT_EQ(wizard->CurrentPage(), wizard->LicenceForm);
      EXPECT_TRUE(wizard->LicenceForm->isVisible());
    }
    // nginx logs a request once it has sent the answer, which the client
    // may have read before.
    std::vector<std::string> requests = maker.Requests();
    // Polls up to 100 times, 20 ms apart, until as many requests have been logged as the case
    // expects.
    for (int i = 0; i < 100 && requests.size() < c.requests.size(); ++i) {
      Settle(20);
      requests = maker.Requests();
    }
    for (std::string &r : requests)
      if (r.rfind(counter, 0) == 0) r = counter + r.substr(r.find("/pub/"));
    EXPECT_EQ(requests, c.requests);
    const bool fetched = !c.requests.empty();
    // The fetched catalogue is kept under Common Files only when the server was reached.
    EXPECT_EQ(fs::exists(R("programs/Common Files/Quorvane Uninstall/main0_2.toc")), fetched);
    TQVDlGroup main;
    // Group 0 is read from the registry; its URL is empty unless a catalogue arrived.
    main.Load();
    EXPECT_EQ(main.URL, fetched ? maker.Address() + "/toc/main0_2.toc" : "")
        << "group 0 is recorded once the catalogue came";
    if (fetched) {
      EXPECT_EQ(main.Title, "Main");
      EXPECT_EQ(main.FileName, "<exe>main0_2.toc");
      EXPECT_TRUE(main.ShowEmpty && main.RefreshAlways && !main.Deleted);
      EXPECT_GT(main.RefreshDate, 0);
    }
    wizard.reset();
    TQVRegistry reg;
    // The group 0 key and Common Files are removed so the next case starts without either record.
    reg.DeleteKey(std::string(kQVGroupDataKey) + "0");
    fs::remove_all(R("programs/Common Files"));
  }
}

// "Download Newer": the newer setup is fetched through the download dialog
// into the running setup's folder and, when the user agrees, started with
// "-w"; this setup then ends. The catalogue is signed with the key that the
// package carries.
TEST_F(SetupWizardTest, DownloadNewerStartsTheNewSetupWithW) {
  TMakerServer maker;
  if (!maker.failure.empty()) {
    QV_SKIP_OR_FAIL_IN_CI("nginx could not start: " + maker.failure);
  }
  const std::string argsFile = R("new-setup-args");
  const std::string key = maker.MakeKey();
  // The public key's text must be the 64 characters the package stores.
  ASSERT_EQ(key.size(), 64u);
  ASSERT_EQ(maker.Catalogue(NewerTesterSetup(maker, argsFile), true), "");
  TPackageParts parts = Pages(true, true, false);
  parts.Flags |= QVFlagCheckNewer;
  parts.SkipVersionCheck = false;
  parts.CatalogueServer = maker.Address();
  parts.CatalogueKey = key;
  answers = {{"Unless", "Check for Newer Version"},
             {"The version", "Download Newer"},
             {"Do you want to start application", "Yes"}};
  Make(parts);
  bool shot = false;
  // While the catalogue comes, the download dialog says what it does.
  QTimer::singleShot(150, [&] {
    if (!wizard->DownloadForm->isVisible()) return;
    EXPECT_EQ(wizard->DownloadForm->windowTitle(), "Checking Versions");
    EXPECT_EQ(wizard->DownloadForm->StatusLabel()->text(), "Checking Versions");
    shot = WriteScreenshot(*wizard->DownloadForm, "setup-checking-versions");
  });
  // Start returns false because setup ends once the newer setup is started.
  EXPECT_FALSE(wizard->Start());
  Settle();
  EXPECT_TRUE(shot);
  EXPECT_EQ(finished, 0) << messages;
  // Saved beside the running setup in media/, under the item's local name.
  const std::string downloaded = R("media/tester-setup-3.8.0.0");
  EXPECT_EQ(messages, std::string(kQuestion) + kNewer +
                          "Download Completed: Do you want to start application " + downloaded +
                          "\n");
  EXPECT_EQ(home.Dir().Read("media/tester-setup-3.8.0.0"), maker.served.Read("pub/tester-setup"));
  std::string args;
  // The script runs as its own process, so its output file is polled for.
  for (int i = 0; i < 100 && args.empty(); ++i) {
    Settle(20);
    args = ReadAll(argsFile);
  }
  // echo adds the newline.
  EXPECT_EQ(args, "-w\n") << "the new setup skips the check";
  EXPECT_FALSE(wizard->WelcomeForm->isVisible());
}

// What the maker did not sign is not started: a catalogue changed on the way
// stops the check with its reason, and a newer setup from an unsigned
// catalogue is saved with the reason it is not started.
TEST_F(SetupWizardTest, TheVersionCheckTrustsOnlyTheMakersSignature) {
  TMakerServer maker;
  if (!maker.failure.empty()) {
    QV_SKIP_OR_FAIL_IN_CI("nginx could not start: " + maker.failure);
  }
  const std::string argsFile = R("new-setup-args");
  const std::string key = maker.MakeKey();
  // The script and its item are written once; the catalogue is rebuilt, signed or not, for each
  // case.
  const std::string item = NewerTesterSetup(maker, argsFile);
  const std::string downloaded = R("media/tester-setup-3.8.0.0");
  const std::string catalogueFile = R("programs/Common Files/Quorvane Uninstall/main0_2.toc");
  const struct {
    const char *name;
    bool sign, tamper;
    std::map<std::string, std::string> answers;
    std::string messages;
    int finished;
  } cases[] = {
      {"tampered",
       true,
       true,
       {{"Unless", "Check for Newer Version"}, {"Version checkup", "Install Existing"}},
       std::string(kQuestion) + "Setup: Version checkup canceled.\r\n\r\nThe catalogue file " +
           catalogueFile +
           " was refused: its signature does not match its contents (it was changed after the "
           "maker signed it)\n",
       -1},
      {"unsigned",
       false,
       false,
       {{"Unless", "Check for Newer Version"},
        {"The version", "Download Newer"},
        {"Do you want to start application", "Yes"}},
       std::string(kQuestion) + kNewer + "Download Completed: The program " + downloaded +
           " was saved but not started: the catalogue it came from is not signed by its maker, "
           "so nothing vouches for it. Start it yourself only if you trust where it came from.\n",
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(maker.Catalogue(item, c.sign), "");
    if (c.tamper) {
      std::string bytes = maker.served.Read("toc/main0_2.toc");
      // Changes one digit of the version after signing, so the signature no longer matches the
      // contents.
      const std::size_t version = bytes.find("3.8.0.0");
      ASSERT_NE(version, std::string::npos);
      bytes[version] = '9';
      maker.served.Write("toc/main0_2.toc", bytes);
    }
    TPackageParts parts = Pages(true, true, false);
    parts.Flags |= QVFlagCheckNewer;
    parts.SkipVersionCheck = false;
    parts.CatalogueServer = maker.Address();
    parts.CatalogueKey = key;
    messages.clear();
    finished = -1;
    answers = c.answers;
    Make(parts);
    EXPECT_EQ(wizard->Start(), c.finished == -1);
    Settle(300);
    EXPECT_EQ(messages, c.messages);
    EXPECT_EQ(finished, c.finished);
    // In neither case does the script run.
    EXPECT_FALSE(fs::exists(argsFile)) << "nothing was started";
    wizard.reset();
    // The fetched catalogue and the saved setup are removed, so the next case starts without them.
    fs::remove_all(R("programs/Common Files"));
    fs::remove(downloaded);
  }
}

TEST_F(SetupWizardTest, MinusWNeverAsksAboutVersions) {
  TMakerServer maker;
  if (!maker.failure.empty()) {
    QV_SKIP_OR_FAIL_IN_CI("nginx could not start: " + maker.failure);
  }
  ASSERT_EQ(maker.Catalogue(TesterItem("3.8.0.0", maker.Address() + "/pub/none")), "");
  TPackageParts parts = Pages(true, true, false);
  parts.Flags |= QVFlagCheckNewer;
  parts.SkipVersionCheck = true;
  parts.CatalogueServer = maker.Address();
  Make(parts);
  ASSERT_TRUE(wizard->Start());
  Settle();
  // No question is asked and no request reaches the server, even though the flag asks for the
  // check.
  EXPECT_EQ(messages, "");
  EXPECT_EQ(wizard->CurrentPage(), wizard->WelcomeForm);
  EXPECT_TRUE(maker.Requests().empty());
}

} // namespace

// The program refuses a word its role does not take before it does
// anything, with its usage, window or not.
TEST(SetupProgramTest, AStrayArgumentIsRefusedWithTheUsage) {
  // The same setup binary is copied under two names, and the usage each one prints names the
  // program it runs as.
  EngineHome home;
  fs::create_directories(home.Root() + "bin");
  fs::copy_file(SETUP_PROGRAM, home.Root() + "bin/setup");
  fs::copy_file(SETUP_PROGRAM, home.Root() + "bin/qvuinst2");
  const struct {
    const char *program, *args, *first, *usage;
  } cases[] = {
      {"setup", "--silent SOMEFILE", "setup: unexpected argument SOMEFILE\n", "usage: setup"},
      {"setup", "SOMEFILE", "setup: unexpected argument SOMEFILE\n", "usage: setup"},
      {"qvuinst2", "--silent a.ui2 b.ui2", "setup: unexpected argument b.ui2\n", "usage: qvuinst2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    const std::string out = home.Root() + "out.txt";
    // Runs from the home with the offscreen platform, with stdout and stderr both written into
    // out.txt.
    const std::string command = "cd '" + home.Root() + "' && QT_QPA_PLATFORM=offscreen 'bin/" +
                                c.program + "' " + c.args + " >'" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // Exit status 2 for a refused argument.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string said = home.Dir().Read("out.txt");
    // The output must start with the refusal and contain the program's usage.
    EXPECT_EQ(said.rfind(c.first, 0), 0u) << said;
    EXPECT_NE(said.find(c.usage), std::string::npos) << said;
  }
}

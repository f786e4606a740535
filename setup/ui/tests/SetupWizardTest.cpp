// The installer's wizard under the offscreen platform: the page list of
// packages with and without each optional page, licence acceptance, Browse,
// the running-program and old-version refusals, update mode, Cancel with
// Resume and Exit Setup, and the walk to the finish page, plain and skinned.
// Every page is written to the build's screenshots folder.
#include "setup/ui/SetupWizard.h"

#include "foundation/QVHost.h"
#include "foundation/QVStream.h"
#include "platform/NamedMutex.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/tests/EngineTestSupport.h"
#include "setup/ui/SetupForms.h"
#include "skin/qt/QVSkinCtrls.h"
#include "skin/tests/SkinFileMaker.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/WidgetSupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const std::string kImage = "PROGRAM-IMAGE";

std::string Bytes(TQVCustomUIList &list) {
  TMemoryStream out;
  list.SaveToStream(out);
  return out.DataString();
}

std::string Png(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

struct TPackageParts {
  bool Picture = true, Licence = true, Readme = true, Dir = true, Group = true;
  std::uint32_t Flags = QVFlagUninstall | QVFlagDesktopShortcut | QVFlagLaunch;
  std::string FinishSkin;
  bool OldVersionDetector = false, UpdateDetector = false;
};

// The optional pages a package has (welcome picture, licence, read-me,
// destination, program folder).
TPackageParts Pages(bool picture, bool licence, bool readme, bool dir = true, bool group = true) {
  TPackageParts p;
  p.Picture = picture;
  p.Licence = licence;
  p.Readme = readme;
  p.Dir = dir;
  p.Group = group;
  return p;
}

class SetupWizardTest : public ::testing::Test {
protected:
  void SetUp() override {
    Host().MessageDialog = [this](const std::string &m, const std::string &c, int,
                                  const TQVMsgButtons &, int) {
      messages += c + ": " + m + "\n";
      return mrOk;
    };
    home.Write("src/prog", "program bytes");
  }
  void TearDown() override {
    wizard.reset();
    Host().MessageDialog = nullptr;
  }
  std::string R(const std::string &rel) const { return home.Root() + rel; }

  void Make(const TPackageParts &parts) {
    TQVInstallList p;
    p.Settings.ProgramName = "Tester";
    p.Settings.UninstallName = "Tester";
    p.Settings.Copyright = "Copyright (c) Quorvane";
    p.Settings.BackgroundColor = 0x00804000; // dark blue
    p.Settings.DefaultInstallDir = parts.Dir ? "<pf>Tester/" : "";
    p.Settings.DefaultGroup = parts.Group ? "Tester" : "";
    p.Settings.UninstallerPath = "<qvui>qvuinst2";
    p.Settings.LogPath = "<install>tester.ui2";
    p.Settings.RunningCheckNames = "<upcase><reg><install>prog";
    p.Settings.Flags = parts.Flags;
    p.TaggedText = "<update dir found>Setup will update <program> here.</update dir found>"
                   "<update dir not found>No <program> was found to update.</update dir not found>"
                   "<inst dir><pf>Tester/</inst dir>";
    if (parts.Picture) p.WelcomePicture = Png(420, 300, QColor(40, 110, 160));
    if (parts.Licence) p.LicenceText = "{\\rtf1\\ansi The licence of the tester.\\par}";
    if (parts.Readme) p.ReadmeText = "Read me first.\r\nThen install.";
    p.FinishSkin = parts.FinishSkin;
    if (parts.OldVersionDetector)
      p.AddObject(0, 11, {}, "<install>prog\r\n1.0.0.0\r\n9.9.9.9", 0, 0, 0, 0, 22, 0);
    if (parts.UpdateDetector)
      p.AddObject(0, 11, {}, "<install>prog\r\n1.0.0.0\r\n9.9.9.9", 0, 0, 0, 0, 23, 0);
    p.AddObject(2, 0, {}, "<install>", 0, 0, 0, 2, 1, 0);
    p.AddObject(3, 0, {}, "<install>prog\r\n" + R("src/prog"), 0, 0, 0, 4, 3, -1);
    p.AddObject(4, 2, {}, "<group>Tester.lnk\r\nTester\r\n<install>prog\r\n\r\n<install>", 0, 0, 2,
                12, 11, 0);
    p.AddObject(4, 1, {}, "Tester.lnk\r\nTester\r\n<install>prog\r\n\r\n<install>", 0, 0, 0, 12, 11,
                0);
    home.Write("media/setup", kImage + Bytes(p));
    TQVInstallList a;
    a.Settings.ProgramName = a.Settings.UninstallName = QVAssistantName;
    a.Settings.UninstallerPath = "<qvui>qvuinst2";
    a.Settings.LogPath = "<qvui>assistant.ui2";
    a.Settings.Flags = QVFlagUninstall;
    a.AddObject(2, 0, {}, "<qvui>", 0, 0, 0, 2, 1, 0);
    carried = Bytes(a);
    wizard = std::make_unique<TSetupWizard>(
        R("media/setup"), static_cast<std::uint32_t>(kImage.size()), carried, true);
    QObject::connect(wizard.get(), &TSetupWizard::Finished, [this](int code) { finished = code; });
  }

  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (TTmpForm *page : wizard->Pages())
      out.push_back(page->windowTitle().toStdString());
    return out;
  }
  void Next() {
    ASSERT_NE(wizard->CurrentPage(), nullptr);
    wizard->CurrentPage()->NextBtn->click();
    Settle();
  }
  // Clicks a button of the modal exit dialog once it is open.
  void AnswerExitDialog(bool exit) {
    QTimer::singleShot(50, [this, exit] {
      (exit ? wizard->ExitForm->ExitBtn : wizard->ExitForm->ResumeBtn)->click();
    });
  }

  EngineHome home;
  std::string carried, messages;
  std::unique_ptr<TSetupWizard> wizard;
  int finished = -1;
};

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
    EXPECT_TRUE(wizard->CurrentPage()->BackBtn->isHidden()) << "the first page has no < Back";
    if (wizard->Pages().size() > 1) {
      if (wizard->CurrentPage() == wizard->LicenceForm) wizard->LicenceForm->AcceptCheck->click();
      Next();
      EXPECT_FALSE(wizard->CurrentPage()->BackBtn->isHidden());
    }
  }
}

TEST_F(SetupWizardTest, LicenceMustBeAcceptedAndBackReturns) {
  Make({});
  ASSERT_TRUE(wizard->Start());
  WriteScreenshot(*wizard->MainForm, "setup-main");
  WriteScreenshot(*wizard->WelcomeForm, "setup-welcome");
  EXPECT_EQ(wizard->WelcomeForm->size(), QSize(420, 340)) << "sized to the picture";
  Next();
  ASSERT_EQ(wizard->CurrentPage(), wizard->LicenceForm);
  EXPECT_EQ(wizard->LicenceForm->Viewer->toPlainText().trimmed(), "The licence of the tester.");
  EXPECT_FALSE(wizard->LicenceForm->NextBtn->isEnabled());
  WriteScreenshot(*wizard->LicenceForm, "setup-licence");
  wizard->LicenceForm->AcceptCheck->click();
  EXPECT_TRUE(wizard->LicenceForm->NextBtn->isEnabled());
  Next();
  EXPECT_EQ(wizard->CurrentPage(), wizard->ReadmeForm);
  WriteScreenshot(*wizard->ReadmeForm, "setup-readme");
  wizard->ReadmeForm->BackBtn->click();
  EXPECT_EQ(wizard->CurrentPage(), wizard->LicenceForm);
  EXPECT_TRUE(wizard->LicenceForm->AcceptCheck->isChecked());
}

TEST_F(SetupWizardTest, DestinationBrowseAndRefusals) {
  TPackageParts parts = Pages(false, false, false);
  parts.OldVersionDetector = true;
  Make(parts);
  ASSERT_TRUE(wizard->Start());
  ASSERT_EQ(wizard->CurrentPage(), wizard->DestForm);
  EXPECT_EQ(wizard->DestForm->TextLabel->text().toStdString(),
            "Setup will install Tester in the following directory.\r\n\r\nTo install to a "
            "different directory, click Browse and select another.");
  EXPECT_EQ(wizard->DestForm->Directory, R("programs/Tester/"));
  WriteScreenshot(*wizard->DestForm, "setup-destination");

  // An older version (a program with a version record) lies in old/.
  fs::create_directories(R("old"));
  fs::copy_file(SETUP_PROGRAM, R("old/prog"));
  wizard->ChooseDirectory = [this](const std::string &, std::string &chosen) {
    chosen = R("old");
    return true;
  };
  wizard->DestForm->BrowseBtn->click();
  EXPECT_EQ(wizard->DestForm->Directory, R("old/"));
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
  wizard->DestForm->BrowseBtn->click();
  {
    qvos::NamedMutex running(ExpandMacros("<upcase><reg><install>prog"));
    ASSERT_TRUE(running.Held());
    Next();
    EXPECT_EQ(wizard->CurrentPage(), wizard->DestForm);
    EXPECT_EQ(messages, "Warning: Tester is running!\r\nExit from Tester and then click OK.\n");
  }
  Next();
  EXPECT_EQ(wizard->CurrentPage(), wizard->FolderForm);
}

TEST_F(SetupWizardTest, UpdateModeNeedsAnInstallation) {
  TPackageParts parts = Pages(false, false, false);
  parts.Flags = QVFlagUninstall | (1u << 6);
  parts.UpdateDetector = true;
  Make(parts);
  ASSERT_TRUE(wizard->Start());
  ASSERT_EQ(wizard->CurrentPage(), wizard->DestForm);
  EXPECT_EQ(wizard->DestForm->TextLabel->text().toStdString(), "No Tester was found to update.");
  EXPECT_FALSE(wizard->DestForm->NextBtn->isEnabled());
  std::string pick = R("empty/");
  fs::create_directories(pick);
  wizard->ChooseDirectory = [&](const std::string &, std::string &chosen) {
    chosen = pick;
    return true;
  };
  wizard->DestForm->BrowseBtn->click();
  EXPECT_FALSE(wizard->DestForm->NextBtn->isEnabled());
  EXPECT_EQ(messages, "Error: Application not found!\n");
  pick = R("installed/");
  fs::create_directories(pick);
  fs::copy_file(SETUP_PROGRAM, pick + "prog");
  wizard->DestForm->BrowseBtn->click();
  EXPECT_TRUE(wizard->DestForm->NextBtn->isEnabled());
}

TEST_F(SetupWizardTest, CancelResumesOrEnds) {
  Make({});
  ASSERT_TRUE(wizard->Start());
  AnswerExitDialog(false);
  wizard->CurrentPage()->CancelBtn->click();
  Settle();
  EXPECT_EQ(finished, -1);
  EXPECT_EQ(wizard->CurrentPage(), wizard->WelcomeForm);
  EXPECT_TRUE(wizard->WelcomeForm->isVisible());
  QTimer::singleShot(50, [this] {
    WriteScreenshot(*wizard->ExitForm, "setup-exit");
    wizard->ExitForm->ExitBtn->click();
  });
  wizard->CurrentPage()->CancelBtn->click();
  Settle();
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(fs::exists(R("programs/Tester"))) << "nothing is installed before the last page";
}

TEST_F(SetupWizardTest, WalksToThePlainFinishPage) {
  Make({});
  ASSERT_TRUE(wizard->Start());
  Next();
  wizard->LicenceForm->AcceptCheck->click();
  Next();
  Next();
  Next();
  ASSERT_EQ(wizard->CurrentPage(), wizard->FolderForm);
  wizard->FolderForm->FolderEdit->setText("My Tester");
  EXPECT_FALSE(wizard->FolderForm->DesktopCheck->isHidden());
  WriteScreenshot(*wizard->FolderForm, "setup-folder");
  Next();
  ASSERT_EQ(wizard->CurrentPage(), wizard->StartCopyForm);
  EXPECT_EQ(wizard->StartCopyForm->Summary->toPlainText().toStdString(),
            "Destination directory:\t" + R("programs/Tester/") +
                "\n\nProgram Folders:\tMy Tester\n\nCreate Desktop Shortcut");
  WriteScreenshot(*wizard->StartCopyForm, "setup-startcopy");
  Next();
  EXPECT_TRUE(wizard->FinishForm->isVisible());
  EXPECT_FALSE(wizard->InstallingForm->isVisible());
  EXPECT_EQ(home.Dir().Read("programs/Tester/prog"), "program bytes");
  EXPECT_TRUE(fs::exists(R("home/.local/share/applications/My Tester/Tester.desktop")));
  EXPECT_TRUE(fs::exists(R("home/Desktop/Tester.desktop")));
  EXPECT_EQ(wizard->InstallingForm->ProgressBar->value(), 100);
  EXPECT_FALSE(wizard->InstallingForm->SectionLabel->text().isEmpty());
  EXPECT_FALSE(wizard->FinishForm->ProgramLabel->isHidden());
  EXPECT_EQ(wizard->FinishForm->ProgramLabel->text(), "Tester");
  EXPECT_TRUE(wizard->FinishForm->SkinMap->isHidden());
  EXPECT_FALSE(wizard->FinishForm->LaunchCheck->isHidden());
  EXPECT_EQ(wizard->FinishForm->LaunchCheck->y(), 164);
  WriteScreenshot(*wizard->FinishForm, "setup-finish");
  wizard->FinishForm->LaunchCheck->setChecked(false);
  wizard->FinishForm->CloseBtn->click();
  EXPECT_EQ(finished, 0);
}

TEST_F(SetupWizardTest, InstallingShowsStagesAndCancelGivesBack) {
  Make(Pages(false, false, false));
  const std::string tree = FileTree(home.Root());
  ASSERT_TRUE(wizard->Start());
  Next();
  Next();
  bool shot = false;
  // At the first progress report: Cancel, then Exit Setup in the dialog.
  QObject::connect(wizard->InstallingForm->ProgressBar, &QProgressBar::valueChanged, [&](int) {
    if (shot) return;
    shot = true;
    WriteScreenshot(*wizard->InstallingForm, "setup-installing");
    AnswerExitDialog(true);
    wizard->InstallingForm->CancelBtn->click();
  });
  Next();
  EXPECT_TRUE(shot);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(FileTree(home.Root()), tree) << "the cancelled installation was undone";
}

TEST_F(SetupWizardTest, SkinnedFinishPage) {
  const std::string form = "FinishForm\r\n"
                           "object SkinMap: TQVSkinMap\r\n"
                           "  Skin.idxImages = 0\r\n"
                           "  Skin.idxOff = 0\r\n"
                           "end\r\n";
  const std::string skin =
      MakeAppSkin({"imagescount=1", "formscount=1"}, {MakeStrip({{500, 310}}, {0x336699})}, {form});
  TPackageParts parts = Pages(false, false, false, false, false);
  parts.Flags = QVFlagUninstall;
  parts.FinishSkin = skin;
  Make(parts);
  ASSERT_TRUE(wizard->Start());
  Next();
  ASSERT_TRUE(wizard->FinishForm->isVisible());
  EXPECT_TRUE(wizard->FinishForm->ProgramLabel->isHidden());
  EXPECT_TRUE(wizard->FinishForm->SuccessLabel->isHidden());
  EXPECT_FALSE(wizard->FinishForm->SkinMap->isHidden());
  EXPECT_TRUE(wizard->FinishForm->LaunchCheck->isHidden()) << "launching is not offered";
  EXPECT_EQ(QColor(PixelAt(wizard->FinishForm, {100, 100})), QColor(0x33, 0x66, 0x99));
  WriteScreenshot(*wizard->FinishForm, "setup-finish-skinned");
}

} // namespace

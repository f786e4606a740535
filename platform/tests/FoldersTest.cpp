// Tests of the standard folders: XDG variables, user-dirs.dirs, the running program.
#include "platform/Folders.h"

#include "platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using qvos::test::WriteText;

// Adds nothing of its own: each test inherits the fresh temporary root and the HOME and XDG
// variables that PlatformTest::SetUp points into it, so every expected path is built with At(...).
class FoldersTest : public qvos::test::PlatformTest {};

TEST_F(FoldersTest, XdgVariablesGiveTheFolders) {
  // SetUp gives each XDG variable a folder under the root, so each getter must return that value
  // with a trailing "/"; the applications and autostart folders are subfolders of the data and
  // config homes.
  EXPECT_EQ(qvos::HomeFolder(), At("home/"));
  EXPECT_EQ(qvos::ConfigHome(), At("config/"));
  EXPECT_EQ(qvos::DataHome(), At("data/"));
  EXPECT_EQ(qvos::RuntimeFolder(), At("run/"));
  EXPECT_EQ(qvos::ApplicationsFolder(), At("data/applications/"));
  EXPECT_EQ(qvos::AutostartFolder(), At("config/autostart/"));
}

TEST_F(FoldersTest, MissingOrRelativeXdgVariablesFallBackToTheHome) {
  env_.Unset("XDG_CONFIG_HOME");
  env_.Set("XDG_DATA_HOME", "relative/data"); // XDG ignores relative paths
  // HOME still points at the root's "home" folder, so the unset XDG_CONFIG_HOME and the relative
  // XDG_DATA_HOME fall back to ".config" and ".local/share" beneath it, and the folders derived
  // from them follow.
  EXPECT_EQ(qvos::ConfigHome(), At("home/.config/"));
  EXPECT_EQ(qvos::DataHome(), At("home/.local/share/"));
  EXPECT_EQ(qvos::ApplicationsFolder(), At("home/.local/share/applications/"));
  EXPECT_EQ(qvos::AutostartFolder(), At("home/.config/autostart/"));
}

TEST_F(FoldersTest, TempFolderFollowsTmpdir) {
  env_.Set("TMPDIR", At("scratch"));
  EXPECT_EQ(qvos::TempFolder(), At("scratch/"));
  env_.Unset("TMPDIR");
  // With TMPDIR gone the result is the fixed "/tmp/", not a folder under the test root.
  EXPECT_EQ(qvos::TempFolder(), "/tmp/");
}

TEST_F(FoldersTest, UserDirsNameDocumentsAndDesktop) {
  // SetUp creates only "home" and "run", so the config folder must be made before user-dirs.dirs
  // can be written into it.
  ASSERT_EQ(::mkdir(At("config").c_str(), 0700), 0);
  WriteText(At("config/user-dirs.dirs"), "# written by xdg-user-dirs-update\n"
                                         "XDG_DESKTOP_DIR=\"/srv/shared desk\"\n"
                                         "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                         "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n");
  // "$HOME" is replaced by the HOME value and the backslash-escaped quotes become plain quotes;
  // the absolute desktop entry is used as written, with "/" appended.
  EXPECT_EQ(qvos::DocumentsFolder(), At("home/My \"Docs\"/"));
  EXPECT_EQ(qvos::DesktopFolder(), "/srv/shared desk/");
}

TEST_F(FoldersTest, WithoutUserDirsTheEnglishNamesAreUsed) {
  EXPECT_EQ(qvos::DocumentsFolder(), At("home/Documents/"));
  EXPECT_EQ(qvos::DesktopFolder(), At("home/Desktop/"));
  ASSERT_EQ(::mkdir(At("config").c_str(), 0700), 0);
  // A relative value is not valid and is passed over.
  WriteText(At("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"Docs\"\n");
  // The file now exists, but its only entry is rejected, so DocumentsFolder falls back to the
  // English name under HOME just as it does with no file.
  EXPECT_EQ(qvos::DocumentsFolder(), At("home/Documents/"));
}

TEST_F(FoldersTest, ExecutableIsTheRunningProgram) {
  // readlink does not add a terminating zero; the zeroed buffer, one byte longer than the PATH_MAX
  // that readlink may fill, supplies it.
  char buffer[PATH_MAX + 1] = {};
  ASSERT_GT(::readlink("/proc/self/exe", buffer, PATH_MAX), 0);
  EXPECT_EQ(qvos::ExecutablePath(), buffer);
  const std::string folder = qvos::ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // Holds only while the test binary is named platform_tests, since the folder plus that name must
  // equal the full path.
  EXPECT_EQ(folder + "platform_tests", qvos::ExecutablePath());
}

TEST_F(FoldersTest, AdministratorMeansEffectiveUserRoot) {
  // Compared with the effective user id, so a program run setuid root also counts as
  // administrator.
  EXPECT_EQ(qvos::IsAdministrator(), ::geteuid() == 0);
}

} // namespace

// The organizer's package names the organizer through macros ("running
// check = <upcase><reg><install>penwick" and the registry keys built with
// <reg>), while the programs compute the same names in C++. The uninstaller
// finds a running organizer only when the running check expands to the
// organizer's own mutex name, the Download Assistant finds an installed
// organizer only by its "Install\Data" key, and the start at login is only
// seen by the organizer under its own settings key. This test takes the
// description scripts/package writes, builds the package's list from it as
// qvpack does, stores and reloads it, and compares every such macro with
// the program's function for a table of install folders.
#include "tools/qvpack/QVPackDescription.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVStrings.h"
#include "organizer/app/PenwickProgram.h"
#include "organizer/core/Settings.h"
#include "platform/Autostart.h"
#include "setup/catalogue/QVDownload.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVInstallList.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The keys as the package writes them: from the hive, without a leading "\\".
const std::string kDataKey = kQVInstalledDataKey + 1;
const std::string kSettingsKey = kPwSettingsRoot + 1;

class PackageNames : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string description = dir_.File("penwick.txt");
    const std::string command = std::string("bash '") + QV_SOURCE_DIR +
                                "/scripts/package' --description '" + description + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The files the description names; their contents do not matter here.
    for (const char *file : {"licence.txt", "welcome.bmp", "penwick", "default.pwr", "default.wav",
                             "new.wav", "penwick.png"})
      dir_.Write(file, "x");
    TQVInstallList written;
    ReadPackDescription(dir_.Read("penwick.txt"), description, dir_.Path(), written);
    written.SaveToFile(dir_.File("penwick.pkg"));
    package_.LoadFromFile(dir_.File("penwick.pkg"), true);
    saved_ = InstallGlobals();
  }
  void TearDown() override { InstallGlobals() = saved_; }

  // The lines of the package's objects that start with prefix (any case).
  std::vector<std::string> LinesStarting(const std::string &prefix) const {
    std::vector<std::string> found;
    for (const TQVInstallObject &object : package_.Items)
      for (const std::string &line : object.LineList())
        if (AnsiSameText(line.substr(0, prefix.size()), prefix)) found.push_back(line);
    return found;
  }

  TempDir dir_;
  TQVInstallList package_;
  TQVInstallGlobals saved_;
};

TEST_F(PackageNames, TheMacrosExpandToTheNamesTheProgramsUse) {
  const std::vector<std::string> dataKeys = LinesStarting(kDataKey);
  const std::vector<std::string> settingsKeys = LinesStarting(kSettingsKey);
  ASSERT_FALSE(package_.Settings.RunningCheckNames.empty());
  // The key object and its four values; the start-at-login key and its two.
  ASSERT_EQ(dataKeys.size(), 5u);
  ASSERT_EQ(settingsKeys.size(), 3u);

  struct Case {
    const char *name, *install;
  };
  const std::string longFolder = [] {
    std::string path = "/home/ann";
    for (int i = 0; i < 30; ++i)
      path += "/A rather long folder name " + std::to_string(i);
    return path + "/";
  }();
  const Case cases[] = {
      {"common folder", "/opt/Penwick/"},
      {"home folder, lower case", "/home/ann/.local/opt/penwick/"},
      {"spaces and dots", "/home/ann/My Apps/Penwick 3.5.1/"},
      {"every kept sign", "/srv/a!b#c*d-e.f:g_h/"},
      {"signs made safe", "/srv/x(1)[2]{3}+$%&'=@~^,;/"},
      {"Windows-1252 letters", "/home/zo\xEB/Caf\xE9 \x80 \xFF/"},
      {"space before the slash", "/home/ann/Penwick /"},
      {"long path", longFolder.c_str()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    InstallGlobals().Install = c.install;
    const std::string program = std::string(c.install) + "penwick";
    // The uninstaller and the installer refuse while this mutex exists.
    EXPECT_EQ(ExpandMacros(package_.Settings.RunningCheckNames), PenwickMutexName(program));
    // Registry keys are found without regard to case.
    for (const std::string &line : dataKeys)
      EXPECT_TRUE(AnsiSameText(ExpandMacros(line), kDataKey + SafeProgramName(program)))
          << line << " expands to " << ExpandMacros(line);
    for (const std::string &line : settingsKeys)
      EXPECT_TRUE(AnsiSameText("\\" + ExpandMacros(line), SettingsKeyName(c.install)))
          << line << " expands to " << ExpandMacros(line) << ", the organizer reads "
          << SettingsKeyName(c.install);
  }
}

TEST_F(PackageNames, TheStartAtLoginWritesTheRunKey) {
  // Condition 6 is the user's choice of the start at login; its Run value is
  // what the registry mirrors into the autostart folder.
  int runValues = 0;
  for (const TQVInstallObject &object : package_.Items)
    if (object.Condition == 6 && qvos::IsRunKeyPath(object.Line(0))) ++runValues;
  EXPECT_EQ(runValues, 1);
}

} // namespace

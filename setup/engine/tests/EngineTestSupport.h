// Shared helpers of the engine tests: a private home with its own program
// folder and registries, and building packages in memory.
#pragma once

#include "testsupport/TestSupport.h"

#include "foundation/QVPaths.h"
#include "platform/Registry.h"
#include "setup/engine/QVInstMacros.h"

#include <filesystem>
#include <string>

// A private home whose machine registry names <pf> inside it, so installs
// never leave the temporary folder. Paths and macro values are fresh for
// each test.
class EngineHome {
public:
  EngineHome() {
    std::filesystem::create_directories(Root() + "programs");
    std::filesystem::create_directories(Root() + "home/Desktop");
    {
      TRegistry reg;
      reg.SetRootKey(HKEY_LOCAL_MACHINE);
      reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion", true);
      reg.WriteString("ProgramFilesDir", Root() + "programs/");
    }
    RefreshFolders();
    ClearInstallGlobals();
  }
  ~EngineHome() {
    ClearInstallGlobals();
    home_.env.Set("HOME", "/nonexistent-after-test");
    RefreshFolders();
  }
  std::string Root() const { return home_.dir.Path(); }
  // Writes a file below the root, creating its folders.
  std::string Write(const std::string &rel, const std::string &bytes) {
    std::filesystem::create_directories(std::filesystem::path(Root() + rel).parent_path());
    return home_.dir.Write(rel, bytes);
  }
  TempDir &Dir() { return home_.dir; }

private:
  PrivateHome home_;
};

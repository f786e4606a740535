// Shared helpers of the engine tests: a private home with its own program
// folder and registries, and building packages in memory.
#pragma once

#include "testsupport/TestSupport.h"

#include "foundation/QVPaths.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStream.h"
#include "platform/Registry.h"
#include "setup/engine/QVCustomUIList.h"
#include "setup/engine/QVInstMacros.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

// A list's container bytes, as a package or log file holds them.
inline std::string Bytes(TQVCustomUIList &list) {
  TMemoryStream out;
  list.SaveToStream(out);
  return out.DataString();
}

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

// Every file, folder and link below root with its kind, mode and content;
// the registry databases and the lock-file folder are compared apart.
inline std::string FileTree(const std::string &root) {
  // One line per entry, sorted: the order a folder lists its entries in
  // changes when they are removed and made again (tmpfs lists the newest
  // first), which is no difference between two trees.
  std::vector<std::string> lines;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string rel = std::filesystem::relative(it->path(), root).string();
    if (rel.rfind("user.db", 0) == 0 || rel.rfind("machine.db", 0) == 0 || rel.rfind("run", 0) == 0)
      continue;
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::ostringstream out;
    out << rel << " mode " << std::oct << (st.st_mode & 07777) << std::dec;
    if (S_ISLNK(st.st_mode)) {
      out << " link " << std::filesystem::read_symlink(it->path()).string();
      it.disable_recursion_pending();
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      out << " size " << st.st_size << " sum " << std::hash<std::string>{}(content.str());
    } else if (S_ISDIR(st.st_mode)) {
      out << " dir";
    }
    lines.push_back(out.str());
  }
  std::sort(lines.begin(), lines.end());
  std::string tree;
  for (const std::string &line : lines)
    tree += line + "\n";
  return tree;
}

inline void DumpKey(TQVRegistry &reg, HKEY root, const std::string &path, std::ostringstream &out) {
  reg.SetRootKey(root);
  if (!reg.OpenKeyReadOnly("\\" + path)) return;
  out << std::hex << root << std::dec << " [" << path << "]\n";
  for (const std::string &name : reg.GetValueNames()) {
    out << "  " << name << " = ";
    switch (reg.GetDataType(name)) {
    case TRegDataType::rdString:
      out << "string " << reg.ReadString(name);
      break;
    case TRegDataType::rdInteger:
      out << "integer " << reg.ReadInteger(name);
      break;
    default:
      out << "binary " << std::hash<std::string>{}(reg.ReadBinaryData(name));
      break;
    }
    out << "\n";
  }
  const std::vector<std::string> subkeys = reg.GetKeyNames();
  for (const std::string &sub : subkeys)
    DumpKey(reg, root, path.empty() ? sub : path + "\\" + sub, out);
}

inline std::string RegistryTree() {
  std::ostringstream out;
  TQVRegistry reg;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    DumpKey(reg, root, "Software", out);
  return out.str();
}

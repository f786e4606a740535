// Fuzz target: a desktop entry and a mimeapps.list from arbitrary bytes (the
// entry's bytes, a NUL, the list's bytes). The entry is read, written and read
// back to the same fields; each Exec argument quoted alone splits back to
// itself; the list, with the entry installed as app.desktop, names either no
// handler or the entry's own Exec line.
#include "fuzz/FuzzFile.h"
#include "platform/DesktopEntry.h"
#include "platform/Shell.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A private XDG tree made once per process: the user's configuration and
// applications, and one system data folder, all in a fresh temporary folder.
const std::string &Tree() {
  static const std::string root = [] {
    const char *shm = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
    std::string base = shm ? shm : fs::temp_directory_path().string();
    std::string pattern = base + "/qv-desktop-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    const std::string r = pattern + "/";
    fs::create_directories(r + "config");
    fs::create_directories(r + "data/applications");
    fs::create_directories(r + "sys/applications");
    ::setenv("HOME", r.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (r + "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (r + "etc").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (r + "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (r + "sys").c_str(), 1);
    ::setenv("XDG_CURRENT_DESKTOP", "Fuzz", 1);
    // Removed at exit through a copy that outlives this function's static.
    static const std::string *const removed = new std::string(r);
    std::atexit([] {
      std::error_code e;
      fs::remove_all(*removed, e);
    });
    return r;
  }();
  return root;
}

void Put(const std::string &path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), std::streamsize(bytes.size()));
}

bool SameFields(const qvos::DesktopEntry &a, const qvos::DesktopEntry &b) {
  return a.name == b.name && a.exec == b.exec && a.path == b.path && a.icon == b.icon &&
         a.comment == b.comment && a.hidden == b.hidden;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view entryBytes = input.substr(0, nul);
  const std::string_view listBytes =
      nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  const std::string &root = Tree();

  qvos::DesktopEntry entry;
  const bool found = qvos::ReadDesktopEntry(TFuzzFile(entryBytes).Path(), entry);
  if (found) {
    const std::string written = root + "written.desktop";
    if (!qvos::WriteDesktopEntry(written, entry)) std::abort();
    qvos::DesktopEntry back;
    if (!qvos::ReadDesktopEntry(written, back) || !SameFields(entry, back)) std::abort();
    // Extra keys come back as they stood, but for Type, which the writer
    // sets itself, keys with a line end, which it leaves out, and values with
    // one, which it escapes to keep the file's lines.
    for (const auto &[key, value] : entry.extra) {
      if (key == "Type" || key.find_first_of("\r\n") != std::string::npos ||
          value.find_first_of("\r\n") != std::string::npos)
        continue;
      const auto it = back.extra.find(key);
      if (it == back.extra.end() || it->second != value) std::abort();
    }
  }
  for (const std::string &arg : qvos::SplitExecLine(entry.exec)) {
    const std::vector<std::string> again = qvos::SplitExecLine(qvos::QuoteExecArgument(arg));
    if (again.size() != 1 || again[0] != arg) std::abort();
  }

  // The list in the user's configuration, the entry as an installed
  // application of the system folder.
  Put(root + "config/mimeapps.list", listBytes);
  Put(root + "sys/applications/app.desktop", entryBytes);
  for (const char *type : {"http", "mailto", "text/plain"}) {
    std::string exec;
    if (qvos::DefaultHandlerExec(type, exec) && (!found || exec.empty() || exec != entry.exec))
      std::abort();
  }
  return 0;
}

// Fuzz target: a folder notebook's .HDR and .FLD files from arbitrary bytes
// (a header, a NUL, a field file, a NUL, a second folder's header). Two
// folders are read from a directory; each header written back reads to the
// same parent path, title, colour and open flag, and the tree's parent links
// point to folders whose full path is the child's parent path.
#include "notebook/NbData.h"
#include "notebook/NbFolders.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string &Directory() {
  static const std::string dir = [] {
    const char *shm = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
    std::string pattern =
        (shm ? std::string(shm) : fs::temp_directory_path().string()) + "/qv-folder-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    // Removed at exit through a copy that outlives this function's static.
    static const std::string *const removed = new std::string(pattern + "/");
    std::atexit([] {
      std::error_code e;
      fs::remove_all(*removed, e);
    });
    return pattern + "/";
  }();
  return dir;
}

void Put(const std::string &path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), std::streamsize(bytes.size()));
}

std::string_view Part(std::string_view &rest) {
  const std::size_t nul = rest.find('\0');
  const std::string_view part = rest.substr(0, nul);
  rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char *>(data), size);
  const std::string_view header = Part(rest), fields = Part(rest), secondHeader = Part(rest);
  const std::string &dir = Directory();
  Put(dir + "Default.dat", "");
  Put(dir + "Default.HDR", header);
  Put(dir + "Default.fld", fields);
  Put(dir + "Second.DAT", "");
  Put(dir + "Second.hdr", secondHeader);

  TNbDataList list(false);
  TNbFolderStore store(list);
  store.LoadFromDirectory(dir, nullptr);
  if (list.Count() != 2) std::abort();
  if (store.Fields(0) != NbTextLines(fields) && !store.Fields(0).empty()) std::abort();

  for (int i = 0; i < list.Count(); ++i) {
    const TNbData &folder = list.Folders(i);
    if (folder.FolderEntry().Title.empty()) std::abort();
    TNbData back;
    NbReadFolderHeader(NbFolderHeaderText(folder), back);
    const TNbObject &a = folder.FolderEntry(), &b = back.FolderEntry();
    if (a.Title != b.Title || a.Content.View() != b.Content.View() || a.Color != b.Color ||
        folder.Open != back.Open)
      std::abort();
    for (int j = 0; j < list.Count(); ++j)
      if (folder.Parent == &list.Folders(j) && store.FullPath(j) != a.Content.View()) std::abort();
  }
  if (store.FullPath(0) == store.FullPath(1)) std::abort(); // titles are unique
  return 0;
}

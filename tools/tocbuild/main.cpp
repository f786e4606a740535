// tocbuild: builds a download catalogue file from a small text description.
//
//   tocbuild DESCRIPTION OUT.toc
//
// The description holds one block per item, each opened by a line "[item]"
// and followed by "name = value" lines; "#" starts a comment line. Names:
// title, type (0 to 4), group, product, flags (numbers), showempty, deleted,
// refreshalways (0 or 1, set the flag bits), required, excluded, version,
// description, ftp, url, info, local, params (texts), picture (a bitmap file)
// and file (the download itself: its size goes into the record and, with its
// SHA-256, into the item's integrity sections). Files are named relative to
// the description's folder. A "\n" in a value stands for a line break.
#include "foundation/QVFiles.h"
#include "foundation/QVStrings.h"
#include "setup/catalogue/QVDlFile.h"
#include "setup/catalogue/QVDlIntegrity.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
std::string Unescape(const std::string &text) {
  return ReplaceAll("\\n", "\r\n", text, true);
}

std::uint32_t Number(const std::string &name, const std::string &value, long long low,
                     long long high, int line) {
  const long long n = StrToInt64Def(value, low - 1);
  if (n < low || n > high)
    throw std::runtime_error("line " + std::to_string(line) + ": " + name + " \"" + value +
                             "\" is not a number from " + std::to_string(low) + " to " +
                             std::to_string(high));
  return static_cast<std::uint32_t>(n);
}

std::string ReadWhole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<TQVDlContents> Parse(const std::string &descriptionPath) {
  std::ifstream in(descriptionPath);
  if (!in) throw std::runtime_error("cannot read " + descriptionPath);
  const std::string folder = FolderOfPath(descriptionPath);
  std::vector<TQVDlContents> items;
  std::vector<std::optional<TQVDlIntegrity>> integrities; // from "file", by item
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::string trimmed = Trim(text);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (trimmed == "[item]") {
      items.emplace_back();
      continue;
    }
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string::npos)
      throw std::runtime_error("line " + std::to_string(line) + ": expected name = value");
    if (items.empty())
      throw std::runtime_error("line " + std::to_string(line) + ": a value before any [item]");
    const std::string name = Trim(trimmed.substr(0, equals));
    const std::string value = Unescape(Trim(trimmed.substr(equals + 1)));
    TQVDlContents &item = items.back();
    auto flag = [&](std::uint32_t bit) {
      if (Number(name, value, 0, 1, line))
        item.Flags |= bit;
      else
        item.Flags &= ~bit;
    };
    if (name == "title")
      item.Title = value;
    else if (name == "type")
      item.ItemType = static_cast<std::uint8_t>(Number(name, value, 0, 255, line));
    else if (name == "group")
      item.Group = static_cast<std::int32_t>(Number(name, value, INT32_MIN, INT32_MAX, line));
    else if (name == "product")
      item.Product = static_cast<std::int32_t>(Number(name, value, INT32_MIN, INT32_MAX, line));
    else if (name == "flags")
      item.Flags = Number(name, value, 0, UINT32_MAX, line);
    else if (name == "showempty")
      flag(kQVDlFlagShowEmpty);
    else if (name == "deleted")
      flag(kQVDlFlagDeleted);
    else if (name == "refreshalways")
      flag(kQVDlFlagRefreshAlways);
    else if (name == "required")
      item.Required = value;
    else if (name == "excluded")
      item.Excluded = value;
    else if (name == "version")
      item.Version = value;
    else if (name == "description")
      item.Description = value;
    else if (name == "ftp")
      item.FTPServer = value;
    else if (name == "url")
      item.DownloadURL = value;
    else if (name == "info")
      item.InfoURL = value;
    else if (name == "local")
      item.LocalPath = value;
    else if (name == "params")
      item.Parameters = value;
    else if (name == "picture")
      item.Picture = ReadWhole(folder + value);
    else if (name == "file") {
      const std::string path = folder + value;
      const std::string bytes = ReadWhole(path);
      if (bytes.size() > UINT32_MAX)
        throw std::runtime_error(path + " is larger than a catalogue's size field holds");
      item.Size = static_cast<std::uint32_t>(bytes.size());
      TQVDlIntegrity integrity;
      integrity.Size = static_cast<std::int64_t>(bytes.size());
      integrity.SHA256 = FileSHA256(path);
      integrities.resize(items.size());
      integrities.back() = integrity;
    } else
      throw std::runtime_error("line " + std::to_string(line) + ": unknown name \"" + name + "\"");
  }
  // The integrity sections live in the parameters string, so they go in
  // once every line is read: a "params" line after "file" would replace them.
  for (std::size_t i = 0; i < integrities.size(); ++i)
    if (integrities[i]) items[i].SetIntegrity(*integrities[i]);
  return items;
}
} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tocbuild DESCRIPTION OUT.toc\n");
    return 2;
  }
  try {
    const std::vector<TQVDlContents> items = Parse(argv[1]);
    WriteCatalogueFile(argv[2], items);
    std::printf("%s: %zu items\n", argv[2], items.size());
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "tocbuild: %s: %s\n", argv[1], e.what());
    return 1;
  }
}

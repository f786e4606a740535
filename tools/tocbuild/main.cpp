// tocbuild: builds a download catalogue file from a small text description,
// signed with the maker's key when one is given, and makes that key.
//
//   tocbuild [--sign KEYFILE] DESCRIPTION OUT.toc
//   tocbuild --make-key PREFIX     PREFIX.key (private, mode 600), PREFIX.pub
//
// The description holds one block per item, each opened by a line "[item]"
// and followed by "name = value" lines; "#" starts a comment line. Names:
// title, type (0 to 4), group, product, flags (numbers), showempty, deleted,
// refreshalways (0 or 1, set the flag bits), required, excluded, version,
// description, ftp, url, info, local, params (texts), picture (a bitmap file)
// and file (the download itself: its size goes into the record and, with its
// SHA-256, into the item's integrity sections). Files are named relative to
// the description's folder. A "\n" in a value stands for a line break.
//
// KEYFILE is an Ed25519 private key in PEM (as --make-key or "openssl genpkey
// -algorithm ed25519" write it); PREFIX.pub holds the public key as 64
// hexadecimal digits, which "scripts/package --catalogue-key" takes.
#include "foundation/QVFiles.h"
#include "foundation/QVInputFile.h"
#include "foundation/QVStrings.h"
#include "setup/catalogue/QVDlFile.h"
#include "setup/catalogue/QVDlIntegrity.h"
#include "setup/catalogue/QVDlSignature.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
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
// A new file that nobody else may read, never one that is there: a key made
// once must not be lost to a repeated command.
void WriteNewPrivateFile(const std::string &path, const std::string &bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno) +
                             (errno == EEXIST ? " (a key is not replaced)" : ""));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const std::string reason = std::strerror(errno);
      ::close(fd);
      ::unlink(path.c_str());
      throw std::runtime_error("cannot write " + path + ": " + reason);
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (::close(fd) != 0) throw std::runtime_error("cannot write " + path);
}

void MakeKey(const std::string &prefix) {
  const TQVDlKeyPair pair = MakeCatalogueKeyPair();
  WriteNewPrivateFile(prefix + ".key", pair.PrivateKeyPEM);
  WriteFileSafely(prefix + ".pub", DigestToHex(pair.PublicKey) + "\n");
  std::printf("%s.key: private key (keep it secret)\n%s.pub: %s\n", prefix.c_str(), prefix.c_str(),
              DigestToHex(pair.PublicKey).c_str());
}

int Usage() {
  std::fprintf(stderr, "usage: tocbuild [--sign KEYFILE] DESCRIPTION OUT.toc\n"
                       "       tocbuild --make-key PREFIX\n");
  return 2;
}
} // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--make-key") {
    try {
      MakeKey(args[1]);
      return 0;
    } catch (const std::exception &e) {
      std::fprintf(stderr, "tocbuild: %s\n", e.what());
      return 1;
    }
  }
  std::string keyFile;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--sign" && i + 1 < args.size())
      keyFile = args[++i];
    else if (!args[i].empty() && args[i][0] == '-')
      return Usage();
    else
      files.push_back(args[i]);
  }
  if (files.size() != 2) return Usage();
  try {
    // The key is read before anything is written: a bad key leaves no
    // unsigned catalogue behind.
    const std::string key = keyFile.empty() ? std::string() : ReadWholeFile(keyFile, 64 * 1024);
    const std::vector<TQVDlContents> items = Parse(files[0]);
    if (key.empty()) {
      WriteCatalogueFile(files[1], items);
    } else {
      // Written and signed beside the target, so that OUT.toc is never an
      // unsigned catalogue for a moment.
      const std::string unsignedFile = files[1] + ".unsigned";
      try {
        WriteCatalogueFile(unsignedFile, items);
        SignCatalogueFile(unsignedFile, key);
        if (std::rename(unsignedFile.c_str(), files[1].c_str()) != 0)
          throw std::runtime_error("cannot replace " + files[1] + ": " + std::strerror(errno));
      } catch (...) {
        std::remove(unsignedFile.c_str());
        throw;
      }
    }
    std::printf("%s: %zu items%s\n", files[1].c_str(), items.size(), key.empty() ? "" : ", signed");
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "tocbuild: %s: %s\n", files[0].c_str(), e.what());
    return 1;
  }
}

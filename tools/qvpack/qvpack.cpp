// qvpack: the maker's packaging tool. Builds an install package from a
// description, optionally appended to a copy of the setup program, and dumps
// packages and uninstall logs as text.
#include "foundation/QVFiles.h"
#include "foundation/QVRStream.h"
#include "foundation/QVStream.h"
#include "setup/engine/QVInstDump.h"
#include "setup/engine/QVInstallList.h"
#include "setup/engine/QVPackageOffset.h"
#include "tools/qvpack/QVPackDescription.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sys/stat.h>

namespace {

int Usage() {
  std::cerr << "usage: qvpack build DESCRIPTION OUTPUT [--setup PROGRAM]\n"
               "       qvpack dump FILE\n";
  return 2;
}

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

int Build(const std::string &description, const std::string &output, const std::string &setup) {
  // The description's folder, with its trailing "/", becomes the base for relative names.
  // "pkg/penwick.txt" gives "pkg/", and a bare name gives "" so names are taken from the working
  // folder.
  const std::size_t slash = description.rfind('/');
  const std::string base =
      slash == std::string::npos ? std::string() : description.substr(0, slash + 1);
  TQVInstallList list;
  ReadPackDescription(ReadAll(description), description, base, list);
  std::string image;
  if (!setup.empty()) {
    image = ReadAll(setup);
    // The image's size becomes the package offset, so it must stay below QVNoPackage.
    if (image.size() >= QVNoPackage)
      throw std::runtime_error(setup + " is too large to carry a package");
    // The package is appended right after the setup program, so its offset is the image size. The
    // image must contain exactly one slot for that offset to be written.
    if (!WritePackageOffset(image, static_cast<std::uint32_t>(image.size())))
      throw std::runtime_error(setup + " has no package-offset slot (or more than one)");
  }
  // The setup image, if any, is written first and the list after it, at the offset stored above.
  SaveFileSafely(output, [&](TStream &out) {
    if (!image.empty()) out.WriteString(image);
    list.SaveToStream(out);
  });
  // Only an output that carries the setup program is made executable.
  if (!setup.empty()) ::chmod(output.c_str(), 0755);
  std::cout << output << ": " << list.Count() << " objects";
  if (!setup.empty()) std::cout << ", package at offset " << image.size();
  std::cout << "\n";
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "dump") {
      std::cout << DumpInstallFile(args[1]);
      return 0;
    }
    // "build" takes exactly three arguments, or five when the fourth is "--setup"; anything else
    // prints the usage and returns 2.
    if ((args.size() == 3 || (args.size() == 5 && args[3] == "--setup")) && args[0] == "build")
      return Build(args[1], args[2], args.size() == 5 ? args[4] : std::string());
    return Usage();
  } catch (const std::exception &e) {
    // Any failure, description errors included, prints one message and the tool exits with 1.
    std::cerr << "qvpack: " << e.what() << "\n";
    return 1;
  }
}

// qvthumb [--size WxH] [--background RRGGBB] [--out FOLDER] PICTURE...: makes
// the thumbnail of each JPEG picture as the photo album does (80x80 on white
// unless told) and writes it as PICTURE.thn beside it, or as NAME.thn into
// FOLDER. Prints a line for each picture that fails; exits 1 when any did.
#include "foundation/QVInputFile.h"
#include "foundation/QVLimits.h"
#include "notebook/NbJpeg.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

int Usage() {
  std::fputs("usage: qvthumb [--size WxH] [--background RRGGBB] [--out FOLDER] PICTURE...\n",
             stderr);
  return 2;
}

bool ParseSize(const std::string &text, int &width, int &height) {
  char end = 0;
  return std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &end) == 2 && width > 0 &&
         height > 0;
}

bool ParseColor(const std::string &text, TColor &color) {
  unsigned rgb = 0;
  char end = 0;
  if (text.size() != 6 || std::sscanf(text.c_str(), "%6x%c", &rgb, &end) != 1) return false;
  color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); // to 0x00BBGGRR
  return true;
}

std::string BaseName(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char **argv) {
  int width = 80, height = 80;
  TColor background = 0xFFFFFF;
  std::string folder;
  std::vector<std::string> pictures;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--size" && hasValue) {
      if (!ParseSize(argv[++i], width, height)) return Usage();
    } else if (arg == "--background" && hasValue) {
      if (!ParseColor(argv[++i], background)) return Usage();
    } else if (arg == "--out" && hasValue) {
      folder = argv[++i];
      if (!folder.empty() && folder.back() != '/') folder += '/';
    } else if (!arg.empty() && arg[0] != '-') {
      pictures.emplace_back(arg);
    } else {
      return Usage();
    }
  }
  if (pictures.empty()) return Usage();
  int failed = 0;
  for (const std::string &picture : pictures) {
    try {
      const TNbPicture thumbnail =
          NbJpegThumbnail(ReadWholeFile(picture, kQVMaxPhotoFileSize), width, height, background);
      NbWriteThn(folder.empty() ? NbThnPath(picture) : NbThnPath(folder + BaseName(picture)),
                 thumbnail);
    } catch (const std::exception &e) {
      std::fprintf(stderr, "qvthumb: %s: %s\n", picture.c_str(), e.what());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}

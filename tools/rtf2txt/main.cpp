// rtf2txt FILE|- [--utf8]: prints the plain text of an RTF file (or of standard
// input, "-") in Windows-1252, or in UTF-8 with --utf8, through the same
// extractor that find and text export use. Input is read through the bounded
// readers every tool uses, at most kQVMaxDataFileSize bytes.
#include "foundation/QVInputFile.h"
#include "foundation/QVLimits.h"
#include "richedit/RtfPlainText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

int Usage() {
  std::fputs("usage: rtf2txt FILE|- [--utf8]\n", stderr);
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  const char *path = nullptr;
  bool utf8 = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--utf8")
      utf8 = true;
    else if (!path && (arg == "-" || arg.empty() || arg[0] != '-'))
      path = argv[i];
    else
      return Usage();
  }
  if (!path) return Usage();
  std::string rtf;
  try {
    rtf = std::string_view(path) == "-"
              ? ReadWholeStream(STDIN_FILENO, "standard input", kQVMaxDataFileSize)
              : ReadWholeFile(path, kQVMaxDataFileSize);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "rtf2txt: %s\n", e.what());
    return 1;
  }
  const std::string text = utf8 ? RtfToPlainTextUtf8(rtf) : RtfToPlainText(rtf);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "rtf2txt: cannot write the text: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

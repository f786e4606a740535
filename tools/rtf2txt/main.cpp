// rtf2txt FILE [--utf8]: prints the plain text of an RTF file in Windows-1252, or in
// UTF-8 with --utf8, through the same extractor that find and text export use.
#include "richedit/RtfPlainText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

int Usage() {
  std::fputs("usage: rtf2txt FILE [--utf8]\n", stderr);
  return 2;
}

// Reads in one piece when the size is known, so that large files are not copied
// while the buffer grows.
bool ReadWholeFile(const char *path, std::string &bytes) {
  std::FILE *file = std::fopen(path, "rb");
  if (!file) return false;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
    std::rewind(file);
  }
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.append(buffer, n);
  const bool ok = !std::ferror(file);
  const int saved = errno;
  std::fclose(file);
  errno = saved;
  return ok;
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
  if (!ReadWholeFile(path, rtf)) {
    std::fprintf(stderr, "rtf2txt: cannot read %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  const std::string text = utf8 ? RtfToPlainTextUtf8(rtf) : RtfToPlainText(rtf);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "rtf2txt: cannot write the text: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

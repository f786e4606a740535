// Fuzz target: bytes from an FTP server, split into lines the way the client
// reads them, through the reply parser, the size of a retrieve reply and the
// port of a PASV reply.
#include "setup/net/QVFTP.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const char *bytes = reinterpret_cast<const char *>(data);
  TQVLineBuffer lines(8192);
  lines.Append(bytes, size);
  std::string line;
  try {
    for (int replies = 0; replies < 100; ++replies) {
      TQVFTPReply reply;
      for (;;) {
        const auto result = lines.NextLine(line);
        if (result != TQVLineBuffer::TResult::Line) return 0;
        if (reply.Feed(line)) break;
      }
      (void)TQVFTP::SizeFromReply(reply.Text);
      try {
        const int port = TQVFTP::PortFromPasvReply(reply.Text);
        if (port < 1 || port > 65535) __builtin_trap();
      } catch (const EQVSocketError &) {
      }
    }
  } catch (const EQVSocketError &) {
  }
  return 0;
}

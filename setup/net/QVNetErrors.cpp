// Texts of system errors on sockets.
#include "setup/net/QVNetErrors.h"

#include <cerrno>

// Maps the errno values that connect, send and receive commonly fail with to fixed texts, and
// gives EMFILE and ENFILE one shared text. Any other value, say 12, becomes kQVUnknownError
// followed by "12", so every error still carries a message.
std::string SocketErrorText(int error) {
  switch (error) {
  case ECONNREFUSED:
    return "Connection refused";
  case ECONNRESET:
    return "Connection reset by peer";
  case ECONNABORTED:
    return "Connection aborted";
  case ETIMEDOUT:
    return "Connection timed out by the network";
  case EHOSTUNREACH:
    return "Host unreachable";
  case ENETUNREACH:
    return "Network unreachable";
  case EPIPE:
    return "Connection closed by the peer";
  case EADDRNOTAVAIL:
    return "Address not available";
  case EMFILE:
  case ENFILE:
    return "Too many open files";
  default:
    return kQVUnknownError + std::to_string(error);
  }
}

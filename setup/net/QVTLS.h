// TQVTLS: the TLS client layer of TQVSocket, on OpenSSL over an already
// connected non-blocking socket: TLS 1.2 and 1.3 only, the server's
// certificate checked against the system's trust store (and an optional CA
// file) and against the host name, SNI for names. Every call returns at once;
// a call that must wait says for which poll event, and the caller waits.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>

class TQVTLS {
public:
  // Prepares a session on fd for serverName (a name or a numeric address);
  // caFile, when not empty, adds the certificates it holds (PEM) to the
  // trusted ones. A CA file that cannot be read raises EQVSocketError.
  TQVTLS(int fd, const std::string &serverName, const std::string &caFile);
  ~TQVTLS();
  TQVTLS(const TQVTLS &) = delete;
  TQVTLS &operator=(const TQVTLS &) = delete;

  // One step of the handshake: true when it is complete, false when it must
  // wait for the poll event in wait. A rejected certificate raises
  // "Server certificate rejected: " + OpenSSL's reason, any other failure
  // "TLS handshake failed: " + the reason.
  bool Handshake(short &wait);
  // > 0 bytes read (as many as were at hand, up to size), 0 when the server
  // ended the stream properly, -1 when it must wait for the event in wait.
  // A stream cut without TLS's end-of-data message raises, so that a
  // truncated body never passes for a whole one.
  ssize_t Read(char *buffer, std::size_t size, short &wait);
  // > 0 bytes written, -1 when it must wait for the event in wait.
  ssize_t Write(const char *bytes, std::size_t size, short &wait);
  // The protocol and cipher agreed on, for the status line ("TLSv1.3 ...").
  std::string Description() const;

private:
  struct TState;
  std::unique_ptr<TState> state_;
};

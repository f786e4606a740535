// TQVSocket: a TCP client connection on non-blocking sockets with line reading
// and capture of the received stream, whose every wait polls every 2 ms, calls
// the host's message pump (foundation/QVHost.h) and ends on cancel or time-out.
#pragma once

#include "foundation/QVLimits.h"
#include "platform/UniqueFd.h"
#include "setup/net/QVLineBuffer.h"
#include "setup/net/QVNetErrors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

class TQVTLS;

class TQVSocket {
public:
  using TNotify = std::function<void(TQVSocket &)>;
  using TStatusEvent = std::function<void(TQVSocket &, const std::string &)>;

  TQVSocket();
  virtual ~TQVSocket();
  TQVSocket(const TQVSocket &) = delete;
  TQVSocket &operator=(const TQVSocket &) = delete;

  std::string Host; // name or numeric address
  int Port = 0;
  std::string ProxyHost; // non-empty: connect to the proxy instead
  int ProxyPort = 0;
  int TimeOut = 0; // milliseconds a single wait may last; 0 = none
  std::size_t MaxLineLength = kQVMaxReplyLine;
  // A PEM file of certificates trusted for TLS besides the system's own
  // (a private server's authority, the tests' one); empty: the system's only.
  std::string CAFile;

  TNotify OnConnected, OnConnectionFailed, OnInvalidHost, OnPacketReceived;
  TStatusEvent OnStatus;

  bool Connected() const { return fd_.Valid(); }
  bool Secure() const { return tls_ != nullptr; }
  bool Cancelled() const;
  bool TimedOut() const { return timedOut_; }
  std::int64_t BytesReceived() const { return bytesReceived_; }
  std::int64_t BytesExpected() const { return bytesExpected_; } // -1: not known

  // Resolves the host (the proxy host when set) without blocking the caller
  // and connects; raises the texts of the header on failure.
  virtual void Connect();
  virtual void Disconnect();
  // Ends every wait of the current operation with "Connection Canceled";
  // safe to call from the message pump and from events.
  virtual void Abort();

  // Turns the connection into a TLS one with serverName (the host of the
  // URL, also through a proxy's tunnel): handshake within the time-out, the
  // certificate checked (see TQVTLS). Everything sent and received after it
  // is encrypted. Failures raise with the reason.
  void StartTLS(const std::string &serverName);
  void SendText(std::string_view text);
  // The next line without its CR LF; false when the peer closed first.
  bool ReadLine(std::string &line);
  // Receives until the peer closes or, with limit >= 0, until limit bytes
  // came; each block goes to sink, counts in BytesReceived and fires
  // OnPacketReceived. Returns true when the peer closed.
  bool Capture(const std::function<void(const char *, std::size_t)> &sink, std::int64_t limit);
  // The same, ending as soon as finished() says the body is complete (after
  // the block that completed it): for bodies that carry their own end.
  bool Capture(const std::function<void(const char *, std::size_t)> &sink,
               const std::function<bool()> &finished);
  // Writes all of count bytes to fd; a failure raises "Cannot write " + file.
  static void WriteToFile(int fd, const char *bytes, std::size_t count, const std::string &file);
  // The same into the open file descriptor fileFd at its current offset.
  // A regular file is filled by splice(2) through a pipe, without copying the
  // bytes through this process; devices, pipes, files opened for appending
  // and file systems that refuse splice are written with read and write.
  // The counts and OnPacketReceived are the same either way. A failed write
  // raises "Cannot write " + fileName + ": " + the system's reason.
  bool CaptureToFile(int fileFd, const std::string &fileName, std::int64_t limit);

  // Numeric addresses of the two ends of the connection.
  std::string PeerAddress() const;
  std::string LocalAddress() const;
  // Data connections of the active mode: listen on localAddress at a free
  // port (returned), then accept one connection from allowedPeer only;
  // connections from other addresses are closed and not counted.
  int Listen(const std::string &localAddress);
  void Accept(const std::string &allowedPeer);

protected:
  // Clears the cancelled and timed-out flags at the start of an operation.
  void BeginOperation();
  // Connects without raising OnConnected.
  void ConnectSocket();
  void Status(const std::string &text);
  void FirePacketReceived(TQVSocket &sender);
  void SetBytesReceived(std::int64_t count) { bytesReceived_ = count; }
  void SetBytesExpected(std::int64_t count) { bytesExpected_ = count; }
  // A socket of a larger operation (the FTP data connection) is cancelled
  // with its owner.
  void SetOwner(TQVSocket *owner) { owner_ = owner; }
  // Sends without waiting; for the last words of a failing operation.
  void SendNow(std::string_view text);

private:
  void WaitFor(int fd, short events);
  // Sends or receives what can go at once through TLS or the plain socket:
  // > 0 bytes, 0 (receive only) the peer closed, -1 nothing now, wait for
  // the poll event in wait. Failures raise.
  ssize_t SendSome(const char *bytes, std::size_t count, short &wait);
  ssize_t ReceiveSome(char *buffer, std::size_t size, short &wait);
  // Bytes that arrived together with the last line, up to limit, go to sink
  // first; returns their count.
  bool CaptureBlocks(const std::function<void(const char *, std::size_t)> &sink, std::int64_t limit,
                     const std::function<bool()> *finished);
  std::int64_t TakePending(const std::function<void(const char *, std::size_t)> &sink,
                           std::int64_t limit);
  // Counts a received block, fires OnPacketReceived, pumps and checks cancel.
  void Received(std::int64_t count);
  // The splice path of CaptureToFile; false (with got and the file written
  // so far) when splice is not possible, so that the caller goes on with
  // read and write.
  bool SpliceToFile(int fileFd, const std::string &fileName, std::int64_t limit, std::int64_t &got,
                    bool &closed);
  void PumpWhileBusy();
  [[noreturn]] void Fail(const char *text, bool connectStep);

  qvos::TUniqueFd fd_;
  qvos::TUniqueFd listenFd_;
  std::unique_ptr<TQVTLS> tls_; // over fd_ when the connection is secured
  bool cancelled_ = false;
  bool timedOut_ = false;
  TQVSocket *owner_ = nullptr;
  std::int64_t bytesReceived_ = 0;
  std::int64_t bytesExpected_ = -1;
  TQVLineBuffer lines_;
  std::unique_ptr<char[]> block_;
  std::int64_t lastPump_ = 0;
};

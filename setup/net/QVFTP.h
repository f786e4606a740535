// TQVFTP: an FTP client on TQVSocket for logging in, retrieving a file (from
// its start or from an offset, appending) in active or passive mode, aborting
// and quitting; TQVFTPReply reads single- and multi-line replies.
#pragma once

#include "foundation/QVLimits.h"

#include "setup/net/QVSocket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Collects the lines of one reply: "ddd text", or "ddd-text" ... "ddd text".
class TQVFTPReply {
public:
  static constexpr std::size_t kMaxLines = kQVMaxFTPReplyLines;
  static constexpr std::size_t kMaxBytes = kQVMaxFTPReplyBytes;

  // True once the reply's last line has been fed; a malformed or oversized
  // reply raises EQVSocketError.
  bool Feed(std::string_view line);
  bool Complete() const { return complete_; }
  int Code = 0;
  std::string Text; // every line, joined with CR LF

private:
  std::size_t lines_ = 0;
  bool complete_ = false;
};

enum class TQVFTPOperation { Connect, Retrieve, Disconnect };

class TQVFTP : public TQVSocket {
public:
  using TNotify = std::function<void(TQVFTP &)>;
  using TSuccess = std::function<void(TQVFTP &, TQVFTPOperation)>;
  using TFailure = std::function<void(TQVFTP &, const std::string &)>;

  TQVFTP();
  ~TQVFTP() override;

  std::string UserName = "anonymous";
  std::string Password = "guest";
  bool Passive = false;

  int LastReplyCode() const { return lastCode_; }
  const std::string &LastReply() const { return lastReply_; }

  // OnConnected (of TQVSocket) fires after the login.
  TSuccess OnSuccess;
  TFailure OnFailure;
  TNotify OnTransactionStart;

  // Connects the control connection and logs in; any failure disconnects.
  void Connect() override;
  // "QUIT" and close.
  void Disconnect() override;
  void Abort() override;
  // Retrieves remotePath into localFile (created new). Bytes received and
  // expected are readable from OnPacketReceived on.
  void Download(const std::string &remotePath, const std::string &localFile);
  // The same from the local file's current length on, appending to it.
  void DownloadRestart(const std::string &remotePath, const std::string &localFile);

  // Sends a command line and reads the whole reply; returns its code.
  int Command(const std::string &command);

  // The file size a retrieve reply announces as "(N bytes)" or "N bytes";
  // -1 when it gives none or another form.
  static std::int64_t SizeFromReply(std::string_view reply);
  // The number of a "213 N" reply to SIZE, else -1.
  static std::int64_t SizeFromSizeReply(std::string_view reply);
  // The port of a PASV reply: fifth number * 256 + sixth. The address part
  // is checked for form but never used.
  static int PortFromPasvReply(std::string_view reply);

private:
  void Retrieve(const std::string &remotePath, const std::string &localFile, bool restart);
  int ReadReply();

  std::unique_ptr<TQVSocket> data_;
  int lastCode_ = 0;
  std::string lastReply_;
};

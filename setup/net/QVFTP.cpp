// TQVFTP: an FTP client on TQVSocket for logging in, retrieving a file (from
// its start or from an offset, appending) in active or passive mode, aborting
// and quitting; TQVFTPReply reads single- and multi-line replies.
#include "setup/net/QVFTP.h"

#include "platform/UniqueFd.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The data connection is cancelled together with the control connection.
class TDataConnection : public TQVSocket {
public:
  explicit TDataConnection(TQVSocket *owner) { SetOwner(owner); }
};

bool Positive(int code) {
  return code >= 200 && code < 300;
}
} // namespace

// ---- TQVFTPReply

bool TQVFTPReply::Feed(std::string_view line) {
  if (complete_) return true;
  if (++lines_ > kMaxLines || Text.size() + line.size() + 2 > kMaxBytes)
    throw EQVSocketError(kQVReplyTooLarge);
  const bool hasCode = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]);
  if (lines_ == 1) {
    if (!hasCode || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
      throw EQVSocketError(kQVInvalidReply);
    Code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    Text = std::string(line);
    complete_ = line.size() == 3 || line[3] == ' ';
    return complete_;
  }
  Text += "\r\n";
  Text += line;
  // The last line repeats the first line's code followed by a space; other
  // lines of a multi-line reply may start with anything, digits included.
  complete_ =
      hasCode && line.substr(0, 3) == Text.substr(0, 3) && (line.size() == 3 || line[3] == ' ');
  return complete_;
}

// ---- TQVFTP

TQVFTP::TQVFTP() {
  Port = 21;
}

TQVFTP::~TQVFTP() = default;

namespace {
// The decimal number of 1 to 18 digits at text[at..end), else -1.
std::int64_t Decimal(std::string_view text, std::size_t at, std::size_t end) {
  if (end <= at || end - at > 18) return -1;
  std::int64_t value = 0;
  for (std::size_t i = at; i < end; ++i)
    value = value * 10 + (text[i] - '0');
  return value;
}
} // namespace

std::int64_t TQVFTP::SizeFromReply(std::string_view reply) {
  // "(4096 bytes)", the form most servers give: a whole number standing alone
  // before the word "bytes" (or "byte"). Other forms are unknown rather than
  // misread: pure-ftpd's "102400.0 kbytes" must not become 0 bytes.
  constexpr std::size_t kTextStart = 3; // the reply code is not part of it
  for (std::size_t i = kTextStart; i < reply.size(); ++i) {
    if (!IsDigit(reply[i]) || IsDigit(reply[i - 1])) continue;
    const char before = reply[i - 1];
    if (before != '(' && before != ' ') continue;
    std::size_t end = i;
    while (end < reply.size() && IsDigit(reply[end]))
      ++end;
    std::size_t word = end;
    while (word < reply.size() && reply[word] == ' ')
      ++word;
    if (word == end) continue;
    std::string unit;
    while (word < reply.size() && std::isalpha(static_cast<unsigned char>(reply[word])))
      unit += char(std::tolower(static_cast<unsigned char>(reply[word++])));
    if (unit == "bytes" || unit == "byte") {
      const std::int64_t size = Decimal(reply, i, end);
      if (size >= 0) return size;
    }
    i = end;
  }
  return -1;
}

std::int64_t TQVFTP::SizeFromSizeReply(std::string_view reply) {
  // "213 4096": the size in bytes (RFC 3659), nothing else on the line.
  std::size_t at = 3;
  while (at < reply.size() && reply[at] == ' ')
    ++at;
  std::size_t end = at;
  while (end < reply.size() && IsDigit(reply[end]))
    ++end;
  std::size_t rest = end;
  while (rest < reply.size() && reply[rest] == ' ')
    ++rest;
  return rest == reply.size() ? Decimal(reply, at, end) : -1;
}

int TQVFTP::PortFromPasvReply(std::string_view reply) {
  // Six comma-separated numbers h1,h2,h3,h4,p1,p2 anywhere after the code,
  // with or without parentheses around them.
  for (std::size_t i = 3; i < reply.size(); ++i) {
    if (!IsDigit(reply[i]) || IsDigit(reply[i - 1])) continue;
    int numbers[6];
    std::size_t at = i;
    int found = 0;
    for (; found < 6; ++found) {
      std::size_t digits = 0;
      int value = 0;
      while (at < reply.size() && IsDigit(reply[at]) && digits < 4) {
        value = value * 10 + (reply[at] - '0');
        ++at, ++digits;
      }
      if (digits == 0 || digits > 3 || value > 255) break;
      numbers[found] = value;
      if (found < 5) {
        if (at >= reply.size() || reply[at] != ',') break;
        ++at;
      }
    }
    if (found == 6) {
      // A seventh number means this is not an address and port at all.
      if (at < reply.size() && (IsDigit(reply[at]) || reply[at] == ',')) break;
      const int port = numbers[4] * 256 + numbers[5];
      if (port == 0) break;
      return port;
    }
  }
  throw EQVSocketError(kQVInvalidPasvReply);
}

int TQVFTP::ReadReply() {
  TQVFTPReply reply;
  std::string line;
  while (!reply.Complete()) {
    if (!ReadLine(line)) throw EQVSocketError(kQVIncompleteReply);
    reply.Feed(line);
  }
  lastCode_ = reply.Code;
  lastReply_ = reply.Text;
  Status(lastReply_);
  return lastCode_;
}

int TQVFTP::Command(const std::string &command) {
  // A CR or LF would end the command early and start another one.
  if (command.find_first_of("\r\n") != std::string::npos) throw EQVSocketError(kQVInvalidCommand);
  SendText(command + "\r\n");
  return ReadReply();
}

void TQVFTP::Connect() {
  if (Connected()) throw EQVSocketError(kQVAlreadyConnected);
  try {
    ConnectSocket();
    if (ReadReply() >= 400) throw EQVSocketError(lastReply_);
    std::string user = UserName;
    // A proxy learns the real server from the user name.
    if (!ProxyHost.empty()) user += "@" + Host + (Port != 21 ? ":" + std::to_string(Port) : "");
    int code = Command("USER " + user);
    if (code == 331) code = Command("PASS " + Password);
    if (!Positive(code)) throw EQVSocketError(lastReply_);
    // Binary transfers: in ASCII mode a server may rewrite line ends.
    if (!Positive(Command("TYPE I"))) throw EQVSocketError(lastReply_);
  } catch (const EQVSocketError &error) {
    TQVSocket::Disconnect();
    Status("Disconnected");
    if (OnFailure) OnFailure(*this, error.what());
    throw;
  }
  Status("Connected");
  if (OnConnected) OnConnected(*this);
}

void TQVFTP::Disconnect() {
  data_.reset();
  if (Connected()) {
    SendNow("QUIT\r\n");
    TQVSocket::Disconnect();
    Status("Disconnected");
    if (OnSuccess) OnSuccess(*this, TQVFTPOperation::Disconnect);
  }
}

void TQVFTP::Abort() {
  TQVSocket::Abort();
  if (data_) data_->Abort();
}

void TQVFTP::Download(const std::string &remotePath, const std::string &localFile) {
  Retrieve(remotePath, localFile, false);
}

void TQVFTP::DownloadRestart(const std::string &remotePath, const std::string &localFile) {
  Retrieve(remotePath, localFile, true);
}

void TQVFTP::Retrieve(const std::string &remotePath, const std::string &localFile, bool restart) {
  BeginOperation();
  SetBytesReceived(0);
  SetBytesExpected(-1);
  // Closed on every way out; the normal end closes it itself to see errors.
  qvos::TUniqueFd file;
  bool transferring = false;
  try {
    if (!Connected()) throw EQVSocketError(kQVNotConnected);
    if (remotePath.find_first_of("\r\n") != std::string::npos)
      throw EQVSocketError(kQVInvalidCommand);
    std::int64_t offset = 0;
    if (restart) {
      // The offset comes from the open file and writing starts exactly
      // there, so a file that grew meanwhile is not written at its new end
      // with bytes the server sends again.
      file.Reset(::open(localFile.c_str(), O_WRONLY | O_CLOEXEC));
      struct stat info {};
      if (file.Valid() && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode)) {
        offset = info.st_size;
        if (::lseek(file.Get(), offset, SEEK_SET) < 0)
          throw EQVSocketError("Cannot create " + localFile + ": " + std::strerror(errno));
      }
    }

    // The size from SIZE where the server knows it (every current server
    // does); else what the 150 reply says, when it says it plainly.
    std::int64_t size = -1;
    if (Command("SIZE " + remotePath) == 213) size = SizeFromSizeReply(lastReply_);
    // A local file as long as the server's, or longer, is no beginning of
    // it: "resuming" would take it unread as the whole download.
    auto refuseWholeFile = [&](std::int64_t serverSize) {
      if (restart && serverSize >= 0 && offset >= serverSize)
        throw EQVSocketError(std::string(kQVNothingToResume) + localFile + " has " +
                             std::to_string(offset) + " bytes, the server's file " +
                             std::to_string(serverSize));
    };
    refuseWholeFile(size);

    data_ = std::make_unique<TDataConnection>(this);
    data_->TimeOut = TimeOut;
    data_->OnPacketReceived = [this](TQVSocket &data) {
      SetBytesReceived(data.BytesReceived());
      FirePacketReceived(*this);
    };
    // Data connections go only to, or come only from, the address the
    // control connection is connected to.
    const std::string server = PeerAddress();
    if (Passive) {
      const int code = Command("PASV");
      if (code != 227) throw EQVSocketError(code >= 500 ? lastReply_ : kQVInvalidPasvReply);
      data_->Host = server;
      data_->Port = PortFromPasvReply(lastReply_);
      data_->Connect();
    } else {
      const std::string local = LocalAddress();
      if (local.find('.') == std::string::npos) throw EQVSocketError(kQVActiveNeedsIPv4);
      const int port = data_->Listen(local);
      std::string numbers = local;
      std::replace(numbers.begin(), numbers.end(), '.', ',');
      const int code = Command("PORT " + numbers + "," + std::to_string(port / 256) + "," +
                               std::to_string(port % 256));
      if (!Positive(code)) throw EQVSocketError(lastReply_);
    }
    if (restart && Command("REST " + std::to_string(offset)) != 350)
      throw EQVSocketError(lastReply_);

    if (OnTransactionStart) OnTransactionStart(*this);
    const int code = Command("RETR " + remotePath);
    if (code >= 300 || code < 100) throw EQVSocketError(lastReply_);
    transferring = true;
    SetBytesExpected(size >= 0 ? size : SizeFromReply(lastReply_));
    refuseWholeFile(BytesExpected());
    if (!Passive) data_->Accept(server);

    // Created, or emptied, only once the server is sending. Not O_APPEND
    // for a restart: splice(2) refuses such files.
    if (!file.Valid())
      file.Reset(::open(localFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (restart ? 0 : O_TRUNC),
                        0666));
    if (!file.Valid())
      throw EQVSocketError("Cannot create " + localFile + ": " + std::strerror(errno));
    data_->CaptureToFile(file.Get(), localFile, -1);
    if (const int error = file.Close())
      throw EQVSocketError("Cannot write " + localFile + ": " + std::strerror(error));
    data_.reset();
    transferring = false;
    Status("Received " + std::to_string(BytesReceived()) + " Bytes");

    // A 1xx reply was preliminary; the transfer's own verdict follows.
    if (code < 200 && !Positive(ReadReply())) throw EQVSocketError(lastReply_);
    if (BytesExpected() >= 0 && offset + BytesReceived() < BytesExpected())
      throw EQVSocketError(std::string(kQVTransferIncomplete) + " (" +
                           std::to_string(offset + BytesReceived()) + " of " +
                           std::to_string(BytesExpected()) + " bytes)");
  } catch (const EQVSocketError &error) {
    data_.reset();
    // After a failure the control connection may be anywhere in a reply;
    // the next operation starts from a fresh login.
    if (transferring) SendNow("ABOR\r\n");
    SendNow("QUIT\r\n");
    TQVSocket::Disconnect();
    Status("Disconnected");
    if (OnFailure) OnFailure(*this, error.what());
    throw;
  }
  if (OnSuccess) OnSuccess(*this, TQVFTPOperation::Retrieve);
}

// TQVSocket: a TCP client connection on non-blocking sockets with line reading
// and capture of the received stream, whose every wait polls every 2 ms, calls
// the host's message pump and ends on cancel or time-out.
#include "setup/net/QVSocket.h"

#include "platform/UniqueFd.h"
#include "setup/net/QVTLS.h"
#include "setup/net/QVWaitTimer.h"

#include "foundation/QVHost.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// Each wait polls for at most this long and then pumps messages, so the host stays responsive
// every 2 ms. PumpWhileBusy keeps the same pace, 2000 µs.
constexpr int kPollMilliseconds = 2;
// The size of the capture buffer, allocated once per socket by CaptureBlocks, and the cap on a
// single splice step, so the pump still runs between steps.
constexpr std::size_t kBlockSize = 256 * 1024;
// Only a request to the kernel: TPipe::Size reports what was actually granted.
constexpr int kPipeSize = 1024 * 1024;
// ReadLine reads at most this much per call into a stack buffer. The line length limit itself is
// enforced by TQVLineBuffer, not by this size.
constexpr std::size_t kLineReadSize = 16 * 1024;

// Loops until every byte is written, retrying after EINTR. A write that returns 0 makes no
// progress and is reported with the ENOSPC text, so the loop cannot spin.
void WriteAll(int fd, const char *bytes, std::size_t count, const std::string &file) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw EQVSocketError("Cannot write " + file + ": " + std::strerror(errno));
    if (written == 0) throw EQVSocketError("Cannot write " + file + ": " + std::strerror(ENOSPC));
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

// True only when the ioctl succeeds and says the read position sits at the TCP urgent mark. An
// ioctl failure counts as not at the mark.
bool AtUrgentMark(int fd) {
  int atMark = 0;
  return ::ioctl(fd, SIOCATMARK, &atMark) == 0 && atMark != 0;
}

// The pipe that splice moves socket bytes through on their way to a file.
class TPipe {
public:
  // Both ends are non-blocking and close-on-exec. The TUniqueFd members take ownership, so the
  // descriptors close when the pipe goes out of scope.
  bool Open() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    read_.Reset(ends[0]);
    write_.Reset(ends[1]);
    // A larger pipe means fewer calls per byte; an unprivileged process may
    // not get it (pipe-max-size, per-user limits), and then works with less.
    (void)::fcntl(Write(), F_SETPIPE_SZ, kPipeSize);
    return true;
  }
  // Falls back to 64 KiB when the query fails, so callers always get a positive step size.
  std::size_t Size() const {
    const int size = ::fcntl(Write(), F_GETPIPE_SZ);
    return size > 0 ? static_cast<std::size_t>(size) : 64 * 1024;
  }
  // Moves count bytes, all in the pipe, into the file. False when the file
  // refuses splice (a file opened for appending, some file systems): the
  // bytes are then read from the pipe and written, so none is lost.
  bool DrainTo(int fileFd, std::size_t count, const std::string &file) {
    while (count > 0) {
      // Null offsets make splice use and advance the current file position, so the spliced bytes
      // follow whatever TakePending already wrote there.
      const ssize_t moved = ::splice(read_.Get(), nullptr, fileFd, nullptr, count, SPLICE_F_MOVE);
      if (moved > 0) {
        count -= static_cast<std::size_t>(moved);
      } else if (moved < 0 && errno == EINTR) {
        continue;
      } else if (moved < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        // Bytes already spliced stay in the file, and CopyTo takes only the rest. With count 100,
        // if the first splice moves 60 and the next fails with EINVAL, CopyTo copies the remaining
        // 40.
        CopyTo(fileFd, count, file);
        return false;
      } else {
        // A splice that moves 0 bytes into the file is reported like a full disk.
        throw EQVSocketError("Cannot write " + file + ": " +
                             std::strerror(moved < 0 ? errno : ENOSPC));
      }
    }
    return true;
  }
  int Write() const { return write_.Get(); }

private:
  void CopyTo(int fileFd, std::size_t count, const std::string &file) {
    // Copies through a 16 KiB stack buffer, so a large count never needs a large allocation.
    char chunk[16 * 1024];
    while (count > 0) {
      const ssize_t got = ::read(read_.Get(), chunk, std::min(count, sizeof chunk));
      if (got < 0 && errno == EINTR) continue;
      // The bytes are known to be in the pipe; not finding them is a fault
      // of the system, not of the peer.
      if (got <= 0) throw EQVSocketError("Cannot write " + file + ": " + std::strerror(EIO));
      WriteAll(fileFd, chunk, static_cast<std::size_t>(got), file);
      count -= static_cast<std::size_t>(got);
    }
  }

  qvos::TUniqueFd read_, write_;
};

// Uses the steady clock, so changes to the wall clock cannot upset the pump pacing.
std::int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string NumericAddress(const sockaddr_storage &address) {
  // Zero-initialised, so an address family other than IPv4 or IPv6 yields an empty string.
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(address).sin_addr, text,
                sizeof text);
  else if (address.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(address).sin6_addr, text,
                sizeof text);
  return text;
}

// A numeric address with the port filled in, or nothing.
bool ParseNumeric(const std::string &host, int port, sockaddr_storage &out, socklen_t &length) {
  // Zeroing first leaves the fields not set below, such as the IPv6 flow and scope, at 0.
  std::memset(&out, 0, sizeof out);
  auto &v4 = reinterpret_cast<sockaddr_in &>(out);
  // inet_pton returns 1 only for a complete literal, so a host name fails both tests and goes on
  // to a lookup.
  if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof(sockaddr_in);
    return true;
  }
  auto &v6 = reinterpret_cast<sockaddr_in6 &>(out);
  if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

// getaddrinfo runs on a helper thread so that the caller keeps pumping
// messages; an abandoned lookup (cancel, time-out) frees its own result.
struct TLookup {
  // Guards the other fields, which the helper thread writes and the connecting thread reads.
  std::mutex Lock;
  bool Done = false;
  bool Abandoned = false;
  int Result = 0;
  std::vector<std::pair<sockaddr_storage, socklen_t>> Addresses;
};

// The thread holds its own shared_ptr and its own copy of host, so the TLookup and the name
// outlive a caller that gives up and returns early.
std::shared_ptr<TLookup> StartLookup(const std::string &host, int port) {
  auto lookup = std::make_shared<TLookup>();
  std::thread([lookup, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    std::lock_guard guard(lookup->Lock);
    lookup->Result = result;
    // Copies addresses only when the lookup succeeded, and skips any entry too large for
    // sockaddr_storage. A failed lookup leaves Addresses empty.
    for (addrinfo *a = found; a && result == 0; a = a->ai_next) {
      if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
      sockaddr_storage address{};
      std::memcpy(&address, a->ai_addr, a->ai_addrlen);
      lookup->Addresses.emplace_back(address, a->ai_addrlen);
    }
    if (found) ::freeaddrinfo(found);
    // Set last and under the same lock, so a reader that sees Done also sees Result and every
    // address.
    lookup->Done = true;
  }).detach();
  return lookup;
}
} // namespace

// ---- TQVSocket

TQVSocket::TQVSocket() : lines_(MaxLineLength) {}

TQVSocket::~TQVSocket() = default;

// The owner's cancel counts too, so cancelling the owner stops every socket that reports to it.
bool TQVSocket::Cancelled() const {
  return cancelled_ || (owner_ && owner_->Cancelled());
}

// Clears the flags, so an Abort issued before an operation starts is forgotten once that operation
// begins.
void TQVSocket::BeginOperation() {
  cancelled_ = false;
  timedOut_ = false;
}

// Only sets the flag. The next check in a wait loop or in PumpWhileBusy throws
// kQVConnectionCanceled.
void TQVSocket::Abort() {
  cancelled_ = true;
}

void TQVSocket::Status(const std::string &text) {
  if (OnStatus) OnStatus(*this, text);
}

void TQVSocket::FirePacketReceived(TQVSocket &sender) {
  if (OnPacketReceived) OnPacketReceived(sender);
}

// Never returns. OnConnectionFailed fires only for connect steps, and always before the throw.
void TQVSocket::Fail(const char *text, bool connectStep) {
  if (connectStep && OnConnectionFailed) OnConnectionFailed(*this);
  throw EQVSocketError(text);
}

// The timer restarts with each call, so TimeOut bounds one wait without progress, not a whole
// transfer.
void TQVSocket::WaitFor(int fd, short events) {
  TQVWaitTimer timer;
  timer.Start(TimeOut);
  for (;;) {
    if (Cancelled()) throw EQVSocketError(kQVConnectionCanceled);
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, kPollMilliseconds);
    if (ready > 0) return; // errors and hang-ups are reported by the call that follows
    // EINTR simply goes round again, through the pump and the cancel and time-out checks.
    if (ready < 0 && errno != EINTR) throw EQVSocketError(SocketErrorText(errno));
    ProcessMessages();
    // Recording the pump time keeps PumpWhileBusy from pumping again straight after a wait.
    lastPump_ = NowMicroseconds();
    if (Cancelled()) throw EQVSocketError(kQVConnectionCanceled);
    if (timer.Expired()) {
      timedOut_ = true;
      throw EQVSocketError(kQVConnectionTimedOut);
    }
  }
}

void TQVSocket::PumpWhileBusy() {
  // While data keep arriving no wait happens, yet the program must still
  // paint and take "Cancel": pump at the same 2 ms pace.
  const std::int64_t now = NowMicroseconds();
  // A call 1500 µs after the last pump only checks for cancel. One 2000 µs or more after it pumps.
  if (now - lastPump_ >= kPollMilliseconds * 1000) {
    lastPump_ = now;
    ProcessMessages();
  }
  if (Cancelled()) throw EQVSocketError(kQVConnectionCanceled);
}

// OnConnected fires only once ConnectSocket has returned, because every failure in ConnectSocket
// throws.
void TQVSocket::Connect() {
  ConnectSocket();
  if (OnConnected) OnConnected(*this);
}

// When ProxyHost is set, the connection goes to the proxy and Host and Port are ignored. Each
// connect also resets the line buffer and the byte counters.
void TQVSocket::ConnectSocket() {
  if (Connected()) throw EQVSocketError(kQVAlreadyConnected);
  BeginOperation();
  lines_.Clear();
  bytesReceived_ = 0;
  bytesExpected_ = -1;
  const bool viaProxy = !ProxyHost.empty();
  const std::string host = viaProxy ? ProxyHost : Host;
  const int port = viaProxy ? ProxyPort : Port;
  if (host.empty()) Fail(kQVNullRemoteAddress, true);
  if (port < 1 || port > 65535) Fail(kQVInvalidPort, true);

  // Holds one slot, which a numeric host fills directly so that no lookup thread starts.
  std::vector<std::pair<sockaddr_storage, socklen_t>> addresses(1);
  if (!ParseNumeric(host, port, addresses[0].first, addresses[0].second)) {
    Status("Resolving " + host);
    const auto lookup = StartLookup(host, port);
    TQVWaitTimer timer;
    timer.Start(TimeOut);
    for (;;) {
      {
        std::lock_guard guard(lookup->Lock);
        // Done is read under the lock, and break leaves the wait loop while the guard releases it.
        if (lookup->Done) break;
      }
      const char *stop = nullptr;
      if (Cancelled())
        stop = kQVHostLookupCanceled;
      else if (timer.Expired())
        stop = kQVHostLookupTimedOut, timedOut_ = true;
      if (stop) {
        // Marks the lookup abandoned under the lock. Fail then throws, and the helper thread keeps
        // the TLookup alive until its getaddrinfo returns.
        std::lock_guard guard(lookup->Lock);
        lookup->Abandoned = true;
        Fail(stop, true);
      }
      ::poll(nullptr, 0, kPollMilliseconds);
      ProcessMessages();
    }
    // Once Done is true the helper writes nothing more, so these reads need no lock.
    if (lookup->Result != 0) {
      if (OnInvalidHost) OnInvalidHost(*this);
      Fail(kQVHostLookupFailed, true);
    }
    addresses = lookup->Addresses;
    if (addresses.empty()) Fail(kQVNullRemoteAddress, true);
  }

  Status("Connecting to " + host);
  // One timer covers every address, so TimeOut bounds the whole connect attempt, not each address.
  TQVWaitTimer timer;
  timer.Start(TimeOut);
  for (const auto &[address, length] : addresses) {
    qvos::TUniqueFd connecting(
        ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int fd = connecting.Get();
    // Failing to create a socket ends the connect at once instead of moving on to the next
    // address.
    if (fd < 0) {
      const std::string text = SocketErrorText(errno);
      if (OnConnectionFailed) OnConnectionFailed(*this);
      throw EQVSocketError(text);
    }
    int error = 0;
    // A non-blocking connect either succeeds at once with error 0, or reports EINPROGRESS and is
    // awaited. Any other errno moves on to the next address.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        for (;;) {
          if (Cancelled()) {
            // The socket closes before Fail runs OnConnectionFailed, so the handler never sees a
            // half-open attempt.
            connecting.Reset();
            Fail(kQVConnectionCanceled, true);
          }
          pollfd entry{fd, POLLOUT, 0};
          if (::poll(&entry, 1, kPollMilliseconds) > 0) break;
          ProcessMessages();
          if (Cancelled()) {
            connecting.Reset();
            Fail(kQVConnectionCanceled, true);
          }
          if (timer.Expired()) {
            connecting.Reset();
            timedOut_ = true;
            Fail(kQVConnectionTimedOut, true);
          }
        }
        socklen_t size = sizeof error;
        // SO_ERROR gives the outcome of the pending connect. A nonzero value moves on to the next
        // address.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
      }
    }
    if (error == 0) {
      // fd_ takes ownership only on success. Failed attempts close with their local TUniqueFd.
      fd_ = std::move(connecting);
      lastPump_ = NowMicroseconds();
      return;
    }
    // The socket closes here: try the next address of the name.
  }
  // Reached only when every address has failed. The individual errno values are not reported.
  Fail(kQVConnectionFailed, true);
}

void TQVSocket::Disconnect() {
  // The TLS state is dropped before the descriptor it uses is closed.
  tls_.reset();
  fd_.Reset();
  listenFd_.Reset();
  lines_.Clear();
}

void TQVSocket::StartTLS(const std::string &serverName) {
  if (!Connected()) throw EQVSocketError(kQVNotConnected);
  // Whatever came before the handshake belongs to the plain conversation;
  // bytes left over would be the server's speaking out of turn.
  if (!lines_.Pending().empty()) throw EQVSocketError(kQVInvalidReply);
  Status("Securing the connection to " + serverName);
  auto tls = std::make_unique<TQVTLS>(fd_.Get(), serverName, CAFile);
  short wait = 0;
  // Handshake sets wait to the poll event it needs next. Each WaitFor brings its own time-out and
  // cancel checks.
  while (!tls->Handshake(wait))
    WaitFor(fd_.Get(), wait);
  Status("Secured with " + tls->Description());
  // tls_ is set only after a complete handshake, so a throw leaves sending and receiving on the
  // plain socket.
  tls_ = std::move(tls);
}

// Returns -1 with wait set to the event to poll for. MSG_NOSIGNAL makes a closed peer give EPIPE
// instead of SIGPIPE.
ssize_t TQVSocket::SendSome(const char *bytes, std::size_t count, short &wait) {
  if (tls_) return tls_->Write(bytes, count, wait);
  for (;;) {
    const ssize_t sent = ::send(fd_.Get(), bytes, count, MSG_NOSIGNAL);
    if (sent >= 0) return sent;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait = POLLOUT;
      return -1;
    }
    if (errno != EINTR) throw EQVSocketError(SocketErrorText(errno));
  }
}

// Returns 0 at the end of the stream and -1 with wait set when no data is ready yet.
ssize_t TQVSocket::ReceiveSome(char *buffer, std::size_t size, short &wait) {
  if (tls_) return tls_->Read(buffer, size, wait);
  for (;;) {
    const ssize_t got = ::recv(fd_.Get(), buffer, size, 0);
    if (got >= 0) return got;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      wait = POLLIN;
      return -1;
    }
    if (errno != EINTR) throw EQVSocketError(SocketErrorText(errno));
  }
}

void TQVSocket::SendText(std::string_view text) {
  if (!Connected()) throw EQVSocketError(kQVNotConnected);
  while (!text.empty()) {
    short wait = 0;
    const ssize_t sent = SendSome(text.data(), text.size(), wait);
    if (sent > 0)
      text.remove_prefix(static_cast<std::size_t>(sent));
    else if (sent < 0)
      WaitFor(fd_.Get(), wait);
  }
}

// Best effort: one non-blocking send whose result is ignored, so part or all of text may go
// unsent.
void TQVSocket::SendNow(std::string_view text) {
  // Over TLS a part-written record would garble the stream: nothing then.
  if (Connected() && !tls_)
    (void)::send(fd_.Get(), text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool TQVSocket::ReadLine(std::string &line) {
  if (!Connected()) throw EQVSocketError(kQVNotConnected);
  // MaxLineLength is read again on each call, so a change to it applies from the next line on.
  lines_.SetMaxLine(MaxLineLength);
  char chunk[kLineReadSize];
  for (;;) {
    switch (lines_.NextLine(line)) {
    case TQVLineBuffer::TResult::Line:
      return true;
    case TQVLineBuffer::TResult::TooLong:
      throw EQVSocketError(kQVLineTooLong);
    case TQVLineBuffer::TResult::Incomplete:
      break;
    }
    short wait = 0;
    const ssize_t got = ReceiveSome(chunk, sizeof chunk, wait);
    if (got > 0) {
      lines_.Append(chunk, static_cast<std::size_t>(got));
      PumpWhileBusy();
    } else if (got == 0) {
      // End of stream: any partial line stays pending in the buffer and is not returned.
      return false;
    } else {
      WaitFor(fd_.Get(), wait);
    }
  }
}

// Bytes read beyond the last line belong to what follows the reply lines. Up to limit of them go
// to the sink first, and then the whole buffer is cleared. With 300 bytes pending and limit 100,
// the sink gets 100 and the return is 100.
std::int64_t TQVSocket::TakePending(const std::function<void(const char *, std::size_t)> &sink,
                                    std::int64_t limit) {
  const std::string_view pending = lines_.Pending();
  if (pending.empty()) return 0;
  const std::size_t take =
      limit < 0 ? pending.size()
                : static_cast<std::size_t>(std::min<std::int64_t>(limit, pending.size()));
  // pending points into the line buffer that Clear empties, so the bytes are copied first.
  const std::string early(pending.substr(0, take));
  lines_.Clear();
  if (take > 0) {
    sink(early.data(), early.size());
    Received(static_cast<std::int64_t>(take));
  }
  return static_cast<std::int64_t>(take);
}

// Every received block passes through here, so the byte count, OnPacketReceived and the pump stay
// in step.
void TQVSocket::Received(std::int64_t count) {
  bytesReceived_ += count;
  FirePacketReceived(*this);
  PumpWhileBusy();
}

bool TQVSocket::Capture(const std::function<void(const char *, std::size_t)> &sink,
                        std::int64_t limit) {
  return CaptureBlocks(sink, limit, nullptr);
}

bool TQVSocket::Capture(const std::function<void(const char *, std::size_t)> &sink,
                        const std::function<bool()> &finished) {
  return CaptureBlocks(sink, -1, &finished);
}

// Returns true when the peer closed, false when the limit is reached or finished says stop. With a
// limit of 307200 and nothing pending, it reads 262144 bytes and then 45056.
bool TQVSocket::CaptureBlocks(const std::function<void(const char *, std::size_t)> &sink,
                              std::int64_t limit, const std::function<bool()> *finished) {
  if (!Connected()) throw EQVSocketError(kQVNotConnected);
  std::int64_t got = TakePending(sink, limit);
  // Allocated on first use and kept for later captures on this socket.
  if (!block_) block_ = std::make_unique<char[]>(kBlockSize);
  for (;;) {
    // Checked before every read, so finished is asked again after each block.
    if (limit >= 0 && got >= limit) return false;
    if (finished && (*finished)()) return false;
    const std::size_t want =
        limit < 0 ? kBlockSize
                  : static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, limit - got));
    short wait = 0;
    const ssize_t n = ReceiveSome(block_.get(), want, wait);
    if (n > 0) {
      sink(block_.get(), static_cast<std::size_t>(n));
      got += n;
      Received(n);
    } else if (n == 0) {
      return true;
    } else {
      WaitFor(fd_.Get(), wait);
    }
  }
}

void TQVSocket::WriteToFile(int fd, const char *bytes, std::size_t count, const std::string &file) {
  WriteAll(fd, bytes, count, file);
}

// Pending bytes are written with plain writes first. The rest goes by splice for a regular file
// without TLS, and through Capture otherwise.
bool TQVSocket::CaptureToFile(int fileFd, const std::string &fileName, std::int64_t limit) {
  if (!Connected()) throw EQVSocketError(kQVNotConnected);
  const auto write = [&](const char *bytes, std::size_t count) {
    WriteAll(fileFd, bytes, count, fileName);
  };
  std::int64_t got = TakePending(write, limit);
  // splice would move the encrypted bytes: TLS goes through this process.
  struct stat info {};
  if (!tls_ && ::fstat(fileFd, &info) == 0 && S_ISREG(info.st_mode)) {
    bool closed = false;
    // SpliceToFile returns true when it finished the capture. Otherwise it has already added its
    // bytes to got, and Capture takes over from there.
    if (SpliceToFile(fileFd, fileName, limit, got, closed)) return closed;
  }
  // The pending bytes alone may already have reached the limit.
  if (limit >= 0 && got >= limit) return false;
  return Capture(write, limit < 0 ? -1 : limit - got);
}

// Returns true when done, with closed true on end of stream and false on reaching the limit.
// Returns false when recv must take over.
bool TQVSocket::SpliceToFile(int fileFd, const std::string &fileName, std::int64_t limit,
                             std::int64_t &got, bool &closed) {
  TPipe pipe;
  if (!pipe.Open()) return false;
  const std::size_t pipeSize = pipe.Size();
  for (;;) {
    if (limit >= 0 && got >= limit) {
      closed = false;
      return true;
    }
    // At most a block at a time, so a slow disk cannot hold off the pump.
    const std::size_t step = std::min(pipeSize, kBlockSize);
    const std::size_t want =
        limit < 0 ? step : static_cast<std::size_t>(std::min<std::int64_t>(step, limit - got));
    // The pipe is always empty here, so only the socket can make this wait.
    const ssize_t n = ::splice(fd_.Get(), nullptr, pipe.Write(), nullptr, want,
                               SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (n > 0) {
      // A false result means the file refused splice after these bytes were already copied, so
      // they are counted before switching to recv.
      const bool spliced = pipe.DrainTo(fileFd, static_cast<std::size_t>(n), fileName);
      got += n;
      Received(n);
      if (!spliced) return false;
    } else if ((n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) && AtUrgentMark(fd_.Get())) {
      // splice stops at TCP urgent data and never steps over it (it would
      // report the end, or spin on a socket that polls readable): recv does,
      // so the rest goes that way. The pipe is empty, nothing is lost.
      return false;
    } else if (n == 0) {
      // Orderly close by the peer, checked only after the urgent-mark test has ruled out a stall
      // at urgent data.
      closed = true;
      return true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      WaitFor(fd_.Get(), POLLIN);
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
      return false; // nothing was taken from the socket
    } else if (errno != EINTR) {
      throw EQVSocketError(SocketErrorText(errno));
    }
  }
}

// Empty when there is no connection or the query fails.
std::string TQVSocket::PeerAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (!fd_.Valid() ||
      ::getpeername(fd_.Get(), reinterpret_cast<sockaddr *>(&address), &length) != 0)
    return {};
  return NumericAddress(address);
}

std::string TQVSocket::LocalAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (!fd_.Valid() ||
      ::getsockname(fd_.Get(), reinterpret_cast<sockaddr *>(&address), &length) != 0)
    return {};
  return NumericAddress(address);
}

// localAddress must be a numeric address. Port 0 lets the system choose a port, which getsockname
// reads back and which is returned in host byte order.
int TQVSocket::Listen(const std::string &localAddress) {
  if (Connected() || listenFd_.Valid()) throw EQVSocketError(kQVAlreadyConnected);
  BeginOperation();
  sockaddr_storage address{};
  socklen_t length = 0;
  if (!ParseNumeric(localAddress, 0, address, length)) throw EQVSocketError(kQVNullRemoteAddress);
  qvos::TUniqueFd listening(
      ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const int fd = listening.Get();
  if (fd < 0) throw EQVSocketError(SocketErrorText(errno));
  if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
    throw EQVSocketError(SocketErrorText(errno)); // errno read before the socket closes
  listenFd_ = std::move(listening);
  return ntohs(address.ss_family == AF_INET ? reinterpret_cast<sockaddr_in &>(address).sin_port
                                            : reinterpret_cast<sockaddr_in6 &>(address).sin6_port);
}

// Waits until the allowed peer connects, comparing the inet_ntop text of each caller with
// allowedPeer. Connections from any other address are closed and the wait resumes.
void TQVSocket::Accept(const std::string &allowedPeer) {
  if (!listenFd_.Valid()) throw EQVSocketError(kQVNotConnected);
  for (;;) {
    WaitFor(listenFd_.Get(), POLLIN);
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    qvos::TUniqueFd accepted(::accept4(listenFd_.Get(), reinterpret_cast<sockaddr *>(&peer),
                                       &length, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!accepted.Valid()) {
      // Transient failures, including a caller that gave up before it was accepted, simply wait
      // again.
      if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
      throw EQVSocketError(SocketErrorText(errno));
    }
    // Anyone may connect to a listening port; only the server we talk to may
    // deliver the file.
    if (NumericAddress(peer) != allowedPeer) continue; // accepted closes
    // The listening socket closes after the one accepted connection, which replaces fd_ as a plain
    // connection with an empty line buffer.
    listenFd_.Reset();
    tls_.reset();
    fd_ = std::move(accepted);
    lines_.Clear();
    lastPump_ = NowMicroseconds();
    return;
  }
}

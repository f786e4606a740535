// TLS client sessions on OpenSSL for TQVSocket.
#include "setup/net/QVTLS.h"

#include "setup/net/QVNetErrors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>

namespace {
// OpenSSL's reason when the peer closed the TCP stream without TLS's end.
constexpr const char *kEndOfStream = "unexpected eof while reading";

// OpenSSL's reason for the oldest queued error, or fallback; clears the queue.
std::string QueuedReason(const char *fallback) {
  const unsigned long code = ERR_get_error();
  const char *reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  ERR_clear_error();
  return reason ? reason : fallback;
}

bool IsNumericAddress(const std::string &host) {
  unsigned char address[16];
  return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// OpenSSL writes to the socket with write(2), which raises SIGPIPE when the
// server has gone; the signal is held off this thread for the call, and one
// that the call caused is taken back, so the failure comes as EPIPE instead.
class TNoSigPipe {
public:
  TNoSigPipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  }
  ~TNoSigPipe() {
    sigset_t pending;
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      const timespec now{0, 0};
      while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  TNoSigPipe(const TNoSigPipe &) = delete;
  TNoSigPipe &operator=(const TNoSigPipe &) = delete;

private:
  sigset_t old_{};
  bool wasPending_ = false;
};
} // namespace

struct TQVTLS::TState {
  SSL_CTX *Context = nullptr;
  SSL *Session = nullptr;
  ~TState() {
    if (Session) SSL_free(Session);
    if (Context) SSL_CTX_free(Context);
  }
};

TQVTLS::TQVTLS(int fd, const std::string &serverName, const std::string &caFile)
    : state_(std::make_unique<TState>()) {
  ERR_clear_error();
  SSL_CTX *context = state_->Context = SSL_CTX_new(TLS_client_method());
  if (!context) throw EQVSocketError(kQVTLSFailed + QueuedReason("no TLS context"));
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // Renegotiation and compression only widen what a hostile server can try.
  SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
  if (SSL_CTX_set_default_verify_paths(context) != 1) ERR_clear_error();
  if (!caFile.empty() && SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr) != 1)
    throw EQVSocketError(kQVCannotReadCAFile + caFile + ": " + QueuedReason("unreadable"));

  SSL *session = state_->Session = SSL_new(context);
  if (!session || SSL_set_fd(session, fd) != 1)
    throw EQVSocketError(kQVTLSFailed + QueuedReason("no TLS session"));
  X509_VERIFY_PARAM *param = SSL_get0_param(session);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // A numeric address must be named in the certificate as an address; a
  // name must match a DNS name and goes to the server as SNI (which never
  // carries addresses).
  const bool numeric = IsNumericAddress(serverName);
  const int named = numeric ? X509_VERIFY_PARAM_set1_ip_asc(param, serverName.c_str())
                            : X509_VERIFY_PARAM_set1_host(param, serverName.c_str(), 0);
  if (named != 1 || (!numeric && SSL_set_tlsext_host_name(session, serverName.c_str()) != 1))
    throw EQVSocketError(kQVTLSFailed + QueuedReason("invalid server name"));
}

TQVTLS::~TQVTLS() = default;

bool TQVTLS::Handshake(short &wait) {
  const TNoSigPipe noSigPipe;
  ERR_clear_error();
  const int result = SSL_connect(state_->Session);
  if (result == 1) return true;
  switch (SSL_get_error(state_->Session, result)) {
  case SSL_ERROR_WANT_READ:
    wait = POLLIN;
    return false;
  case SSL_ERROR_WANT_WRITE:
    wait = POLLOUT;
    return false;
  default:
    break;
  }
  const long verified = SSL_get_verify_result(state_->Session);
  if (verified != X509_V_OK) {
    ERR_clear_error();
    throw EQVSocketError(kQVCertificateRejected +
                         std::string(X509_verify_cert_error_string(verified)));
  }
  const int error = errno;
  std::string reason = QueuedReason("");
  if (reason.empty() || reason == kEndOfStream)
    reason = result == 0 || error == 0 || reason == kEndOfStream ? kQVIncompleteReply
                                                                 : SocketErrorText(error);
  throw EQVSocketError(kQVTLSFailed + reason);
}

ssize_t TQVTLS::Read(char *buffer, std::size_t size, short &wait) {
  const TNoSigPipe noSigPipe;
  // A record holds at most 16 KiB: take every one at hand, so that the
  // caller sees large blocks as it does from a plain socket.
  std::size_t total = 0;
  while (total < size) {
    ERR_clear_error();
    std::size_t got = 0;
    const int result = SSL_read_ex(state_->Session, buffer + total, size - total, &got);
    if (result == 1) {
      total += got;
      continue;
    }
    const int error = SSL_get_error(state_->Session, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      if (total > 0) break;
      wait = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
      return -1;
    }
    if (total > 0) break; // the end or the failure shows on the next call
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    const int systemError = errno;
    std::string reason = QueuedReason("");
    if (error == SSL_ERROR_SYSCALL && systemError != 0) reason = SocketErrorText(systemError);
    if (reason.empty() || reason == kEndOfStream) throw EQVSocketError(kQVTLSTruncated);
    throw EQVSocketError(kQVTLSFailed + reason);
  }
  return static_cast<ssize_t>(total);
}

ssize_t TQVTLS::Write(const char *bytes, std::size_t size, short &wait) {
  const TNoSigPipe noSigPipe;
  ERR_clear_error();
  std::size_t written = 0;
  const int result = SSL_write_ex(state_->Session, bytes, size, &written);
  if (result == 1) return static_cast<ssize_t>(written);
  const int error = SSL_get_error(state_->Session, result);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
    wait = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
    return -1;
  }
  const int systemError = errno;
  std::string reason = QueuedReason("");
  if (error == SSL_ERROR_SYSCALL && systemError != 0) reason = SocketErrorText(systemError);
  throw EQVSocketError(kQVTLSFailed + (reason.empty() ? kQVIncompleteReply : reason));
}

std::string TQVTLS::Description() const {
  const SSL_CIPHER *cipher = SSL_get_current_cipher(state_->Session);
  return std::string(SSL_get_version(state_->Session)) + " " +
         (cipher ? SSL_CIPHER_get_name(cipher) : "");
}

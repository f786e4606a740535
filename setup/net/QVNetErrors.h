// The errors of the HTTP and FTP client: one exception class and the texts
// it carries, which the download windows show as they are.
#pragma once

#include <stdexcept>
#include <string>

// Every failure of the client is raised as this exception with one of the
// texts below (or a server's reply text) as its message.
class EQVSocketError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char *kQVHostLookupFailed = "Host Lookup Failed";
inline constexpr const char *kQVHostLookupTimedOut = "Host Lookup Timed Out";
inline constexpr const char *kQVHostLookupCanceled = "Host Lookup Canceled";
inline constexpr const char *kQVNullRemoteAddress = "Null Remote Address";
inline constexpr const char *kQVAlreadyConnected = "Already connected";
inline constexpr const char *kQVConnectionTimedOut = "Connection Timed out";
inline constexpr const char *kQVConnectionCanceled = "Connection Canceled";
inline constexpr const char *kQVConnectionFailed = "Connection Failed";
inline constexpr const char *kQVNotConnected = "Not connected";
inline constexpr const char *kQVUnknownError = "Unknown Error No. ";
inline constexpr const char *kQVEmptyURL = "Empty URL";
inline constexpr const char *kQVUnsupportedProtocol = "Unsupported protocol";
inline constexpr const char *kQVInvalidURLCharacter = "Invalid character in URL";
inline constexpr const char *kQVInvalidHost = "Invalid host in URL";
inline constexpr const char *kQVInvalidPort = "Invalid port in URL";
inline constexpr const char *kQVLineTooLong = "Reply line too long";
inline constexpr const char *kQVHeaderTooLarge = "Reply header too large";
inline constexpr const char *kQVReplyTooLarge = "Reply too large";
inline constexpr const char *kQVInvalidReply = "Invalid Reply";
inline constexpr const char *kQVIncompleteReply = "Connection closed before the reply was complete";
inline constexpr const char *kQVInvalidContentLength = "Invalid Content-Length";
inline constexpr const char *kQVTooManyRedirects = "Too Many Redirects";
inline constexpr const char *kQVRedirectWithoutLocation = "Redirect without a location";
inline constexpr const char *kQVUnhandledReply = "Unhandled Reply ";
inline constexpr const char *kQVBodyTooLarge = "Reply body too large";
inline constexpr const char *kQVTransferIncomplete = "Transfer Incomplete";
inline constexpr const char *kQVNothingToResume = "Nothing to resume: ";
inline constexpr const char *kQVInvalidChunk = "Invalid chunked reply";
inline constexpr const char *kQVUnsupportedTransferEncoding = "Unsupported transfer encoding: ";
inline constexpr const char *kQVInvalidCommand = "Invalid character in command";
inline constexpr const char *kQVInvalidPasvReply = "Invalid PASV Reply";
inline constexpr const char *kQVTLSFailed = "Secure connection failed: ";
inline constexpr const char *kQVCertificateRejected = "Server certificate rejected: ";
inline constexpr const char *kQVCannotReadCAFile = "Cannot read CA file ";
inline constexpr const char *kQVTLSTruncated = "Secure connection cut off without its end";
inline constexpr const char *kQVInsecureRedirect = "Redirect from HTTPS to HTTP refused: ";
inline constexpr const char *kQVProxyTunnelFailed = "Proxy refused the tunnel: ";
inline constexpr const char *kQVActiveNeedsIPv4 = "Active mode needs an IPv4 connection";

// "Connection refused" and the like for an errno value, else
// "Unknown Error No. " + number.
std::string SocketErrorText(int error);

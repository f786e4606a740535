// The Download Assistant's proxy, server and reminder values.
#include "setup/catalogue/QVDlSettings.h"

#include "foundation/QVDates.h"
#include "foundation/QVRegistry.h"
#include "setup/net/QVFTP.h"
#include "setup/net/QVHTTP.h"
#include "setup/net/QVURL.h"

#include <exception>

namespace {
bool HostNameUsable(const std::string &host) {
  // 253 characters is the longest DNS host name.
  if (host.empty() || host.size() > 253) return false;
  for (const char c : host)
    if (static_cast<unsigned char>(c) <= 32 || c == 127 || c == '/' || c == '@') return false;
  return true;
}
} // namespace

namespace {
// The stored values; raises ERegistryException when one cannot be read.
TQVProxySettings ReadProxySettings() {
  TQVProxySettings read;
  TQVRegistry reg;
  // A missing key is not an error; it leaves the defaults, with the proxy disabled.
  if (!reg.OpenKeyReadOnly(kQVAssistantKey)) return read;
  read.Enabled = reg.ValueExists("ProxyEnabled") && reg.ReadBool("ProxyEnabled");
  read.HTTPHost = reg.ReadString("ProxyHTTP");
  read.FTPHost = reg.ReadString("ProxyFTP");
  // A missing port value reads as 0, which Problem() rejects when that proxy's host is set.
  read.HTTPPort = reg.ValueExists("ProxyPortHTTP") ? reg.ReadInteger("ProxyPortHTTP") : 0;
  read.FTPPort = reg.ValueExists("ProxyPortFTP") ? reg.ReadInteger("ProxyPortFTP") : 0;
  return read;
}
} // namespace

bool TQVProxySettings::Load() {
  *this = TQVProxySettings();
  try {
    *this = ReadProxySettings();
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

void TQVProxySettings::Save() const {
  TQVRegistry reg;
  // Creates the key when needed, and writes all five values even when the proxy is disabled.
  reg.OpenKey(kQVAssistantKey, true);
  reg.WriteBool("ProxyEnabled", Enabled);
  reg.WriteString("ProxyHTTP", HTTPHost);
  reg.WriteString("ProxyFTP", FTPHost);
  reg.WriteInteger("ProxyPortHTTP", HTTPPort);
  reg.WriteInteger("ProxyPortFTP", FTPPort);
}

std::string TQVProxySettings::LoadUsable() {
  *this = TQVProxySettings();
  try {
    *this = ReadProxySettings();
  } catch (const std::exception &e) {
    return std::string("The proxy settings cannot be read (") + e.what() + ")";
  }
  std::string problem = Problem();
  // Only Enabled is cleared; the hosts and ports stay as read, for the settings dialog to show.
  if (!problem.empty()) Enabled = false;
  return problem;
}

std::string TQVProxySettings::Problem() const {
  // Checks run in order and the first failure is returned. For example, Enabled with HTTP host
  // "proxy" and port 0 reports the HTTP port.
  if (!Enabled) return {};
  if (HTTPHost.empty() && FTPHost.empty()) return "The proxy is enabled without a server";
  if (!HTTPHost.empty() && !HostNameUsable(HTTPHost))
    return "The HTTP proxy \"" + HTTPHost + "\" is not a host name";
  if (!FTPHost.empty() && !HostNameUsable(FTPHost))
    return "The FTP proxy \"" + FTPHost + "\" is not a host name";
  if (!HTTPHost.empty() && (HTTPPort < 1 || HTTPPort > 65535))
    return "The HTTP proxy port " + std::to_string(HTTPPort) + " is not 1 to 65535";
  if (!FTPHost.empty() && (FTPPort < 1 || FTPPort > 65535))
    return "The FTP proxy port " + std::to_string(FTPPort) + " is not 1 to 65535";
  return {};
}

void TQVProxySettings::Apply(TQVHTTP &http, TQVHTTP &counter, TQVFTP &ftp) const {
  const bool on = Enabled;
  // The counter connection gets the same HTTP proxy as the main one.
  for (TQVHTTP *h : {&http, &counter}) {
    // When disabled, host and port are cleared, so earlier proxy values do not persist.
    h->ProxyHost = on ? HTTPHost : std::string();
    h->ProxyPort = on ? HTTPPort : 0;
  }
  ftp.ProxyHost = on ? FTPHost : std::string();
  ftp.ProxyPort = on ? FTPPort : 0;
}

std::string ProxyNotUsedWarning(const std::string &problem) {
  return problem + ", so no proxy is used: the Download Assistant connects directly. Correct the "
                   "settings with the Proxy button.";
}

std::string ReadCatalogueServer() {
  try {
    TQVRegistry reg;
    // Any read failure gives "", which CatalogueServerProblem reports as no server set.
    if (!reg.OpenKeyReadOnly(kQVAssistantKey)) return {};
    return reg.ReadString("CatalogueServer");
  } catch (const std::exception &) {
    return {};
  }
}

std::string TrimServer(const std::string &url) {
  std::string out = url;
  while (!out.empty() && out.back() == '/')
    out.pop_back();
  return out;
}

std::string CatalogueServerProblem(const std::string &url) {
  if (url.empty()) return "No catalogue server is set (the value CatalogueServer or --server URL)";
  const std::string trimmed = TrimServer(url);
  if (trimmed.rfind("http://", 0) != 0 && trimmed.rfind("https://", 0) != 0)
    return "The catalogue server \"" + url + "\" is not an http:// or https:// address";
  try {
    const TQVURLParts parts = TQVURL::Split(trimmed);
    if (parts.Path != "/")
      return "The catalogue server \"" + url + "\" holds a path; give only scheme, host and port";
  } catch (const std::exception &e) {
    return "The catalogue server \"" + url + "\" is not an address: " + e.what();
  }
  return {};
}

void TQVReminderOptions::Load(double now) {
  TQVReminderSchedule::Load(now);
  try {
    // Writes the loaded schedule back at once. A failure here is ignored because OK writes the
    // values again.
    Save();
  } catch (const std::exception &) {
    // Written again by OK.
  }
}

std::string TQVReminderOptions::NextReminder() const {
  // Zero months means reminders are off; otherwise the month of the due date is shown by its name.
  if (Months() == 0) return "Never";
  int year = 0, month = 0, day = 0;
  DecodeDate(Due(), year, month, day);
  return LongMonthName(month);
}

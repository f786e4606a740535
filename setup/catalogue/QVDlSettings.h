// The Download Assistant's own registry values under the current user's
// "Software\Quorvane\Download Assistant": the proxy servers, the catalogue
// server's address and the reminder schedule.
#pragma once

#include "foundation/QVReminderSchedule.h"

#include <string>

class TQVHTTP;
class TQVFTP;

// The main catalogue's path below the catalogue server's address.
inline constexpr char kQVMainCataloguePath[] = "/toc/main0_2.toc";
inline constexpr char kQVMainCatalogueFile[] = "<exe>main0_2.toc";

// "ProxyEnabled", "ProxyHTTP", "ProxyPortHTTP", "ProxyFTP", "ProxyPortFTP".
struct TQVProxySettings {
  bool Enabled = false;
  std::string HTTPHost, FTPHost;
  int HTTPPort = 0, FTPPort = 0;

  // False when a value cannot be read; the proxy then stays disabled.
  bool Load();
  // Load, keeping the proxy disabled when the values cannot be read (all
  // cleared) or cannot be used (the values kept, for the user to mend);
  // returns Problem() of what was read, or why the values cannot be read.
  std::string LoadUsable();
  // Raises ERegistryException when the values cannot be written.
  void Save() const;
  // "" when the settings can be used, else what is wrong with them (an
  // enabled proxy needs a host name without spaces or control characters
  // and a port of 1 to 65535 for each host given).
  std::string Problem() const;
  // HTTP proxy to both HTTP components, FTP proxy to the FTP component; all
  // cleared (port 0) when disabled.
  void Apply(TQVHTTP &http, TQVHTTP &counter, TQVFTP &ftp) const;
};

// The warning of a window whose stored proxy settings cannot be used: the
// problem (which names the stored value), that the proxy is left out and the
// connections go directly, and where to correct it.
std::string ProxyNotUsedWarning(const std::string &problem);

// The string value "CatalogueServer" ("http://host:port"); "" when missing.
std::string ReadCatalogueServer();
// "" when url can serve as the catalogue server (http:// or https://, a
// host, no path beyond "/"), else what is wrong with it.
std::string CatalogueServerProblem(const std::string &url);
// The server's address without a trailing "/".
std::string TrimServer(const std::string &url);

// The reminder schedule as the options window shows it.
struct TQVReminderOptions : TQVReminderSchedule {
  // Reads both values ("Started" now when missing) and writes them back, as
  // the options window does when it opens.
  void Load(double now);
  // The month's full name that lies the period after "Started", or "Never".
  std::string NextReminder() const;
};

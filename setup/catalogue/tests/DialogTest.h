// What the tests of the download dialog's transfer share: a dialog wired to
// its own HTTP, counter and FTP clients, which keeps the status texts and
// errors it shows, and a scripted server's table of files by request line.
#pragma once

#include "setup/catalogue/QVDlIntegrity.h"
#include "setup/catalogue/QVDownloadDlg.h"
#include "setup/net/QVFTP.h"
#include "setup/net/QVHTTP.h"
#include "testsupport/ScriptedServer.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Answers each request by its request line ("GET /a") from a table that the
// test fills once it knows the server's port; others get 404.
using TRoutes = std::shared_ptr<std::map<std::string, std::string>>;
inline TScriptedServer::TScript Routes(TRoutes routes) {
  return [routes](TScriptPeer &peer) {
    std::string first, line;
    if (!peer.ReadLine(first)) return;
    while (peer.ReadLine(line) && !line.empty()) {
    }
    const auto found = routes->find(first.substr(0, first.rfind(' ')));
    if (found == routes->end()) {
      peer.Send("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    peer.Send("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(found->second.size()) +
              "\r\n\r\n" + found->second);
  };
}

// What a catalogue item says of a download of these bytes: size and SHA-256.
inline TQVDlIntegrity IntegrityOfBytes(const std::string &bytes) {
  TQVDlIntegrity integrity;
  integrity.Size = static_cast<std::int64_t>(bytes.size());
  integrity.SHA256 = BytesSHA256(bytes);
  return integrity;
}

class DialogTest : public ::testing::Test {
protected:
  DialogTest() {
    dialog.HTTP = &http;
    dialog.HTTPCnt = &counter;
    dialog.FTP = &ftp;
    http.TimeOut = counter.TimeOut = 10000;
    dialog.View.Status = [this](const std::string &s) { statuses.push_back(s); };
    dialog.View.ShowError = [this](const std::string &m) { errors.push_back(m); };
  }

  TQVHTTP http, counter;
  TQVFTP ftp;
  TQVDownloadDlg dialog;
  std::vector<std::string> statuses, errors;
};

// What the tests of the download dialog's transfer share: a dialog wired to
// its own HTTP, counter and FTP clients, which keeps the status texts and
// errors it shows.
#pragma once

#include "setup/catalogue/QVDownloadDlg.h"
#include "setup/net/QVFTP.h"
#include "setup/net/QVHTTP.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// The Download Assistant's window without the window (TDlForm's model): the
// groups and installed products, the transfer components and the download
// dialog, the "Main" page and one page per catalogue group, the caption of
// the update buttons and the update of the whole table of contents.
#pragma once

#include "setup/catalogue/QVDlSettings.h"
#include "setup/catalogue/QVDownload.h"
#include "setup/catalogue/QVDownloadBox.h"
#include "setup/catalogue/QVDownloadDlg.h"
#include "setup/net/QVFTP.h"
#include "setup/net/QVHTTP.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct TQVDlPage {
  std::string Title; // "Main" for group 0, else the group's title
  std::int32_t Group = 0;
  std::unique_ptr<TQVDownloadBox> Box;
};

class TQVDlAssistant {
public:
  TQVDlAssistant();

  TQVDownload Download;
  TQVHTTP HTTP, HTTPCnt;
  TQVFTP FTP;
  TQVDownloadDlg Dialog;
  TQVProxySettings Proxy;
  std::string ProxyProblem; // why the stored proxy settings were not used
  // "http://host[:port]" of the catalogue server (and the counter script).
  std::string CatalogueServer;
  // The maker's public key that every page's files are checked against
  // (32 bytes; "" none), read from the registry by Start.
  std::string CatalogueKey;
  std::string StartingProgram;
  // "<exe>" of catalogue files and downloads; "" means the program's folder.
  std::string ExeFolder;
  std::vector<TQVDlPage> Pages; // "Main" first
  // Given to every page's box (contents-file messages).
  std::function<void(const std::string &message)> OnLoadError;

  // The window's start-up: the starting program (first argument, quotes
  // stripped), groups, installed products, proxy, the main group's file and
  // URL, and every page loaded.
  void Start(const std::string &firstArgument);
  // "Update Table of Contents (Last Updated: <oldest date>)" or "... Never)".
  std::string UpdateCaption() const;
  // Fetches every group's catalogue file at once; on success reloads the
  // pages (rebuilt when the main catalogue links groups), dates every group
  // whose file arrived now and saves them. A failed or cancelled transfer
  // changes nothing. The file of a group no page shows (TQVDownload::Hidden)
  // that does not arrive is left out, keeping its last copy and date, and
  // said in UpdateNotes; the update still succeeds.
  bool Update();
  // What the last Update left out.
  std::vector<std::string> UpdateNotes;
  TQVDownloadBox &MainBox() { return *Pages.front().Box; }

  // A group's catalogue file as a safe local path; "" (and a message, once
  // per refusal) when its name is not one.
  std::string GroupFile(const TQVDlGroup &group);

private:
  std::set<std::string> refusals_; // the messages of refused group files said
  std::unique_ptr<TQVDownloadBox> MakeBox();
  void BuildPages(bool loadMain);
};

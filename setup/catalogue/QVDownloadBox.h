// TQVDownloadBox without its panels: one page of the catalogue. It reads its
// catalogue files, takes their group links into the groups of TQVDownload,
// decides which items are shown (the filtering rules), works out where a
// download goes (TargetPath, confined as QVDlTarget.h says) and runs
// downloads and catalogue updates through the download dialog. The window
// shows Items as panels.
#pragma once

#include "setup/catalogue/QVDlContents.h"
#include "setup/catalogue/QVDlSignature.h"
#include "setup/catalogue/QVDlTarget.h"

#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class TQVDownload;
class TQVDownloadDlg;

inline constexpr char kQVErrorLoadingContents[] = "Error loading contents file ";

// The panel's download link: "Download (%0.2f MB)" of size / 1048576.
std::string DownloadLinkText(std::uint32_t size);

// Whether a required or excluded list holds "0" or one of the numbers.
bool ListMatches(const std::string &list, const std::set<std::int32_t> &installed);

class TQVDownloadBox {
public:
  TQVDownloadBox(TQVDownload &download, TQVDownloadDlg &dialog)
      : Download(download), Dialog(dialog) {}

  TQVDownload &Download;
  TQVDownloadDlg &Dialog;
  std::vector<std::string> Files; // local catalogue files, path macros expanded
  std::vector<std::string> URLs;  // the same order
  std::set<std::int32_t> InstalledNumbers;
  std::set<std::int32_t> GroupNumbers; // the groups shown in this box
  std::string Title;                   // of the download dialog; "" means "Download"
  std::string StartingProgram;         // the program that started the Download Assistant
  // "<exe>" where no related program gives one (catalogue files, downloads
  // of items no installed product claims); "" means the program's folder.
  std::string ExeFolder;
  // The related product's folder where no installed product gives one (the
  // version check: the running setup's folder); "" none.
  std::string ProductFolder;

  // The maker's public key (32 bytes) that the files are checked against;
  // "" when none is installed.
  std::string CatalogueKey;
  // The weakest signature state among the files the last LoadPanels read
  // (Unsigned when it read none). Programs are started only from a box
  // whose files all verified.
  TQVDlSignature Signature = TQVDlSignature::Unsigned;

  // The shown items, in file and record order (the window's panels).
  std::vector<TQVDlContents> Items;
  // The contents-file messages of the last LoadPanels.
  std::vector<std::string> Errors;
  // Shows a contents-file message; empty: the host's message dialog
  // (warning icon).
  std::function<void(const std::string &message)> OnLoadError;
  // After a download completed (before the start question).
  std::function<void(const TQVDlContents &item, const std::string &path)> OnDownloadComplete;
  // "Do you want to start application ..." for types 1 and 3: true starts
  // it; empty: the host's message dialog.
  std::function<bool(const std::string &path)> AskStart;
  // Tells that a downloaded program was saved but is not started, and why;
  // empty: the host's message dialog.
  std::function<void(const std::string &message)> OnNotStarted;
  // Tells that a program the user said Yes to was saved but could not be
  // started (the file, where it is, and why); empty: the host's message
  // dialog (warning icon).
  std::function<void(const std::string &message)> OnStartFailed;

  // Reads every existing catalogue file whose signature does not refuse it
  // (see Signature); group links go into Download's groups; Items are the
  // shown items. True when a file held group links.
  bool LoadPanels();
  // Whether an item (not a group link) is shown in this box.
  bool Shows(const TQVDlContents &item) const;
  // Where the item's download goes, "<exe>" the related product's folder;
  // raises EQVDlUnsafePath for a place a download may not go.
  std::string TargetPath(const TQVDlContents &item) const;
  // Fetches the files from the URLs in one list-mode run of the dialog
  // (no question, no counting); true when it completed. Files listed in
  // optional may fail alone (TQVDownloadJob::Optional).
  bool FetchFiles(const std::vector<std::string> &files, const std::vector<std::string> &urls,
                  const std::vector<std::string> &optional = {});
  // FetchFiles of the box's own files, then LoadPanels.
  bool Refresh();
  // Runs the item's download (the save dialog for types 2 and 3 starts at
  // the target path; targetOverride replaces the target path, and the
  // user's choice in either is confined as a chosen path is); on success
  // raises OnDownloadComplete and, for types 1 and 3, offers to start the
  // file with the parameters (the given ones or the item's "<param>"
  // section) when Signature is Verified and the item gives the SHA-256 the
  // file was checked against; otherwise OnNotStarted says why it is only
  // saved; a start that fails goes to OnStartFailed and still counts as a
  // download that succeeded. path receives the file written. True on success.
  bool StartDownload(const TQVDlContents &item, const std::string &parameters, std::string &path,
                     const std::string &targetOverride = {});

private:
  void ReportLoadError(const std::string &message);
};

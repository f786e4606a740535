// TQVDownloadDlg without its window: every transfer of the Download Assistant
// (one file by FTP or HTTP, or a list of catalogue files by HTTP) with the
// save-location and overwrite questions, the download-counter request,
// progress and status texts, Cancel and, for FTP, Resume, and the size and
// SHA-256 check of a finished file.
//
// The window (or a program without one) is the View: a set of callbacks the
// transfer calls while it runs. Empty callbacks do nothing, except the two
// questions and the error message, which then go through the host's message
// dialog (foundation/QVSysUtils.h). A window runs Prepare, shows itself, and
// runs Start from its timer; its Cancel and Resume buttons call Cancel and
// Resume, which are safe to call from the message pump while Start waits.
// Execute does all of it without a window.
#pragma once

#include "foundation/QVSysUtils.h"
#include "setup/catalogue/QVDlContents.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TQVHTTP;
class TQVFTP;

// The message of every failed connection or transfer.
inline constexpr char kQVUnableToConnect[] =
    "Unable to connect! Please check your Internet connection or try again later.";
inline constexpr char kQVCounterPath[] = "/cgi-bin/cgiwrap/quorvane/dac.cgi?dl=";

// What to transfer: the arguments of Execute.
struct TQVDownloadJob {
  bool AskSaveLocation = false;  // the save dialog first
  bool AskOverwrite = false;     // HTTP: ask before replacing (FTP always asks)
  std::int64_t ExpectedSize = 0; // from the catalogue, shown in the question
  std::string FTPHost;           // empty: HTTP; "host" or "host:port"
  std::string URL;               // the remote path for FTP; list mode: one per line
  std::string Target;            // list mode: one per line, same order
  bool ListMode = false;
  bool Count = false;                   // send the download-counter request
  TQVDlIntegrity Integrity;             // single files: checked once the file is whole
  std::string Status = "Connecting..."; // shown until the transfer reports its own
  std::string ItemTitle;                // names the item when a chosen path is refused
  // List mode: targets that may fail alone (the files of groups no page
  // shows). Whatever keeps one of them from arriving (no connection, an
  // error status, a cut transfer) leaves it out, and its old file stays; the
  // others are fetched as if it were not listed.
  std::vector<std::string> Optional;
};

enum class TQVDlState { Idle, Connecting, Transferring, Done, Failed, Cancelled };

class TQVDownloadDlg {
public:
  // The callbacks of the window.
  struct TView {
    // The save dialog at target's folder with its name; false: cancelled.
    std::function<bool(std::string &target)> ChooseSaveTarget;
    // The "File Exists" question; returns the chosen button's modal result
    // (Overwrite mrRetry, Resume mrOk, Cancel mrCancel).
    std::function<int(const std::string &message, const TQVMsgButtons &buttons)> AskExisting;
    std::function<void(int percent)> Progress; // 0 to 100
    std::function<void(const std::string &text)> Status;
    std::function<void(const std::string &path)> FileLabel; // "" clears it
    std::function<void(bool running)> Animation;
    std::function<void(bool visible, bool enabled)> ResumeButton;
    // A failure to show (warning icon); at most once per attempt.
    std::function<void(const std::string &message)> ShowError;
    // The dialog ends with this modal result.
    std::function<void(int result)> Close;
  };

  // The transfer components, owned by the caller: data, counter request, FTP.
  TQVHTTP *HTTP = nullptr;
  TQVHTTP *HTTPCnt = nullptr;
  TQVFTP *FTP = nullptr;
  std::string Title = "Download";
  // "http://host[:port]" of the counter script; empty: no counter request.
  std::string CounterServer;
  TView View;
  // The dialog's window, when there is one: Execute hands it the job, and it
  // runs Prepare, shows itself, runs Start from its timer and returns
  // ModalResult once it has closed.
  std::function<int(const TQVDownloadJob &job)> Window;

  // Steps before the dialog shows: the save dialog, the folders, the
  // overwrite question. False when the run ended there (ModalResult says how).
  bool Prepare(const TQVDownloadJob &job);
  // What the dialog does once shown: the counter request and the transfer,
  // to its end or to a failure (an FTP transfer failure waits for Resume).
  void Start();
  void Cancel();
  void Resume();
  // Prepare and Start; the modal result (1 when the transfer completed).
  int Execute(const TQVDownloadJob &job);

  int ModalResult() const { return modalResult_; }
  TQVDlState State() const { return state_; }
  bool CanResume() const { return resumeEnabled_; }
  const std::string &Target() const { return target_; }
  // The client's own text of the last failure ("Connection Failed", a
  // size mismatch, ...); "" after a success.
  const std::string &Reason() const { return reason_; }
  std::int64_t ResumeOffset() const { return offset_; }
  // Bytes counted for progress and the total they run to (list mode: the
  // finished files' bytes plus the current one's, and the HEAD sum).
  std::int64_t Received() const { return received_; }
  std::int64_t Total() const { return total_; }
  // List mode: the URLs that were fetched (HEAD errors drop theirs).
  const std::vector<std::string> &Fetched() const { return fetched_; }
  // List mode: the optional files left out.
  struct TLeftOut {
    std::string URL, Reason;
  };
  const std::vector<TLeftOut> &LeftOut() const { return leftOut_; }

  // "1024 bytes out of 4096 transferred"; "1024 bytes transferred" when the
  // total is not known (below 0).
  static std::string ProgressText(std::int64_t received, std::int64_t total);

private:
  bool IsFTP() const;
  void RunCounter();
  void RunFTP(bool resuming);
  void RunHTTP();
  void RunList();
  void ShowProgress(std::int64_t received, std::int64_t total);
  void Completed();
  // A failure: the message once (unless cancelled), then the dialog closes
  // or, with keepOpen, waits for Resume.
  void Failed(const std::string &reason, bool keepOpen);
  void CloseWith(int result);
  int Ask(const std::string &message, TQVButtonSet set);

  TQVDownloadJob job_;
  std::string target_;
  std::vector<std::string> urls_, targets_;
  std::vector<std::string> fetched_;
  std::vector<TLeftOut> leftOut_;
  std::int64_t offset_ = 0;
  std::int64_t received_ = 0, total_ = 0;
  bool cancelled_ = false;
  bool showErrors_ = true;
  bool running_ = false;
  bool resumeEnabled_ = false;
  int modalResult_ = mrNone;
  TQVDlState state_ = TQVDlState::Idle;
  std::string reason_;
};

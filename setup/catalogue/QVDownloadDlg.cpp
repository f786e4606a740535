// The transfer of the download dialog: questions, counter request, FTP with
// resume, HTTP single files and lists, progress, cancel, the integrity check.
#include "setup/catalogue/QVDownloadDlg.h"

#include "foundation/QVFiles.h"
#include "foundation/QVRes.h"
#include "foundation/QVStrings.h"
#include "setup/catalogue/QVDlIntegrity.h"
#include "setup/catalogue/QVDlTarget.h"
#include "setup/net/QVFTP.h"
#include "setup/net/QVHTTP.h"
#include "setup/net/QVNetErrors.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Size of a regular file; -1 when it is missing or not a regular file.
std::int64_t FileSize(const std::string &path) {
  struct stat info {};
  // Directories, other non-regular entries and stat failures all count as missing.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return info.st_size;
}

// "host" or "host:port" of an FTP server field.
void SplitFTPHost(const std::string &text, std::string &host, int &port) {
  host = text;
  port = 21;
  // "host:2121" gives that host and port 2121. Text with more than one colon, or a port that is
  // outside 1 to 65535 or not a number, stays whole as the host with port 21.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || text.find(':') != colon) return;
  const int number = StrToIntDef(text.substr(colon + 1), -1);
  if (number <= 0 || number > 65535) return;
  host = text.substr(0, colon);
  port = number;
}

// Where list mode receives a file before all of them are whole.
std::string PendingName(const std::string &target) {
  // "a.cat" is received as "a.cat.download" and renamed only after every file of the list is
  // whole.
  return target + ".download";
}
// A GET that the client counts as a success but that carries no file (an
// informational reply, 204 No Content): nothing was downloaded, and a file
// already at the target is not the download.
void RefuseReplyWithoutFile(int statusCode) {
  // Statuses below 200, such as 100, and 204 raise a socket error, which the callers treat as a
  // failed transfer.
  if (statusCode < 200 || statusCode == 204)
    throw EQVSocketError("The server sent no file (HTTP status " + std::to_string(statusCode) +
                         ")");
}
} // namespace

std::string TQVDownloadDlg::ProgressText(std::int64_t received, std::int64_t total) {
  if (total < 0) return std::to_string(received) + " bytes transferred";
  return std::to_string(received) + " bytes out of " + std::to_string(total) + " transferred";
}

bool TQVDownloadDlg::IsFTP() const {
  // FTP is used only when an FTP client is attached and the job gives a host, a path and a target;
  // otherwise the HTTP paths run.
  return FTP && !job_.FTPHost.empty() && !job_.URL.empty() && !target_.empty();
}

int TQVDownloadDlg::Ask(const std::string &message, TQVButtonSet set) {
  const TQVMsgButtons &buttons = MsgButtons(set);
  if (View.AskExisting) return View.AskExisting(message, buttons);
  return MessageDialog(message, RS(RSFileExists), mtQuestion, buttons, 0);
}

bool TQVDownloadDlg::Prepare(const TQVDownloadJob &job) {
  // Every per-run field is reset here so the dialog can run one job after another; a false return
  // leaves modalResult_ and state_ saying why.
  job_ = job;
  target_ = job.Target;
  urls_.clear();
  targets_.clear();
  fetched_.clear();
  leftOut_.clear();
  offset_ = received_ = total_ = 0;
  cancelled_ = false;
  showErrors_ = true;
  running_ = false;
  resumeEnabled_ = false;
  modalResult_ = mrNone;
  state_ = TQVDlState::Idle;
  reason_.clear();

  // The save dialog has asked about replacing a file already; only the FTP
  // question, which offers to resume, follows it.
  bool askedInSaveDialog = false;
  if (job.AskSaveLocation && !job.ListMode) {
    askedInSaveDialog = true;
    std::string chosen = target_;
    if (!View.ChooseSaveTarget || !View.ChooseSaveTarget(chosen)) {
      modalResult_ = mrCancel;
      state_ = TQVDlState::Cancelled;
      return false;
    }
    // The save dialog starts at a confined path, but the user may pick any:
    // the places no download goes hold for that choice too.
    try {
      target_ = ConfineChosenTarget(job.ItemTitle, chosen);
    } catch (const EQVDlUnsafePath &e) {
      reason_ = e.what();
      if (View.ShowError)
        View.ShowError(reason_);
      else
        MessageDialog(reason_, {}, mtWarning, MsgButtons(TQVButtonSet::OK), 0);
      modalResult_ = mrAbort;
      state_ = TQVDlState::Failed;
      return false;
    }
  }
  if (job.ListMode) {
    urls_ = SplitFields(job.URL, "\r\n");
    targets_ = SplitFields(job.Target, "\r\n");
    // There must be one target per address; mismatched counts fail before any folder is created or
    // anything is fetched.
    if (urls_.size() != targets_.size()) {
      reason_ = "The update lists " + std::to_string(urls_.size()) + " addresses for " +
                std::to_string(targets_.size()) + " files";
      modalResult_ = mrAbort;
      state_ = TQVDlState::Failed;
      return false;
    }
    for (const std::string &t : targets_)
      ForceDirectories(FolderOfPath(t));
  } else if (!target_.empty()) {
    ForceDirectories(FolderOfPath(target_));
  }

  if (IsFTP()) {
    const std::int64_t existing = FileSize(target_);
    // An existing file is taken as a partial download. offset_ becomes its size, say 4000, so
    // Resume (mrOk) restarts at byte 4000, Overwrite (mrRetry) resets it to 0, and any other
    // answer cancels.
    if (existing >= 0) {
      offset_ = existing;
      const int answer =
          Ask(Format(RS(RSFileAlreadyExistsReplaceSize),
                     {target_, std::to_string(existing), std::to_string(job.ExpectedSize)}),
              TQVButtonSet::OverwriteResumeCancel);
      if (answer != mrOk && answer != mrRetry) {
        modalResult_ = mrCancel;
        state_ = TQVDlState::Cancelled;
        return false;
      }
      if (answer == mrRetry) offset_ = 0;
    }
    std::string host;
    int port = 21;
    SplitFTPHost(job.FTPHost, host, port);
    FTP->Host = host;
    FTP->Port = port;
    FTP->UserName = "anonymous";
    FTP->Password = "guest";
  } else if (!job.ListMode && job.AskOverwrite && !askedInSaveDialog && FileSize(target_) >= 0) {
    const int answer =
        Ask(Format(RS(RSFileAlreadyExistsReplaceSize),
                   {target_, std::to_string(FileSize(target_)), std::to_string(job.ExpectedSize)}),
            TQVButtonSet::OverwriteCancel);
    if (answer != mrRetry) {
      modalResult_ = mrCancel;
      state_ = TQVDlState::Cancelled;
      return false;
    }
  }
  return true;
}

void TQVDownloadDlg::Start() {
  // The view is reset before the counter request, and a Cancel during that request stops the
  // download before it begins.
  if (View.Progress) View.Progress(0);
  if (View.FileLabel) View.FileLabel(job_.Count ? target_ : std::string());
  if (View.Status) View.Status(job_.Status);
  if (View.Animation) View.Animation(true);
  if (View.ResumeButton) View.ResumeButton(IsFTP(), false);
  state_ = TQVDlState::Connecting;
  RunCounter();
  if (cancelled_) return;
  if (IsFTP())
    RunFTP(false);
  else if (job_.ListMode)
    RunList();
  else
    RunHTTP();
}

int TQVDownloadDlg::Execute(const TQVDownloadJob &job) {
  // A Window hook replaces Prepare and Start entirely. Otherwise the result is whatever Prepare or
  // the run left, which stays mrNone while a failed FTP transfer waits for Resume.
  if (Window) return Window(job);
  if (Prepare(job)) Start();
  return modalResult_;
}

void TQVDownloadDlg::RunCounter() {
  if (!job_.Count || cancelled_ || !HTTPCnt || CounterServer.empty()) return;
  std::string server = CounterServer;
  while (!server.empty() && server.back() == '/')
    server.pop_back();
  // running_ marks a network call in progress, so Cancel leaves the FTP disconnect to the aborted
  // transfer.
  running_ = true;
  try {
    HTTPCnt->InputFileMode = false;
    HTTPCnt->Get(server + kQVCounterPath + job_.FTPHost + job_.URL);
  } catch (const std::exception &) {
    // The counter's reply and failures do not matter to the download.
  }
  running_ = false;
}

void TQVDownloadDlg::ShowProgress(std::int64_t received, std::int64_t total) {
  received_ = received;
  total_ = total;
  if (View.Progress)
    View.Progress(total > 0 ? static_cast<int>(std::lround(100.0 * static_cast<double>(received) /
                                                           static_cast<double>(total)))
                            : 0);
  if (View.Status) View.Status(ProgressText(received, total));
}

void TQVDownloadDlg::RunFTP(bool resuming) {
  // Whether the client was already logged in decides, on failure, whether the dialog stays open
  // for Resume.
  bool connected = FTP->Connected();
  running_ = true;
  try {
    FTP->OnPacketReceived = [this](TQVSocket &s) {
      state_ = TQVDlState::Transferring;
      // A server that tells no size leaves the catalogue's, if any.
      const std::int64_t total = s.BytesExpected() >= 0  ? s.BytesExpected()
                                 : job_.ExpectedSize > 0 ? job_.ExpectedSize
                                                         : -1;
      // offset_ is added because a restarted transfer counts only this run's bytes: 1000 new bytes
      // after a 4000-byte offset show as 5000.
      ShowProgress(s.BytesReceived() + offset_, total);
    };
    if (!connected) FTP->Connect();
    // A Connect that throws never gets here, so a failed login leaves connected false and closes
    // the dialog.
    connected = true;
    if (offset_ == 0)
      FTP->Download(job_.URL, target_);
    else
      FTP->DownloadRestart(job_.URL, target_);
    received_ = FTP->BytesReceived() + offset_;
    // With no size from the server, the total is set to what arrived, so the final display shows
    // the whole file.
    total_ = FTP->BytesExpected() >= 0 ? FTP->BytesExpected() : received_;
    try {
      FTP->Disconnect();
    } catch (const std::exception &) {
      // The file is whole; a failed QUIT does not change that.
    }
  } catch (const std::exception &e) {
    running_ = false;
    // A failed login closes the dialog; a failed transfer waits for Resume,
    // and so does any failure of Resume itself.
    Failed(e.what(), resuming || connected);
    return;
  }
  running_ = false;
  Completed();
}

void TQVDownloadDlg::RunHTTP() {
  running_ = true;
  try {
    // In input-file mode the reply goes to the file named by Body, here the target itself; RunList
    // relies on the same thing when it renames its pending files.
    HTTP->InputFileMode = true;
    HTTP->Body = target_;
    HTTP->OnPacketReceived = [this](TQVSocket &s) {
      state_ = TQVDlState::Transferring;
      // Without a server size the catalogue's expected size is used, and ShowProgress shows 0 when
      // that is 0 too.
      const std::int64_t total = s.BytesExpected() >= 0 ? s.BytesExpected() : job_.ExpectedSize;
      ShowProgress(s.BytesReceived(), total);
    };
    HTTP->Get(job_.URL);
    // The status is checked after Get, so a reply without a file fails even though the client took
    // it as a success.
    RefuseReplyWithoutFile(HTTP->StatusCode());
    received_ = HTTP->BytesReceived();
    total_ = HTTP->BytesExpected() >= 0 ? HTTP->BytesExpected() : received_;
  } catch (const std::exception &e) {
    running_ = false;
    Failed(e.what(), false);
    return;
  }
  running_ = false;
  Completed();
}

// The list is fetched in three passes. HEAD requests sum the sizes for one progress bar, GETs fill
// the pending files, and only then are the pending files renamed over the old ones.
void TQVDownloadDlg::RunList() {
  running_ = true;
  std::vector<std::size_t> keep;
  std::int64_t sum = 0;
  auto optional = [this](std::size_t i) {
    return std::find(job_.Optional.begin(), job_.Optional.end(), targets_[i]) !=
           job_.Optional.end();
  };
  auto leaveOut = [this](std::size_t i, const std::exception &e) {
    ::unlink(PendingName(targets_[i]).c_str());
    leftOut_.push_back({urls_[i], e.what()});
  };
  try {
    HTTP->OnPacketReceived = nullptr;
    HTTP->InputFileMode = false;
    for (std::size_t i = 0; i < urls_.size(); ++i) {
      try {
        HTTP->Head(urls_[i]);
        sum += std::max<std::int64_t>(HTTP->BytesExpected(), 0);
        keep.push_back(i);
      } catch (const std::exception &e) {
        if (cancelled_) throw;
        if (optional(i)) {
          leaveOut(i, e);
          continue;
        }
        // No reply at all: the server cannot be reached, the update ends.
        if (HTTP->StatusCode() == 0 || !dynamic_cast<const EQVSocketError *>(&e)) throw;
      }
    }
    total_ = sum;
    std::int64_t done = 0;
    // done holds the bytes of files already fetched, so progress runs across the whole list
    // against the HEAD total.
    HTTP->OnPacketReceived = [this, &done](TQVSocket &s) {
      state_ = TQVDlState::Transferring;
      ShowProgress(done + s.BytesReceived(), total_);
    };
    HTTP->InputFileMode = true;
    std::vector<std::size_t> whole;
    for (const std::size_t i : keep) {
      HTTP->Body = PendingName(targets_[i]);
      try {
        HTTP->Get(urls_[i]);
        RefuseReplyWithoutFile(HTTP->StatusCode());
      } catch (const std::exception &e) {
        // A cancel, or a required file that fails, ends the update; a failed optional file has its
        // pending copy deleted and is recorded in leftOut_.
        if (cancelled_ || !optional(i)) throw;
        leaveOut(i, e);
        continue;
      }
      done += HTTP->BytesReceived();
      whole.push_back(i);
    }
    // From here keep holds only whole files, whose pending copies the failure path removes.
    keep = whole;
    received_ = done;
    // Only now, with every file whole, do the new files replace the old.
    for (const std::size_t i : keep) {
      // A failed rename stops the update; files renamed before it have already replaced their old
      // versions.
      if (::rename(PendingName(targets_[i]).c_str(), targets_[i].c_str()) != 0)
        throw EQVSocketError("Cannot write " + targets_[i]);
      fetched_.push_back(urls_[i]);
    }
  } catch (const std::exception &e) {
    running_ = false;
    for (const std::size_t i : keep)
      ::unlink(PendingName(targets_[i]).c_str());
    Failed(e.what(), false);
    return;
  }
  running_ = false;
  Completed();
}

void TQVDownloadDlg::Completed() {
  // Only single downloads are checked against the item's integrity data; a file that fails the
  // check is deleted and the dialog closes with mrAbort.
  if (!job_.ListMode) {
    try {
      CheckDownloadIntegrity(target_, job_.Integrity);
    } catch (const std::exception &e) {
      ::unlink(target_.c_str());
      reason_ = e.what();
      state_ = TQVDlState::Failed;
      if (View.Animation) View.Animation(false);
      if (View.ShowError)
        View.ShowError(reason_);
      else
        MessageDialog(reason_, Title, mtError, MsgButtons(TQVButtonSet::OK), 0);
      CloseWith(mrAbort);
      return;
    }
  }
  if (View.Progress) View.Progress(100);
  if (View.Status) View.Status(ProgressText(received_, total_));
  if (View.Animation) View.Animation(false);
  state_ = TQVDlState::Done;
  reason_.clear();
  CloseWith(mrOk);
}

void TQVDownloadDlg::Failed(const std::string &reason, bool keepOpen) {
  if (View.Animation) View.Animation(false);
  if (cancelled_) return;
  reason_ = reason;
  state_ = TQVDlState::Failed;
  // The connection message is shown only once; Resume turns it back on for its own attempt.
  if (showErrors_) {
    showErrors_ = false;
    if (View.ShowError)
      View.ShowError(kQVUnableToConnect);
    else
      MessageDialog(kQVUnableToConnect, Title, mtWarning, MsgButtons(TQVButtonSet::OK), 0);
  }
  if (keepOpen) {
    resumeEnabled_ = true;
    if (View.ResumeButton) View.ResumeButton(true, true);
  } else {
    CloseWith(mrAbort);
  }
}

void TQVDownloadDlg::CloseWith(int result) {
  modalResult_ = result;
  resumeEnabled_ = false;
  if (View.Close) View.Close(result);
}

void TQVDownloadDlg::Cancel() {
  if (View.Animation) View.Animation(false);
  // cancelled_ is set before the aborts, so the failures they cause are rethrown by RunList and
  // silenced by Failed.
  cancelled_ = true;
  state_ = TQVDlState::Cancelled;
  if (HTTPCnt) HTTPCnt->Abort();
  if (FTP) {
    FTP->Abort();
    // Inside a transfer the abort closes the connection on its way out.
    if (!running_ && !job_.FTPHost.empty() && FTP->Connected()) {
      try {
        FTP->Disconnect();
      } catch (const std::exception &) {
        // Closed either way.
      }
    }
  }
  if (HTTP) HTTP->Abort();
  CloseWith(mrCancel);
}

void TQVDownloadDlg::Resume() {
  // Resume works only after a failure that kept the dialog open, and never after a cancel.
  if (!IsFTP() || !resumeEnabled_ || cancelled_) return;
  showErrors_ = true;
  resumeEnabled_ = false;
  if (View.ResumeButton) View.ResumeButton(true, false);
  if (View.Animation) View.Animation(true);
  const std::int64_t size = FileSize(target_);
  // The restart point is the size now on disk, say 6000 bytes; with no file it is the previous
  // offset plus what the client last received.
  offset_ = size >= 0 ? size : offset_ + FTP->BytesReceived();
  state_ = TQVDlState::Connecting;
  RunFTP(true);
}

// Message boxes, wait cursors and path shortening as the core sees them. They
// go through the program's host (foundation/QVHost.h): the screen layer
// (qt/QVDialogs.h) installs the real dialog; without it messages go to
// standard error and the default button answers.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

// Ends the current action silently: the guard around slots and event handlers
// (foundation/qt/QVSlotGuard.h) drops it without a message.
class EAbort : public std::exception {
public:
  const char *what() const noexcept override { return "Operation aborted"; }
};

// Modal results.
inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                     mrYes = 6, mrNo = 7;

// Message icons.
inline constexpr int mtNone = 0, mtError = 32513, mtQuestion = 32514, mtWarning = 32515,
                     mtInformation = 32516;

struct TQVMsgButton {
  std::string Caption;
  int ModalResult = mrNone;
};
using TQVMsgButtons = std::vector<TQVMsgButton>;

enum class TQVButtonSet {
  OK,
  Continue,
  OKCancel,
  YesNo,
  YesNoCancel,
  RetryCancel,
  ReplaceAppendCancel,
  OverwriteResumeCancel,
  OverwriteCancel,
  CheckNewerSkip,
  DownloadNewerInstallExisting,
  ExitInstallExisting,
  ResumeExitSetup,
};

// The set with captions in the current interface language; rebuilt whenever
// the language texts change.
const TQVMsgButtons &MsgButtons(TQVButtonSet set);

// An empty caption means the application's title.
int MessageDialog(const std::string &message, const std::string &caption, int icon,
                  const TQVMsgButtons &buttons, int defaultIndex);

using TQVMessageHandler =
    std::function<int(const std::string &message, const std::string &caption, int icon,
                      const TQVMsgButtons &buttons, int defaultIndex)>;

void SetApplicationTitle(const std::string &title);
const std::string &ApplicationTitle();

// "Cannot save %s." and "Disk may be full or write protected!" with Retry and
// Cancel (or the host's own question): true when the user chose Retry.
bool AskRetrySave(const std::string &fileName);

// The hourglass while slow work runs (the host's wait cursor); nests.
void BeginWait();
void EndWait();

// Shortens a path ("/usr/share/app/pic.jpg" to "/.../app/pic.jpg", ".../pic.jpg",
// "pic.jpg") until measure(text) fits in width.
std::string ShortenPathToWidth(const std::string &path,
                               const std::function<int(const std::string &)> &measure, int width);

// Message dialog dispatch, button sets, wait cursor and path shortening.
#include "foundation/QVSysUtils.h"

#include "foundation/QVHost.h"
#include "foundation/QVRes.h"
#include "foundation/QVStrings.h"

#include <array>
#include <cstdio>
#include <mutex>

namespace {

// One entry per TQVButtonSet value, indexed by the enum, so the order in BuildButtonSets must
// follow the enum's order.
std::array<TQVMsgButtons, 13> gSets;
// Used whenever MessageDialog gets an empty caption; SetApplicationTitle replaces it.
std::string gTitle = "Penwick";
// Nesting depth of BeginWait calls; the host's cursor changes only on the 0 to 1 and 1 to 0 steps.
int gWaitDepth = 0;

void BuildButtonSets() {
  // The results are the modal result values: 1 OK, 2 Cancel, 4 Retry, 6 Yes and 7 No.
  auto b = [](TQVTextId id, int result) { return TQVMsgButton{RS(id), result}; };
  gSets = {{
      {b(RSOK, 1)},
      {b(RSContinue, 1)},
      {b(RSOK, 1), b(RSCancel, 2)},
      {b(RSYes, 6), b(RSNo, 7)},
      {b(RSYes, 6), b(RSNo, 7), b(RSCancel, 2)},
      {b(RSRetry, 4), b(RSCancel, 2)},
      {b(RSReplace, 6), b(RSAppend, 7), b(RSCancel, 2)},
      {b(RSOverwrite, 4), b(RSResume, 1), b(RSCancel, 2)},
      {b(RSOverwrite, 4), b(RSCancel, 2)},
      {b(RSCheckforNewerVersion, 1), b(RSSkip, 2)},
      {b(RSDownloadNewer, 1), b(RSInstallExisting, 2)},
      {b(RSExit, 2), b(RSInstallExisting, 1)},
      {b(RSResume, 1), b(RSExitSetup, 2)},
  }};
}

// Registered with the language texts on first use, so the sets follow a change
// of interface language.
TProcedureObject &ButtonSetsRefresher() {
  static TProcedureObject refresher{BuildButtonSets};
  static std::once_flag once;
  // call_once registers the refresher only once, even when several threads reach it together.
  std::call_once(once, [] { RegisterRefresh(&refresher); });
  return refresher;
}

int ConsoleMessage(const std::string &message, const std::string &caption, int,
                   const TQVMsgButtons &buttons, int defaultIndex) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
  // Answers with the default button's result, or the first button's when the index is out of
  // range, or mrNone when there are no buttons.
  if (defaultIndex >= 0 && defaultIndex < static_cast<int>(buttons.size()))
    return buttons[static_cast<std::size_t>(defaultIndex)].ModalResult;
  return buttons.empty() ? mrNone : buttons.front().ModalResult;
}

} // namespace

const TQVMsgButtons &MsgButtons(TQVButtonSet set) {
  // Called for its side effect, so the refresher is registered before gSets is read.
  ButtonSetsRefresher();
  return gSets[static_cast<std::size_t>(set)];
}

int MessageDialog(const std::string &message, const std::string &caption, int icon,
                  const TQVMsgButtons &buttons, int defaultIndex) {
  // title refers either to caption or to gTitle, and both outlive this call.
  const std::string &title = caption.empty() ? gTitle : caption;
  // The host's handler, when installed, takes the dialog; otherwise the console answer is used.
  if (const TQVMessageHandler handler = Host().MessageDialog)
    return handler(message, title, icon, buttons, defaultIndex);
  return ConsoleMessage(message, title, icon, buttons, defaultIndex);
}

void SetApplicationTitle(const std::string &title) {
  gTitle = title;
}
const std::string &ApplicationTitle() {
  return gTitle;
}

bool AskRetrySave(const std::string &fileName) {
  if (const auto ask = Host().AskRetrySave) return ask(fileName);
  const std::string message = Format(RS(RSCannotSave), {fileName}) + "\r\n" + RS(RSDiskFull);
  // Without a dialog nobody can free the disk between tries: Retry would only
  // loop, so the console's answer is Cancel.
  const int defaultButton = Host().MessageDialog ? 0 : 1;
  return MessageDialog(message, "", mtWarning, MsgButtons(TQVButtonSet::RetryCancel),
                       defaultButton) == mrRetry;
}

void BeginWait() {
  if (gWaitDepth++ == 0 && Host().WaitCursor) Host().WaitCursor(true);
}

void EndWait() {
  // An unmatched EndWait is ignored, so the depth never goes below zero.
  if (gWaitDepth == 0) return;
  if (--gWaitDepth == 0 && Host().WaitCursor) Host().WaitCursor(false);
}

std::string ShortenPathToWidth(const std::string &path,
                               const std::function<int(const std::string &)> &measure, int width) {
  constexpr char kDelim = '/';
  const std::string kEllipsisFolder = std::string("...") + kDelim;
  const std::string kRootEllipsis = std::string(1, kDelim) + kEllipsisFolder;
  const std::size_t slash = path.rfind(kDelim);
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string drive;
  if (folder.size() >= 2 && folder[1] == ':') {
    drive = folder.substr(0, 2);
    folder = folder.substr(2);
  }
  // Each pass drops one more leading folder until the text fits or only the name is left. For
  // example "/usr/share/app/pic.jpg" becomes "/.../share/app/", then "/.../app/", then "/.../",
  // then ".../", and finally just "pic.jpg".
  while (measure(drive + folder + name) > width && !(drive.empty() && folder.empty())) {
    // Reaching "/.../" means no real folder is left, so the root slash and the drive are dropped.
    if (folder == kRootEllipsis) {
      folder = kEllipsisFolder;
      drive.clear();
    } else if (!folder.empty()) {
      std::string lead;
      if (folder.front() == kDelim) {
        lead = std::string(1, kDelim);
        folder.erase(0, 1);
      }
      // The ellipsis from the last pass is removed before the next real folder is cut, so at most
      // one "..." appears.
      if (folder.rfind(kEllipsisFolder, 0) == 0) folder.erase(0, kEllipsisFolder.size());
      const std::size_t next = folder.find(kDelim);
      if (next == std::string::npos) {
        folder.clear();
      } else {
        folder = kEllipsisFolder + folder.substr(next + 1);
        folder = lead + folder;
      }
    } else {
      // With the folder gone, only a drive prefix such as "C:" can still be removed.
      drive.clear();
    }
  }
  return drive + folder + name;
}

// One catalogue page: loading its files, the filtering rules, target paths
// and downloads.
#include "setup/catalogue/QVDownloadBox.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVPaths.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "setup/catalogue/QVDlFile.h"
#include "setup/catalogue/QVDlStart.h"
#include "setup/catalogue/QVDownload.h"
#include "setup/catalogue/QVDownloadDlg.h"
#include "setup/engine/QVInstMacros.h"

#include <algorithm>
#include <cstdio>
#include <exception>

std::string DownloadLinkText(std::uint32_t size) {
  char text[64];
  // 3145728 bytes give 3.00, shown as "Download (3.00 MB)".
  std::snprintf(text, sizeof text, "Download (%0.2f MB)", size / 1048576.0);
  return text;
}

bool ListMatches(const std::string &list, const std::set<std::int32_t> &installed) {
  // Words that are not numbers parse to -1 and are ignored. A "0" matches whatever is installed,
  // and an empty list matches nothing; "5 9" with product 9 installed matches.
  for (const std::string &word : ProductList(list)) {
    const long long number = StrToInt64Def(word, -1);
    if (number == 0) return true;
    if (number > 0 && number <= INT32_MAX && installed.count(static_cast<std::int32_t>(number)))
      return true;
  }
  return false;
}

void TQVDownloadBox::ReportLoadError(const std::string &message) {
  // The message is kept in Errors whether or not a handler shows it.
  Errors.push_back(message);
  if (OnLoadError)
    OnLoadError(message);
  else
    MessageDialog(message, {}, mtWarning, MsgButtons(TQVButtonSet::OK), 0);
}

bool TQVDownloadBox::Shows(const TQVDlContents &item) const {
  if (item.ItemType == kQVDlGroupLink) return false;
  // Items of group 0 pass this test in every box; other items pass only in a box that lists their
  // group.
  if (item.Group != 0 && !GroupNumbers.count(item.Group)) return false;
  // An item whose Required list matches nothing, an empty list included, is hidden; a "0" in
  // Excluded hides it in every box.
  if (!ListMatches(item.Required, InstalledNumbers)) return false;
  if (ListMatches(item.Excluded, InstalledNumbers)) return false;
  // A product installed at exactly the item's version hides the item, while a different version
  // stays offered.
  if (item.Product != 0 && InstalledNumbers.count(item.Product)) {
    const TQVDlApp *app = Download.FindInstalled(item.Product);
    if (app && CompareVersions(app->Version, item.Version) == 0) return false;
  }
  return true;
}

bool TQVDownloadBox::LoadPanels() {
  Items.clear();
  Errors.clear();
  bool links = false;
  bool read = false;
  // Signature starts at Verified and only falls, taking the minimum of each file's state, so one
  // Unsigned file among verified ones makes the whole box Unsigned.
  Signature = TQVDlSignature::Verified;
  for (const std::string &file : Files) {
    if (!FileOrDirectoryExists(file)) continue;
    std::vector<TQVDlContents> items;
    TQVDlSignature state = TQVDlSignature::Unsigned;
    try {
      state = VerifyCatalogueFile(file, CatalogueKey);
      items = ReadCatalogueFile(file);
    } catch (const EQVDlSignatureError &e) {
      // Tampered with, cut short or signed by someone else: not one item of
      // it is shown.
      ReportLoadError(e.what());
      continue;
    } catch (const std::exception &) {
      ReportLoadError(kQVErrorLoadingContents + file);
      continue;
    }
    read = true;
    Signature = std::min(Signature, state);
    for (TQVDlContents &item : items) {
      if (item.ItemType == kQVDlGroupLink) {
        // Group links update Download's groups even for groups this box does not show; a group
        // created here after Assign gets no installed products.
        TQVDlGroup &group = Download.AddGroup(item.Group);
        group.FileName = item.LocalPath;
        group.URL = item.DownloadURL;
        group.Title = item.Title;
        group.Description = item.Description;
        group.ShowEmpty = item.ShowEmpty();
        group.Deleted = item.Deleted();
        group.RefreshAlways = item.RefreshAlways();
        links = true;
      } else if (Shows(item)) {
        Items.push_back(std::move(item));
      }
    }
  }
  // Reading no file must not leave the starting Verified in place, so Signature falls back to
  // Unsigned.
  if (!read) Signature = TQVDlSignature::Unsigned;
  return links;
}

std::string TQVDownloadBox::TargetPath(const TQVDlContents &item) const {
  const std::vector<std::string> required = ProductList(item.Required);
  auto needs = [&](std::int32_t product) {
    for (const std::string &word : required)
      if (StrToInt64Def(word, -1) == product) return true;
    return false;
  };
  std::string folder;
  const std::string starter = StripQuotes(StartingProgram);
  // The first choice is the folder of the starting program, when it is installed under a product
  // the item requires; keys are compared case-insensitively in safe form.
  if (!starter.empty()) {
    const std::string key = SafeProgramName(starter);
    for (const TQVDlApp &app : Download.Installed)
      if (AnsiSameText(app.Key, key) && needs(app.Product)) {
        folder = FolderOfPath(starter);
        break;
      }
  }
  // Next comes the first required product that is installed. If it has no recorded folder the loop
  // still stops, and the fallback below applies.
  if (folder.empty())
    for (const std::string &word : required) {
      const long long number = StrToInt64Def(word, -1);
      if (number <= 0 || number > INT32_MAX) continue;
      if (Download.FindInstalled(static_cast<std::int32_t>(number))) {
        folder = Download.InstallDirOf(static_cast<std::int32_t>(number));
        break;
      }
    }
  if (folder.empty())
    return ConfineItemTarget(item.Title, item.LocalPath, ExeFolder, ProductFolder);
  return ConfineItemTarget(item.Title, item.LocalPath, folder, folder);
}

bool TQVDownloadBox::FetchFiles(const std::vector<std::string> &files,
                                const std::vector<std::string> &urls,
                                const std::vector<std::string> &optional) {
  TQVDownloadJob job;
  job.Optional = optional;
  // Each entry ends in "\r\n", the separator the dialog splits list mode on; unequal counts of
  // files and URLs make the dialog fail the update.
  for (const std::string &f : files)
    job.Target += f + "\r\n";
  for (const std::string &u : urls)
    job.URL += u + "\r\n";
  job.ListMode = true;
  const std::string saved = Dialog.Title;
  Dialog.Title = Title.empty() ? "Download" : Title;
  const int result = Dialog.Execute(job);
  Dialog.Title = saved;
  return result == mrOk;
}

bool TQVDownloadBox::Refresh() {
  const bool ok = FetchFiles(Files, URLs);
  // The panels are reloaded even when the fetch failed, so the files already on disk are shown;
  // the result reports only the fetch.
  LoadPanels();
  return ok;
}

bool TQVDownloadBox::StartDownload(const TQVDlContents &item, const std::string &parameters,
                                   std::string &path, const std::string &targetOverride) {
  const std::string params = parameters.empty() ? item.Param() : parameters;
  TQVDownloadJob job;
  // The save dialog appears only for the save-as types, and only when no override path was given.
  job.AskSaveLocation = targetOverride.empty() &&
                        (item.ItemType == kQVDlSaveAs || item.ItemType == kQVDlProgramSaveAs);
  job.AskOverwrite = true;
  job.ExpectedSize = item.Size;
  job.FTPHost = item.FTPServer;
  job.URL = item.DownloadURL;
  job.Target =
      targetOverride.empty() ? TargetPath(item) : ConfineChosenTarget(item.Title, targetOverride);
  job.ItemTitle = item.Title;
  job.Count = true;
  job.Integrity = item.Integrity();
  const std::string saved = Dialog.Title;
  Dialog.Title = Title.empty() ? "Download" : Title;
  Dialog.Execute(job);
  Dialog.Title = saved;
  // Success is read from the dialog's modal result, not from Execute's return.
  if (Dialog.ModalResult() != mrOk) return false;
  path = Dialog.Target();
  if (OnDownloadComplete) OnDownloadComplete(item, path);
  if (item.ItemType == kQVDlProgram || item.ItemType == kQVDlProgramSaveAs) {
    // A non-empty reason, built from the box's signature state and from whether the item gave a
    // SHA-256, stops the start; the download still counts as a success.
    if (const std::string why = WhyNotStarted(Signature, !job.Integrity.SHA256.empty());
        !why.empty()) {
      const std::string message = "The program " + path + " was saved but not started: " + why +
                                  ". Start it yourself only if you trust where it came from.";
      if (OnNotStarted)
        OnNotStarted(message);
      else
        MessageDialog(message, "Download Completed", mtInformation, MsgButtons(TQVButtonSet::OK),
                      0);
      return true;
    }
    const bool start =
        AskStart ? AskStart(path)
                 : MessageDialog("Do you want to start application " + path, "Download Completed",
                                 mtQuestion, MsgButtons(TQVButtonSet::YesNo), 0) == mrYes;
    if (start) {
      try {
        // A failed start is reported but does not make the result false.
        StartDownloadedProgram(path, params);
      } catch (const EQVDlStartError &e) {
        if (OnStartFailed)
          OnStartFailed(e.what());
        else
          MessageDialog(e.what(), "Download Completed", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
      }
    }
  }
  return true;
}

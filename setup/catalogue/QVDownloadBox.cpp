// One catalogue page: loading its files, the filtering rules, target paths
// and downloads.
#include "setup/catalogue/QVDownloadBox.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVPaths.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "platform/Shell.h"
#include "setup/catalogue/QVDlFile.h"
#include "setup/catalogue/QVDownload.h"
#include "setup/catalogue/QVDownloadDlg.h"
#include "setup/engine/QVInstMacros.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/stat.h>

namespace {
constexpr const char *kMacros[] = {"<pf>",    "<tmp>", "<win>",    "<sys>",
                                   "<mydoc>", "<exe>", "<appdata>"};

bool IsLink(const std::string &path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

std::string SafeLocalPath(const std::string &localPath, const std::string &exeFolder) {
  const std::string raw = Trim(localPath);
  std::string macro;
  for (const char *m : kMacros)
    if (raw.size() >= std::strlen(m) && AnsiSameText(raw.substr(0, std::strlen(m)), m)) macro = m;
  if (macro.empty())
    throw EQVDlUnsafePath("The local path \"" + localPath + "\" does not start with a path macro");
  const std::string rest = raw.substr(macro.size());
  if (rest.empty() || rest.back() == '/')
    throw EQVDlUnsafePath("The local path \"" + localPath + "\" names no file");
  for (const char c : rest)
    if (static_cast<unsigned char>(c) < 32 || c == '\\' || c == '<' || c == '>' || c == 127)
      throw EQVDlUnsafePath("The local path \"" + localPath + "\" holds a forbidden character");
  std::string part;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '/') {
      if (part == "..")
        throw EQVDlUnsafePath("The local path \"" + localPath + "\" leads out of its folder");
      part.clear();
    } else {
      part.push_back(rest[i]);
    }
  }
  std::string base = AnsiSameText(macro, "<exe>") && !exeFolder.empty()
                         ? IncludeDelimiter(exeFolder)
                         : ExpandPathMacros(macro);
  if (base.empty() || base[0] != '/')
    throw EQVDlUnsafePath("The folder of \"" + localPath + "\" is not an absolute path");
  base = IncludeDelimiter(base);
  // Every existing part below the macro's folder, the file included, must be
  // what it says: a link there could lead the download anywhere.
  std::string path = base;
  std::string relative = rest;
  while (!relative.empty() && relative[0] == '/')
    relative.erase(0, 1);
  std::size_t from = 0;
  for (;;) {
    const std::size_t slash = relative.find('/', from);
    const std::string step = relative.substr(from, slash - from);
    if (!step.empty() && step != ".") {
      path += step;
      if (IsLink(path))
        throw EQVDlUnsafePath("The local path \"" + localPath + "\" passes the link " + path);
      if (slash != std::string::npos) path += "/";
    }
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  return path;
}

std::string DownloadLinkText(std::uint32_t size) {
  char text[64];
  std::snprintf(text, sizeof text, "Download (%0.2f MB)", size / 1048576.0);
  return text;
}

bool ListMatches(const std::string &list, const std::set<std::int32_t> &installed) {
  for (const std::string &word : ProductList(list)) {
    const long long number = StrToInt64Def(word, -1);
    if (number == 0) return true;
    if (number > 0 && number <= INT32_MAX && installed.count(static_cast<std::int32_t>(number)))
      return true;
  }
  return false;
}

void TQVDownloadBox::ReportLoadError(const std::string &message) {
  Errors.push_back(message);
  if (OnLoadError)
    OnLoadError(message);
  else
    MessageDialog(message, {}, mtWarning, MsgButtons(TQVButtonSet::OK), 0);
}

bool TQVDownloadBox::Shows(const TQVDlContents &item) const {
  if (item.ItemType == kQVDlGroupLink) return false;
  if (item.Group != 0 && !GroupNumbers.count(item.Group)) return false;
  if (!ListMatches(item.Required, InstalledNumbers)) return false;
  if (ListMatches(item.Excluded, InstalledNumbers)) return false;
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
  if (!starter.empty()) {
    const std::string key = RegSafeName(AnsiUpperCase(starter));
    for (const TQVDlApp &app : Download.Installed)
      if (AnsiSameText(app.Key, key) && needs(app.Product)) {
        folder = FolderOfPath(starter);
        break;
      }
  }
  if (folder.empty())
    for (const std::string &word : required) {
      const long long number = StrToInt64Def(word, -1);
      if (number <= 0 || number > INT32_MAX) continue;
      if (Download.FindInstalled(static_cast<std::int32_t>(number))) {
        folder = Download.InstallDirOf(static_cast<std::int32_t>(number));
        break;
      }
    }
  return SafeLocalPath(item.LocalPath, folder.empty() ? ExeFolder : folder);
}

bool TQVDownloadBox::FetchFiles(const std::vector<std::string> &files,
                                const std::vector<std::string> &urls) {
  TQVDownloadJob job;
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
  LoadPanels();
  return ok;
}

bool TQVDownloadBox::StartDownload(const TQVDlContents &item, const std::string &parameters,
                                   std::string &path, const std::string &targetOverride) {
  const std::string params = parameters.empty() ? item.Param() : parameters;
  TQVDownloadJob job;
  job.AskSaveLocation = targetOverride.empty() &&
                        (item.ItemType == kQVDlSaveAs || item.ItemType == kQVDlProgramSaveAs);
  job.AskOverwrite = true;
  job.ExpectedSize = item.Size;
  job.FTPHost = item.FTPServer;
  job.URL = item.DownloadURL;
  job.Target = targetOverride.empty() ? TargetPath(item) : targetOverride;
  job.Count = true;
  job.Integrity = item.Integrity();
  const std::string saved = Dialog.Title;
  Dialog.Title = Title.empty() ? "Download" : Title;
  Dialog.Execute(job);
  Dialog.Title = saved;
  if (Dialog.ModalResult() != mrOk) return false;
  path = Dialog.Target();
  if (OnDownloadComplete) OnDownloadComplete(item, path);
  if (item.ItemType == kQVDlProgram || item.ItemType == kQVDlProgramSaveAs) {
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
      // A download arrives as a plain file; the user has just asked to run
      // it, so it becomes executable for its owner.
      struct stat info {};
      if (::stat(path.c_str(), &info) == 0 && !(info.st_mode & S_IXUSR))
        ::chmod(path.c_str(), info.st_mode | S_IXUSR);
      qvos::RunDetached(path, SplitFields(params, " \t"));
    }
  }
  return true;
}

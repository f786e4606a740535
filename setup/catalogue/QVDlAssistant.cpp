// The Download Assistant's pages and the table-of-contents update.
#include "setup/catalogue/QVDlAssistant.h"

#include "foundation/QVClock.h"
#include "foundation/QVDates.h"
#include "foundation/QVHost.h"
#include "foundation/QVPaths.h"
#include "foundation/QVStrings.h"

#include <algorithm>
#include <exception>
#include <set>

TQVDlAssistant::TQVDlAssistant() {
  Dialog.HTTP = &HTTP;
  Dialog.HTTPCnt = &HTTPCnt;
  Dialog.FTP = &FTP;
}

std::unique_ptr<TQVDownloadBox> TQVDlAssistant::MakeBox() {
  auto box = std::make_unique<TQVDownloadBox>(Download, Dialog);
  box->InstalledNumbers = Download.InstalledNumbers;
  box->StartingProgram = StartingProgram;
  box->ExeFolder = ExeFolder;
  box->CatalogueKey = CatalogueKey;
  box->OnLoadError = OnLoadError;
  return box;
}

std::string TQVDlAssistant::GroupFile(const TQVDlGroup &group) {
  try {
    return ConfineCatalogueFile(group.Title, group.FileName,
                                ExeFolder.empty() ? Folders().Exe : ExeFolder);
  } catch (const EQVDlUnsafePath &e) {
    // Asked for at every update and page build: said once.
    if (OnLoadError && refusals_.insert(e.what()).second) OnLoadError(e.what());
    return {};
  }
}

void TQVDlAssistant::Start(const std::string &firstArgument) {
  StartingProgram = StripQuotes(firstArgument);
  Download.LoadGroups();
  Download.LoadInstalled();
  ProxyProblem = Proxy.LoadUsable();
  Proxy.Apply(HTTP, HTTPCnt, FTP);
  Dialog.CounterServer = TrimServer(CatalogueServer);
  try {
    CatalogueKey = ReadCatalogueKey();
  } catch (const EQVDlSignatureError &e) {
    // A damaged key checks nothing: signed catalogues show as unchecked.
    CatalogueKey.clear();
    if (OnLoadError) OnLoadError(e.what());
  }

  TQVDlGroup &main = Download.AddGroup(0);
  main.FileName = kQVMainCatalogueFile;
  main.URL = TrimServer(CatalogueServer) + kQVMainCataloguePath;
  BuildPages(true);
}

void TQVDlAssistant::BuildPages(bool loadMain) {
  if (loadMain || Pages.empty()) {
    Pages.clear();
    TQVDlPage page;
    page.Title = "Main";
    page.Box = MakeBox();
    const TQVDlGroup &main = *Download.FindGroup(0);
    const std::string file = GroupFile(main);
    if (!file.empty()) {
      page.Box->Files = {file};
      page.Box->URLs = {main.URL};
    }
    page.Box->GroupNumbers = {0};
    Pages.push_back(std::move(page));
    MainBox().LoadPanels();
  } else {
    Pages.erase(Pages.begin() + 1, Pages.end());
  }
  // Groups that the main catalogue linked obey the same rule as those read
  // from the registry: a page only when shown empty or a product is there.
  Download.Assign();
  for (const auto &group : Download.Groups) {
    if (group->Number == 0) continue;
    TQVDlPage page;
    page.Title = group->Title;
    page.Group = group->Number;
    page.Box = MakeBox();
    const std::string file = GroupFile(*group);
    if (!file.empty()) {
      page.Box->Files = {file};
      page.Box->URLs = {group->URL};
    }
    page.Box->GroupNumbers = {group->Number};
    page.Box->LoadPanels();
    Pages.push_back(std::move(page));
  }
}

std::string TQVDlAssistant::UpdateCaption() const {
  double oldest = 0;
  for (const auto &group : Download.Groups)
    if (group->RefreshDate != 0 && (oldest == 0 || group->RefreshDate < oldest))
      oldest = group->RefreshDate;
  const std::string when =
      oldest == 0 ? std::string("Never") : ShortDateText(oldest) + " " + ShortTimeText(oldest);
  return "Update Table of Contents (Last Updated: " + when + ")";
}

bool TQVDlAssistant::Update() {
  UpdateNotes.clear();
  // Every group's file once: the groups known before the update, then those
  // that the new main catalogue links for the first time, so that one update
  // fills every page. A group no page shows may fail alone: its server being
  // down says nothing about the pages, which are updated without it.
  std::set<std::string> tried, fetched;
  auto fetch = [&]() {
    std::vector<std::string> files, urls, optional;
    std::vector<const TQVDlGroup *> groups;
    for (const auto &group : Download.Groups) {
      if (group->URL.empty()) continue;
      const std::string file = GroupFile(*group);
      if (file.empty() || tried.count(file)) continue;
      files.push_back(file);
      urls.push_back(group->URL);
      groups.push_back(group.get());
      if (Download.Hidden(*group)) optional.push_back(file);
    }
    if (files.empty()) return true;
    TQVDownloadBox &main = MainBox();
    const std::string savedTitle = main.Title;
    main.Title = "Updating Table of Contents";
    const bool ok = main.FetchFiles(files, urls, optional);
    main.Title = savedTitle;
    if (!ok) return false;
    tried.insert(files.begin(), files.end());
    const std::vector<std::string> &arrived = Dialog.Fetched();
    for (std::size_t i = 0; i < files.size(); ++i)
      if (std::find(arrived.begin(), arrived.end(), urls[i]) != arrived.end())
        fetched.insert(files[i]);
    for (const TQVDownloadDlg::TLeftOut &left : Dialog.LeftOut())
      for (std::size_t i = 0; i < files.size(); ++i)
        if (urls[i] == left.URL)
          UpdateNotes.push_back("The table of contents \"" + groups[i]->Title +
                                "\" was not updated from " + left.URL + " (" + left.Reason +
                                "); no page shows it, and its last copy is kept");
    return true;
  };
  if (!fetch()) return false;

  const bool links = MainBox().LoadPanels();
  const bool linkedFetched = !links || fetch();
  const double now = HostClock().Now();
  for (const auto &group : Download.Groups) {
    const std::string file = GroupFile(*group);
    if (fetched.count(file)) {
      group->RefreshDate = now;
    } else if (group->RefreshDate == 0) {
      // A group that a page did not hold was made anew from the main
      // catalogue's link: its stored date stays, as its file does.
      TQVDlGroup stored;
      stored.Number = group->Number;
      try {
        stored.Load();
        group->RefreshDate = stored.RefreshDate;
      } catch (const std::exception &) {
        // No date to keep.
      }
    }
    group->Save();
  }
  if (links) {
    BuildPages(false);
  } else {
    for (std::size_t i = 1; i < Pages.size(); ++i)
      Pages[i].Box->LoadPanels();
  }
  return linkedFetched;
}

// The installer's online version check without its window.
#include "setup/catalogue/QVVersionCheck.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "platform/Registry.h"
#include "setup/catalogue/QVDlFile.h"
#include "setup/catalogue/QVDlSettings.h"
#include "setup/catalogue/QVDownload.h"
#include "setup/catalogue/QVDownloadBox.h"
#include "setup/catalogue/QVDownloadDlg.h"
#include "setup/engine/QVInstMacros.h"
#include "setup/engine/QVInstallList.h"

#include <exception>

namespace {

// Strips every backslash from both ends, not only the front: "\\a\\b\\" becomes "a\\b", and a key
// of backslashes alone becomes "". Keys written with and without outer backslashes then compare
// equal.
std::string WithoutLeadingDelimiters(std::string key) {
  while (!key.empty() && key.front() == '\\')
    key.erase(0, 1);
  while (!key.empty() && key.back() == '\\')
    key.pop_back();
  return key;
}

// The data of the package's first registry object that writes the value
// name under the current user's Download Assistant key, macros expanded.
std::string PackageAssistantValue(const TQVInstallList &package, const std::string &name) {
  // The constant key goes through the same normalizing as each object's key line, so only the
  // outer backslashes and letter case can differ between them.
  const std::string assistantKey = WithoutLeadingDelimiters(kQVAssistantKey);
  for (const TQVInstallObject &o : package.Items) {
    // Only objects with Action 15 and Value HKEY_CURRENT_USER are looked at; every other object is
    // skipped.
    if (o.Action != 15 || o.Value != HKEY_CURRENT_USER) continue;
    // The lines are read as key, value name and data. An object with fewer than three lines has no
    // data and is skipped. Both the key and the name compare without regard to case.
    const std::vector<std::string> lines = o.LineList();
    if (lines.size() < 3 || !AnsiSameText(WithoutLeadingDelimiters(lines[0]), assistantKey) ||
        !AnsiSameText(lines[1], name))
      continue;
    // The first matching object wins, so a later object writing the same value is never read. The
    // data is macro-expanded first and then trimmed.
    return Trim(ExpandMacros(lines[2]));
  }
  return {};
}

} // namespace

std::string PackageCatalogueServer(const TQVInstallList &package) {
  return PackageAssistantValue(package, "CatalogueServer");
}

std::string PackageCatalogueKey(const TQVInstallList &package) {
  const std::string text = PackageAssistantValue(package, kQVCatalogueKeyValue);
  // Empty text returns "" without calling CatalogueKeyFromText. So a package that writes no key
  // raises nothing, while text that is present but no key raises.
  return text.empty() ? std::string() : CatalogueKeyFromText(text);
}

std::string VersionCheckKey(const TQVInstallList &package) {
  // A non-empty key in the registry always wins; the package is read only when the stored key is
  // empty.
  if (std::string stored = ReadCatalogueKey(); !stored.empty()) return stored;
  return PackageCatalogueKey(package);
}

std::string VersionCheckServer(const std::string &commandLine, const TQVInstallList &package) {
  // The first non-empty source wins, in this order: command line, registry, package.
  if (!commandLine.empty()) return commandLine;
  if (std::string stored = ReadCatalogueServer(); !stored.empty()) return stored;
  return PackageCatalogueServer(package);
}

const TQVDlContents *FindNewerVersion(const std::vector<TQVDlContents> &items,
                                      std::uint32_t product, const std::string &version) {
  const TQVDlContents *newest = nullptr;
  for (const TQVDlContents &item : items) {
    // Group links and items with Product 0 never match, even when the product asked for is 0. The
    // cast lets the signed Product compare with the unsigned argument.
    if (item.ItemType == kQVDlGroupLink || item.Product == 0 ||
        static_cast<std::uint32_t>(item.Product) != product)
      continue;
    if (CompareVersions(item.Version, version) <= 0) continue;
    if (!newest || CompareVersions(item.Version, newest->Version) > 0) newest = &item;
  }
  return newest;
}

std::string TQVVersionCheck::CatalogueURL() const {
  return TrimServer(Server) + kQVMainCataloguePath;
}

bool TQVVersionCheck::FetchCatalogue() {
  TQVDownloadJob job;
  job.URL = CatalogueURL();
  job.Target = CatalogueFile;
  job.Status = kQVCheckingVersions;
  // The dialog's title is swapped only for this fetch and put back afterwards, so later runs of
  // the dialog show their own title.
  const std::string saved = Dialog.Title;
  Dialog.Title = kQVCheckingVersions;
  const int result = Dialog.Execute(job);
  Dialog.Title = saved;
  // Only mrOk counts; a cancelled or failed transfer gives false.
  return result == mrOk;
}

void TQVVersionCheck::SaveMainGroup(double now) const {
  TQVDlGroup group;
  group.Number = 0;
  try {
    group.Load(); // a description the Download Assistant keeps stays
  } catch (const std::exception &) {
    // A damaged value is written anew below.
  }
  group.Title = "Main";
  group.FileName = kQVMainCatalogueFile;
  group.URL = CatalogueURL();
  group.ShowEmpty = true;
  group.RefreshAlways = true;
  group.Deleted = false;
  group.RefreshDate = now;
  // Every field that matters here is set after Load, so only what Load brought and is not set here
  // survives.
  group.Save();
}

bool TQVVersionCheck::FindNewer() {
  // The signature is checked before the file is read, and the result is kept so that DownloadNewer
  // can pass it on to the download box.
  Signature = VerifyCatalogueFile(CatalogueFile, CatalogueKey);
  const std::vector<TQVDlContents> items = ReadCatalogueFile(CatalogueFile);
  const TQVDlContents *newer = FindNewerVersion(items, Product, Version);
  // The optional is cleared first, so a result from an earlier call never survives a run that
  // finds nothing. The match is copied because newer points into items, which is destroyed on
  // return.
  Newer.reset();
  if (newer) Newer = *newer;
  return Newer.has_value();
}

bool TQVVersionCheck::DownloadNewer(std::string &path) {
  if (!Newer) return false;
  // No installed product gives "<exe>" here: it is the running setup's
  // folder, where the user keeps the setup programs, and the one product
  // folder the new setup may go into.
  TQVDownload nothingInstalled;
  // The download box gets an empty TQVDownload, so it works with no installed product.
  TQVDownloadBox box(nothingInstalled, Dialog);
  box.ExeFolder = ExeFolder;
  box.ProductFolder = ExeFolder;
  box.Title = Dialog.Title;
  box.Signature = Signature;
  return box.StartDownload(*Newer, "-w", path);
}

// The installer's online check for a newer version of its own package,
// without a window: which catalogue server to ask, fetching the main
// catalogue through the download dialog, recording it as catalogue group 0
// for the Download Assistant, finding an item of the package's product with
// a newer version, and downloading that item's setup program with "-w" so
// that the new setup does not ask again.
#pragma once

#include "setup/catalogue/QVDlContents.h"
#include "setup/catalogue/QVDlSignature.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TQVDownloadDlg;
class TQVInstallList;

// The title and first status of the download dialog while the catalogue is
// fetched.
inline constexpr char kQVCheckingVersions[] = "Checking Versions";
// The name the installer gives to the catalogue file it fetches: the
// Download Assistant's main catalogue in the shared uninstaller folder.
inline constexpr char kQVVersionCheckFile[] = "<qvui>main0_2.toc";

// The "CatalogueServer" value that the package's own registry objects write
// under the current user's Download Assistant key (action 15, macros
// expanded); "" when the package writes none.
std::string PackageCatalogueServer(const TQVInstallList &package);

// The maker's public key (32 bytes) that the package's own registry objects
// write as "CatalogueKey" under the Download Assistant's key; "" when the
// package writes none. Raises EQVDlSignatureError when it is not a key.
std::string PackageCatalogueKey(const TQVInstallList &package);

// The key the fetched catalogue is checked against, found as the server is:
// the one in the registry, else the package's own; "" when neither has one.
std::string VersionCheckKey(const TQVInstallList &package);

// The server the check asks: the one given on the command line; else the
// value already in the registry (a package writes its own only where none
// is set, so that one is what the Download Assistant keeps using); else the
// package's own.
std::string VersionCheckServer(const std::string &commandLine, const TQVInstallList &package);

// Among the items (group links left out), the one of product with the
// highest version that is newer than version (versions compared as the
// installer compares them: major, minor as a decimal fraction, build); the
// first of equals wins. nullptr when there is none.
const TQVDlContents *FindNewerVersion(const std::vector<TQVDlContents> &items,
                                      std::uint32_t product, const std::string &version);

class TQVVersionCheck {
public:
  explicit TQVVersionCheck(TQVDownloadDlg &dialog) : Dialog(dialog) {}

  TQVDownloadDlg &Dialog;
  std::string Server;        // "http://host[:port]"
  std::string CatalogueFile; // where the main catalogue is fetched to (macros expanded)
  std::uint32_t Product = 0;
  std::string Version;      // the package's, a.b.c.d
  std::string CatalogueKey; // the maker's public key (32 bytes); "" none
  // What FindNewer found of the catalogue's signature; the newer setup is
  // started only from a Verified catalogue.
  TQVDlSignature Signature = TQVDlSignature::Unsigned;
  // "<exe>" in the newer setup's local path: the running setup's folder.
  std::string ExeFolder;

  // The main catalogue's address on Server.
  std::string CatalogueURL() const;
  // Fetches the main catalogue into CatalogueFile through the dialog (title
  // and first status kQVCheckingVersions); false when the transfer did not
  // complete.
  bool FetchCatalogue();
  // Catalogue group 0 as the Download Assistant reads it: title "Main", file
  // "<exe>main0_2.toc", CatalogueURL, show-empty and refresh-always set,
  // deleted clear, refreshed at now. Raises ERegistryException.
  void SaveMainGroup(double now) const;
  // Checks CatalogueFile's signature against CatalogueKey, reads it and
  // keeps the newer item in Newer. Raises EQVDlSignatureError when the
  // signature refuses the file, EQVDlContentsError when it is no catalogue.
  bool FindNewer();
  std::optional<TQVDlContents> Newer;
  // Downloads Newer through the dialog with the parameters "-w"; after the
  // download the dialog's owner offers to start it (or, when Signature or
  // the item's SHA-256 do not vouch for it, says why it is only saved). path receives the file
  // written. Raises EQVDlUnsafePath when the item's local path is not one.
  bool DownloadNewer(std::string &path);
};

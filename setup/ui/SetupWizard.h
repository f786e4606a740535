// The installer's flow on screen: the main and loading windows, loading the
// package through TQVSetupRun, the optional version question, the pages in
// their order with their checks, installing with progress and Cancel, and
// the finish page. Tests drive it through its windows.
#pragma once

#include "setup/engine/QVSetupRun.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSMainForm;
class TSLoadingForm;
class TTmpForm;
class TWelcomeForm;
class TLicenceForm;
class TReadmeForm;
class TDestForm;
class TFolderForm;
class TStartCopyForm;
class TInstallingForm;
class TFinishForm;
class TExitForm;
class TQVDownloadDlg;
class TQVDownloadDlgForm;
class TQVFTP;
class TQVHTTP;

class TSetupWizard : public QObject {
  Q_OBJECT
public:
  TSetupWizard(std::string programPath, std::uint32_t packageOffset, std::string carried,
               bool skipVersionCheck, QObject *parent = nullptr);
  ~TSetupWizard() override;

  // Loads the package and shows the first page; false when setup ends at
  // once (ExitCode says how).
  bool Start();
  int ExitCode() const { return exitCode_; }

  TQVSetupRun Run;
  TSMainForm *MainForm = nullptr;
  TSLoadingForm *LoadingForm = nullptr;
  TWelcomeForm *WelcomeForm = nullptr;
  TLicenceForm *LicenceForm = nullptr;
  TReadmeForm *ReadmeForm = nullptr;
  TDestForm *DestForm = nullptr;
  TFolderForm *FolderForm = nullptr;
  TStartCopyForm *StartCopyForm = nullptr;
  TInstallingForm *InstallingForm = nullptr;
  TFinishForm *FinishForm = nullptr;
  TExitForm *ExitForm = nullptr;
  // The download dialog of the online version check.
  TQVDownloadDlgForm *DownloadForm = nullptr;
  // The catalogue server of the version check (--server); empty: the one
  // the registry or the package names.
  std::string CatalogueServer;

  // What the pages chose so far; Install hands it to the installation.
  const TQVInstallChoices &Choices() const { return choices_; }

  const std::vector<TTmpForm *> &Pages() const { return pages_; }
  int PageIndex() const { return pageIndex_; }
  TTmpForm *CurrentPage() const;

  // The directory dialog of "Browse": true with the chosen folder. Tests
  // put their own chooser here.
  std::function<bool(const std::string &start, std::string &chosen)> ChooseDirectory;

signals:
  // Setup is over: 0 installed, 1 not installed.
  void Finished(int exitCode);

private:
  void Fill();
  void ShowPage(int index);
  void NextPage();
  void BackPage();
  void CancelPage();
  void BrowseDestination();
  bool DestinationAccepted();
  bool ProgramFolderAccepted();
  void PrepareStartCopy();
  void StartInstall();
  void CancelInstall();
  void CloseFinish();
  // The online check for a newer version: -1 when setup goes on to the
  // first page, else the exit code it ends with.
  int VersionCheck();
  void End(int code);

  std::string programPath_;
  std::uint32_t packageOffset_;
  std::string carried_;
  bool skipVersionCheck_;
  TQVInstallChoices choices_;
  std::vector<TTmpForm *> pages_;
  int pageIndex_ = -1;
  int exitCode_ = 0;
  bool ended_ = false;
  bool cancelRequested_ = false;
  bool installing_ = false;
  std::unique_ptr<TQVHTTP> http_, httpCounter_;
  std::unique_ptr<TQVFTP> ftp_;
  std::unique_ptr<TQVDownloadDlg> download_;
};

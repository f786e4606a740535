// The installer's flow on screen: the main and loading windows, loading the
// package through TQVSetupRun, the optional version question, the pages in
// their order with their checks, installing with progress and Cancel, and
// the finish page. Tests drive it through its windows.
#pragma once

#include "setup/engine/QVSetupRun.h"

#include <QObject>
#include <cstdint>
#include <functional>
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
  void PrepareStartCopy();
  void StartInstall();
  void CancelInstall();
  void CloseFinish();
  bool AskVersionCheck();
  void End(int code);

  std::string programPath_;
  std::uint32_t packageOffset_;
  std::string carried_;
  bool skipVersionCheck_;
  std::vector<TTmpForm *> pages_;
  int pageIndex_ = -1;
  int exitCode_ = 0;
  bool ended_ = false;
  bool cancelRequested_ = false;
  bool installing_ = false;
};

// TDlForm: the Download Assistant's window. The "Main" page and a page per
// catalogue group, each a box of item panels (TQVDownloadBoxView over the
// catalogue's TQVDownloadBox); the buttons "Update Table of Contents" with
// the date of the oldest update, "Exit", "About", "Help", "Reminder
// Options" and "Proxy". Downloads and updates run in the download dialog.
#pragma once

#include "setup/catalogue/QVDlAssistant.h"
#include "setup/ui/QVPanelsBox.h"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;
class TQVDlPanel;
class TQVDownloadDlgForm;

inline constexpr char kDlFormCaption[] = "Quorvane Download Assistant";

// One page's box of panels, shown from the catalogue's box.
class TQVDownloadBoxView : public TQVPanelsBox {
  Q_OBJECT
public:
  TQVDownloadBoxView(TQVDownloadBox &box, QWidget *parent = nullptr);
  TQVDownloadBox &Box() const { return box_; }
  // A panel for every shown item of the box (as its last LoadPanels left them).
  void ShowPanels();
  TQVDlPanel *ItemPanel(int index) const;
  // The download link: the item's download; true when it completed.
  bool StartDownload(const TQVDlContents &item);

private:
  TQVDownloadBox &box_;
};

class TDlForm : public QWidget {
  Q_OBJECT
public:
  // catalogueServer: "http://host[:port]"; exeFolder: where the catalogue
  // files are kept ("" the program's folder).
  TDlForm(std::string catalogueServer, std::string exeFolder, QWidget *parent = nullptr);
  ~TDlForm() override;

  // The window's start-up with the program's first argument (the program
  // that started the assistant).
  void Start(const std::string &firstArgument);
  // "Update Table of Contents": true when the catalogue was fetched.
  bool UpdateContents();

  TQVDlAssistant &Assistant() { return assistant_; }
  TQVDownloadDlgForm &DownloadDialog() const { return *dialog_; }
  QTabWidget *Pages() const { return pages_; }
  TQVDownloadBoxView *PageBox(int index) const;
  // The page's note that its catalogue is not signed or not checked;
  // nullptr when it has none.
  QLabel *PageNote(int index) const;
  // Every "Update Table of Contents" button: the window's and each group page's.
  std::vector<QPushButton *> UpdateButtons() const;
  QPushButton *Button(const char *name) const;

  void ShowAbout();
  void ShowHelp();
  void ShowReminderOptions();
  void ShowProxy();

private:
  void BuildPages();
  void ShowCaptions();

  TQVDlAssistant assistant_;
  std::unique_ptr<TQVDownloadDlgForm> dialog_;
  QTabWidget *pages_;
  QPushButton *update_;
  std::vector<TQVDownloadBoxView *> views_;
  std::vector<QPushButton *> pageButtons_;
};

// The help text of the window's "Help".
extern const char kDlHelpText[];

// TMainForm: the organizer window, a skinned book. Closed it shows the cover
// (320 x 480) with its clock, links and logo; open (640 x 480) it shows the
// pages with one section at a time, chosen by the tabs. Each section's notebook
// module keeps its entries; a section is saved when its tab is released, when
// the book closes and when the window closes. The data files are read the
// first time the book opens; a file that cannot be read leaves its section
// empty and read-only, and is never written over.
#pragma once

#include "organizer/ui/OrganizerWindow.h"

#include "skin/QVSkinFile.h"

#include <QPoint>
#include <memory>
#include <string>
#include <vector>

struct TMainSkinResult;
class QLabel;
class QLineEdit;
class QScrollArea;
class TNbModule;
class TNbThnModule;
class TQVBanner;
class TQVCustomImageMap;
class TQVListBox;
class TQVRichEditOLE;
class TQVRichEditOLEAction;
class TQVThnListBox;
class TQVThumbnailList;

class TMainForm : public TOrganizerWindow {
  Q_OBJECT
public:
  // The window deletes itself when it has closed.
  explicit TMainForm(TOrganizerContext context, QWidget *parent = nullptr);
  ~TMainForm() override;

  bool ShowCover() override;
  void PressTab(const std::string &area) override;
  bool BookOpen() const override { return bookOpen_; }
  void CloseBook() override { CoverClose(); }
  bool SaveAll() override;
  TCustomClock *ShownClock() const override;

  void CoverOpen();
  void CoverClose();
  void InsideResize();
  // Loads every data file of the data folder; a file that fails shows its
  // message and leaves its section read-only.
  void actLoadData();

  // The section shown: "diary", "notes", "address", "reminder", "help",
  // "photo", or empty (the cover, or pages without a section).
  std::string CurrentSection() const;
  // The section's module ("diary", "notes", "address", "help", "photo").
  TNbModule *Module(const std::string &section) const;
  // True until the book was first opened and the files read.
  bool LoadPending() const { return loadPending_; }
  // The cover links of the skin, by the number their area is named after.
  const std::vector<TSkinAdData> &CoverLinks() const { return coverLinks_; }
  // The logo link ("logo.txt"), and whether "logo.bmp" is shown.
  const std::string &LogoLink() const { return logoLink_; }
  bool HasLogo() const { return hasLogo_; }

  // Dispatches a hot area of a map (the handler of every map's click).
  void MapClick(TQVCustomImageMap *map, const std::string &area);

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct TSection;
  void BuildSections();
  void ApplySettings();
  void ConnectMaps();
  void LoadLogo();
  void MapUnClick(TQVCustomImageMap *map, const std::string &area);
  void Launch(const std::string &area);
  void OpenSection(const std::string &name);
  void CloseSection(const std::string &name);
  void PlaceEditors();
  void FontArea(const std::string &area);
  void OpenCoverLink(int index);
  void OpenInBrowser(const std::string &target);
  void StartDrag(QPoint globalPos);
  void DragTo(QPoint globalPos);
  std::string DataFile(const std::string &name) const { return context_.DataDir + name; }

  TOrganizerContext context_;
  std::vector<std::unique_ptr<TSection>> sections_;
  TNbThnModule *photo_ = nullptr;
  std::unique_ptr<TQVThumbnailList> thumbnails_;
  std::vector<TSkinAdData> coverLinks_;
  std::string logoLink_;
  TQVBanner *banner_ = nullptr;
  QWidget *reminderLeft_ = nullptr, *reminderRight_ = nullptr;
  TQVListBox *remCheck_ = nullptr;
  QWidget *photoPanel_ = nullptr;
  std::vector<std::pair<std::string, TQVRichEditOLEAction *>> fontActions_;
  bool bookOpen_ = false;
  bool loadPending_ = true;
  bool hasLogo_ = false;
  bool closing_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
};

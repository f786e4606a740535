// TMainForm: the organizer window, a skinned book. Closed it shows the cover
// (320 x 480) with its clock, links and logo; open (640 x 480) it shows the
// pages with one section at a time, chosen by the tabs. The window keeps the
// cover, the book's frame and its layout; each section (organizer/ui/sections)
// keeps its own panel, controls and data file. Every hot area reaches its
// handler through one table of {map, area}. The data files are read the first
// time the book opens.
#pragma once

#include "organizer/ui/OrganizerWindow.h"

#include "skin/QVSkinFile.h"

#include <QPoint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class TBookSection;
class TClock;
class TDataCommands;
class TEditorMenu;
class TNbModule;
struct TMainSkinResult;
class TQVBanner;
class TQVCustomImageMap;
class TQVRichEditOLE;
class TQVRichEditOLEAction;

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
  void CloseSaved() override;
  void ApplySettings() override;
  void ShowLogoPlate() override;
  void RemindersMerged() override;
  bool LoadSkin(const std::string &skinFile) override;
  void ApplySkinColor(TColor color) override;
  // The cover's menu (right click on the cover, its clock or the logo plate).
  QMenu *CoverMenu() const { return coverMenu_; }

  void CoverOpen();
  void CoverClose();
  void InsideResize();
  // Loads every section's data; a file that fails shows its message and
  // leaves its section read-only.
  void actLoadData();

  // The section shown ("diary", "notes", "address", "reminder", "help",
  // "photo"), or empty (the cover, or pages without a section).
  std::string CurrentSection() const;
  TBookSection *Section(const std::string &name) const;
  // The section's notebook module, or null.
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
  // Whether a press of the map's area reaches a handler.
  bool Answers(const std::string &map, const std::string &area) const;
  // The editors' context menu.
  TEditorMenu *EditorMenu() const { return editorMenu_; }
  // Save, export, backup, restore and print, with their dialogs.
  TDataCommands *DataCommands() const { return dataCommands_; }
  // "Word Wrap": flips the setting for every editor it applies to.
  void ToggleWordWrap() override;
  // "Live Spelling": flips the setting for every editor at once.
  void ToggleLiveSpelling();
  // "Save Note to RTF": the editor's text to a file the user names.
  void SaveToRtf(TQVRichEditOLE &editor);

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // A hot area and what its press and its release (tabs only) do.
  struct TRoute {
    TQVCustomImageMap *Map;
    std::string Area;
    std::function<void()> Press;
    std::function<void()> Release;
    bool Stays = false; // a choice that stays pressed, not a command
  };
  void TakeControls();
  void BuildSections();
  void MakeEditorMenu();
  void BuildRoutes();
  void Route(TQVCustomImageMap *map, const std::string &area, std::function<void()> press,
             std::function<void()> release = {});
  const TRoute *FindRoute(const TQVCustomImageMap *map, const std::string &area) const;
  void ConnectMaps();
  // Takes a loaded skin's cover links and areas.
  void TakeSkin(TMainSkinResult &skin);
  void DisplayLogo();
  void MakeFontActions();
  void LoadLogo();
  void MapUnClick(TQVCustomImageMap *map, const std::string &area);
  void OpenSection(TBookSection &section);
  void CloseSection(TBookSection &section);
  TBookSection *OpenedSection() const;
  // The map whose area opens the section: the tab strip, or the left map.
  TQVCustomImageMap *TabMapOf(const TBookSection &section) const;
  void Minimize();
  void Launch(const std::string &area);
  void FontArea(const std::string &area);
  void OpenCoverLink(int index);
  void StartDrag(QPoint globalPos);
  void DragTo(QPoint globalPos);

  TOrganizerContext context_;
  // The book's own controls, made by the skin's control set.
  QWidget *inside_ = nullptr;
  TQVCustomImageMap *coverMap_ = nullptr, *tabMap_ = nullptr, *leftMap_ = nullptr,
                    *moveMap_ = nullptr, *fontMap_ = nullptr, *saveMap_ = nullptr,
                    *exitMap_ = nullptr, *exitProMap_ = nullptr, *optionsProMap_ = nullptr,
                    *bottomRtMap_ = nullptr, *centerAp_ = nullptr, *launchMap_ = nullptr;
  QWidget *leftBevel_ = nullptr, *rightBevel_ = nullptr;
  TClock *clock_ = nullptr, *clockInside_ = nullptr;
  TQVBanner *banner_ = nullptr;
  std::vector<QWidget *> dragSurfaces_;

  std::vector<std::unique_ptr<TBookSection>> sections_; // in the order a save looks
  std::vector<TRoute> routes_;
  TEditorMenu *editorMenu_ = nullptr;
  TDataCommands *dataCommands_ = nullptr;
  QMenu *coverMenu_ = nullptr;
  std::vector<std::pair<std::string, TQVRichEditOLEAction *>> fontActions_;
  std::vector<TSkinAdData> coverLinks_;
  std::string logoLink_;
  bool bookOpen_ = false;
  bool loadPending_ = true;
  bool hasLogo_ = false;
  bool closing_ = false;
  bool saveOnClose_ = true;
  bool dragging_ = false;
  QPoint dragOffset_;
};

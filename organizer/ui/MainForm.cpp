// The organizer window: cover, book frame, layout and the hot-area table.
#include "organizer/ui/MainForm.h"

#include "foundation/QVFiles.h"
#include "foundation/QVInputFile.h"
#include "foundation/QVLimits.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "notebook/qt/NbModule.h"
#include "notebook/qt/NbThnModule.h"
#include "organizer/core/LinkOpener.h"
#include "organizer/core/ProgramStarter.h"
#include "organizer/core/Settings.h"
#include "organizer/ui/CoverMenu.h"
#include "organizer/ui/DataCommands.h"
#include "organizer/ui/EditorMenu.h"
#include "organizer/ui/LaunchMap.h"
#include "organizer/ui/MainFormAreas.h"
#include "organizer/ui/sections/AddressSection.h"
#include "organizer/ui/sections/DiarySection.h"
#include "organizer/ui/sections/HelpSection.h"
#include "organizer/ui/sections/NotesSection.h"
#include "organizer/ui/sections/PhotoSection.h"
#include "organizer/ui/sections/ReminderSection.h"
#include "richedit/qt/QVRichEdActions.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVGraphics.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"
#include "skin/qt/QVSkinLoad.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>
#include <array>
#include <fstream>

namespace {

// The areas that format text; a section that may not be formatted (Help)
// disables them while it shows.
constexpr std::array<const char *, 7> kFontAreas = {"font", "+", "-", "b", "i", "u", "color"};

} // namespace

// The order of steps matters: the controls are made and found before the sections, which use the
// inside panel; the editor menu attaches to editors that the sections own; ApplySettings reaches
// the editor menu and both clocks; BuildRoutes comes last because it uses the sections, the maps
// and dataCommands_. The window starts at the cover's size, 320 by 480.
TMainForm::TMainForm(TOrganizerContext context, QWidget *parent)
    : TOrganizerWindow(parent), context_(std::move(context)) {
  setObjectName("MainForm");
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Penwick"));
  MakeBookControls(*this);
  TakeControls();
  BuildSections();
  MakeEditorMenu();
  coverMenu_ =
      MakeCoverMenu(this, {[this] { DisplayLogo(); }, [this] { emit SkinGeneratorRequested(); },
                           [this] { emit DownloadAssistantRequested(); }});
  // The logo item is shown checked when there are no settings.
  DisplayLogoAction(*coverMenu_)->setChecked(!context_.Settings || context_.Settings->ShowLogo);
  ApplySettings();
  // Only widgets that exist at this point get the filter; the logo plate made later in LoadLogo
  // installs it on itself.
  for (QWidget *w : findChildren<QWidget *>())
    w->installEventFilter(this);
  ConnectMaps();
  MakeFontActions();
  TDataCommandsHost host;
  host.Window = this;
  host.Context = &context_;
  host.OpenedSection = [this] { return OpenedSection(); };
  host.SaveAll = [this] { return SaveAll(); };
  host.CloseBook = [this] { CoverClose(); };
  // After the data has been replaced, loadPending_ makes the next CoverOpen reload every section,
  // and until then SaveAll writes nothing, so the sections' old contents cannot overwrite the new
  // files.
  host.DataReplaced = [this] {
    loadPending_ = true;
    emit DataReplaced();
  };
  host.SaveToRtf = [this](TQVRichEditOLE &editor) { SaveToRtf(editor); };
  host.RemindersChanged = [this] {
    if (TBookSection *reminders = Section("reminder")) reminders->Load();
  };
  dataCommands_ = new TDataCommands(std::move(host), this);
  BuildRoutes();
  resize(320, 480);
}

void TMainForm::RemindersMerged() {
  if (auto *reminders = dynamic_cast<TReminderSection *>(Section("reminder")))
    reminders->ShowMergedFile();
}

TMainForm::~TMainForm() {
  // The sections go first: their modules still reach their editors, lists and
  // the album's thumbnails while they are freed.
  sections_.clear();
}

// Each of these names must exist once MakeBookControls has run; the rest of the form uses these
// pointers without checking them.
void TMainForm::TakeControls() {
  inside_ = FindNamed<QWidget>(this, "InsidePanel");
  inside_->hide();
  auto map = [this](const char *name) { return FindNamed<TQVCustomImageMap>(this, name); };
  coverMap_ = map("CoverMap");
  tabMap_ = map("TabMap");
  leftMap_ = map("LeftMap");
  moveMap_ = map("MoveMap");
  fontMap_ = map("FontMap");
  saveMap_ = map("SaveMap");
  exitMap_ = map("ExitMap");
  exitProMap_ = map("ExitProMap");
  optionsProMap_ = map("OptionsProMap");
  bottomRtMap_ = map("BottomRtMap");
  centerAp_ = map("CenterAp");
  // The launcher is a child of the inside panel, so it shows and hides together with the open
  // book.
  launchMap_ = MakeLaunchMap(inside_);
  leftBevel_ = FindNamed<QWidget>(this, "LeftBevel");
  rightBevel_ = FindNamed<QWidget>(this, "RightBevel");
  clock_ = FindNamed<TClock>(this, "Clock");
  clockInside_ = FindNamed<TClock>(this, "ClockInside");
  // The cover, the tab strip, the move map, the bevels and the clocks move
  // the window; on maps only where no area takes the press.
  dragSurfaces_ = {coverMap_,
                   tabMap_,
                   moveMap_,
                   FindNamed<QWidget>(this, "TabBevel"),
                   leftBevel_,
                   rightBevel_,
                   FindNamed<QWidget>(this, "CenterBevel"),
                   clock_,
                   clockInside_};
}

// This order is the order in which sections load, save and lay out, and the order in which Section
// and OpenedSection search them. Every section gets its own copy of the same context.
void TMainForm::BuildSections() {
  TSectionContext context;
  context.Pages = inside_;
  context.DataDir = context_.DataDir;
  context.ProgramDir = context_.ProgramDir;
  context.Settings = context_.Settings;
  context.Reminders = context_.Reminders;
  context.Links = context_.Links;
  context.DataPassword = context_.DataPassword;
  context.AskOpenFiles = context_.AskOpenFiles;
  sections_.push_back(std::make_unique<TDiarySection>(context));
  sections_.push_back(std::make_unique<TNotesSection>(context));
  sections_.push_back(std::make_unique<TAddressSection>(context));
  sections_.push_back(std::make_unique<TReminderSection>(context));
  sections_.push_back(std::make_unique<TPhotoSection>(context));
  sections_.push_back(std::make_unique<THelpSection>(context));
}

void TMainForm::MakeEditorMenu() {
  TEditorMenu::THandlers handlers;
  handlers.SaveToRtf = [this](TQVRichEditOLE &editor) { SaveToRtf(editor); };
  handlers.ToggleWordWrap = [this] { ToggleWordWrap(); };
  handlers.Dial = [this](const std::string &number) {
    if (context_.Links) context_.Links->Dial(number);
  };
  handlers.FindNext = [this] {
    if (TBookSection *section = OpenedSection()) section->FindNext();
  };
  // Returns null when the book is closed or no section is open, so the shortcuts then find no
  // editor through this handler.
  handlers.ShownEditor = [this]() -> TQVRichEditOLE * {
    const TBookSection *section = OpenedSection();
    return section ? section->Editor() : nullptr;
  };
  handlers.ToggleLiveSpelling = [this] { ToggleLiveSpelling(); };
  handlers.Spelling = context_.Spelling;
  editorMenu_ = new TEditorMenu(this, std::move(handlers));
  // Sections whose Editor() returns null get no editor menu.
  for (const auto &s : sections_)
    if (TQVRichEditOLE *editor = s->Editor()) editorMenu_->Attach(editor);
}

// Word wrap is one setting that applies to every section. Without settings nothing changes, not
// even the menu's check mark.
void TMainForm::ToggleWordWrap() {
  if (!context_.Settings) return;
  const bool on = !context_.Settings->WordWrap;
  context_.Settings->WordWrap = on;
  for (const auto &s : sections_)
    s->SetWordWrap(on);
  editorMenu_->SetWordWrapChecked(on);
}

void TMainForm::ToggleLiveSpelling() {
  if (!context_.Settings) return;
  context_.Settings->LiveSpelling = !context_.Settings->LiveSpelling;
  editorMenu_->SetLiveSpelling(context_.Settings->LiveSpelling);
}

// When the context supplies AskSaveFile it replaces the file dialog. An empty path (for example a
// cancelled dialog) returns before the text is read or anything is written.
void TMainForm::SaveToRtf(TQVRichEditOLE &editor) {
  const std::string caption = "Save Note to RTF";
  const std::string filter = "Rich text (*.rtf);;All files (*)";
  std::string path = context_.AskSaveFile
                         ? context_.AskSaveFile(caption, filter)
                         : QStringToAnsi(QFileDialog::getSaveFileName(
                               this, AnsiToQString(caption), QString(), AnsiToQString(filter)));
  if (path.empty()) return;
  const std::string rtf = editor.GetRichText();
  SaveWithRetry(path, [&] { WriteFileSafely(path, rtf); }, {});
}

// A linear search by name; an unknown name returns null.
TBookSection *TMainForm::Section(const std::string &name) const {
  for (const auto &s : sections_)
    if (s->Name() == name) return s.get();
  return nullptr;
}

TNbModule *TMainForm::Module(const std::string &section) const {
  const TBookSection *s = Section(section);
  return s ? s->Module() : nullptr;
}

// Routes are kept in a vector that FindRoute searches from the start, so if a map and area are
// routed twice, the route added first wins.
void TMainForm::Route(TQVCustomImageMap *map, const std::string &area, std::function<void()> press,
                      std::function<void()> release) {
  routes_.push_back(TRoute{map, area, std::move(press), std::move(release)});
}

const TMainForm::TRoute *TMainForm::FindRoute(const TQVCustomImageMap *map,
                                              const std::string &area) const {
  for (const TRoute &route : routes_)
    if (route.Map == map && route.Area == area) return &route;
  return nullptr;
}

// Matches maps by their object name rather than by pointer.
bool TMainForm::Answers(const std::string &map, const std::string &area) const {
  for (const TRoute &route : routes_)
    if (route.Map->objectName().toStdString() == map && route.Area == area) return true;
  return false;
}

// Each section's tab gets a route that opens it when pressed and closes it when released; the
// other routes only have a press action.
void TMainForm::BuildRoutes() {
  for (const auto &s : sections_) {
    TBookSection *section = s.get();
    TQVCustomImageMap *map = TabMapOf(*section);
    Route(
        map, section->Name(),
        [this, section, map] {
          // The book stayed closed (no password): the tab comes up again.
          if (!bookOpen_) {
            map->AllAreasOff();
            return;
          }
          // Tabs and the album take turns: opening one releases the other.
          (map == tabMap_ ? leftMap_ : tabMap_)->AllAreasOff();
          OpenSection(*section);
        },
        [this, section, map] {
          // "mini" leaves the album open: it is pressed again after minimizing.
          if (map == leftMap_ && leftMap_->GetAreaStateByName("mini") == TAreaState::arsOn) return;
          CloseSection(*section);
        });
    // Each area's Press is moved out of the section's list into the new route, and the area's
    // Stays flag is copied onto that route, which is routes_.back().
    for (TSectionArea &area : section->Areas()) {
      Route(FindNamed<TQVCustomImageMap>(this, area.Map.c_str()), area.Area, std::move(area.Press));
      routes_.back().Stays = area.Stays;
    }
  }
  const auto closeWindow = [this] { close(); };
  const auto about = [this] {
    SaveAll();
    emit AboutRequested();
  };
  const auto clockOnly = [this] { emit ClockOnlyRequested(); };
  // The same close and about actions are routed from several maps.
  Route(moveMap_, "exit", closeWindow);
  Route(exitMap_, "exit", closeWindow);
  Route(exitProMap_, "exit", closeWindow);
  Route(exitMap_, "about", about);
  Route(exitProMap_, "about", about);
  Route(centerAp_, "about", about);
  Route(coverMap_, "about", about);
  Route(coverMap_, "clockonly", clockOnly);
  Route(bottomRtMap_, "clockonly", clockOnly);
  Route(leftMap_, "coverclose", [this] { CoverClose(); });
  Route(leftMap_, "mini", [this] { Minimize(); });
  // The captured area pointers point into kFontAreas, which lives for the whole program, so the
  // lambdas can keep them.
  for (const char *area : kFontAreas)
    Route(fontMap_, area, [this, area] { FontArea(area); });
  Route(saveMap_, "save", [this] { dataCommands_->Save(); });
  Route(saveMap_, "backup", [this] { dataCommands_->Backup(); });
  Route(saveMap_, "restore", [this] { dataCommands_->Restore(); });
  Route(optionsProMap_, "import", [this] { dataCommands_->Import(); });
  Route(optionsProMap_, "export", [this] { dataCommands_->Export(); });
  Route(fontMap_, "print", [this] { dataCommands_->Print(); });
  // These four areas run the programs named in the settings; "fetchmate" emits a signal instead.
  for (const char *area : {"dial", "calc", "play", "explore"})
    Route(launchMap_, area, [this, area] { Launch(area); });
  Route(launchMap_, "fetchmate", [this] { emit DownloadAssistantRequested(); });
  Route(optionsProMap_, "options", [this] {
    SaveAll();
    emit OptionsRequested();
  });
}

// Pushes the settings to every section, the editor menu and both clocks. Without settings all of
// them keep what they already had.
void TMainForm::ApplySettings() {
  const TPwSettings *settings = context_.Settings;
  if (!settings) return;
  for (const auto &s : sections_)
    s->ApplySettings(*settings);
  editorMenu_->SetWordWrapChecked(settings->WordWrap);
  editorMenu_->SetLiveSpelling(settings->LiveSpelling);
  clock_->SetHours24(settings->Hours24);
  clockInside_->SetHours24(settings->Hours24);
}

// Maps that are image buttons are skipped, so their clicks are not routed through MapClick. Slots
// receive the sender and cast it back to an image map, which is correct because only image maps
// are connected here.
void TMainForm::ConnectMaps() {
  for (auto *map : findChildren<TQVCustomImageMap *>()) {
    if (qobject_cast<TQVImageButton *>(map)) continue;
    connect(map, &TQVCustomImageMap::OnMapClick, this,
            GuardSlot([this](QObject *sender, const QString &area) {
              MapClick(static_cast<TQVCustomImageMap *>(sender), QStringToAnsi(area));
            }));
    connect(map, &TQVCustomImageMap::OnMapUnClick, this,
            GuardSlot([this](QObject *sender, const QString &area) {
              MapUnClick(static_cast<TQVCustomImageMap *>(sender), QStringToAnsi(area));
            }));
  }
  // A tab about to be pressed on the cover opens the book first.
  connect(tabMap_, &TQVCustomImageMap::OnMapChanging, this, GuardSlot([this] {
            if (!bookOpen_) CoverOpen();
          }));
  // A tab pressed again is released: its section saves and closes.
  tabMap_->ToggleOnOff = true;
}

// Binds each font area name to an editing action; FontArea later points the action at the shown
// editor. The colour picker starts at the editor's current text colour, and a cancelled dialog
// returns an invalid colour, which leaves the text unchanged.
void TMainForm::MakeFontActions() {
  auto *color = new TactREOProc(this);
  fontActions_ = {{"+", new TactREOIncFontSize(this)},
                  {"-", new TactREODecFontSize(this)},
                  {"b", new TactREOBold(this)},
                  {"i", new TactREOItalic(this)},
                  {"u", new TactREOUnderline(this)},
                  {"font", new TactREOFont(this)},
                  {"color", color}};
  color->ExecProc = [this](TQVRichEditOLE &editor) {
    const QColor chosen = QColorDialog::getColor(editor.textColor(), this);
    if (chosen.isValid()) editor.setTextColor(chosen);
  };
}

// Returns false, leaving the window hidden, when there are no settings or the skin fails to load.
// Otherwise it turns on the four section buttons, loads the logo, puts the window into its cover
// state and shows it.
bool TMainForm::ShowCover() {
  TMainSkinResult skin;
  if (!context_.Settings ||
      !LoadMainSkin(this, context_.ProgramDir, context_.Settings->Skin, skin, context_.DataDir))
    return false;
  TakeSkin(skin);
  for (const char *button : {"DiaryAll", "AddressAll", "NotesAll", "HelpAll"})
    FindNamed<TQVCustomImageMap>(this, button)->SetAreaStateByName("button", TAreaState::arsOn);
  LoadLogo();
  CoverClose();
  // The cover sits 160 pixels right of the screen's middle, so that the open
  // book, 320 pixels wider to the left, is centred and never starts beyond
  // the screen's left edge.
  if (const QScreen *shown = screen()) {
    const QRect area = shown->availableGeometry();
    // On a 1920 by 1080 screen at (0,0), x = max(320, 800 + 160) = 960, so the opened book spans x
    // 640 to 1280, and y = 300. On a screen 600 pixels wide, 140 + 160 = 300 is less than 320, so
    // x = 320 and the open book starts at x 0.
    move(area.x() + std::max(320, (area.width() - 320) / 2 + 160),
         area.y() + std::max(0, (area.height() - 480) / 2));
  }
  show();
  return true;
}

// The layout is redone even when the skin fails to load; the return value tells whether it loaded.
bool TMainForm::LoadSkin(const std::string &skinFile) {
  TMainSkinResult skin;
  const bool loaded = LoadMainSkin(this, context_.ProgramDir, skinFile, skin, context_.DataDir);
  if (loaded) TakeSkin(skin);
  // The maps' pictures may have other sizes: the book is laid out again.
  if (bookOpen_)
    InsideResize();
  else
    ArrangeBook(*this, false);
  for (QWidget *w : findChildren<QWidget *>())
    w->update();
  return loaded;
}

void TMainForm::ApplySkinColor(TColor color) {
  const QColor shown = ToQColor(color);
  for (const auto &s : sections_)
    s->ApplySkinColor(shown);
}

// Rebuilds the cover's link routes. Every cover route except "about" and "clockonly" is dropped,
// then each link gets an area named by its index; three links give "0", "1" and "2".
void TMainForm::TakeSkin(TMainSkinResult &skin) {
  coverLinks_ = std::move(skin.CoverAreas);
  routes_.erase(std::remove_if(routes_.begin(), routes_.end(),
                               [this](const TRoute &r) {
                                 return r.Map == coverMap_ && r.Area != "about" &&
                                        r.Area != "clockonly";
                               }),
                routes_.end());
  for (std::size_t i = 0; i < coverLinks_.size(); ++i)
    Route(coverMap_, std::to_string(i), [this, i] { OpenCoverLink(int(i)); });
  AddHotAreas(*this, MainFormHotAreas());
  coverMap_->SetOutAreaHint(kCoverMenuHint);
  clock_->setToolTip(QString::fromLatin1(kCoverMenuHint));
}

// The first line of logo.txt is the logo's link; a trailing CR is removed so that a file with CRLF
// line ends gives the same link.
void TMainForm::LoadLogo() {
  banner_ = MakeNamed<TQVBanner>(this, "QVBanner2");
  banner_->setGeometry(46, 205, 225, 125);
  banner_->hide();
  banner_->installEventFilter(this);
  logoLink_.clear();
  if (std::ifstream txt(context_.ProgramDir + "logo.txt"); txt) {
    std::getline(txt, logoLink_);
    if (!logoLink_.empty() && logoLink_.back() == '\r') logoLink_.pop_back();
  }
  TQVBitmap bitmap;
  try {
    bitmap.LoadFromBytes(ReadWholeFile(context_.ProgramDir + "logo.bmp", kQVMaxSkinEntrySize));
  } catch (...) {
    return; // no logo, no message
  }
  if (bitmap.Empty()) return;
  // The logo is stretched to the plate's size, 225 by 125, without keeping its aspect ratio.
  bitmap.Image =
      bitmap.Image.scaled(banner_->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_RGB32);
  banner_->Add(bitmap);
  banner_->setToolTip(AnsiToQString(logoLink_));
  connect(banner_, &TQVBanner::OnBannerClick, this, GuardSlot([this] {
            // A click opens the link only when a logo has loaded, a link is set and a link opener
            // exists.
            if (hasLogo_ && !logoLink_.empty() && context_.Links)
              context_.Links->OpenAddress(logoLink_);
          }));
  hasLogo_ = true;
}

TCustomClock *TMainForm::ShownClock() const {
  return bookOpen_ ? clockInside_ : clock_;
}

TQVCustomImageMap *TMainForm::TabMapOf(const TBookSection &section) const {
  return section.TabMap() == "LeftMap" ? leftMap_ : tabMap_;
}

// Unknown section names do nothing. If the password is refused the book stays closed and the tab
// is left alone. The state is set only when the tab is not already on, so an open tab is not
// pressed again.
void TMainForm::PressTab(const std::string &area) {
  TBookSection *section = Section(area);
  if (!section) return;
  if (!bookOpen_) CoverOpen();
  if (!bookOpen_) return;
  TQVCustomImageMap *map = TabMapOf(*section);
  if (map->GetAreaStateByName(area) != TAreaState::arsOn)
    map->SetAreaStateByName(area, TAreaState::arsOn);
}

// Opening widens the window from 320 to 640 pixels while the cover becomes the book's right half.
void TMainForm::CoverOpen() {
  // The files' password first: without it nothing is read and the cover stays.
  if (!bookOpen_ && context_.UnlockData && !context_.UnlockData()) return;
  if (loadPending_) {
    actLoadData();
    loadPending_ = false;
  }
  const bool wasVisible = isVisible();
  hide();
  coverMap_->hide();
  if (banner_) banner_->hide();
  // The window moves 320 pixels left only when the book was closed, so calling this again while it
  // is open does not move it again.
  if (!bookOpen_) move(x() - 320, y());
  setMinimumWidth(640);
  resize(640, 480);
  bookOpen_ = true;
  exitProMap_->hide();
  exitMap_->show();
  inside_->show();
  InsideResize();
  if (wasVisible) show();
}

// Releases both tab maps, shrinks the window to the cover's size and moves it 320 pixels right
// only when the book was open. The logo plate is handled after bookOpen_ is cleared, so it can
// show again.
void TMainForm::CoverClose() {
  tabMap_->AllAreasOff();
  leftMap_->AllAreasOff();
  inside_->hide();
  setMinimumWidth(320);
  resize(320, 480);
  if (bookOpen_) move(x() + 320, y());
  ArrangeBook(*this, false);
  coverMap_->show();
  bookOpen_ = false;
  ShowLogoPlate();
}

void TMainForm::ShowLogoPlate() {
  if (!banner_) return;
  banner_->setVisible(!bookOpen_ && hasLogo_ && context_.Settings && context_.Settings->ShowLogo);
  banner_->raise();
}

// "Display Cover Logo Plate".
void TMainForm::DisplayLogo() {
  if (!context_.Settings) return;
  context_.Settings->ShowLogo = !context_.Settings->ShowLogo;
  DisplayLogoAction(*coverMenu_)->setChecked(context_.Settings->ShowLogo);
  ShowLogoPlate();
}

void TMainForm::actLoadData() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Each file on its own: one that cannot be read says so and leaves only its
  // own section read-only.
  for (const auto &s : sections_)
    Guarded([&] { s->Load(); });
  QApplication::restoreOverrideCursor();
}

// A closed book has no opened section. Otherwise the first open section in section order is
// returned.
TBookSection *TMainForm::OpenedSection() const {
  if (!bookOpen_) return nullptr;
  for (const auto &s : sections_)
    if (s->IsOpen()) return s.get();
  return nullptr;
}

std::string TMainForm::CurrentSection() const {
  const TBookSection *section = OpenedSection();
  return section ? section->Name() : std::string();
}

// Tabs, the album's map and routes marked Stays keep their pressed state. Every other area,
// including one with no route, is released right after its press runs.
void TMainForm::MapClick(TQVCustomImageMap *map, const std::string &area) {
  const TRoute *route = FindRoute(map, area);
  const bool stays = map == tabMap_ || map == leftMap_ || (route && route->Stays);
  if (route) {
    // Copied: a press may change the table (the skin reloaded).
    const std::function<void()> press = route->Press;
    if (press) press();
  }
  // Areas that are commands, not choices, come up again at once.
  if (!stays) map->SetAreaStateByName(area, TAreaState::arsOff);
}

void TMainForm::MapUnClick(TQVCustomImageMap *map, const std::string &area) {
  const TRoute *route = FindRoute(map, area);
  if (route && route->Release) {
    const std::function<void()> release = route->Release;
    release();
  }
}

// A section that may not be formatted disables the font areas while it is open; CloseSection sets
// them back to off.
void TMainForm::OpenSection(TBookSection &section) {
  if (section.IsOpen()) return;
  if (!section.Formats())
    for (const char *area : kFontAreas)
      fontMap_->SetAreaStateByName(area, TAreaState::arsDisabled);
  section.Open();
  InsideResize();
}

void TMainForm::CloseSection(TBookSection &section) {
  if (!section.IsOpen()) return;
  section.Close();
  if (!section.Formats())
    for (const char *area : kFontAreas)
      fontMap_->SetAreaStateByName(area, TAreaState::arsOff);
}

// A section opened from the left map (the album) stays open: its area is
// pressed again after minimizing.
void TMainForm::Minimize() {
  TBookSection *open = OpenedSection();
  showMinimized();
  if (open && TabMapOf(*open) == leftMap_)
    leftMap_->SetAreaStateByName(open->Name(), TAreaState::arsOn);
}

// The launcher's programs of the settings.
void TMainForm::Launch(const std::string &area) {
  const TPwSettings *settings = context_.Settings;
  if (!settings) return;
  // Any area other than "dial", "calc" or "play" runs LaunchExplore.
  const std::string &path = area == "dial"   ? settings->LaunchDial
                            : area == "calc" ? settings->LaunchCalc
                            : area == "play" ? settings->LaunchPlay
                                             : settings->LaunchExplore;
  TPwProgramStarter starter = context_.Starter;
  // The context's starter is used only when both its Run and Open are set; otherwise the system
  // starter is used.
  if (!starter.Run || !starter.Open) starter = SystemProgramStarter();
  RunLaunchProgram(path, starter);
}

// While a reload is pending this reports success without writing anything. s->Save() comes first
// in the expression, so every section saves even after one fails; the result is true only if all
// of them succeed.
bool TMainForm::SaveAll() {
  if (loadPending_) return true;
  bool saved = true;
  for (const auto &s : sections_)
    saved = s->Save() && saved;
  return saved;
}

// Does nothing without a shown editor. The matching action is pointed at that editor before it is
// triggered.
void TMainForm::FontArea(const std::string &area) {
  const TBookSection *section = OpenedSection();
  TQVRichEditOLE *editor = section ? section->Editor() : nullptr;
  if (!editor) return;
  for (const auto &[name, action] : fontActions_) {
    if (name != area) continue;
    action->SetControl(editor);
    action->trigger();
  }
}

// Indexes outside the list, or a missing link opener, do nothing. A link without a file opens its
// Url. Files ending in .mht, .htm or .html open as addresses and all others as files; the
// extension is compared in lower case, so ".HTML" also counts.
void TMainForm::OpenCoverLink(int index) {
  if (index < 0 || index >= int(coverLinks_.size()) || !context_.Links) return;
  const TSkinAdData &link = coverLinks_[std::size_t(index)];
  if (link.FilePath.empty()) {
    context_.Links->OpenAddress(link.Url);
    return;
  }
  const QString ext = QString::fromStdString(link.FileExt).toLower();
  if (ext == ".mht" || ext == ".htm" || ext == ".html")
    context_.Links->OpenAddress(link.FilePath);
  else
    context_.Links->OpenFile(link.FilePath);
}

// Derives the page areas from the window's height and the bevels. For H = 480 the left page is 333
// pixels tall, the right text 325 and the spread 327. With a 331-pixel left bevel, LeftPageWidth =
// 260 and the launcher sits at x 47 + 14 = 61, y 392.
void TMainForm::InsideResize() {
  ArrangeBook(*this, true);
  const int H = height();
  TBookPageLayout layout;
  layout.LeftPageWidth = leftBevel_->width() - 71;
  layout.LeftPage = QRect(47, 44, layout.LeftPageWidth, H - 147);
  layout.RightText = QRect(rightBevel_->x() + 28, 48, rightBevel_->width() - 39, H - 155);
  layout.RightPanel = QRect(fontMap_->x(), 44, width() - fontMap_->x() - 48, H - 147);
  layout.Spread = QRect(47, 43, inside_->width() - 47 - 24, H - 43 - 110);
  for (const auto &s : sections_)
    s->Layout(layout);
  // The launcher sits centred under the left page's section.
  launchMap_->move(47 + std::max(0, (layout.LeftPageWidth - kLaunchMapWidth) / 2), H - 88);
  launchMap_->raise();
  // The import, export and options bar would cover the save bar at its own
  // place: it sits under the launcher, on the left page's free foot.
  optionsProMap_->move(47 + std::max(0, (layout.LeftPageWidth - optionsProMap_->width()) / 2),
                       H - 44);
  optionsProMap_->show();
  optionsProMap_->raise();
  // Raised last, so these bars stay above the sections' widgets that Layout has just placed.
  for (QWidget *w : std::initializer_list<QWidget *>{fontMap_, saveMap_, exitMap_, bottomRtMap_,
                                                     clockInside_, centerAp_})
    w->raise();
}

// Closes without saving the sections or writing the settings.
void TMainForm::CloseSaved() {
  saveOnClose_ = false;
  close();
}

// The event is always accepted. closing_ makes a second close event return at once, so saving and
// emitting Closed happen once.
void TMainForm::closeEvent(QCloseEvent *event) {
  event->accept();
  if (closing_) return;
  closing_ = true;
  if (saveOnClose_)
    Guarded([&] {
      SaveAll();
      if (context_.Settings) context_.Settings->WriteAll();
    });
  emit Closed();
}

// dragOffset_ is where the press falls inside the window. With the window at (100,100) and a press
// at (150,120) the offset is (50,20), so DragTo to (300,200) moves the window to (250,180).
void TMainForm::StartDrag(QPoint globalPos) {
  dragging_ = true;
  dragOffset_ = globalPos - pos();
}

void TMainForm::DragTo(QPoint globalPos) {
  if (dragging_) move(globalPos - dragOffset_);
}

// Checks happen in this order: tooltips are swallowed when hints are off; a right press on the
// cover, its clock or the logo plate opens the cover's menu; after that only drag surfaces are
// handled.
bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
  bool eaten = false;
  Guarded([&] {
    if (event->type() == QEvent::ToolTip && context_.Settings && !context_.Settings->ShowHint) {
      eaten = true;
      return;
    }
    auto *w = qobject_cast<QWidget *>(watched);
    // The cover, its clock and the logo plate offer the cover's menu.
    if (event->type() == QEvent::MouseButtonPress && !bookOpen_ && w &&
        (w == coverMap_ || w == clock_ || w == banner_) &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
      coverMenu_->popup(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
      eaten = true;
      return;
    }
    if (!w || std::find(dragSurfaces_.begin(), dragSurfaces_.end(), w) == dragSurfaces_.end())
      return;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
      return;
    auto *mouse = static_cast<QMouseEvent *>(event);
    auto *map = qobject_cast<TQVCustomImageMap *>(w);
    switch (type) {
    case QEvent::MouseButtonPress:
      // A press that hits an area is left to the map, so areas on the cover and the tab strip
      // still click instead of starting a drag.
      if (map && map->HitTest(TPoint{int(mouse->position().x()), int(mouse->position().y())}) >= 0)
        return;
      // The open book's frame offers the program's menu (the cover's own
      // menu is the cover's).
      if (mouse->button() == Qt::RightButton && bookOpen_ && w != coverMap_ && w != clock_) {
        emit MenuRequested(mouse->globalPosition().toPoint());
        return;
      }
      if (mouse->button() != Qt::LeftButton) return;
      StartDrag(mouse->globalPosition().toPoint());
      break;
    case QEvent::MouseMove:
      DragTo(mouse->globalPosition().toPoint());
      break;
    case QEvent::MouseButtonRelease:
      // A release with no drag in progress is ignored. Otherwise the window makes its last move
      // and the drag ends.
      if (!dragging_) return;
      DragTo(mouse->globalPosition().toPoint());
      dragging_ = false;
      break;
    default:
      break;
    }
  });
  // Events handled here stop; all others go on to the base class's filter.
  return eaten || TOrganizerWindow::eventFilter(watched, event);
}

// The organizer window: cover and open book, sections, data and closing.
#include "organizer/ui/MainForm.h"

#include "foundation/QVInputFile.h"
#include "foundation/QVLimits.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "notebook/qt/NbModule.h"
#include "notebook/qt/NbThnModule.h"
#include "organizer/core/ProgramStarter.h"
#include "organizer/core/ReminderList.h"
#include "organizer/core/Settings.h"
#include "organizer/ui/HelpTopics.h"
#include "organizer/ui/LaunchMap.h"
#include "organizer/ui/MainFormAreas.h"
#include "richedit/qt/QVRichEdActions.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVCtrl.h"
#include "skin/qt/QVGraphics.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"
#include "skin/qt/QVSkinLoad.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDate>
#include <QFile>
#include <QFontDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <array>
#include <fstream>
#include <tuple>

namespace {

// The tabs of TabMap, in the order a save looks for the shown section.
constexpr std::array<const char *, 5> kTabs = {"diary", "notes", "address", "reminder", "help"};
// The areas that format text; Help, which is read-only, disables them.
constexpr std::array<const char *, 7> kFontAreas = {"font", "+", "-", "b", "i", "u", "color"};

QFont ToQFont(const TQVFont &f) {
  QFont font(AnsiToQString(f.Name));
  font.setPointSize(f.Size > 0 ? f.Size : 10);
  font.setBold(f.Style & fsBold);
  font.setItalic(f.Style & fsItalic);
  font.setUnderline(f.Style & fsUnderline);
  font.setStrikeOut(f.Style & fsStrikeOut);
  return font;
}

// Today in the form of the diary's ids, yyyy/mm/dd.
std::string TodayDiaryId() {
  return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")).toStdString();
}

} // namespace

// One notebook section: its panel, its module and the controls bound to it.
struct TMainForm::TSection {
  std::string Name;     // the tab's (or photo area's) name
  std::string FileName; // data file in the data folder; empty: never saved (Help)
  QWidget *Panel = nullptr;
  TQVRichEditOLE *Editor = nullptr;
  TQVCustomListBox *List = nullptr;
  QLineEdit *Search = nullptr;
  TNbModule *Module = nullptr;
};

TMainForm::TMainForm(TOrganizerContext context, QWidget *parent)
    : TOrganizerWindow(parent), context_(std::move(context)) {
  setObjectName("MainForm");
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Penwick"));
  MakeBookControls(*this);
  BuildSections();
  ApplySettings();
  for (QWidget *w : findChildren<QWidget *>())
    w->installEventFilter(this);
  ConnectMaps();
  resize(320, 480);
}

TMainForm::~TMainForm() {
  // The modules go first: they still reach their editors, lists and the
  // album's thumbnails while they are freed.
  for (const auto &s : sections_)
    delete s->Module;
}

void TMainForm::BuildSections() {
  auto *inside = FindNamed<QWidget>(this, "InsidePanel");
  inside->hide();
  auto section = [&](const char *name, const char *panel, const char *file, const char *editor,
                     const char *list, const char *search, TNbModule *module) {
    auto s = std::make_unique<TSection>();
    s->Name = name;
    s->FileName = file;
    s->Panel = MakeNamed<QWidget>(inside, panel);
    s->Panel->hide();
    s->Editor = MakeNamed<TQVRichEditOLE>(inside, editor);
    s->Editor->setFrameShape(QFrame::NoFrame);
    s->Module = module;
    if (list) {
      s->List = MakeNamed<TQVListBox>(s->Panel, list);
      s->Search = MakeNamed<QLineEdit>(s->Panel, search);
      module->SetSearchBox(s->List);
      module->SearchEdit = s->Search;
    }
    module->SetNbEdit(s->Editor);
    module->SearchKeywords = nbsExact;
    module->SetEditVisible(false);
    sections_.push_back(std::move(s));
    return module;
  };
  auto *diary = new TNbModule(this);
  diary->setObjectName("NBDiary");
  section("diary", "Diary", "diary.dat", "DiaryRichEdit", "DiaryListBox", "DiaryEdit", diary);
  diary->TitleFormat = "it";
  // New diary entries are the day shown; until the calendar chooses the day,
  // that is today.
  diary->DataList().IdGenerator = TodayDiaryId;
  for (auto [name, panel, file, editor, list, search, module] :
       {std::tuple{"notes", "Notes", "notes.dat", "NotesRichEdit", "NotesListBox", "NotesEdit",
                   "NbNotes"},
        std::tuple{"address", "Address", "address.dat", "AddressRichEdit", "AddressListBox",
                   "AddressEdit", "NbAddress"},
        std::tuple{"help", "Help", "", "HelpRichEdit", "HelpListBox", "HelpEdit", "NbHelp"}}) {
    auto *m = new TNbModule(this);
    m->setObjectName(module);
    m->TitleFormat = "t";
    m->LoadDefault = true;
    section(name, panel, file, editor, list, search, m);
  }
  TNbModule *help = Module("help");
  help->ReadOnly = true;
  help->SetDefaultData(DefaultHelpTopics());

  // The photo album: thumbnails beside the picture, the caption under it.
  photoPanel_ = MakeNamed<QWidget>(inside, "PhotoPanel");
  photoPanel_->hide();
  auto *thn = FindNamed<TQVThnListBox>(this, "ThnList");
  thn->setParent(photoPanel_);
  thn->show();
  thumbnails_ = std::make_unique<TQVThumbnailList>();
  thn->Images = thumbnails_.get();
  auto *scroll = MakeNamed<QScrollArea>(photoPanel_, "ScrollBox1");
  auto *image = MakeNamed<QLabel>(nullptr, "PhotoImage");
  scroll->setWidget(image);
  scroll->setFrameShape(QFrame::NoFrame);
  photo_ = new TNbThnModule(this);
  photo_->setObjectName("NbPhoto");
  photo_->TitleFormat = "i";
  photo_->AutoNewEntry = false;
  photo_->SetLocationHint(true);
  photo_->Image = image;
  photo_->ScrollBox = scroll;
  photo_->ThnList = thumbnails_.get();
  photo_->DataDirectory = context_.DataDir;
  photo_->SetSearchBox(thn);
  auto photoSection = std::make_unique<TSection>();
  photoSection->Name = "photo";
  photoSection->FileName = "photo.dat";
  photoSection->Panel = photoPanel_;
  photoSection->Editor = MakeNamed<TQVRichEditOLE>(photoPanel_, "PhotoRichEdit");
  photoSection->Editor->setFrameShape(QFrame::NoFrame);
  photoSection->List = thn;
  photoSection->Module = photo_;
  photo_->SetNbEdit(photoSection->Editor);
  sections_.push_back(std::move(photoSection));

  MakeLaunchMap(inside);

  // The reminder section: the list of reminders and the note of the one chosen.
  reminderLeft_ = MakeNamed<QWidget>(inside, "ReminderLeft");
  reminderRight_ = MakeNamed<QWidget>(inside, "ReminderRight");
  reminderLeft_->hide();
  reminderRight_->hide();
  remCheck_ = MakeNamed<TQVListBox>(reminderLeft_, "RemCheck");
  MakeNamed<TQVRichEditOLE>(reminderRight_, "ReminderText")->setReadOnly(true);

  // The buttons of the sections' pages belong to their panels.
  for (auto [button, panel] : {std::pair{"DiaryAll", "Diary"},
                               {"DiaryFind", "Diary"},
                               {"NotesAll", "Notes"},
                               {"NotesFind", "Notes"},
                               {"NewNote", "Notes"},
                               {"AddressAll", "Address"},
                               {"AddressFind", "Address"},
                               {"NewAddress", "Address"},
                               {"HelpAll", "Help"},
                               {"HelpFind", "Help"},
                               {"NewPhoto", "PhotoPanel"},
                               {"NewRem", "ReminderLeft"},
                               {"RemFind", "ReminderLeft"}}) {
    auto *w = FindNamed<QWidget>(this, button);
    w->setParent(FindNamed<QWidget>(this, panel));
    w->show();
  }
}

TNbModule *TMainForm::Module(const std::string &section) const {
  for (const auto &s : sections_)
    if (s->Name == section) return s->Module;
  return nullptr;
}

void TMainForm::ApplySettings() {
  const TPwSettings *settings = context_.Settings;
  if (!settings) return;
  const QFont font = ToQFont(settings->REFont);
  const TNbDefaultFont style{font, settings->REFont.Color};
  const int itemHeight = QFontMetrics(font).height() + 2;
  for (auto *editor : findChildren<TQVRichEditOLE *>()) {
    editor->document()->setDefaultFont(font);
    editor->setCurrentFont(font);
    editor->setTextColor(ToQColor(settings->REFont.Color));
  }
  for (const auto &s : sections_) {
    if (s->Module != Module("help")) s->Module->DefaultFont = style;
    s->Module->DeleteConfirmation = settings->DeleteConfirmation;
    if (s->Module != photo_) s->Module->SetWordWrap(settings->WordWrap);
    if (s->List && s->Module != photo_) {
      if (s->Name != "help") s->List->setFont(font);
      s->List->SetItemHeight(itemHeight);
    }
  }
  FindNamed<TQVCustomListBox>(this, "DiaryListBox")
      ->SetSortStyle(settings->DiarySortAsc ? TQVSortStyle::soDiaryAscending
                                            : TQVSortStyle::soDiaryDescending);
  photo_->SetBestFit(settings->ImageBestFit);
  for (const char *clock : {"Clock", "ClockInside"})
    FindNamed<TClock>(this, clock)->SetHours24(settings->Hours24);
}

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
  connect(FindNamed<TQVCustomImageMap>(this, "TabMap"), &TQVCustomImageMap::OnMapChanging, this,
          GuardSlot([this] {
            if (!bookOpen_) CoverOpen();
          }));
  // A tab pressed again is released: its section saves and closes.
  FindNamed<TQVCustomImageMap>(this, "TabMap")->ToggleOnOff = true;

  const std::pair<const char *, TQVRichEditOLEAction *> actions[] = {
      {"+", new TactREOIncFontSize(this)}, {"-", new TactREODecFontSize(this)},
      {"b", new TactREOBold(this)},        {"i", new TactREOItalic(this)},
      {"u", new TactREOUnderline(this)},   {"font", new TactREOProc(this)},
      {"color", new TactREOProc(this)}};
  for (const auto &[area, action] : actions)
    fontActions_.emplace_back(area, action);
  static_cast<TactREOProc *>(actions[5].second)->ExecProc = [this](TQVRichEditOLE &editor) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, editor.currentFont(), this);
    if (ok) editor.setCurrentFont(font);
  };
  static_cast<TactREOProc *>(actions[6].second)->ExecProc = [this](TQVRichEditOLE &editor) {
    const QColor color = QColorDialog::getColor(editor.textColor(), this);
    if (color.isValid()) editor.setTextColor(color);
  };
}

bool TMainForm::ShowCover() {
  TMainSkinResult skin;
  if (!context_.Settings || !LoadMainSkin(this, context_.ProgramDir, context_.Settings->Skin, skin))
    return false;
  coverLinks_ = std::move(skin.CoverAreas);
  for (const char *button : {"DiaryAll", "AddressAll", "NotesAll", "HelpAll"})
    FindNamed<TQVCustomImageMap>(this, button)->SetAreaStateByName("button", TAreaState::arsOn);
  AddHotAreas(*this, MainFormHotAreas());
  LoadLogo();
  CoverClose();
  // The cover sits 160 pixels right of the screen's middle, so that the open
  // book, 320 pixels wider to the left, is centred and never starts beyond
  // the screen's left edge.
  if (const QScreen *shown = screen()) {
    const QRect area = shown->availableGeometry();
    move(area.x() + std::max(320, (area.width() - 320) / 2 + 160),
         area.y() + std::max(0, (area.height() - 480) / 2));
  }
  show();
  return true;
}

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
  bitmap.Image =
      bitmap.Image.scaled(banner_->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_RGB32);
  banner_->Add(bitmap);
  banner_->setToolTip(AnsiToQString(logoLink_));
  connect(banner_, &TQVBanner::OnBannerClick, this, GuardSlot([this] {
            if (hasLogo_ && !logoLink_.empty()) OpenInBrowser(logoLink_);
          }));
  hasLogo_ = true;
}

TCustomClock *TMainForm::ShownClock() const {
  return FindNamed<TCustomClock>(this, bookOpen_ ? "ClockInside" : "Clock");
}

void TMainForm::PressTab(const std::string &area) {
  if (!bookOpen_) CoverOpen();
  auto *map = FindNamed<TQVCustomImageMap>(this, area == "photo" ? "LeftMap" : "TabMap");
  if (map->GetAreaStateByName(area) != TAreaState::arsOn)
    map->SetAreaStateByName(area, TAreaState::arsOn);
}

void TMainForm::CoverOpen() {
  if (loadPending_) {
    actLoadData();
    loadPending_ = false;
  }
  const bool wasVisible = isVisible();
  hide();
  FindNamed<QWidget>(this, "CoverMap")->hide();
  if (banner_) banner_->hide();
  if (!bookOpen_) move(x() - 320, y());
  setMinimumWidth(640);
  resize(640, 480);
  bookOpen_ = true;
  FindNamed<QWidget>(this, "ExitProMap")->hide();
  FindNamed<QWidget>(this, "ExitMap")->show();
  FindNamed<QWidget>(this, "InsidePanel")->show();
  InsideResize();
  if (wasVisible) show();
}

void TMainForm::CoverClose() {
  FindNamed<TQVCustomImageMap>(this, "TabMap")->AllAreasOff();
  FindNamed<TQVCustomImageMap>(this, "LeftMap")->AllAreasOff();
  FindNamed<QWidget>(this, "InsidePanel")->hide();
  setMinimumWidth(320);
  resize(320, 480);
  if (bookOpen_) move(x() + 320, y());
  ArrangeBook(*this, false);
  FindNamed<QWidget>(this, "CoverMap")->show();
  if (banner_) {
    banner_->setVisible(hasLogo_ && context_.Settings && context_.Settings->ShowLogo);
    banner_->raise();
  }
  bookOpen_ = false;
}

void TMainForm::actLoadData() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Each file on its own: one that cannot be read says so and leaves only its
  // own section read-only.
  for (const auto &s : sections_) {
    Guarded([&] {
      if (s->Module == photo_) photo_->DataDirectory = context_.DataDir;
      s->Module->LoadFromFile(s->FileName.empty() ? std::string() : DataFile(s->FileName));
    });
    if (s->Name == "diary" && s->Module->Loaded()) s->Module->ShowId(TodayDiaryId());
  }
  remCheck_->clear();
  if (context_.Reminders)
    for (int i = 0; i < context_.Reminders->Count(); ++i)
      remCheck_->AddItem(context_.Reminders->Strings(i), nullptr);
  QApplication::restoreOverrideCursor();
}

std::string TMainForm::CurrentSection() const {
  if (!bookOpen_) return {};
  for (const auto &s : sections_)
    if (s->Panel->isVisibleTo(this)) return s->Name;
  return reminderLeft_->isVisibleTo(this) ? "reminder" : std::string();
}

void TMainForm::MapClick(TQVCustomImageMap *map, const std::string &area) {
  const std::string mapName = map->objectName().toStdString();
  if (mapName == "TabMap") {
    // Pressing a tab while the album is shown releases the album first.
    if (photoPanel_->isVisibleTo(this))
      FindNamed<TQVCustomImageMap>(this, "LeftMap")->AllAreasOff();
    OpenSection(area);
  } else if (area == "photo") {
    FindNamed<TQVCustomImageMap>(this, "TabMap")->AllAreasOff();
    OpenSection(area);
  } else if (area == "coverclose") {
    CoverClose();
  } else if (area == "mini") {
    const bool album = photoPanel_->isVisibleTo(this);
    showMinimized();
    if (album)
      FindNamed<TQVCustomImageMap>(this, "LeftMap")->SetAreaStateByName("photo", TAreaState::arsOn);
  } else if (area == "exit") {
    close();
  } else if (area == "clockonly") {
    if (context_.ClockOnlyView) context_.ClockOnlyView();
  } else if (area == "about") {
    SaveAll();
    if (context_.ShowAbout) context_.ShowAbout();
  } else if (area == "save") {
    SaveAll();
  } else if (mapName == "LaunchMap") {
    Launch(area);
  } else if (mapName == "FontMap") {
    FontArea(area);
  } else if (mapName == "CoverMap") {
    bool number = !area.empty();
    for (char c : area)
      number = number && c >= '0' && c <= '9';
    if (number) OpenCoverLink(std::stoi(area));
  }
  // Areas that are commands, not states, come up again at once.
  if (mapName != "TabMap" && mapName != "LeftMap")
    map->SetAreaStateByName(area, TAreaState::arsOff);
}

void TMainForm::MapUnClick(TQVCustomImageMap *map, const std::string &area) {
  const std::string mapName = map->objectName().toStdString();
  if (mapName == "TabMap") {
    CloseSection(area);
  } else if (area == "photo") {
    // "mini" leaves the album open: it is pressed again after minimizing.
    if (map->GetAreaStateByName("mini") != TAreaState::arsOn) CloseSection(area);
  }
}

// The launcher's areas: the programs of the settings, and the Download
// Assistant.
void TMainForm::Launch(const std::string &area) {
  if (area == "fetchmate") {
    if (context_.StartDownloadAssistant) context_.StartDownloadAssistant();
    return;
  }
  const TPwSettings *settings = context_.Settings;
  if (!settings) return;
  const std::string &path = area == "dial"   ? settings->LaunchDial
                            : area == "calc" ? settings->LaunchCalc
                            : area == "play" ? settings->LaunchPlay
                                             : settings->LaunchExplore;
  TPwProgramStarter starter = context_.Starter;
  if (!starter.Run || !starter.Open) starter = SystemProgramStarter();
  RunLaunchProgram(path, starter);
}

void TMainForm::OpenSection(const std::string &name) {
  if (name == "reminder") {
    if (reminderLeft_->isVisibleTo(this)) return;
    reminderLeft_->show();
    reminderRight_->show();
    if (remCheck_->count() > 0 && remCheck_->currentRow() < 0) remCheck_->setCurrentRow(0);
    InsideResize();
    return;
  }
  for (const auto &s : sections_) {
    if (s->Name != name) continue;
    if (s->Panel->isVisibleTo(this)) return;
    if (name == "help") {
      for (const char *area : kFontAreas)
        FindNamed<TQVCustomImageMap>(this, "FontMap")
            ->SetAreaStateByName(area, TAreaState::arsDisabled);
    }
    s->Panel->show();
    s->Module->SetEditVisible(true);
    s->Module->ShowCurrent();
    InsideResize();
    return;
  }
}

void TMainForm::CloseSection(const std::string &name) {
  if (name == "reminder") {
    if (!reminderLeft_->isVisibleTo(this)) return;
    reminderLeft_->hide();
    reminderRight_->hide();
    if (context_.Reminders) context_.Reminders->SaveToFile(DataFile("rem.dat"));
    return;
  }
  for (const auto &s : sections_) {
    if (s->Name != name) continue;
    if (!s->Panel->isVisibleTo(this)) return;
    if (!s->FileName.empty()) s->Module->SaveToFile(DataFile(s->FileName), false);
    if (s->Module != photo_) s->Module->SetEditVisible(false);
    s->Panel->hide();
    if (name == "help")
      for (const char *area : kFontAreas)
        FindNamed<TQVCustomImageMap>(this, "FontMap")->SetAreaStateByName(area, TAreaState::arsOff);
    return;
  }
}

bool TMainForm::SaveAll() {
  if (loadPending_) return true;
  bool saved = true;
  for (const auto &s : sections_)
    if (!s->FileName.empty() && s->Module->Loaded())
      saved = s->Module->SaveToFile(DataFile(s->FileName), false) && saved;
  if (context_.Reminders && reminderLeft_->isVisibleTo(this))
    saved = context_.Reminders->SaveToFile(DataFile("rem.dat")) && saved;
  return saved;
}

void TMainForm::FontArea(const std::string &area) {
  TQVRichEditOLE *editor = nullptr;
  for (const auto &s : sections_)
    if (s->Panel->isVisibleTo(this)) editor = s->Editor;
  if (!editor && reminderRight_->isVisibleTo(this))
    editor = FindNamed<TQVRichEditOLE>(this, "ReminderText");
  if (!editor) return;
  for (const auto &[name, action] : fontActions_) {
    if (name != area) continue;
    action->SetControl(editor);
    action->trigger();
  }
}

void TMainForm::OpenInBrowser(const std::string &target) {
  TPwProgramStarter starter = context_.Starter;
  if (!starter.Run || !starter.Open) starter = SystemProgramStarter();
  const std::string browser = context_.Settings ? context_.Settings->DefaultBrowser : "";
  if (browser.empty())
    starter.Open(target);
  else
    starter.Run(browser, {target});
}

void TMainForm::OpenCoverLink(int index) {
  if (index < 0 || index >= int(coverLinks_.size())) return;
  const TSkinAdData &link = coverLinks_[std::size_t(index)];
  if (link.FilePath.empty()) {
    OpenInBrowser(link.Url);
    return;
  }
  const QString ext = QString::fromStdString(link.FileExt).toLower();
  if (ext == ".mht" || ext == ".htm" || ext == ".html") {
    OpenInBrowser(link.FilePath);
    return;
  }
  TPwProgramStarter starter = context_.Starter;
  if (!starter.Open) starter = SystemProgramStarter();
  starter.Open(link.FilePath);
}

void TMainForm::PlaceEditors() {
  auto *right = FindNamed<QWidget>(this, "RightBevel");
  for (const auto &s : sections_)
    if (s->Module != photo_)
      s->Editor->setGeometry(right->x() + 28, 48, right->width() - 39, height() - 155);
}

void TMainForm::InsideResize() {
  ArrangeBook(*this, true);
  const int H = height();
  auto *leftBevel = FindNamed<QWidget>(this, "LeftBevel");
  const int pw = leftBevel->width() - 71, ph = H - 147;
  for (const auto &s : sections_) {
    if (s->Module == photo_) continue;
    s->Panel->setGeometry(47, 44, pw, ph);
    if (s->Name == "diary") {
      // The calendar takes the page under the list.
      s->List->setGeometry(5, 5, pw - 11, ph - 212);
      s->Search->setGeometry(5, ph - 205, pw - 11, 22);
      int x = 5;
      for (const char *button : {"DiaryAll", "DiaryFind"}) {
        auto *b = FindNamed<QWidget>(this, button);
        b->move(x, ph - 180);
        x += b->width() + 4;
      }
      continue;
    }
    s->List->setGeometry(5, 5, pw - 11, ph - 85);
    const std::string prefix = s->Panel->objectName().toStdString();
    auto *find = FindNamed<QWidget>(s->Panel, (prefix + "Find").c_str());
    find->move(5, ph - 26);
    s->Search->setGeometry(find->x() + find->width() + 2, ph - 24, pw - find->width() - 12, 20);
    int x = 5;
    for (const char *button : {"NotesAll", "NewNote", "AddressAll", "NewAddress", "HelpAll"})
      if (auto *b = FindNamed<QWidget>(s->Panel, button)) {
        b->move(x, ph - 56);
        x += b->width() + 4;
      }
  }
  reminderLeft_->setGeometry(47, 44, pw, ph);
  remCheck_->setGeometry(5, 31, pw - 11, ph - 36);
  auto *font = FindNamed<QWidget>(this, "FontMap");
  reminderRight_->setGeometry(font->x(), 44, width() - font->x() - 48, ph);
  FindNamed<QWidget>(reminderRight_, "ReminderText")
      ->setGeometry(5, 5, reminderRight_->width() - 10, reminderRight_->height() - 245);

  // The album spreads over both pages: thumbnails left, the picture right.
  auto *inside = FindNamed<QWidget>(this, "InsidePanel");
  photoPanel_->setGeometry(47, 43, inside->width() - 47 - 24, H - 43 - 110);
  const int half = leftBevel->width() - 71;
  // The launcher sits centred under the left page's section.
  auto *launcher = FindNamed<QWidget>(inside, "LaunchMap");
  launcher->move(47 + std::max(0, (half - kLaunchMapWidth) / 2), H - 88);
  launcher->raise();
  auto *thn = FindNamed<QWidget>(photoPanel_, "ThnList");
  thn->setGeometry(4, 4, std::min(half, photoPanel_->width() - 8), photoPanel_->height() - 8);
  auto *right = FindNamed<QWidget>(this, "RightBevel");
  const int rx = right->x() + 28 - photoPanel_->x();
  const int rw = right->width() - 39;
  const int pictureH = std::min(photoPanel_->height() - 8, (photoPanel_->height() * 2) / 3);
  FindNamed<QWidget>(photoPanel_, "ScrollBox1")->setGeometry(rx, 4, rw, pictureH);
  FindNamed<QWidget>(photoPanel_, "PhotoRichEdit")
      ->setGeometry(rx, pictureH + 8, rw, photoPanel_->height() - pictureH - 12);
  PlaceEditors();
  for (const auto &s : sections_)
    s->Editor->raise();
  for (const char *n : {"FontMap", "SaveMap", "ExitMap", "BottomRtMap", "ClockInside", "CenterAp"})
    FindNamed<QWidget>(this, n)->raise();
}

void TMainForm::closeEvent(QCloseEvent *event) {
  event->accept();
  if (closing_) return;
  closing_ = true;
  Guarded([&] {
    SaveAll();
    if (context_.Settings) context_.Settings->WriteAll();
  });
  emit Closed();
}

void TMainForm::StartDrag(QPoint globalPos) {
  dragging_ = true;
  dragOffset_ = globalPos - pos();
}

void TMainForm::DragTo(QPoint globalPos) {
  if (dragging_) move(globalPos - dragOffset_);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
  bool eaten = false;
  Guarded([&] {
    if (event->type() == QEvent::ToolTip && context_.Settings && !context_.Settings->ShowHint) {
      eaten = true;
      return;
    }
    auto *w = qobject_cast<QWidget *>(watched);
    // The cover, the tab strip, the move map, the bevels and the clocks move
    // the window; on maps only where no area takes the press.
    static const std::array<const char *, 9> kDragSurfaces = {
        "CoverMap",   "TabMap",      "MoveMap", "TabBevel",   "LeftBevel",
        "RightBevel", "CenterBevel", "Clock",   "ClockInside"};
    if (!w || std::find_if(kDragSurfaces.begin(), kDragSurfaces.end(), [&](const char *n) {
                return w->objectName() == QLatin1String(n);
              }) == kDragSurfaces.end())
      return;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
      return;
    auto *mouse = static_cast<QMouseEvent *>(event);
    auto *map = qobject_cast<TQVCustomImageMap *>(w);
    switch (type) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) return;
      if (map && map->HitTest(TPoint{int(mouse->position().x()), int(mouse->position().y())}) >= 0)
        return;
      StartDrag(mouse->globalPosition().toPoint());
      break;
    case QEvent::MouseMove:
      DragTo(mouse->globalPosition().toPoint());
      break;
    case QEvent::MouseButtonRelease:
      if (!dragging_) return;
      DragTo(mouse->globalPosition().toPoint());
      dragging_ = false;
      break;
    default:
      break;
    }
  });
  return eaten || TOrganizerWindow::eventFilter(watched, event);
}

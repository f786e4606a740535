// The preview windows of a skin.
#include "skin/qt/QVBookPreview.h"

#include "skin/qt/QVCtrl.h"
#include "skin/qt/QVCursors.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"

#include <QLabel>

// Creates, as named children, every control of the book window: a dark frame holding a
// page-coloured InsidePanel with bevels, maps, buttons, hidden labels and a clock, plus the cover,
// clock, tab and move controls on the frame itself. ArrangeBook positions these controls by
// looking them up by name, so the names here and there must match.
void MakeBookControls(QWidget &window) {
  QWidget *const self = &window;
  // The window paints its whole area with the palette colour, so nothing beneath it needs painting
  // first.
  window.setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, QColor(0x3a, 0x22, 0x16));
  window.setPalette(pal);
  window.setAutoFillBackground(true);
  auto *inside = MakeNamed<QWidget>(self, "InsidePanel");
  QPalette page = inside->palette();
  page.setColor(QPalette::Window, QColor(0xf4, 0xea, 0xd0));
  inside->setPalette(page);
  inside->setAutoFillBackground(true);
  MakeNamed<TQVImageBevel>(inside, "LeftBevel");
  MakeNamed<TQVImageBevel>(inside, "CenterBevel");
  MakeNamed<TQVImageBevel>(inside, "RightBevel");
  MakeNamed<TQVImageMap>(inside, "CenterAp");
  MakeNamed<TQVVarImageMap>(inside, "LeftMap");
  for (const char *n : {"FontMap", "ExitMap", "ExitProMap", "SaveMap", "OptionsProMap",
                        "BottomRtMap", "RemStartMap", "RemSoundMap", "RecCtrlMap"})
    MakeNamed<TQVImageMap>(inside, n);
  for (const char *n : {"SoundLoopButton", "DiaryAll", "AddressAll", "NotesAll", "HelpAll",
                        "DiaryFind", "AddressFind", "NotesFind", "HelpFind", "NewAddress",
                        "NewNote", "NewRem", "NewPhoto", "RemFind"})
    MakeNamed<TQVImageButton>(inside, n);
  for (const char *n :
       {"Image1", "Image2", "Image3", "Image4", "Image5", "Image6", "Image7", "Image10", "Image11"})
    MakeNamed<QLabel>(inside, n)->hide();
  MakeNamed<TClock>(inside, "ClockInside");
  // The thumbnail list and its icon list are created but start hidden.
  auto *thn = MakeNamed<TQVThnListBox>(inside, "ThnList");
  thn->hide();
  MakeNamed<TQVCustomImageList>(self, "ThnIcons")->hide();
  MakeNamed<TQVImageMap>(self, "CoverMap");
  MakeNamed<TClock>(self, "Clock");
  MakeNamed<TQVVarImageMap>(self, "TabMap");
  MakeNamed<TQVImageMap>(self, "MoveMap");
  MakeNamed<TQVImageBevel>(self, "TabBevel");
  // The pro variants share the places of the plain maps; the plain ones show.
  FindNamed<QWidget>(self, "ExitProMap")->hide();
  FindNamed<QWidget>(self, "OptionsProMap")->hide();
  // These controls are created above so that lookups by name succeed, but they start hidden.
  for (const char *n : {"RemStartMap", "RemSoundMap", "RecCtrlMap", "SoundLoopButton", "AddressAll",
                        "NotesAll", "HelpAll", "AddressFind", "NotesFind", "HelpFind", "NewAddress",
                        "NewNote", "NewRem", "NewPhoto", "RemFind"})
    FindNamed<QWidget>(self, n)->hide();
}

// Starts closed: SetOpen(false) makes the window 320x480 and lays out the cover.
TQVBookPreview::TQVBookPreview(QWidget *parent) : QWidget(parent) {
  setObjectName("MainForm");
  MakeBookControls(*this);
  SetOpen(false);
}

void TQVBookPreview::AddAreas(std::span<const TQVHotArea> areas) {
  AddHotAreas(*this, areas);
}

// Open is 640 wide and closed is 320, both 480 high; the window is resized first because
// ArrangeBook works from the current size.
void TQVBookPreview::SetOpen(bool open) {
  open_ = open;
  resize(open ? 640 : 320, 480);
  ArrangeBook(*this, open);
}

// The tab column runs down the right edge: TabMap at the top, MoveMap at the bottom, and TabBevel
// between them, 2 pixels taller so it reaches under MoveMap, which is raised above it. With W 640
// and a 40-wide tab, the column starts at x 600. Closed, the cover and clock show; open, the
// inside panel shows instead.
void ArrangeBook(QWidget &window, bool open) {
  QWidget *const self = &window;
  const int W = window.width(), H = window.height();
  auto *tab = FindNamed<QWidget>(self, "TabMap");
  auto *move = FindNamed<QWidget>(self, "MoveMap");
  auto *tabBevel = FindNamed<QWidget>(self, "TabBevel");
  tab->move(W - tab->width(), 0);
  move->move(W - tab->width(), H - move->height());
  tabBevel->setGeometry(W - tab->width(), tab->height(), tab->width(),
                        H - tab->height() - move->height() + 2);
  move->raise();
  auto *inside = FindNamed<QWidget>(self, "InsidePanel");
  FindNamed<QWidget>(self, "CoverMap")->setVisible(!open);
  FindNamed<QWidget>(self, "Clock")->setVisible(!open);
  inside->setVisible(open);
  if (auto *cover = FindNamed<QWidget>(self, "CoverMap")) cover->move(0, 0);
  if (auto *clock = FindNamed<QWidget>(self, "Clock")) clock->move(78, 418);
  // When closed, only the cover, the clock and the tab column are placed.
  if (!open) return;
  inside->setGeometry(0, 0, W - tab->width(), H);
  // Two pages share the panel around a 24-pixel centre bevel. With W 640 and a 40-wide tab, leftW
  // is (640-24)/2 = 308, the centre bevel spans 308..332, and the right bevel spans 332..600, 268
  // wide.
  const int leftW = (W - 24) / 2;
  auto *lb = FindNamed<QWidget>(inside, "LeftBevel");
  auto *cb = FindNamed<QWidget>(inside, "CenterBevel");
  auto *rb = FindNamed<QWidget>(inside, "RightBevel");
  lb->setGeometry(0, 0, leftW, H);
  cb->setGeometry(leftW, 0, 24, H);
  rb->setGeometry(leftW + 24, 0, inside->width() - leftW - 24, H);
  auto *ap = FindNamed<QWidget>(inside, "CenterAp");
  // For example, with H 480 and a 100-high map, y is (480-100-178)/2+59 = 160.
  ap->move(cb->x(), (H - ap->height() - 178) / 2 + 59);
  FindNamed<QWidget>(inside, "LeftMap")->move(2, 40);
  auto *font = FindNamed<QWidget>(inside, "FontMap");
  font->move(rb->x() + 24, 12);
  FindNamed<QWidget>(inside, "SaveMap")->move(rb->x() + 24, H - 102);
  auto *exit = FindNamed<QWidget>(inside, "ExitMap");
  exit->move(rb->x() + 24, H - 80);
  // The pro maps take the places of ExitMap and of the SaveMap row at H-102.
  FindNamed<QWidget>(inside, "ExitProMap")->move(exit->pos());
  FindNamed<QWidget>(inside, "OptionsProMap")->move(exit->x(), H - 102);
  auto *bottom = FindNamed<QWidget>(inside, "BottomRtMap");
  bottom->move(rb->x() + 6, H - bottom->height());
  FindNamed<QWidget>(inside, "ClockInside")->move(rb->x() + 63, H - 54);
  // The diary's buttons under its page.
  FindNamed<QWidget>(inside, "DiaryAll")->move(60, H - 128);
  FindNamed<QWidget>(inside, "DiaryFind")->move(90, H - 128);
  // Raised so that they draw above the bevels.
  for (const char *n : {"CenterAp", "LeftMap", "FontMap", "SaveMap", "ExitMap", "BottomRtMap",
                        "ClockInside", "DiaryAll", "DiaryFind"})
    FindNamed<QWidget>(inside, n)->raise();
}

// A fixed 268x66 window until Arrange sizes it to the clock map.
TQVClockPreview::TQVClockPreview(QWidget *parent) : QWidget(parent) {
  setObjectName("ClockForm");
  MakeNamed<TQVImageMap>(this, "ClockOnlyMap");
  MakeNamed<TClock>(this, "Clock")->move(57, 12);
  MakeNamed<QLabel>(this, "AlarmImage")->hide();
  MakeNamed<QLabel>(this, "AudioOffImage")->hide();
  resize(268, 66);
}

void TQVClockPreview::AddAreas(std::span<const TQVHotArea> areas) {
  AddHotAreas(*this, areas);
}

// Resizes the window to ClockOnlyMap's current size, so it belongs after the map has its picture;
// the clock is then raised above the map.
void TQVClockPreview::Arrange() {
  auto *map = FindNamed<QWidget>(this, "ClockOnlyMap");
  resize(map->size());
  FindNamed<QWidget>(this, "Clock")->raise();
}

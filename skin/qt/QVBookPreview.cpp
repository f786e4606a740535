// The preview windows of a skin.
#include "skin/qt/QVBookPreview.h"

#include "skin/qt/QVCtrl.h"
#include "skin/qt/QVCursors.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"

#include <QLabel>

namespace {
template <class T> T *Make(QWidget *parent, const char *name) {
  auto *w = new T(parent);
  w->setObjectName(name);
  return w;
}
template <class T> T *Find(const QWidget *w, const char *name) {
  return w->findChild<T *>(name);
}
} // namespace

void MakeBookControls(QWidget &window) {
  QWidget *const self = &window;
  window.setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, QColor(0x3a, 0x22, 0x16));
  window.setPalette(pal);
  window.setAutoFillBackground(true);
  auto *inside = Make<QWidget>(self, "InsidePanel");
  QPalette page = inside->palette();
  page.setColor(QPalette::Window, QColor(0xf4, 0xea, 0xd0));
  inside->setPalette(page);
  inside->setAutoFillBackground(true);
  Make<TQVImageBevel>(inside, "LeftBevel");
  Make<TQVImageBevel>(inside, "CenterBevel");
  Make<TQVImageBevel>(inside, "RightBevel");
  Make<TQVImageMap>(inside, "CenterAp");
  Make<TQVVarImageMap>(inside, "LeftMap");
  for (const char *n : {"FontMap", "ExitMap", "ExitProMap", "SaveMap", "OptionsProMap",
                        "BottomRtMap", "RemStartMap", "RemSoundMap", "RecCtrlMap"})
    Make<TQVImageMap>(inside, n);
  for (const char *n : {"SoundLoopButton", "DiaryAll", "AddressAll", "NotesAll", "HelpAll",
                        "DiaryFind", "AddressFind", "NotesFind", "HelpFind", "NewAddress",
                        "NewNote", "NewRem", "NewPhoto", "RemFind"})
    Make<TQVImageButton>(inside, n);
  for (const char *n :
       {"Image1", "Image2", "Image3", "Image4", "Image5", "Image6", "Image7", "Image10", "Image11"})
    Make<QLabel>(inside, n)->hide();
  Make<TClock>(inside, "ClockInside");
  auto *thn = Make<TQVThnListBox>(inside, "ThnList");
  thn->hide();
  Make<TQVCustomImageList>(self, "ThnIcons")->hide();
  Make<TQVImageMap>(self, "CoverMap");
  Make<TClock>(self, "Clock");
  Make<TQVVarImageMap>(self, "TabMap");
  Make<TQVImageMap>(self, "MoveMap");
  Make<TQVImageBevel>(self, "TabBevel");
  // The pro variants share the places of the plain maps; the plain ones show.
  Find<QWidget>(self, "ExitProMap")->hide();
  Find<QWidget>(self, "OptionsProMap")->hide();
  for (const char *n : {"RemStartMap", "RemSoundMap", "RecCtrlMap", "SoundLoopButton", "AddressAll",
                        "NotesAll", "HelpAll", "AddressFind", "NotesFind", "HelpFind", "NewAddress",
                        "NewNote", "NewRem", "NewPhoto", "RemFind"})
    Find<QWidget>(self, n)->hide();
}

TQVBookPreview::TQVBookPreview(QWidget *parent) : QWidget(parent) {
  setObjectName("MainForm");
  MakeBookControls(*this);
  SetOpen(false);
}

void TQVBookPreview::AddAreas(std::span<const TQVHotArea> areas) {
  AddHotAreas(*this, areas);
}

void TQVBookPreview::SetOpen(bool open) {
  open_ = open;
  resize(open ? 640 : 320, 480);
  ArrangeBook(*this, open);
}

void ArrangeBook(QWidget &window, bool open) {
  QWidget *const self = &window;
  const int W = window.width(), H = window.height();
  auto *tab = Find<QWidget>(self, "TabMap");
  auto *move = Find<QWidget>(self, "MoveMap");
  auto *tabBevel = Find<QWidget>(self, "TabBevel");
  tab->move(W - tab->width(), 0);
  move->move(W - tab->width(), H - move->height());
  tabBevel->setGeometry(W - tab->width(), tab->height(), tab->width(),
                        H - tab->height() - move->height() + 2);
  move->raise();
  auto *inside = Find<QWidget>(self, "InsidePanel");
  Find<QWidget>(self, "CoverMap")->setVisible(!open);
  Find<QWidget>(self, "Clock")->setVisible(!open);
  inside->setVisible(open);
  if (auto *cover = Find<QWidget>(self, "CoverMap")) cover->move(0, 0);
  if (auto *clock = Find<QWidget>(self, "Clock")) clock->move(78, 418);
  if (!open) return;
  inside->setGeometry(0, 0, W - tab->width(), H);
  const int leftW = (W - 24) / 2;
  auto *lb = Find<QWidget>(inside, "LeftBevel");
  auto *cb = Find<QWidget>(inside, "CenterBevel");
  auto *rb = Find<QWidget>(inside, "RightBevel");
  lb->setGeometry(0, 0, leftW, H);
  cb->setGeometry(leftW, 0, 24, H);
  rb->setGeometry(leftW + 24, 0, inside->width() - leftW - 24, H);
  auto *ap = Find<QWidget>(inside, "CenterAp");
  ap->move(cb->x(), (H - ap->height() - 178) / 2 + 59);
  Find<QWidget>(inside, "LeftMap")->move(2, 40);
  auto *font = Find<QWidget>(inside, "FontMap");
  font->move(rb->x() + 24, 12);
  Find<QWidget>(inside, "SaveMap")->move(rb->x() + 24, H - 102);
  auto *exit = Find<QWidget>(inside, "ExitMap");
  exit->move(rb->x() + 24, H - 80);
  Find<QWidget>(inside, "ExitProMap")->move(exit->pos());
  Find<QWidget>(inside, "OptionsProMap")->move(exit->x(), H - 102);
  auto *bottom = Find<QWidget>(inside, "BottomRtMap");
  bottom->move(rb->x() + 6, H - bottom->height());
  Find<QWidget>(inside, "ClockInside")->move(rb->x() + 63, H - 54);
  // The diary's buttons under its page.
  Find<QWidget>(inside, "DiaryAll")->move(60, H - 128);
  Find<QWidget>(inside, "DiaryFind")->move(90, H - 128);
  for (const char *n : {"CenterAp", "LeftMap", "FontMap", "SaveMap", "ExitMap", "BottomRtMap",
                        "ClockInside", "DiaryAll", "DiaryFind"})
    Find<QWidget>(inside, n)->raise();
}

TQVClockPreview::TQVClockPreview(QWidget *parent) : QWidget(parent) {
  setObjectName("ClockForm");
  Make<TQVImageMap>(this, "ClockOnlyMap");
  Make<TClock>(this, "Clock")->move(57, 12);
  Make<QLabel>(this, "AlarmImage")->hide();
  Make<QLabel>(this, "AudioOffImage")->hide();
  resize(268, 66);
}

void TQVClockPreview::AddAreas(std::span<const TQVHotArea> areas) {
  AddHotAreas(*this, areas);
}

void TQVClockPreview::Arrange() {
  auto *map = Find<QWidget>(this, "ClockOnlyMap");
  resize(map->size());
  Find<QWidget>(this, "Clock")->raise();
}

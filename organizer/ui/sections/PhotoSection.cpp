// The photo album section.
#include "organizer/ui/sections/PhotoSection.h"

#include "notebook/qt/NbThnModule.h"
#include "organizer/core/Settings.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVCtrl.h"
#include "skin/qt/QVImageCtrl.h"

#include <QLabel>
#include <QScrollArea>
#include <algorithm>

TPhotoSection::TPhotoSection(const TSectionContext &context, QObject *parent)
    : TBookSection(parent), context_(context) {
  panel_ = MakeNamed<QWidget>(context_.Pages, "PhotoPanel");
  panel_->hide();
  thumbnailList_ = FindNamed<TQVThnListBox>(context_.Pages, "ThnList");
  thumbnailList_->setParent(panel_);
  thumbnailList_->show();
  thumbnails_ = std::make_unique<TQVThumbnailList>();
  thumbnailList_->Images = thumbnails_.get();
  scroll_ = MakeNamed<QScrollArea>(panel_, "ScrollBox1");
  auto *image = MakeNamed<QLabel>(nullptr, "PhotoImage");
  scroll_->setWidget(image);
  scroll_->setFrameShape(QFrame::NoFrame);
  editor_ = MakeNamed<TQVRichEditOLE>(panel_, "PhotoRichEdit");
  editor_->setFrameShape(QFrame::NoFrame);
  auto *newPhoto = FindNamed<QWidget>(context_.Pages, "NewPhoto");
  newPhoto->setParent(panel_);
  newPhoto->show();

  module_ = new TNbThnModule(this);
  module_->setObjectName("NbPhoto");
  module_->TitleFormat = std::string(1, 'i'); // listed by its id
  module_->AutoNewEntry = false;
  module_->SearchKeywords = nbsExact;
  module_->SetLocationHint(true);
  module_->Image = image;
  module_->ScrollBox = scroll_;
  module_->ThnList = thumbnails_.get();
  module_->DataDirectory = context_.DataDir;
  module_->SetSearchBox(thumbnailList_);
  module_->SetNbEdit(editor_);
}

TPhotoSection::~TPhotoSection() {
  // The module still reaches the list and the thumbnails while it goes.
  delete module_;
  thumbnailList_->Images = nullptr;
}

TNbModule *TPhotoSection::Module() const {
  return module_;
}

void TPhotoSection::Load() {
  module_->DataDirectory = context_.DataDir;
  module_->LoadFromFile(context_.DataDir + "photo.dat");
}

bool TPhotoSection::IsOpen() const {
  return panel_->isVisibleTo(context_.Pages);
}

void TPhotoSection::Open() {
  if (IsOpen()) return;
  panel_->show();
  module_->ShowCurrent();
  module_->SetEditVisible(true);
}

void TPhotoSection::Close() {
  if (!IsOpen()) return;
  Save();
  panel_->hide();
}

bool TPhotoSection::Save() {
  if (!module_->Loaded()) return true;
  return module_->SaveToFile(context_.DataDir + "photo.dat", false);
}

// The thumbnails take the left page; the picture and its caption the right.
void TPhotoSection::Layout(const TBookPageLayout &layout) {
  panel_->setGeometry(layout.Spread);
  const int height = panel_->height();
  thumbnailList_->setGeometry(4, 4, std::min(layout.LeftPageWidth, panel_->width() - 8),
                              height - 8);
  const int x = layout.RightText.x() - layout.Spread.x();
  const int width = layout.RightText.width();
  const int pictureHeight = std::min(height - 8, (height * 2) / 3);
  scroll_->setGeometry(x, 4, width, pictureHeight);
  editor_->setGeometry(x, pictureHeight + 8, width, height - pictureHeight - 12);
}

void TPhotoSection::ApplySettings(const TPwSettings &settings) {
  const QFont font = ApplyEditorFont(*editor_, settings);
  module_->DefaultFont = TNbDefaultFont{font, settings.REFont.Color};
  module_->DeleteConfirmation = settings.DeleteConfirmation;
  module_->SetBestFit(settings.ImageBestFit);
  SetWordWrap(settings.WordWrap);
}

void TPhotoSection::SetWordWrap(bool on) {
  ApplyWordWrap(*editor_, on);
}

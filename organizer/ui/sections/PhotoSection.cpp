// The photo album section.
#include "organizer/ui/sections/PhotoSection.h"

#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "notebook/qt/NbPicture.h"
#include "notebook/qt/NbThnModule.h"
#include "organizer/core/DataFolder.h"
#include "organizer/core/Settings.h"
#include "organizer/ui/PhotoFullForm.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVCtrl.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <algorithm>

TPhotoSection::TPhotoSection(const TSectionContext &context, QObject *parent)
    : TBookSection(parent), context_(context) {
  panel_ = MakeNamed<QWidget>(context_.Pages, "PhotoPanel");
  panel_->hide();
  // The thumbnail column | Splitter1 | the picture over Splitter2 over the caption.
  split_ = MakeNamed<QSplitter>(panel_, "PhotoSplit");
  // These two panes are created without a parent; addWidget below moves them into split_, left
  // then right.
  right_ = MakeNamed<QSplitter>(nullptr, "PhotoRight");
  right_->setOrientation(Qt::Vertical);
  left_ = MakeNamed<QWidget>(nullptr, "PhotoLeft");
  left_->setMinimumWidth(1);
  split_->addWidget(left_);
  split_->addWidget(right_);
  // Both splitters get a fixed handle width and cannot collapse a pane to zero. Any drag of either
  // handle sets splitMoved_, so from then on Layout keeps the user's sizes instead of the page
  // defaults, and the thumbnail column is placed again at once.
  for (QSplitter *splitter : {split_, right_}) {
    splitter->setHandleWidth(7);
    splitter->setChildrenCollapsible(false);
    splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: silver; }"));
    connect(splitter, &QSplitter::splitterMoved, this, GuardSlot([this] {
              splitMoved_ = true;
              SplitterMoved();
            }));
  }
  // Handle 1 is the one between the two panes (a QSplitter's handle 0 is never shown). It exists
  // only after both widgets are added, so this line must follow addWidget.
  split_->handle(1)->setObjectName("Splitter1");
  // The filter places the column's children again on every resize of left_, not only on splitter
  // drags (see eventFilter).
  left_->installEventFilter(this);
  // The list and the "New" map belong to the pages and are moved into the column. The list draws
  // from thumbnails_, which this section owns; the destructor clears that pointer again.
  thumbnailList_ = FindNamed<TQVThnListBox>(context_.Pages, "ThnList");
  thumbnailList_->setParent(left_);
  thumbnailList_->show();
  // Thumbnails only, 88 pixels a row.
  thumbnailList_->ShowName = false;
  thumbnailList_->ThnNameStyle = TThnNameStyle::tnFile;
  thumbnailList_->SetItemHeight(88);
  thumbnails_ = std::make_unique<TQVThumbnailList>();
  thumbnailList_->Images = thumbnails_.get();
  scroll_ = MakeNamed<QScrollArea>(nullptr, "ScrollBox1");
  scroll_->setMinimumHeight(1);
  auto *image = MakeNamed<QLabel>(nullptr, "PhotoImage");
  scroll_->setWidget(image);
  scroll_->setFrameShape(QFrame::NoFrame);
  editor_ = MakeNamed<TQVRichEditOLE>(nullptr, "PhotoRichEdit");
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->setMinimumHeight(1);
  right_->addWidget(scroll_);
  right_->addWidget(editor_);
  right_->handle(1)->setObjectName("Splitter2");
  new_ = FindNamed<TQVCustomImageMap>(context_.Pages, "NewPhoto");
  new_->setParent(left_);
  new_->show();
  progress_ = MakeNamed<QProgressBar>(left_, "PhotoProgress");
  progress_->hide();

  // The module has this section as its Qt parent, but the destructor deletes it explicitly and
  // earlier, while thumbnails_ still exists.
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
  module_->Progress = progress_;
  settings_ = context_.Settings;

  connect(new_, &TQVCustomImageMap::OnMapClick, this, GuardSlot([this] {
            new_->SetAreaStateByName("button", TAreaState::arsOff); // a command
            AddPhotos();
          }));
  // The picture's menu, also by its keys while the album shows.
  menu_ = new QMenu(scroll_);
  menu_->setObjectName("ScrollPopUp");
  fullAction_ = menu_->addAction(QStringLiteral("Toggle Full Screen"));
  fullAction_->setObjectName("actPhotoFull");
  fullAction_->setShortcut(QKeySequence(Qt::Key_F9));
  bestFitAction_ = menu_->addAction(QStringLiteral("Toggle Best Fit"));
  bestFitAction_->setObjectName("actBestFit");
  bestFitAction_->setShortcut(QKeySequence(Qt::Key_F10));
  bestFitAction_->setCheckable(true);
  for (QAction *action : {fullAction_, bestFitAction_}) {
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    panel_->addAction(action);
  }
  connect(fullAction_, &QAction::triggered, this, GuardSlot([this] { ShowFullScreen(); }));
  connect(bestFitAction_, &QAction::triggered, this, GuardSlot([this] { ToggleBestFit(); }));
  scroll_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(scroll_, &QWidget::customContextMenuRequested, this, GuardSlot([this](const QPoint &at) {
            // Full screen is offered only while the label holds a picture, the same test
            // ShowFullScreen makes.
            fullAction_->setEnabled(module_->Image && !module_->Image->pixmap().isNull());
            menu_->popup(scroll_->mapToGlobal(at));
          }));
}

bool TPhotoSection::AddPhotos() {
  // Nothing is asked for when no album is loaded or it is read-only. The context's own file
  // question, when set, takes the place of the Qt dialog, and an empty choice returns false.
  if (!module_->Loaded() || module_->ReadOnly) return false;
  const std::string caption = "Add Photos";
  const std::string filter =
      "Pictures (*.jpg *.jpeg *.png *.bmp *.gif *.JPG *.JPEG *.PNG *.BMP *.GIF);;All files (*)";
  std::vector<std::string> files;
  if (context_.AskOpenFiles) {
    files = context_.AskOpenFiles(caption, filter);
  } else {
    for (const QString &file : QFileDialog::getOpenFileNames(
             panel_->window(), AnsiToQString(caption), QString(), AnsiToQString(filter)))
      files.push_back(QStringToAnsi(file));
  }
  if (files.empty()) return false;
  // One photo at a time; their thumbnails are made meanwhile off the window
  // thread (the album's own bar shows how far), and only the last photo's
  // picture is shown.
  QProgressDialog progress(QStringLiteral("Adding photos..."), QStringLiteral("Cancel"), 0,
                           int(files.size()), panel_->window());
  progress.setWindowModality(Qt::WindowModal);
  // The dialog shows only if adding takes longer than 400 ms. Cancel is checked before each file,
  // so the file being added is always finished.
  progress.setMinimumDuration(400);
  // Clears the callback, which refers to the loop's current file, and ends adding mode. It runs on
  // the normal path and before an exception is rethrown, so the module is never left in adding
  // mode.
  const auto done = [this] {
    module_->OnNewPhoto = nullptr;
    module_->SetAddingPhotos(false);
  };
  module_->SetAddingPhotos(true);
  int added = 0;
  try {
    for (const std::string &file : files) {
      if (progress.wasCanceled()) break;
      // NewEntryCommand takes the file name for this entry from OnNewPhoto. The lambda holds a
      // reference to file that is valid only in this iteration.
      module_->OnNewPhoto = [&file] { return file; };
      module_->NewEntryCommand();
      // With three files and Cancel pressed after the first, added ends at 1 and the result is
      // true.
      progress.setValue(++added);
    }
  } catch (...) {
    done();
    throw;
  }
  done();
  return added > 0;
}

void TPhotoSection::ToggleBestFit() {
  // The check mark and the setting read the value back from the module rather than the flipped
  // one, so they show what the module actually holds.
  module_->SetBestFit(!module_->BestFit());
  bestFitAction_->setChecked(module_->BestFit());
  if (settings_) settings_->ImageBestFit = module_->BestFit();
}

void TPhotoSection::ShowFullScreen() {
  if (!IsOpen() || !module_->Image || module_->Image->pixmap().isNull()) return;
  const auto *photo =
      dynamic_cast<const TNbThnObject *>(module_->DataList().FindEntryById(module_->CurrentId()));
  if (!photo) return;
  // The picture is read again from the photo's file, not taken from the label's pixmap. The 80×80
  // gray image goes along as the fallback.
  const QImage picture = NbLoadPicture(AnsiToQString(module_->PicturePath(*photo)));
  QImage fallback(80, 80, QImage::Format_RGB32);
  fallback.fill(Qt::darkGray);
  // full_ is a QPointer, so a form deleted elsewhere reads as null and is made again here. Without
  // a screen, a 1024×768 area is used.
  if (!full_) full_ = new TPhotoFullForm(panel_->window());
  const QScreen *screen = panel_->screen();
  full_->ShowPicture(picture, fallback, screen ? screen->geometry() : QRect(0, 0, 1024, 768));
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
  // The password is set before the file is read.
  UseDataPassword(*module_, context_);
  module_->LoadFromFile(context_.DataDir + kPhotoFile);
}

bool TPhotoSection::IsOpen() const {
  // Visibility is measured relative to the pages, so the section counts as open even while the
  // main window itself is hidden.
  return panel_->isVisibleTo(context_.Pages);
}

void TPhotoSection::Open() {
  if (IsOpen()) return;
  panel_->show();
  // The data file is synced before the current entry is shown, so the entry comes from what was
  // synced.
  SyncWithDataFile(*module_, context_, context_.DataDir + kPhotoFile);
  module_->ShowCurrent();
  module_->SetEditVisible(true);
}

void TPhotoSection::Close() {
  if (!IsOpen()) return;
  Save();
  panel_->hide();
}

bool TPhotoSection::Save() {
  // With nothing loaded there is nothing to write, and that counts as success.
  if (!module_->Loaded()) return true;
  UseDataPassword(*module_, context_);
  return module_->SaveToFile(context_.DataDir + kPhotoFile, false);
}

// At first the thumbnails take the left page, the picture and its caption the
// right; once the user moved a splitter, a new layout keeps the places, with
// the thumbnail column at most the panel's width - 8 and the picture box at
// most its height - 8.
void TPhotoSection::Layout(const TBookPageLayout &layout) {
  panel_->setGeometry(layout.Spread);
  const int width = panel_->width(), height = panel_->height();
  split_->setGeometry(0, 0, width, height);
  const int handle = split_->handleWidth();
  // The default column reaches from the spread's left edge to the right text, less one handle:
  // Spread x 0, RightText x 400 and handle 7 give 393.
  int column = layout.RightText.x() - layout.Spread.x() - handle;
  // The default picture is two thirds of the height, at most height − 8: a height of 600 gives
  // 400, a height of 9 gives 1.
  int picture = std::min(height - 8, (height * 2) / 3);
  if (splitMoved_) {
    // value(0, …) falls back to the default when a splitter reports no sizes.
    column = split_->sizes().value(0, column);
    picture = right_->sizes().value(0, picture);
  }
  // std::max keeps the upper bound at least 1, so clamp always gets a valid range. A width of 5
  // gives a range of [1, 1].
  column = std::clamp(column, 1, std::max(1, width - 8));
  picture = std::clamp(picture, 1, std::max(1, height - 8));
  // The second pane takes what is left after the first pane and the handle, and never less than 1.
  split_->setSizes({column, std::max(1, width - column - handle)});
  right_->setSizes({picture, std::max(1, height - picture - handle)});
  PlaceLeft();
}

void TPhotoSection::PlaceLeft() {
  const int width = left_->width(), height = left_->height();
  new_->move(4, 4);
  const int top = 4 + new_->height() + 4;
  // The list is 10 pixels narrower than the column. A column of 10 pixels or less gets its full
  // width at x 0: width 200 gives a 190 list at x 4, width 8 gives an 8 list at x 0.
  const int listWidth = width > 10 ? width - 10 : width;
  thumbnailList_->setGeometry(std::min(4, width - listWidth), top, listWidth,
                              std::max(1, height - top - 20));
  progress_->setGeometry(4, height - 18, listWidth, 14);
  // One list column per 110 pixels after a 4-pixel margin, at least one: a 234-pixel list gives 2
  // columns.
  const int columns = (listWidth - 4) / 110;
  thumbnailList_->SetColumns(columns > 0 ? columns : 1);
}

void TPhotoSection::SplitterMoved() {
  PlaceLeft();
  // Only a fitted picture depends on the box size, and only an existing current entry is shown
  // again.
  if (module_->BestFit() && !module_->CurrentId().empty()) module_->ShowCurrent();
}

bool TPhotoSection::eventFilter(QObject *watched, QEvent *event) {
  // The base filter still sees the event, so the resize is not swallowed.
  if (watched == left_ && event->type() == QEvent::Resize) Guarded([this] { PlaceLeft(); });
  return TBookSection::eventFilter(watched, event);
}

void TPhotoSection::ApplySettings(const TPwSettings &settings) {
  const QFont font = ApplyEditorFont(*editor_, settings);
  module_->DefaultFont = TNbDefaultFont{font, settings.REFont.Color};
  module_->DeleteConfirmation = settings.DeleteConfirmation;
  // The check mark follows the saved setting, so the menu matches the module from the start.
  module_->SetBestFit(settings.ImageBestFit);
  bestFitAction_->setChecked(settings.ImageBestFit);
  SetWordWrap(settings.WordWrap);
}

void TPhotoSection::SetWordWrap(bool on) {
  ApplyWordWrap(*editor_, on);
}

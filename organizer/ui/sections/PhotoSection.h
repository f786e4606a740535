// The photo album: thumbnails on the left page, the picture and its caption on
// the right. Its tab is the "photo" area of the left map. "New" adds pictures
// (several at once, with a progress bar); the picture's menu and F9 and F10
// show it full screen and toggle fitting it into its box. Deleting a photo
// never touches the picture's file.
#pragma once

#include "organizer/ui/PhotoFullForm.h"
#include "organizer/ui/sections/BookSection.h"

#include <QPointer>
#include <memory>

class QAction;
class QMenu;
class QProgressBar;
class QScrollArea;
class QSplitter;
class TPhotoFullForm;
class TQVCustomImageMap;
class TNbThnModule;
class TQVRichEditOLE;
class TQVThnListBox;
class TQVThumbnailList;

class TPhotoSection : public TBookSection {
  Q_OBJECT
public:
  explicit TPhotoSection(const TSectionContext &context, QObject *parent = nullptr);
  ~TPhotoSection() override;

  std::string TabMap() const override { return "LeftMap"; }
  std::string Name() const override { return "photo"; }
  void Load() override;
  void Open() override;
  void Close() override;
  bool Save() override;
  bool IsOpen() const override;
  void Layout(const TBookPageLayout &layout) override;
  void ApplySettings(const TPwSettings &settings) override;
  void SetWordWrap(bool on) override;
  TQVRichEditOLE *Editor() const override { return editor_; }
  TNbModule *Module() const override;

  // "New": asks for pictures and adds each as a photo; false when none was
  // added.
  bool AddPhotos();
  // F10, the menu: fitting on and off (the setting follows).
  void ToggleBestFit();
  // F9, the menu: the current picture full screen; nothing without one.
  void ShowFullScreen();
  TPhotoFullForm *FullScreen() const { return full_; }
  // The splitters between the thumbnails and the picture ("Splitter1") and
  // between the picture and its caption ("Splitter2").
  QSplitter *ThumbnailSplitter() const { return split_; }
  QSplitter *PictureSplitter() const { return right_; }
  QMenu *PictureMenu() const { return menu_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // Places "New", the thumbnails and the progress bar in the thumbnail column,
  // with as many list columns as its width holds.
  void PlaceLeft();
  // A splitter moved: a fitted picture fits its new box.
  void SplitterMoved();

  TSectionContext context_;
  QWidget *panel_;
  QSplitter *split_, *right_;
  QWidget *left_;
  bool splitMoved_ = false; // the user placed the splitters: layouts keep them
  TQVThnListBox *thumbnailList_;
  QScrollArea *scroll_;
  TQVRichEditOLE *editor_;
  std::unique_ptr<TQVThumbnailList> thumbnails_;
  TNbThnModule *module_;
  TQVCustomImageMap *new_;
  QProgressBar *progress_;
  QMenu *menu_;
  QAction *fullAction_, *bestFitAction_;
  QPointer<TPhotoFullForm> full_;
  TPwSettings *settings_ = nullptr;
};

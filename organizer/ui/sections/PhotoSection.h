// The photo album: thumbnails on the left page, the picture and its caption on
// the right. Its tab is the "photo" area of the left map.
#pragma once

#include "organizer/ui/sections/BookSection.h"

#include <memory>

class QScrollArea;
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

private:
  TSectionContext context_;
  QWidget *panel_;
  TQVThnListBox *thumbnailList_;
  QScrollArea *scroll_;
  TQVRichEditOLE *editor_;
  std::unique_ptr<TQVThumbnailList> thumbnails_;
  TNbThnModule *module_;
};

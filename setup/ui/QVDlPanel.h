// TQVDlPanel: one catalogue item in its page: the picture in a bevelled
// frame, the title in bold, the description wrapped below it (the panel
// grows to hold it), and the links "Read more ..." (the item's information
// page) and "Download (x.xx MB)".
#pragma once

#include "setup/catalogue/QVDlContents.h"
#include "setup/ui/QVPanelsBox.h"

class QLabel;

class TQVDlPanel : public TQVIdxPanel {
  Q_OBJECT
public:
  explicit TQVDlPanel(TQVDlContents item, QWidget *parent = nullptr);

  const TQVDlContents &Item() const { return item_; }
  bool HasPicture() const { return hasPicture_; }
  QLabel *ReadMoreLink() const { return readMore_; }
  QLabel *DownloadLink() const { return download_; }
  int HeightForWidth(int width) const override;

signals:
  // The download link was clicked.
  void DownloadClicked(TQVDlPanel *sender);

protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  int Scaled(int pixels) const;
  int TextLeft() const;
  void Lay(int width);

  TQVDlContents item_;
  bool hasPicture_ = false;
  QFrame *frame_;
  QLabel *picture_, *title_, *description_, *readMore_, *download_;
};

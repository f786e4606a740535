// TPhotoFullForm: the photo album's full-screen view. A borderless black
// window over the whole screen with the picture in its middle: at its own
// size when it fits, else scaled down into the screen keeping its shape. A
// click, F9 or Escape closes it. It frees itself when closed.
#pragma once

#include <QWidget>

class QImage;
class QLabel;

class TPhotoFullForm : public QWidget {
  Q_OBJECT
public:
  explicit TPhotoFullForm(QWidget *parent = nullptr);
  // Shows the picture over the screen's geometry (a null picture shows the
  // fallback instead).
  void ShowPicture(const QImage &picture, const QImage &fallback, const QRect &screen);
  QLabel *Image() const { return image_; }

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  QLabel *image_;
};

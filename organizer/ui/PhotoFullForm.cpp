// The photo album's full-screen view.
#include "organizer/ui/PhotoFullForm.h"

#include "organizer/core/Settings.h"

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>

// A frameless top-level window; WA_DeleteOnClose frees it on every close, whether by click, F9 or
// Escape.
TPhotoFullForm::TPhotoFullForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName("PhotoFullForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromLatin1(kPwApplicationTitle));
  // A black, self-filled background, so the space around a smaller picture shows black.
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  image_ = new QLabel(this);
  image_->setObjectName("Image1");
  image_->setAlignment(Qt::AlignCenter);
}

void TPhotoFullForm::ShowPicture(const QImage &picture, const QImage &fallback,
                                 const QRect &screen) {
  const QImage &shown = picture.isNull() ? fallback : picture;
  setGeometry(screen);
  image_->setGeometry(0, 0, screen.width(), screen.height());
  // Scales only a picture wider or taller than the screen. For example, 4000x3000 on 1920x1080
  // becomes 1440x1080, which the label centres.
  const bool fits = shown.width() <= screen.width() && shown.height() <= screen.height();
  image_->setPixmap(QPixmap::fromImage(
      fits ? shown : shown.scaled(screen.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  // Raised and activated so that it receives the keys that close it.
  show();
  raise();
  activateWindow();
}

void TPhotoFullForm::mousePressEvent(QMouseEvent *) {
  close();
}

void TPhotoFullForm::keyPressEvent(QKeyEvent *event) {
  // Other keys go to QWidget's handler.
  if (event->key() == Qt::Key_F9 || event->key() == Qt::Key_Escape)
    close();
  else
    QWidget::keyPressEvent(event);
}

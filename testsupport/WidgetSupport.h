// Mouse events delivered to widgets through the application, as the platform
// would, and a grab of what a widget paints.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

inline void Mouse(QWidget *w, QEvent::Type type, QPoint at,
                  Qt::MouseButton button = Qt::LeftButton) {
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons(Qt::NoButton);
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
inline void Press(QWidget *w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
  Mouse(w, QEvent::MouseButtonPress, at, b);
}
inline void Release(QWidget *w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
  Mouse(w, QEvent::MouseButtonRelease, at, b);
}
inline void Move(QWidget *w, QPoint at) {
  Mouse(w, QEvent::MouseMove, at, Qt::NoButton);
}
inline void Click(QWidget *w, QPoint at) {
  Press(w, at);
  Release(w, at);
}
inline QRgb PixelAt(QWidget *w, QPoint at) {
  return w->grab().toImage().pixel(at);
}

// Tests that link qv_testsupport write into the build's screenshots folder;
// others into one beside them.
#ifndef QV_SCREENSHOT_DIR
#define QV_SCREENSHOT_DIR "screenshots"
#endif

// Writes what the window paints to screenshots/<name>.png in the build, for a
// person to look at; false when it could not be written.
inline bool WriteScreenshot(QWidget &window, const char *name) {
  const QString folder = QStringLiteral(QV_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  return window.grab().save(folder + QLatin1Char('/') + QLatin1String(name) +
                            QStringLiteral(".png"));
}

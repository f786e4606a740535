// Mouse events delivered to widgets through the application, as the platform
// would, a grab of what a widget paints, waiting while events run, and a
// window's parts found by their object names.
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>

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

// Runs events (deferred deletes included) for at least ms milliseconds; with
// 0, once.
inline void Settle(int ms = 0) {
  QElapsedTimer timer;
  timer.start();
  do {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (timer.elapsed() < ms);
}
// Runs events until done() holds; false when ms milliseconds passed first.
inline bool WaitFor(const std::function<bool()> &done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    Settle();
  }
  return true;
}

// A window's part by its object name, as a test finds what a person sees:
// the windows keep their widgets to themselves. Raises when there is none.
template <class T> T *Part(QWidget *window, const char *name) {
  T *part = window->findChild<T *>(QString::fromLatin1(name));
  if (!part) throw std::runtime_error(window->objectName().toStdString() + " has no " + name);
  return part;
}

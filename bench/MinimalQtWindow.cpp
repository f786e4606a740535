// The yardstick for the organizer's start-up: the least a Qt Widgets program
// does to show one window (the size of the clock window), then it ends.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(268, 66);
  window.show();
  QTimer::singleShot(0, &app, &QCoreApplication::quit);
  return app.exec();
}

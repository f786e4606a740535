// The QApplication of the widget tests, made before any test runs, on the
// offscreen platform (also when the test list is read at build time).
#include <QApplication>
#include <cstdlib>

namespace {
QApplication *MakeApp() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "skin_tests";
  static char *argv[] = {name, nullptr};
  return new QApplication(argc, argv);
}
QApplication *const app = MakeApp();
} // namespace

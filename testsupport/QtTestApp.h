// The QApplication of a widget test binary: made once, before any test runs,
// on the offscreen platform (also when the test list is read at build time).
#pragma once

#include <QApplication>
#include <cstdlib>

namespace qvtest {
inline QApplication *MakeTestApp() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "qvtest";
  static char *argv[] = {name, nullptr};
  return new QApplication(argc, argv);
}
inline QApplication *const kTestApp = MakeTestApp();
} // namespace qvtest

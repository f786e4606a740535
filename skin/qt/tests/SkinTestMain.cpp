// The QApplication of the skin widget tests.
#include "testsupport/QtTestApp.h"

// The QApplication of the skin widget tests.
#include "QtTestApp.h"

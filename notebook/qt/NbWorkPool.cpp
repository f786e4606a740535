// The notebook's own thread pool.
#include "notebook/qt/NbWorkPool.h"

#include <QThreadPool>

QThreadPool &NbWorkPool() {
  static QThreadPool pool;
  return pool;
}

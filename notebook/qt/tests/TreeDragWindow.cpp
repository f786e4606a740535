// A folder notebook on a window of its own, for dragging its nodes with a real
// pointer on a real display (tree_drag_e2e.sh). It loads the folder given and
// answers commands on standard input, one a line:
//   where   prints "node CAPTION X Y" for each shown node (the centre of its
//           label, in screen coordinates), then "end", once no button is down
//   save    saves the notebook, prints "tree DUMP" and ends
#include "notebook/qt/NbTreeModule.h"
#include "notebook/qt/tests/TreeNodes.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVCtrl.h"

#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: tree_drag_window FOLDER\n", stderr);
    return 2;
  }
  const std::string folder = argv[1];
  QWidget window;
  window.setWindowTitle("Tree drag");
  auto *tree = new TQVCustomTreeView(&window);
  auto *editor = new TQVRichEditOLE(&window);
  auto *search = new QLineEdit(&window);
  tree->setGeometry(0, 0, 200, 300);
  editor->setGeometry(200, 0, 300, 280);
  search->setGeometry(200, 280, 300, 20);
  tree->SetSortStyle(TQVSortStyle::soFolderAscending);
  TNbTreeModule module;
  module.TitleFormat = "t";
  module.SetNbEdit(editor);
  module.SetSearchTree(tree);
  module.SearchEdit = search;
  window.resize(500, 300);
  window.move(0, 0);
  module.LoadFromFile(folder);
  window.show();

  // Where the nodes are, once no button is down: a drag still going on
  // (its own event loop answers commands too) has moved nothing yet.
  std::function<void()> where = [&] {
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
      QTimer::singleShot(50, &window, where);
      return;
    }
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      const QRect rect = tree->visualItemRect(*it);
      if (rect.isEmpty()) continue; // inside a closed folder
      const QPoint at = tree->viewport()->mapToGlobal(rect.center());
      std::cout << "node " << (*it)->text(0).toStdString() << ' ' << at.x() << ' ' << at.y()
                << '\n';
    }
    std::cout << "end" << std::endl;
  };
  std::string pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      input.setEnabled(false);
      app.exit(1); // standard input closed before "save"
      return;
    }
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string command = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (command == "where") {
        where();
      } else if (command == "save") {
        const bool saved = module.SaveToFile(folder, false);
        std::cout << "tree " << Dump(*tree) << std::endl;
        app.exit(saved ? 0 : 1);
      }
    }
  });
  return app.exec();
}

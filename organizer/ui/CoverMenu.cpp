// The cover's menu.
#include "organizer/ui/CoverMenu.h"

#include "foundation/qt/QVSlotGuard.h"

#include <QAction>
#include <QMenu>

// Each command is moved into its action's slot; an empty command makes its item do nothing.
// DisplayLogoAction finds the actions again later by their object names.
QMenu *MakeCoverMenu(QWidget *parent, TCoverMenuCommands commands) {
  auto *menu = new QMenu(parent);
  menu->setObjectName("CoverPopUp");
  const auto add = [menu](const char *name, const char *text, std::function<void()> command) {
    QAction *action = menu->addAction(QString::fromLatin1(text));
    action->setObjectName(name);
    QObject::connect(action, &QAction::triggered, menu, GuardSlot([command] {
                       if (command) command();
                     }));
    return action;
  };
  // The action is made checkable but left unchecked here; its owner sets the check to show the
  // plate's state.
  add("actDisplayLogo", "Display Cover Logo Plate", std::move(commands.DisplayLogo))
      ->setCheckable(true);
  add("actRunSkinGen", "Change Cover Design", std::move(commands.RunSkinGen));
  add("actDownloadNewSkin", "Download New Skin", std::move(commands.DownloadNewSkin));
  return menu;
}

// Returns null when the menu has no action named "actDisplayLogo".
QAction *DisplayLogoAction(const QMenu &menu) {
  return menu.findChild<QAction *>("actDisplayLogo");
}

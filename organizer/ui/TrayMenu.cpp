// The program's menu and tray icon.
#include "organizer/ui/TrayMenu.h"

#include "foundation/QVRes.h"
#include "foundation/qt/QVSlotGuard.h"

#include <QAction>
#include <QMenu>

// Builds the menu in its order: Open, a separator, the startup toggle, the password change, a
// separator, Exit. Every action only emits a request signal and leaves the work to whoever
// listens.
TTrayMenu::TTrayMenu(QObject *parent) : QObject(parent), menu_(new QMenu) {
  menu_->setObjectName("PopupMenu");
  open_ = menu_->addAction(QStringLiteral("Open"));
  open_->setObjectName("actOpen");
  menu_->addSeparator();
  startup_ = menu_->addAction(QStringLiteral("Run Penwick at Startup"));
  startup_->setObjectName("actStartup");
  startup_->setCheckable(true);
  password_ = menu_->addAction(QString::fromLatin1(RS(RSChangePassword)) + QStringLiteral("..."));
  password_->setObjectName("actChangePassword");
  menu_->addSeparator();
  exit_ = menu_->addAction(QString::fromLatin1(RS(RSExit)));
  exit_->setObjectName("actAppExit");
  // The check follows the setting, which the session flips: a click only asks.
  connect(startup_, &QAction::triggered, this, GuardSlot([this] {
            // A checkable action has already flipped its check by the time triggered fires.
            // Flipping it back keeps the old state until the session calls SetStartupChecked. For
            // example, unchecked, click: Qt checks it, this unchecks it, and the request goes out.
            startup_->setChecked(!startup_->isChecked());
            emit StartupToggleRequested();
          }));
  connect(password_, &QAction::triggered, this,
          GuardSlot([this] { emit PasswordChangeRequested(); }));
  connect(open_, &QAction::triggered, this, GuardSlot([this] { emit OpenRequested(); }));
  connect(exit_, &QAction::triggered, this, GuardSlot([this] { emit ExitRequested(); }));
}

TTrayMenu::~TTrayMenu() {
  // Neither object has a Qt parent, so nothing else deletes them. The icon goes first because it
  // still refers to menu_ as its context menu.
  delete icon_;
  delete menu_;
}

void TTrayMenu::SetStartupChecked(bool on) {
  startup_->setChecked(on);
}

bool TTrayMenu::ShowIcon(const QIcon &icon, const QString &toolTip, bool trayAvailable) {
  // Without a tray no icon is made, and the caller shows the menu with Popup instead.
  if (!trayAvailable) return false;
  // The icon is built and connected once. Later calls only set the tooltip and show it again, so
  // repeated calls add no second connection.
  if (!icon_) {
    icon_ = new QSystemTrayIcon(icon);
    icon_->setObjectName("TrayIcon");
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this,
            GuardSlot([this](QSystemTrayIcon::ActivationReason r) { Activated(r); }));
  }
  icon_->setToolTip(toolTip);
  icon_->show();
  return true;
}

void TTrayMenu::HideIcon() {
  if (icon_) icon_->hide();
}

bool TTrayMenu::IconShown() const {
  return icon_ && icon_->isVisible();
}

void TTrayMenu::Popup(const QPoint &globalPos) {
  menu_->popup(globalPos);
}

void TTrayMenu::Activated(QSystemTrayIcon::ActivationReason reason) {
  // Other reasons, such as the context-menu click, are passed over; the right-click menu comes
  // from setContextMenu.
  if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
    emit OpenRequested();
}

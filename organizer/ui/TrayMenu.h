// The program's menu and its tray icon: "Open", "Run Penwick at Startup",
// "Change Password..." (the data files' password) and "Exit". The tray icon shows it on a right
// click and asks to open the book on a left click or double click. Where the desktop has no tray,
// the clock window and the book show the same menu on a right click, so the program can always be
// ended.
#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QAction;
class QIcon;
class QMenu;
class QPoint;

class TTrayMenu : public QObject {
  Q_OBJECT
public:
  explicit TTrayMenu(QObject *parent = nullptr);
  ~TTrayMenu() override;

  QMenu *Menu() const { return menu_; }
  QAction *OpenAction() const { return open_; }
  QAction *StartupAction() const { return startup_; }
  QAction *PasswordAction() const { return password_; }
  QAction *ExitAction() const { return exit_; }
  void SetStartupChecked(bool on);

  // Adds the icon to the tray when one is there; false (and no icon) when not.
  bool ShowIcon(const QIcon &icon, const QString &toolTip, bool trayAvailable);
  void HideIcon();
  bool IconShown() const;
  QSystemTrayIcon *Icon() const { return icon_; }
  // The menu at a point of the screen (a right click where there is no tray).
  void Popup(const QPoint &globalPos);
  // What the tray reports: a left click or a double click asks to open.
  void Activated(QSystemTrayIcon::ActivationReason reason);

signals:
  void OpenRequested();
  void StartupToggleRequested();
  void PasswordChangeRequested();
  void ExitRequested();

private:
  QMenu *menu_;
  QAction *open_, *startup_, *password_, *exit_;
  QSystemTrayIcon *icon_ = nullptr;
};

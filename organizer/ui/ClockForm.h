// The clock window: the small clock-only window of the program. Borderless and
// always on top, dragged anywhere by its face; its "booklet" area asks to open
// the book again. It is a view of the organizer session (organizer/app), which
// drives its clock, decides when it shows and what closing it does.
#pragma once

#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVSkinLoad.h"

#include <QPoint>
#include <functional>
#include <string>

class QIcon;
class TAppSkin;
class TClock;

// The program's icon: a closed book, drawn so that no file is needed.
QIcon PenwickIcon();

class TClockForm : public TQVClockPreview {
  Q_OBJECT
public:
  explicit TClockForm(QWidget *parent = nullptr);
  ~TClockForm() override;

  // Loads the clock part of the skin (the clock-only map, the alarm pictures,
  // the application skin); clearSkinReminders runs when the skin has no
  // application skin. False when the file cannot be loaded.
  bool LoadSkin(const std::string &programDir, const std::string &skinFile, TAppSkin &appSkin,
                const std::function<void()> &clearSkinReminders);
  const TClockSkinResult &SkinResult() const { return skin_; }
  // After a load: the areas with their hints, the clock's hour form, the
  // window's size.
  void Prepare(bool hours24, bool showHints);
  void SetShowHints(bool show);
  TClock *Clock() const { return clock_; }
  // From now on closing the window closes it (the program ends); before, a
  // close only asks the session to put it away (HideRequested).
  void AllowClose() { closable_ = true; }

signals:
  void BookletClicked();
  // The window manager's close (Alt+F4, the window menu).
  void HideRequested();
  // A right click on the window, at this point of the screen.
  void MenuRequested(QPoint globalPos);

protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void Press(Qt::MouseButton button, QPoint local, QPoint global);
  void DragTo(QPoint local);

  TClock *clock_ = nullptr;
  TClockSkinResult skin_;
  bool closable_ = false;
  bool dragging_ = false;
  QPoint dragStart_;
};

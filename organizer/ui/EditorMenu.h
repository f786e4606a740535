// The context menu the book's editors share ("NbPopupMenu"): "Save Note to
// RTF", "Word Wrap" (Ctrl+W), "Dial" (Ctrl+D), "Find Next" (F3), then Undo,
// Select All, Cut, Copy, Paste, "Paste Special", "Insert Object" and "Object
// Properties". The menu acts on the editor it was opened on; the shortcuts,
// which work anywhere in the book, on the editor that has the focus (else
// the shown section's, which the book supplies).
#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class TQVRichEditOLE;
class TQVRichEditOLEAction;

class TEditorMenu : public QObject {
  Q_OBJECT
public:
  struct THandlers {
    std::function<void(TQVRichEditOLE &editor)> SaveToRtf;
    std::function<void()> ToggleWordWrap;
    std::function<void(const std::string &numberText)> Dial;
    std::function<void()> FindNext;
    // The editor the shortcuts act on when no editor has the focus.
    std::function<TQVRichEditOLE *()> ShownEditor;
  };
  // The shortcuts belong to window.
  TEditorMenu(QWidget *window, THandlers handlers);
  ~TEditorMenu() override;

  // A right click on editor opens the menu for it.
  void Attach(TQVRichEditOLE *editor);
  void SetWordWrapChecked(bool on);
  QMenu *Menu() const { return menu_; }
  // "actSaveToRTF", "actWordWrap", "actDial", "FindNext", or an editing
  // action by its caption; null when there is none.
  QAction *Action(const std::string &name) const;
  // Opens the menu for editor at a point of the screen.
  void PopupFor(TQVRichEditOLE *editor, const QPoint &globalPos);
  // The editor an action now acts on.
  TQVRichEditOLE *Target() const;

private:
  QAction *Add(const char *name, const QString &caption, std::function<void()> effect);

  QWidget *window_;
  THandlers handlers_;
  QMenu *menu_;
  TQVRichEditOLE *menuTarget_ = nullptr; // while the menu is open
  std::vector<TQVRichEditOLEAction *> editing_;
};

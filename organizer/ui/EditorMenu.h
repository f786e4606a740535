// The context menu the book's editors share ("NbPopupMenu"): "Save Note to
// RTF", "Word Wrap" (Ctrl+W), "Dial" (Ctrl+D), "Check Spelling" (Ctrl+S),
// "Thesaurus" (Ctrl+T), "Live Spelling", "Find Next" (F3), then Undo, Select
// All, Cut, Copy, Paste, "Paste Special", "Insert Object" and "Object
// Properties". The menu acts on the editor it was opened on; the shortcuts,
// which work anywhere in the book, on the editor that has the focus (else
// the shown section's, which the book supplies). Opened on a word that live
// spelling underlines, the menu starts with its suggestions, "Ignore All" and
// "Add to Dictionary" (spell/qt/SpellMenu.h).
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class TQVRichEditOLE;
class TQVRichEditOLEAction;
class TSpellMenuItems;
class TSpellService;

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
    std::function<void()> ToggleLiveSpelling;
    // The session's spelling; null: the spelling items do nothing.
    TSpellService *Spelling = nullptr;
  };
  // The shortcuts belong to window.
  TEditorMenu(QWidget *window, THandlers handlers);
  ~TEditorMenu() override;

  // A right click on editor opens the menu for it.
  void Attach(TQVRichEditOLE *editor);
  void SetWordWrapChecked(bool on);
  // Checks "Live Spelling" and switches it on or off in every editor attached.
  void SetLiveSpelling(bool on);
  QMenu *Menu() const { return menu_; }
  // "actSaveToRTF", "actWordWrap", "actDial", "actSpelling",
  // "actThesaurus", "actLiveSpelling", "FindNext", or an editing action by
  // its caption; null when there is none.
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
  std::vector<QPointer<TQVRichEditOLE>> editors_; // attached
  TSpellMenuItems *spellItems_;
};

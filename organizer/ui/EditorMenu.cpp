// The editors' context menu.
#include "organizer/ui/EditorMenu.h"

#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "richedit/qt/QVRichEdActions.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "spell/qt/LiveSpelling.h"
#include "spell/qt/SpellDialog.h"
#include "spell/qt/SpellMenu.h"
#include "spell/qt/ThesaurusDialog.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

// The menu and this object are children of the window, so they are deleted with it. Every action
// acts on Target(), the editor chosen when it runs.
TEditorMenu::TEditorMenu(QWidget *window, THandlers handlers)
    : QObject(window), window_(window), handlers_(std::move(handlers)), menu_(new QMenu(window)),
      spellItems_(new TSpellMenuItems(*menu_)) {
  menu_->setObjectName("NbPopupMenu");
  Add("actSaveToRTF", QStringLiteral("Save Note to RTF"), [this] {
    if (TQVRichEditOLE *editor = Target(); editor && handlers_.SaveToRtf)
      handlers_.SaveToRtf(*editor);
  });
  menu_->addSeparator();
  // Starts checked. SetWordWrapChecked keeps the mark in step with the real setting, since the
  // handler only toggles it.
  QAction *wrap = Add("actWordWrap", QStringLiteral("Word Wrap"), [this] {
    if (handlers_.ToggleWordWrap) handlers_.ToggleWordWrap();
  });
  wrap->setCheckable(true);
  wrap->setChecked(true);
  wrap->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  Add("actDial", QStringLiteral("Dial"), [this] {
    TQVRichEditOLE *editor = Target();
    if (editor && handlers_.Dial)
      handlers_.Dial(QStringToAnsi(editor->textCursor().selectedText()));
  })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  menu_->addSeparator();
  Add("actSpelling", QStringLiteral("Check Spelling"), [this] {
    TQVRichEditOLE *editor = Target();
    if (editor && handlers_.Spelling && !editor->isReadOnly())
      OpenSpellDialog(*editor, *handlers_.Spelling);
  })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Add("actThesaurus", QStringLiteral("Thesaurus"), [this] {
    if (TQVRichEditOLE *editor = Target(); editor && handlers_.Spelling)
      OpenThesaurusDialog(*editor, *handlers_.Spelling);
  })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  QAction *live = Add("actLiveSpelling", QStringLiteral("Live Spelling"), [this] {
    if (handlers_.ToggleLiveSpelling) handlers_.ToggleLiveSpelling();
  });
  live->setCheckable(true);
  // Without a Spelling handler, the three spelling actions stay disabled.
  for (const char *name : {"actSpelling", "actThesaurus", "actLiveSpelling"})
    Action(name)->setEnabled(handlers_.Spelling != nullptr);
  menu_->addSeparator();
  Add("FindNext", QStringLiteral("Find Next"), [this] {
    if (handlers_.FindNext) handlers_.FindNext();
  })->setShortcut(QKeySequence(Qt::Key_F3));
  // These actions are kept in editing_ so that PopupFor can point each one at the right-clicked
  // editor and update its enabled state.
  const std::pair<const char *, TQVRichEditOLEAction *> editing[] = {
      {"Undo", new TactREOUndo(this)},
      {"Select All", new TactREOSelectAll(this)},
      {"Cut", new TactREOCut(this)},
      {"Copy", new TactREOCopy(this)},
      {"Paste", new TactREOPaste(this)},
      {"Paste Special", new TactREOPasteSpecial(this)},
      {"Insert Object", new TactREOInsertObject(this)},
      {"Object Properties", new TactREOObjectProperties(this)}};
  for (const auto &[caption, action] : editing) {
    action->setText(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(caption));
    action->setShortcut(QKeySequence()); // the editor's own keys do these
    menu_->addAction(action);
    editing_.push_back(action);
  }
  // The menu's own shortcuts work anywhere in the book.
  for (QAction *action : {Action("actWordWrap"), Action("actDial"), Action("actSpelling"),
                          Action("actThesaurus"), Action("FindNext")}) {
    // Added to the window, these actions' shortcuts work while the menu is hidden. Save to RTF and
    // Live Spelling get no shortcut here.
    action->setShortcutContext(Qt::WindowShortcut);
    window_->addAction(action);
  }
  connect(menu_, &QMenu::aboutToHide, this, [this] {
    // The actions run after the menu hides: the target is forgotten after them.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // PopupFor may have disabled spelling for a read-only editor, so the state is reset from
          // the handler alone.
          menuTarget_ = nullptr;
          // The shortcuts work again in any editor.
          for (const char *name : {"actSpelling", "actThesaurus"})
            Action(name)->setEnabled(handlers_.Spelling != nullptr);
        },
        Qt::QueuedConnection);
  });
}

TEditorMenu::~TEditorMenu() = default;

// The action belongs to this object. Its object name is the key that Action() looks it up by.
QAction *TEditorMenu::Add(const char *name, const QString &caption, std::function<void()> effect) {
  auto *action = new QAction(caption, this);
  action->setObjectName(QString::fromLatin1(name));
  connect(action, &QAction::triggered, this, GuardSlot([effect = std::move(effect)] { effect(); }));
  menu_->addAction(action);
  return action;
}

// A linear search over the menu's actions by object name; it returns null for an unknown name. The
// callers in this file pass only names added in the constructor.
QAction *TEditorMenu::Action(const std::string &name) const {
  for (QAction *action : menu_->actions())
    if (action->objectName().toStdString() == name) return action;
  return nullptr;
}

void TEditorMenu::SetWordWrapChecked(bool on) {
  Action("actWordWrap")->setChecked(on);
}

// Editors that have been deleted leave null QPointers in the list, and these are skipped.
void TEditorMenu::SetLiveSpelling(bool on) {
  Action("actLiveSpelling")->setChecked(on);
  for (const QPointer<TQVRichEditOLE> &editor : editors_)
    if (editor) ApplyLiveSpelling(*editor, handlers_.Spelling, on);
}

// The right-clicked editor comes first while a menu is in use. Next comes the focused editor, but
// only one in this window, so a shortcut never acts on another window's editor. Last comes the
// shown editor from the handler. The result is null when none of these exists.
TQVRichEditOLE *TEditorMenu::Target() const {
  if (menuTarget_) return menuTarget_;
  if (auto *focused = qobject_cast<TQVRichEditOLE *>(QApplication::focusWidget());
      focused && focused->window() == window_)
    return focused;
  return handlers_.ShownEditor ? handlers_.ShownEditor() : nullptr;
}

// The custom policy replaces Qt's default context menu with this menu. The editor is also recorded
// so SetLiveSpelling can reach it.
void TEditorMenu::Attach(TQVRichEditOLE *editor) {
  editors_.emplace_back(editor);
  editor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(
      editor, &QWidget::customContextMenuRequested, this,
      GuardSlot([this, editor](const QPoint &at) { PopupFor(editor, editor->mapToGlobal(at)); }));
}

void TEditorMenu::PopupFor(TQVRichEditOLE *editor, const QPoint &globalPos) {
  // The right-clicked editor takes the focus, so every action acts on it.
  editor->setFocus(Qt::PopupFocusReason);
  menuTarget_ = editor;
  for (TQVRichEditOLEAction *action : editing_) {
    action->SetControl(editor);
    action->Update();
  }
  // A read-only editor cannot be spell-checked, but it can still open the thesaurus.
  Action("actSpelling")->setEnabled(handlers_.Spelling && !editor->isReadOnly());
  Action("actThesaurus")->setEnabled(handlers_.Spelling != nullptr);
  // The suggestions for the word under the click, where it is underlined.
  const QPoint at = editor->viewport()->mapFromGlobal(globalPos);
  // cursorForPosition needs viewport coordinates, which is why the point is mapped from global
  // coordinates first. popup() does not block; the actions run after the menu hides.
  spellItems_->Prepare(*editor, editor->cursorForPosition(at).position(), handlers_.Spelling);
  menu_->popup(globalPos);
}

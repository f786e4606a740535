// The context menu's spelling items.
#include "spell/qt/SpellMenu.h"

#include "foundation/qt/QVSlotGuard.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "spell/SpellService.h"
#include "spell/qt/LiveSpelling.h"
#include "spell/qt/SpellEditing.h"

#include <QAction>
#include <QMenu>

// The object is parented to the menu, so it is destroyed with the menu, and the menu_ reference
// never outlives it.
TSpellMenuItems::TSpellMenuItems(QMenu &menu) : QObject(&menu), menu_(menu) {}

void TSpellMenuItems::Clear() {
  for (QAction *item : items_) {
    menu_.removeAction(item);
    item->deleteLater(); // it may be the one being triggered
  }
  items_.clear();
}

// Every item goes in before `before`, so items inserted one after another with the same `before`
// stay in call order above it; a null `before` appends at the end of the menu.
QAction *TSpellMenuItems::Insert(const QString &caption, const char *name, QAction *before) {
  auto *item = new QAction(caption, this);
  item->setObjectName(QString::fromLatin1(name));
  menu_.insertAction(before, item);
  items_.push_back(item);
  return item;
}

// Any failed condition leaves the menu with none of these items, because Clear has already run.
void TSpellMenuItems::Prepare(TQVRichEditOLE &editor, int position, TSpellService *spelling) {
  Clear();
  const TLiveSpelling *live = LiveSpellingOf(editor);
  if (!spelling || !live || !live->Enabled() || editor.isReadOnly()) return;
  const QTextCursor word = MisspeltWordAt(*editor.document(), position, *spelling);
  if (word.isNull()) return;
  const QString text = word.selectedText();
  // `first` is taken before anything is inserted, so every spelling item lands above the menu's
  // original first item.
  QAction *first = menu_.actions().isEmpty() ? nullptr : menu_.actions().first();
  QPointer<TQVRichEditOLE> target(&editor);
  QTextDocument *document = editor.document();
  // A word's place moves with edits made while the menu is open.
  const auto replaceWith = [target, document, word](const QString &replacement) {
    // The QPointer check covers an editor destroyed while the menu is open, and the document check
    // covers a document that was swapped.
    if (!target || target->document() != document || target->isReadOnly()) return;
    // A copy of the cursor is made so the same captured word can be replaced again from a fresh
    // copy, and ReplaceKeepingFormat can move it.
    QTextCursor place = word;
    ReplaceKeepingFormat(place, replacement);
    // The editor's cursor ends up right after the replacement.
    target->setTextCursor(place);
  };
  const std::vector<std::u16string> suggestions =
      spelling->Suggest(Utf16View(text), kMenuSuggestions);
  for (const std::u16string &s : suggestions) {
    const QString replacement = ToQString(s);
    connect(Insert(replacement, "spellSuggestion", first), &QAction::triggered, this,
            GuardSlot([replaceWith, replacement] { replaceWith(replacement); }));
  }
  // The disabled placeholder keeps the spelling block visible when there are no suggestions.
  if (suggestions.empty())
    Insert(QStringLiteral("(no suggestions)"), "spellNoSuggestions", first)->setEnabled(false);
  connect(Insert(QStringLiteral("Ignore All"), "actIgnoreAll", first), &QAction::triggered, this,
          GuardSlot([spelling, text] { spelling->IgnoreAll(Utf16View(text)); }));
  connect(Insert(QStringLiteral("Add to Dictionary"), "actAddToDictionary", first),
          &QAction::triggered, this,
          GuardSlot([spelling, text] { spelling->AddToDictionary(Utf16View(text)); }));
  // The separator is inserted last, so it sits between the spelling items and the menu's own
  // items.
  QAction *separator = Insert(QString(), "spellSeparator", first);
  separator->setSeparator(true);
}

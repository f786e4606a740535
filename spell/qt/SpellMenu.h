// The spelling items of an editor's context menu. When the right click lands
// on a word that live spelling underlines, the top of the menu offers its
// suggestions (at most kMenuSuggestions; a click replaces the word, keeping
// its format, as one undo step), "Ignore All", "Add to Dictionary" and a
// separator; the menu's own items follow. Elsewhere, with live spelling off
// or in a read-only editor, the menu shows only its own items.
#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QAction;
class QMenu;
class TQVRichEditOLE;
class TSpellService;

inline constexpr int kMenuSuggestions = 6;

class TSpellMenuItems : public QObject {
  Q_OBJECT
public:
  explicit TSpellMenuItems(QMenu &menu);

  // Puts the items for the word at position (a place in editor's document)
  // on top of the menu, after taking away those of the last opening.
  void Prepare(TQVRichEditOLE &editor, int position, TSpellService *spelling);
  // Takes the items away.
  void Clear();
  // The items now on top of the menu, separator included.
  const std::vector<QAction *> &Items() const { return items_; }

private:
  QAction *Insert(const QString &caption, const char *name, QAction *before);

  QMenu &menu_;
  std::vector<QAction *> items_;
};

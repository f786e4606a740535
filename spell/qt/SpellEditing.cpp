// Spelling's edits.
#include "spell/qt/SpellEditing.h"

#include "spell/SpellService.h"
#include "spell/SpellWords.h"

#include <QTextBlock>
#include <QTextDocument>

#include <vector>

// The view borrows the QString's own UTF-16 buffer without copying, so it stays valid only while
// that QString lives and is not changed; callers keep the QString in a local for as long as they
// use the view.
std::u16string_view Utf16View(const QString &text) {
  return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

// Copies the UTF-16 units into a new QString, so the result does not depend on the view's buffer.
QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

namespace {

// The anchor goes to start and the position to start + length, so after an insertText the cursor
// ends after the new text.
QTextCursor Selected(QTextDocument &document, int start, int length) {
  QTextCursor cursor(&document);
  cursor.setPosition(start);
  cursor.setPosition(start + length, QTextCursor::KeepAnchor);
  return cursor;
}

} // namespace

// Words come from SplitWords on the paragraph that holds position. The break assumes they come in
// ascending Start order. A word counts when Start <= at <= End(), so the place right after its
// last letter still finds it: in "Teh quick brwn fox", positions 10, 12 and 14 give "brwn", but 15
// does not.
QTextCursor MisspeltWordAt(QTextDocument &document, int position, TSpellService &spelling) {
  const QTextBlock block = document.findBlock(position);
  // A position past the end of the document gives an invalid block and so a null cursor.
  if (!block.isValid()) return {};
  const QString text = block.text();
  const std::u16string_view view = Utf16View(text);
  const std::size_t at = std::size_t(position - block.position());
  for (const TSpellWord &word : SplitWords(view)) {
    if (word.Start > at) break;
    if (at > word.End()) continue;
    // The first word that covers the place decides: when it is spelt right, the result is null
    // rather than some later word.
    if (spelling.IsCorrect(view.substr(word.Start, word.Length))) return {};
    return Selected(document, block.position() + int(word.Start), int(word.Length));
  }
  return {};
}

// A selection that spans paragraphs is dropped, and the word at the cursor's moving end is used
// instead, e.g. anchor in "worry" and position in "next" give "next".
QTextCursor WordUnderCursor(const QTextCursor &cursor) {
  if (cursor.hasSelection() && cursor.document()->findBlock(cursor.selectionStart()) ==
                                   cursor.document()->findBlock(cursor.selectionEnd()))
    return cursor;
  QTextCursor result = cursor;
  result.clearSelection();
  const QTextBlock block = cursor.block();
  const QString text = block.text();
  const TSpellWord word =
      WordAt(Utf16View(text), std::size_t(cursor.position() - block.position()));
  // With no word at that place, the result is the cursor at its own position with no selection.
  if (word.Length == 0) return result;
  result.setPosition(block.position() + int(word.Start));
  result.setPosition(block.position() + int(word.End()), QTextCursor::KeepAnchor);
  return result;
}

void ReplaceKeepingFormat(QTextCursor &cursor, const QString &text) {
  if (!cursor.hasSelection()) return;
  // A cursor's format is that of the character before it: the first one's.
  QTextCursor first(cursor.document());
  first.setPosition(cursor.selectionStart() + 1);
  const QTextCharFormat format = first.charFormat();
  // The edit block makes the insertion one undo step. When this runs inside an outer edit block,
  // as in ReplaceEverywhere, Qt merges it into that outer block.
  cursor.beginEditBlock();
  cursor.insertText(text, format);
  cursor.endEditBlock();
}

int ReplaceEverywhere(QTextDocument &document, const QString &word, const QString &replacement) {
  const std::u16string_view wanted = Utf16View(word);
  std::vector<std::pair<int, int>> places; // start, length
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    const std::u16string_view view = Utf16View(text);
    for (const TSpellWord &w : SplitWords(view))
      if (view.substr(w.Start, w.Length) == wanted)
        places.emplace_back(block.position() + int(w.Start), int(w.Length));
  }
  // Returning before beginEditBlock leaves no empty undo step when nothing matches.
  if (places.empty()) return 0;
  QTextCursor group(&document);
  // The outer block gathers every replacement into one undo step.
  group.beginEditBlock();
  // From the end, so that the places before stay where they are.
  for (auto it = places.rbegin(); it != places.rend(); ++it) {
    QTextCursor cursor = Selected(document, it->first, it->second);
    ReplaceKeepingFormat(cursor, replacement);
  }
  group.endEditBlock();
  return int(places.size());
}

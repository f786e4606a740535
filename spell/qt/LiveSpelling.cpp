// Live spelling of an editor.
#include "spell/qt/LiveSpelling.h"

#include "foundation/qt/QVSlotGuard.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "spell/SpellService.h"
#include "spell/SpellWords.h"
#include "spell/qt/SpellEditing.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

// Characters checked before and after the text in view, for the lines only
// partly in view. After a scroll the check runs before the paint, so no
// larger margin is needed; every mark more costs time in each paint.
constexpr int kMarginChars = 300;

bool IsSpaceUnit(char16_t c) {
  return c == u' ' || c == u'\t' || c == 0x2028 || c == 0xA0 || c == 0xFFFC;
}

} // namespace

TLiveSpelling::TLiveSpelling(TQVRichEditOLE &editor, TSpellService &spelling)
    : QObject(&editor), editor_(&editor), editorObject_(&editor),
      viewportObject_(editor.viewport()), spelling_(spelling) {
  setObjectName(QStringLiteral("LiveSpelling"));
  connect(&editor, &TQVRichEditOLE::DocumentReplaced, this, GuardSlot([this] {
    // The old marks belong to the old document.
    editor_->setExtraSelections({});
    WatchDocument();
    ScheduleRefresh();
  }));
  connect(&editor, &QTextEdit::cursorPositionChanged, this, GuardSlot([this] {
    if (lastEditEnd_ >= 0) ScheduleRefresh();
  }));
  for (QScrollBar *bar : {editor.verticalScrollBar(), editor.horizontalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, GuardSlot([this] { ScheduleRefresh(); }));
  editor.installEventFilter(this);
  editor.viewport()->installEventFilter(this);
  listener_ = spelling_.Listen([this] { ScheduleRefresh(); });
  WatchDocument();
}

TLiveSpelling::~TLiveSpelling() {
  // The editor may be half gone already: only the session is told.
  spelling_.Unlisten(listener_);
}

QTextCharFormat TLiveSpelling::MisspeltFormat() {
  QTextCharFormat format;
  format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
  format.setUnderlineColor(QColor(Qt::red));
  return format;
}

void TLiveSpelling::SetEnabled(bool on) {
  enabled_ = on;
  // Switched off, the marks go at once; on, they come with the next events.
  if (Active())
    ScheduleRefresh();
  else
    Refresh();
}

bool TLiveSpelling::Active() const {
  return enabled_ && editor_ && !editor_->isReadOnly();
}

void TLiveSpelling::WatchDocument() {
  disconnect(contentsConnection_);
  document_ = editor_ ? editor_->document() : nullptr;
  lastEditEnd_ = -1;
  if (!document_) return;
  contentsConnection_ = connect(document_, &QTextDocument::contentsChange, this,
                                GuardSlot([this](int from, int, int added) {
                                  lastEditEnd_ = editor_ && editor_->hasFocus() ? from + added : -1;
                                  ScheduleRefresh();
                                }));
}

void TLiveSpelling::ScheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  // Queued behind the edit, ahead of the paint it asked for.
  QMetaObject::invokeMethod(
      this,
      [this] {
        refreshPending_ = false;
        Guarded([this] { Refresh(); });
      },
      Qt::QueuedConnection);
}

void TLiveSpelling::Refresh() {
  if (!editor_ || !document_) return;
  QList<QTextEdit::ExtraSelection> marks;
  if (!Active()) {
    if (!editor_->extraSelections().isEmpty()) editor_->setExtraSelections(marks);
    return;
  }
  // The word that ends at the cursor where the focused editor's last edit
  // ended is being typed.
  const QTextCursor cursor = editor_->textCursor();
  const int typedEnd =
      editor_->hasFocus() && !cursor.hasSelection() && cursor.position() == lastEditEnd_
          ? lastEditEnd_
          : -1;
  if (typedEnd < 0) lastEditEnd_ = -1;
  // The corners of the view, inside the document's margin: a point in the
  // margin of a document still being laid out hits anywhere.
  const QWidget *view = editor_->viewport();
  const int margin = int(document_->documentMargin()) + 1;
  const int top = editor_->cursorForPosition(QPoint(0, margin)).position();
  const int bottom =
      editor_->cursorForPosition(QPoint(view->width() - 1, std::max(margin, view->height() - 1)))
          .position();
  const int from = std::max(0, std::min(top, bottom) - kMarginChars);
  const int to = std::max(top, bottom) + kMarginChars;
  const QTextCharFormat format = MisspeltFormat();
  for (QTextBlock block = document_->findBlock(from); block.isValid() && block.position() <= to;
       block = block.next()) {
    const QString text = block.text();
    const std::u16string_view all = Utf16View(text);
    // The part of a long paragraph near the view, out to whole chunks.
    std::size_t start = std::size_t(std::max(0, from - block.position()));
    std::size_t end = std::min(all.size(), std::size_t(std::max(0, to - block.position())));
    while (start > 0 && !IsSpaceUnit(all[start - 1]))
      --start;
    while (end < all.size() && !IsSpaceUnit(all[end]))
      ++end;
    if (start >= end) continue;
    const std::u16string_view part = all.substr(start, end - start);
    for (const TSpellWord &word : SplitWords(part)) {
      const int at = block.position() + int(start + word.Start);
      if (at + int(word.Length) == typedEnd) continue;
      if (spelling_.IsCorrect(part.substr(word.Start, word.Length))) continue;
      QTextEdit::ExtraSelection mark;
      mark.cursor = QTextCursor(document_);
      mark.cursor.setPosition(at);
      mark.cursor.setPosition(at + int(word.Length), QTextCursor::KeepAnchor);
      mark.format = format;
      marks.append(mark);
    }
  }
  editor_->setExtraSelections(marks);
}

bool TLiveSpelling::eventFilter(QObject *watched, QEvent *event) {
  // Compared as objects: the editor may be on its way out.
  const QEvent::Type type = event->type();
  if (watched == editorObject_ && (type == QEvent::FocusOut || type == QEvent::ReadOnlyChange))
    Guarded([this] { SetEnabled(enabled_); });
  else if (watched == viewportObject_ && (type == QEvent::Resize || type == QEvent::Show))
    Guarded([this] { ScheduleRefresh(); });
  return QObject::eventFilter(watched, event);
}

TLiveSpelling *LiveSpellingOf(const TQVRichEditOLE &editor) {
  return editor.findChild<TLiveSpelling *>(QString(), Qt::FindDirectChildrenOnly);
}

void ApplyLiveSpelling(TQVRichEditOLE &editor, TSpellService *spelling, bool on) {
  TLiveSpelling *live = LiveSpellingOf(editor);
  if (!live) {
    if (!on || !spelling) return;
    live = new TLiveSpelling(editor, *spelling);
  }
  live->SetEnabled(on && spelling);
}

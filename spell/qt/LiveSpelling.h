// Live spelling: the misspelt words of an editor underlined with a red wave
// (QTextCharFormat::SpellCheckUnderline) while the user writes.
//
// The underlines are the editor's extra selections, which only the painting
// sees: the entry's text, its RTF, its undo steps and its modified flag stay
// exactly as they were, the editor sends no change, and the document's layout
// is never redone for them. Live spelling owns the editor's extra selections.
//
// Only the text in view (and a margin around it) is checked, so opening or
// typing in a large entry costs the same as in a small one: the words are
// checked again after each edit, scroll, resize, a new entry (the editor's
// document replaced), and a change of what is correct (Ignore All, Add to
// Dictionary in any editor of the session), once the current event is done.
// The word being typed (it ends at the cursor of the focused editor, where the
// last edit ended) is left alone until the cursor leaves it, so that half a
// word is never marked. A read-only editor shows no underline.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTextCharFormat>

class QTextDocument;
class TQVRichEditOLE;
class TSpellService;

class TLiveSpelling : public QObject {
  Q_OBJECT
public:
  // Belongs to editor; spelling must outlive it.
  TLiveSpelling(TQVRichEditOLE &editor, TSpellService &spelling);
  ~TLiveSpelling() override;

  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  // True when the underlines shown are up to date.
  bool Done() const { return !refreshPending_; }

  // The format that marks a word.
  static QTextCharFormat MisspeltFormat();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool Active() const;
  void WatchDocument();
  void ScheduleRefresh();
  void Refresh();

  QPointer<TQVRichEditOLE> editor_;
  const QObject *editorObject_, *viewportObject_;
  TSpellService &spelling_;
  int listener_ = 0;
  QPointer<QTextDocument> document_;
  QMetaObject::Connection contentsConnection_;
  bool enabled_ = false;
  bool refreshPending_ = false;
  int lastEditEnd_ = -1; // where the last edit in the focused editor ended
};

// Switches live spelling of editor on or off. Made the first time it is
// switched on, as a child of the editor; spelling null switches it off.
void ApplyLiveSpelling(TQVRichEditOLE &editor, TSpellService *spelling, bool on);
// The editor's live spelling, or null when it was never switched on.
TLiveSpelling *LiveSpellingOf(const TQVRichEditOLE &editor);

// What the spelling widget tests share: an editor with a session on the
// installed en_US dictionaries, entries given as RTF, and what live spelling
// underlines as a short text.
#pragma once

#include "richedit/qt/QVRichEdOLE.h"
#include "spell/SpellService.h"
#include "spell/qt/LiveSpelling.h"
#include "spell/tests/SpellTestSupport.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/WidgetSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline std::string EntryRtf(const std::string &body) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 " +
         body + "\\par}";
}

// A named child of a dialog; a failure of the test when there is none.
template <class T> T *Named(const QObject &parent, const char *name) {
  T *child = parent.findChild<T *>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// The words that live spelling marks, "|" between them.
inline std::string Underlined(const QTextEdit &editor) {
  std::string out;
  for (const QTextEdit::ExtraSelection &mark : editor.extraSelections())
    if (mark.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
      out += (out.empty() ? "" : "|") + mark.cursor.selectedText().toStdString();
  return out;
}

// A session on the installed en_US dictionaries (the user's words in words,
// when given) and a shown editor of a book page's size. The session is made
// first, so it outlives the editor.
struct TSpellEditor {
  TempDir dir;
  TSpellService spelling;
  std::unique_ptr<TQVRichEditOLE> editor = std::make_unique<TQVRichEditOLE>();

  explicit TSpellEditor(bool keepWords = false)
      : spelling(EnglishOptions(keepWords ? dir.File("penwick/words.txt") : "")) {
    editor->resize(400, 300);
    editor->show();
  }
  // Loads an entry as a section does and waits until it is checked.
  void Load(const std::string &body, bool live = true) {
    ApplyLiveSpelling(*editor, &spelling, live);
    editor->SetRichText(EntryRtf(body));
    WaitChecked();
  }
  bool WaitChecked() {
    const TLiveSpelling *live = LiveSpellingOf(*editor);
    return WaitFor([live] { return !live || live->Done(); });
  }
  // Selects [start, start + length) of the editor's text.
  void Select(int start, int length = 0) {
    QTextCursor cursor(editor->document());
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
  }
  std::string Text() const { return editor->toPlainText().toStdString(); }
};

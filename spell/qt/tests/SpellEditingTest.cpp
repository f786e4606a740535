// The words spelling edits and its edits: found by place, replaced in their
// own format, everywhere at once, each an undo step.
#include "spell/qt/SpellEditing.h"

#include "spell/qt/tests/SpellWidgetSupport.h"

#include <gtest/gtest.h>

namespace {

// A cursor's format is that of the character before it, so position + 1 reads the character at
// position; >= Bold also counts heavier weights.
bool BoldAt(const QTextDocument &document, int position) {
  QTextCursor cursor(const_cast<QTextDocument *>(&document));
  cursor.setPosition(position + 1);
  return cursor.charFormat().fontWeight() >= QFont::Bold;
}

} // namespace

TEST(SpellEditing, FindsTheMisspeltWordAtAPlace) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  e.Load("Teh quick brwn fox\\par NASA wrod", false);
  // "Teh quick brwn fox\nNASA wrod": brwn at 10..14, wrod at 24..28.
  const std::pair<int, const char *> cases[] = {
      {0, "Teh"},   {3, "Teh"}, {4, ""},  {6, ""},      {10, "brwn"}, {12, "brwn"},
      {14, "brwn"}, {15, ""},   {19, ""}, {26, "wrod"}, {28, "wrod"}, {400, ""}};
  for (const auto &[position, word] : cases) {
    const QTextCursor found = MisspeltWordAt(*e.editor->document(), position, e.spelling);
    EXPECT_EQ(found.selectedText().toStdString(), word) << position;
  }
}

TEST(SpellEditing, TheWordUnderTheCursorOrTheSelection) {
  TQVRichEditOLE editor;
  editor.setPlainText(QStringLiteral("be happy, don't worry\nnext"));
  struct Case {
    const char *name;
    int anchor, position;
    const char *word;
  };
  // In "be happy, don't worry\nnext", "happy" spans 3..8 and "don't" 10..15, "next" starts at 22,
  // and 9 falls between the comma and the space.
  const Case cases[] = {
      {"cursor inside", 5, 5, "happy"},
      {"cursor after", 8, 8, "happy"},
      {"apostrophe word", 12, 12, "don't"},
      {"selection kept", 3, 15, "happy, don't"},
      {"a selection over paragraphs gives the word at the cursor", 16, 24, "next"},
      {"no word", 9, 9, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTextCursor cursor(editor.document());
    cursor.setPosition(c.anchor);
    cursor.setPosition(c.position, QTextCursor::KeepAnchor);
    EXPECT_EQ(WordUnderCursor(cursor).selectedText().toStdString(), c.word);
  }
}

TEST(SpellEditing, AReplacementKeepsTheFormatAndIsOneUndoStep) {
  TQVRichEditOLE editor;
  editor.SetRichText(EntryRtf("\\b Teh\\b0  quick {\\i brwn} fox"));
  QTextDocument &document = *editor.document();
  QTextCursor word(&document);
  word.setPosition(0);
  word.setPosition(3, QTextCursor::KeepAnchor);
  ReplaceKeepingFormat(word, QStringLiteral("The"));
  EXPECT_EQ(editor.toPlainText().toStdString(), "The quick brwn fox");
  EXPECT_TRUE(BoldAt(document, 0)) << "bold at the start of the paragraph";
  EXPECT_TRUE(BoldAt(document, 2));
  EXPECT_FALSE(BoldAt(document, 4));
  // After the replacement the cursor sits at 3, right after "The".
  EXPECT_EQ(word.position(), 3);
  word.setPosition(10);
  word.setPosition(14, QTextCursor::KeepAnchor);
  ReplaceKeepingFormat(word, QStringLiteral("brown"));
  QTextCursor italic(&document);
  italic.setPosition(12);
  EXPECT_TRUE(italic.charFormat().fontItalic());
  // Two replacements undo in two steps, and the first undo restores "brwn" in its italic run.
  document.undo();
  EXPECT_EQ(editor.toPlainText().toStdString(), "The quick brwn fox");
  document.undo();
  EXPECT_EQ(editor.toPlainText().toStdString(), "Teh quick brwn fox");
  EXPECT_TRUE(BoldAt(document, 0));
}

TEST(SpellEditing, ReplacesEveryWholeWordAtOnce) {
  TQVRichEditOLE editor;
  editor.SetRichText(EntryRtf("brwn, \\b brwn\\b0  brwns Brwn\\par www.brwn.org last brwn"));
  QTextDocument &document = *editor.document();
  // Three are replaced: the plain one, the bold one and the last. "brwns" is a longer word, "Brwn"
  // differs in case, and the address is no word that spelling checks.
  EXPECT_EQ(ReplaceEverywhere(document, QStringLiteral("brwn"), QStringLiteral("brown")), 3);
  EXPECT_EQ(editor.toPlainText().toStdString(), "brown, brown brwns Brwn\nwww.brwn.org last brown");
  // Position 7 is the start of the second "brown", which was bold.
  EXPECT_TRUE(BoldAt(document, 7));
  EXPECT_FALSE(BoldAt(document, 0));
  document.undo();
  EXPECT_EQ(editor.toPlainText().toStdString(), "brwn, brwn brwns Brwn\nwww.brwn.org last brwn")
      << "one undo step";
  EXPECT_EQ(ReplaceEverywhere(document, QStringLiteral("none"), QStringLiteral("x")), 0);
  // After the undo no undo steps remain, so a zero here proves that the call with no match added
  // none.
  EXPECT_EQ(document.availableUndoSteps(), 0) << "nothing replaced, nothing to undo";
}

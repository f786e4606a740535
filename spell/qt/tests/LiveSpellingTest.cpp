// Live spelling in a real editor with the installed en_US dictionary: what it
// underlines, that it touches nothing of the entry, the word being typed, the
// switch, read-only editors, big entries checked only in view, and sessions
// without a dictionary.
#include "spell/qt/LiveSpelling.h"

#include "spell/qt/tests/SpellWidgetSupport.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

// Each case gives an entry's RTF and the words expected underlined, joined by "|" in document
// order; "" means none.
TEST(LiveSpelling, UnderlinesExactlyTheMisspeltWords) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  struct Case {
    const char *name;
    const char *rtf;
    const char *underlined;
  };
  const Case cases[] = {
      {"the sample", "Teh quick brwn fox", "Teh|brwn"},
      {"formatting inside words", "T\\b eh\\b0  qu\\i ick\\i0  br\\ul wn\\ul0  fox", "Teh|brwn"},
      {"several paragraphs", "one wrod\\par two\\par\\par thre words", "wrod|thre"},
      {"left alone", "NASA sent 3 rovers, mp3s and www.exampel.org to jon@exampel.org", ""},
      {"apostrophes", "don't don\\rquote t it\\rquote s wasnt", "wasnt"},
      {"capital at a sentence start", "Quick. Paris, not paris.", "paris"},
  };
  // One editor is reused, so each Load must replace the previous case's marks.
  TSpellEditor e;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    e.Load(c.rtf);
    EXPECT_EQ(Underlined(*e.editor), c.underlined);
  }
  e.Load("Teh quick brwn fox");
  // The marks are the editor's extra selections, and the first one must carry a red underline.
  const QTextEdit::ExtraSelection mark = e.editor->extraSelections().front();
  EXPECT_EQ(mark.format.underlineColor(), QColor(Qt::red));
  EXPECT_TRUE(WriteScreenshot(*e.editor, "spelling-live"));
}

TEST(LiveSpelling, NothingIsUnderlinedWhileItIsOff) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  // The false argument loads the entry with live spelling off, as the empty result right after it
  // shows.
  e.Load("Teh quick brwn fox", false);
  EXPECT_EQ(Underlined(*e.editor), "");
  ApplyLiveSpelling(*e.editor, &e.spelling, true);
  e.WaitChecked();
  EXPECT_EQ(Underlined(*e.editor), "Teh|brwn");
  ApplyLiveSpelling(*e.editor, &e.spelling, false);
  // Switching off removes the marks at once, without any wait for checking.
  EXPECT_EQ(Underlined(*e.editor), "") << "taken away at once";
  e.editor->SetRichText(EntryRtf("wrod"));
  Settle(20);
  EXPECT_EQ(Underlined(*e.editor), "") << "nor on the next entry";
  // Turning it on with no session still gives no marks.
  ApplyLiveSpelling(*e.editor, nullptr, true);
  EXPECT_EQ(Underlined(*e.editor), "") << "no session, no spelling";
}

// The spies and counters check that checking changes no text, RTF, undo stack, revision or
// modified flag, and emits no textChanged, contentsChange or undoCommandAdded.
TEST(LiveSpelling, LeavesTheTextItsRtfItsUndoStepsAndItsModifiedFlagAlone) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  e.Load("\\b Teh\\b0  quick {\\cf0 brwn} fox", false);
  // An edit of the user's own: one undo step, modified.
  e.editor->moveCursor(QTextCursor::End);
  e.editor->insertPlainText(QStringLiteral(" jumpd"));
  const std::string text = e.Text(), rtf = e.editor->GetRichText();
  const int undoSteps = e.editor->document()->availableUndoSteps();
  const int revision = e.editor->document()->revision();
  ASSERT_TRUE(e.editor->document()->isModified());
  QSignalSpy changed(e.editor.get(), &QTextEdit::textChanged);
  QSignalSpy contents(e.editor->document(), &QTextDocument::contentsChange);
  QSignalSpy undoAdded(e.editor->document(), &QTextDocument::undoCommandAdded);

  ApplyLiveSpelling(*e.editor, &e.spelling, true);
  e.WaitChecked();
  EXPECT_EQ(Underlined(*e.editor), "Teh|brwn|jumpd");
  e.spelling.IgnoreAll(u"jumpd"); // everything checked again
  e.WaitChecked();
  EXPECT_EQ(Underlined(*e.editor), "Teh|brwn");
  ApplyLiveSpelling(*e.editor, &e.spelling, false);

  EXPECT_EQ(e.Text(), text);
  EXPECT_EQ(e.editor->GetRichText(), rtf);
  EXPECT_EQ(e.editor->document()->availableUndoSteps(), undoSteps);
  EXPECT_EQ(e.editor->document()->revision(), revision);
  EXPECT_TRUE(e.editor->document()->isModified());
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(contents.count(), 0);
  EXPECT_EQ(undoAdded.count(), 0);
  // Unmodified stays unmodified, and with undo switched off too.
  for (const bool undo : {true, false}) {
    // An undo limit of 0 runs the same check with undo switched off.
    e.editor->SetUndoLimit(undo ? 100 : 0);
    e.Load("brwn", false);
    ASSERT_FALSE(e.editor->document()->isModified());
    ApplyLiveSpelling(*e.editor, &e.spelling, true);
    e.WaitChecked();
    EXPECT_EQ(Underlined(*e.editor), "brwn");
    EXPECT_FALSE(e.editor->document()->isModified()) << "undo " << undo;
    EXPECT_FALSE(e.editor->document()->isUndoAvailable()) << "undo " << undo;
  }
}

TEST(LiveSpelling, TheWordBeingTypedIsMarkedOnceTheCursorLeavesIt) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  e.Load("");
  // The window is made active and given focus so the key clicks reach the editor, and so that
  // losing focus can be tested at the end.
  QApplication::setActiveWindow(e.editor.get());
  e.editor->setFocus();
  ASSERT_TRUE(e.editor->hasFocus());
  QTest::keyClicks(e.editor.get(), "Teh quick brw");
  e.WaitChecked();
  // While the cursor is still at the end of a word, that word is not marked yet.
  EXPECT_EQ(Underlined(*e.editor), "Teh") << "brw is still being typed";
  QTest::keyClicks(e.editor.get(), "n fox jumpd");
  e.WaitChecked();
  // "jumpd" is now the word at the cursor, so only the earlier words are marked.
  EXPECT_EQ(Underlined(*e.editor), "Teh|brwn");
  e.editor->moveCursor(QTextCursor::Start);
  e.WaitChecked();
  EXPECT_EQ(Underlined(*e.editor), "Teh|brwn|jumpd") << "the cursor left it";
  e.editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(e.editor.get(), " wrod");
  e.WaitChecked();
  EXPECT_EQ(Underlined(*e.editor), "Teh|brwn|jumpd");
  e.editor->clearFocus();
  e.WaitChecked();
  // Losing focus marks the last word even though the cursor never moved.
  EXPECT_EQ(Underlined(*e.editor), "Teh|brwn|jumpd|wrod") << "marked when the focus leaves";
}

// Two editors share one session, so an IgnoreAll in the session must clear the word's marks in
// both.
TEST(LiveSpelling, ChangesOfTheSessionReachEveryEditor) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  TQVRichEditOLE other;
  other.show();
  ApplyLiveSpelling(other, &e.spelling, true);
  other.SetRichText(EntryRtf("a brwn dog"));
  e.Load("Teh quick brwn fox");
  WaitFor([&] { return LiveSpellingOf(other)->Done(); });
  EXPECT_EQ(Underlined(other), "brwn");
  e.spelling.IgnoreAll(u"brwn");
  e.WaitChecked();
  WaitFor([&] { return LiveSpellingOf(other)->Done(); });
  EXPECT_EQ(Underlined(*e.editor), "Teh");
  EXPECT_EQ(Underlined(other), "");
}

TEST(LiveSpelling, AReadOnlyEditorShowsNoUnderline) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  e.Load("Teh quick brwn fox");
  e.editor->setReadOnly(true);
  EXPECT_EQ(Underlined(*e.editor), "");
  e.editor->setReadOnly(false);
  e.WaitChecked();
  EXPECT_EQ(Underlined(*e.editor), "Teh|brwn");
}

// With 20000 lines each holding the misspelt "wiht", fewer than 1000 marks means that only the
// lines in view and a margin were checked.
TEST(LiveSpelling, InABigEntryOnlyTheTextInViewIsChecked) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  ApplyLiveSpelling(*e.editor, &e.spelling, true);
  std::string body;
  for (int i = 0; i < 20000; ++i)
    body += "Line " + std::to_string(i) + " wiht one mistake\\par ";
  e.editor->SetRichText(EntryRtf(body));
  ASSERT_TRUE(e.WaitChecked());
  const auto marks = [&] { return e.editor->extraSelections(); };
  ASSERT_FALSE(marks().isEmpty());
  EXPECT_LT(marks().size(), 1000) << "the lines in view and a margin, not 20000";
  EXPECT_EQ(marks().front().cursor.block().blockNumber(), 0);

  // After scrolling to the end, the marks must cover the last line and start somewhere past block
  // 18000.
  e.editor->moveCursor(QTextCursor::End); // scrolls there
  ASSERT_TRUE(e.WaitChecked());
  ASSERT_FALSE(marks().isEmpty());
  EXPECT_EQ(marks().back().cursor.block().text().toStdString(), "Line 19999 wiht one mistake");
  EXPECT_GT(marks().front().cursor.block().blockNumber(), 18000);

  // A paste of many paragraphs: the words in view are marked after it.
  e.editor->moveCursor(QTextCursor::End);
  // Sixty repeats of a 1000-letter line followed by "wrod" are pasted; the last mark must be the
  // final "wrod" once it is in view.
  e.editor->insertPlainText(
      QString::fromStdString(std::string(1000, 'x') + "\nwrod\n").repeated(60));
  e.editor->ensureCursorVisible();
  ASSERT_TRUE(e.WaitChecked());
  EXPECT_EQ(marks().back().cursor.selectedText().toStdString(), "wrod");
}

// The session points at an empty dictionary directory; checking must still finish (Done) and mark
// nothing.
TEST(LiveSpelling, WithoutADictionaryNothingIsUnderlined) {
  TempDir empty;
  TSpellService spelling(TSpellOptions{{{empty.File("hunspell/")}, {}}, "en_US", ""});
  TQVRichEditOLE editor;
  editor.show();
  ApplyLiveSpelling(editor, &spelling, true);
  editor.SetRichText(EntryRtf("Teh quick brwn fox"));
  ASSERT_TRUE(WaitFor([&] { return LiveSpellingOf(editor)->Done(); }));
  EXPECT_EQ(Underlined(editor), "");
}

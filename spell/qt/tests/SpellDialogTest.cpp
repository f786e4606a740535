// The "Check Spelling" dialog on a real editor and the en_US dictionary: the
// order of the words, each button, undo, and a session without a dictionary.
#include "spell/qt/SpellDialog.h"

#include "spell/qt/tests/SpellWidgetSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Lists the enabled buttons in a fixed order joined by "|", so that a finished check reads just
// "Close".
std::string EnabledButtons(TSpellDialog &dialog) {
  std::string out;
  for (const char *name : {"Ignore", "IgnoreAll", "Change", "ChangeAll", "Add", "Close"})
    if (Named<QPushButton>(dialog, name)->isEnabled())
      out += (out.empty() ? "" : "|") + std::string(name);
  return out;
}

} // namespace

TEST(SpellDialog, StepsFromTheCursorToTheEndThenFromTheStart) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  e.Load("Teh quick brwn fox jumpd over teh lazy dgo");
  // Position 16 lies inside "fox", so the walk starts there, runs to the end, then wraps to the
  // start.
  e.Select(16); // in "fox"
  TSpellDialog dialog(*e.editor, e.spelling);
  std::string shown;
  while (!dialog.Complete()) {
    shown += (shown.empty() ? "" : "|") + dialog.Word().toStdString();
    EXPECT_EQ(e.editor->textCursor().selectedText(), dialog.Word()) << "selected in the editor";
    // The shown string is 5 characters long only after the first word, "jumpd", so the screenshot
    // catches the first word.
    if (shown.size() == 5) {
      EXPECT_TRUE(WriteScreenshot(dialog, "spelling-dialog"));
    }
    Named<QPushButton>(dialog, "Ignore")->click();
    // This stops the loop if the dialog never completes.
    ASSERT_LT(shown.size(), 100u) << shown;
  }
  // "teh" and "Teh" are separate occurrences, and each is shown once, since Ignore skips only the
  // current one.
  EXPECT_EQ(shown, "jumpd|teh|dgo|Teh|brwn");
  EXPECT_EQ(dialog.Status().toStdString(), "The spelling check is complete.");
  EXPECT_EQ(dialog.Word(), QString());
  EXPECT_EQ(EnabledButtons(dialog), "Close");
  EXPECT_EQ(e.Text(), "Teh quick brwn fox jumpd over teh lazy dgo") << "ignoring changes nothing";
}

// Each case clicks buttons in order, optionally typing into "Change to" first. It then checks the
// words shown, the resulting text and the text after each Ctrl+Z; no undo left at the end proves
// there were no extra steps.
TEST(SpellDialog, EachButtonDoesItsPartAndChangesAreUndone) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  struct Step {
    const char *button;
    const char *changeTo; // null: as offered
  };
  struct Case {
    const char *name;
    const char *rtf;
    std::vector<Step> steps;
    const char *shown;
    const char *result;
    std::vector<const char *> undone; // the text after each Ctrl+Z
  };
  const Case cases[] = {
      {"Change and Ignore",
       "\\b Teh\\b0  cat saw teh dgo",
       {{"Change", "The"}, {"Ignore", nullptr}, {"Change", "dog"}},
       "Teh|teh|dgo",
       "The cat saw teh dog",
       {"The cat saw teh dgo", "Teh cat saw teh dgo"}},
      {"Change takes the first suggestion",
       "a brwn cat",
       {{"Change", nullptr}},
       "brwn",
       "a brawn cat",
       {"a brwn cat"}},
      {"Change All",
       "brwn fox, \\b brwn\\b0  dog, brwn cat",
       {{"ChangeAll", "brown"}},
       "brwn",
       "brown fox, brown dog, brown cat",
       {"brwn fox, brwn dog, brwn cat"}},
      {"Ignore All",
       "wrod one wrod two wrod",
       {{"IgnoreAll", nullptr}},
       "wrod",
       "wrod one wrod two wrod",
       {}},
      {"Add",
       "Quorvane makes Penwick",
       {{"Add", nullptr}, {"Add", nullptr}},
       "Quorvane|Penwick",
       "Quorvane makes Penwick",
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSpellEditor e(true);
    e.Load(c.rtf);
    TSpellDialog dialog(*e.editor, e.spelling);
    std::string shown;
    for (const Step &step : c.steps) {
      ASSERT_FALSE(dialog.Complete());
      shown += (shown.empty() ? "" : "|") + dialog.Word().toStdString();
      if (step.changeTo)
        Named<QLineEdit>(dialog, "ChangeTo")->setText(QString::fromLatin1(step.changeTo));
      Named<QPushButton>(dialog, step.button)->click();
    }
    EXPECT_TRUE(dialog.Complete()) << dialog.Word().toStdString();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(e.Text(), c.result);
    for (const char *text : c.undone) {
      QTest::keyClick(e.editor.get(), Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(e.Text(), text) << "each Ctrl+Z takes one change back";
    }
    EXPECT_FALSE(e.editor->document()->isUndoAvailable());
  }
}

// Each change must keep the format of the word it replaces: bold "Teh" and italic "dgo".
TEST(SpellDialog, ChangesKeepTheWordsFormat) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  e.Load("\\b Teh\\b0  cat, {\\i\\cf0 dgo}");
  TSpellDialog dialog(*e.editor, e.spelling);
  Named<QLineEdit>(dialog, "ChangeTo")->setText(QStringLiteral("The"));
  Named<QPushButton>(dialog, "Change")->click();
  Named<QLineEdit>(dialog, "ChangeTo")->setText(QStringLiteral("dog"));
  Named<QPushButton>(dialog, "Change")->click();
  ASSERT_EQ(e.Text(), "The cat, dog");
  QTextCursor cursor(e.editor->document());
  // Position 1 reads the format of the character at 0, "T", in "The cat, dog"; position 10 reads
  // that of "o" in "dog".
  cursor.setPosition(1);
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
  cursor.setPosition(10);
  EXPECT_TRUE(cursor.charFormat().fontItalic());
  EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
}

// Ignore All must reach the session, so the second "wrod" is skipped and IsCorrect accepts it. Add
// must write the word to the word list file, and the editor's underlines must follow both.
TEST(SpellDialog, IgnoreAllAndAddReachTheSessionAndTheWordList) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e(true);
  e.Load("wrod Quorvane wrod");
  TSpellDialog dialog(*e.editor, e.spelling);
  Named<QPushButton>(dialog, "IgnoreAll")->click();
  EXPECT_EQ(dialog.Word().toStdString(), "Quorvane") << "the second wrod is not shown";
  Named<QPushButton>(dialog, "Add")->click();
  EXPECT_TRUE(dialog.Complete());
  EXPECT_TRUE(e.spelling.IsCorrect(u"wrod"));
  EXPECT_EQ(e.dir.Read("penwick/words.txt"), "Quorvane\n");
  e.WaitChecked();
  EXPECT_EQ(Underlined(*e.editor), "") << "the underlines follow";
}

TEST(SpellDialog, WithoutADictionaryItSaysWhatToInstall) {
  TempDir empty;
  // An empty dictionary directory with de_DE must make the status name the package to install.
  TSpellService spelling(TSpellOptions{{{empty.File("hunspell/")}, {}}, "de_DE", ""});
  TQVRichEditOLE editor;
  editor.SetRichText(EntryRtf("Teh quick brwn fox"));
  TSpellDialog dialog(editor, spelling);
  EXPECT_EQ(dialog.Status().toStdString(),
            "No spelling dictionary is installed for de_DE (install hunspell-de-de).");
  // Only Close is enabled, no word is offered, and the editor's text is untouched.
  EXPECT_EQ(EnabledButtons(dialog), "Close");
  EXPECT_EQ(dialog.Word(), QString());
  EXPECT_EQ(editor.toPlainText().toStdString(), "Teh quick brwn fox");
}

// The "Thesaurus" dialog on a real editor and the en_US thesaurus: the word
// it takes, meanings and synonyms, Replace in the word's case and format,
// Look Up, and what it says when there is nothing to offer.
#include "spell/qt/ThesaurusDialog.h"

#include "spell/qt/tests/SpellWidgetSupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Texts of the first most rows, "|" between them; three by default keeps the expected strings
// short when a list is long.
std::string Items(QListWidget *list, int most = 3) {
  std::string out;
  for (int i = 0; i < list->count() && i < most; ++i)
    out += (i ? "|" : "") + list->item(i)->text().toStdString();
  return out;
}

} // namespace

TEST(ThesaurusDialog, ReplacesTheWordWithASynonymInItsFormat) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  e.Load("I am \\b happy\\b0  today");
  e.Select(7); // inside "happy"
  TThesaurusDialog dialog(*e.editor, e.spelling);
  EXPECT_EQ(dialog.Word().toStdString(), "happy");
  EXPECT_EQ(Named<QLineEdit>(dialog, "LookedUp")->text().toStdString(), "happy");
  QListWidget *meanings = Named<QListWidget>(dialog, "Meanings");
  // On opening, the first meaning is current; its synonyms fill the list, and the first synonym's
  // word fills ReplaceWith.
  EXPECT_EQ(Items(meanings, 4), "(adj) blessed|(adj) felicitous|(adj) glad|(adj) well-chosen");
  EXPECT_EQ(Items(Named<QListWidget>(dialog, "Synonyms")),
            "blessed (similar term)|blissful (similar term)|"
            "bright (similar term)");
  EXPECT_EQ(Named<QLineEdit>(dialog, "ReplaceWith")->text().toStdString(), "blessed");
  // Row 2 is "(adj) glad"; choosing it refills Synonyms, and picking a synonym puts its word in
  // ReplaceWith without the " (similar term)" note.
  meanings->setCurrentRow(2);
  EXPECT_EQ(Items(Named<QListWidget>(dialog, "Synonyms")), "glad|willing (similar term)");
  Named<QListWidget>(dialog, "Synonyms")->setCurrentRow(1);
  EXPECT_EQ(Named<QLineEdit>(dialog, "ReplaceWith")->text().toStdString(), "willing");
  Named<QListWidget>(dialog, "Synonyms")->setCurrentRow(0);
  EXPECT_TRUE(WriteScreenshot(dialog, "thesaurus-dialog"));
  // Row 0, "glad", is the synonym in place when Replace is clicked.
  Named<QPushButton>(dialog, "Replace")->click();

  EXPECT_EQ(e.Text(), "I am glad today");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  QTextCursor cursor(e.editor->document());
  // charFormat reads the character before the cursor: "glad" sits at 5 to 9, so 6 and 9 read its
  // "g" and "d", while 11 reads the "t" of "today".
  for (int position : {6, 9}) {
    cursor.setPosition(position);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold) << position;
  }
  cursor.setPosition(11);
  EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
  QTest::keyClick(e.editor.get(), Qt::Key_Z, Qt::ControlModifier);
  // The replacement, format included, is undone by one Ctrl+Z.
  EXPECT_EQ(e.Text(), "I am happy today") << "one undo step";
}

TEST(ThesaurusDialog, TakesTheSelectionAndMatchesItsCase) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  e.Load("Happy days. HAPPY");
  struct Case {
    const char *name;
    int start, length;
    const char *word;
    const char *text;
  };
  // Replace takes the first synonym, "blessed", and copies the selection's case; start 14 counts
  // the text after the first case, since "Blessed" is two letters longer than "Happy" and moves
  // "HAPPY" from 12 to 14.
  const Case cases[] = {
      {"capital first letter", 0, 5, "Happy", "Blessed days. HAPPY"},
      {"capitals", 14, 5, "HAPPY", "Blessed days. BLESSED"}, // after the first
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    e.Select(c.start, c.length);
    TThesaurusDialog dialog(*e.editor, e.spelling);
    EXPECT_EQ(dialog.Word().toStdString(), c.word);
    Named<QPushButton>(dialog, "Replace")->click();
    EXPECT_EQ(e.Text(), c.text);
  }
}

TEST(ThesaurusDialog, LookUpFindsAnotherWordsMeaningsForTheSameWord) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  e.Load("a happy day");
  e.Select(3);
  TThesaurusDialog dialog(*e.editor, e.spelling);
  // Look Up takes ReplaceWith's text and shows it in LookedUp with its own meanings, while Word
  // stays the entry's word; Replace then puts ReplaceWith's text in place of that word.
  Named<QLineEdit>(dialog, "ReplaceWith")->setText(QStringLiteral("joyful"));
  Named<QPushButton>(dialog, "LookUp")->click();
  EXPECT_EQ(Named<QLineEdit>(dialog, "LookedUp")->text().toStdString(), "joyful");
  EXPECT_EQ(dialog.Word().toStdString(), "happy") << "still the word of the entry";
  ASSERT_GT(Named<QListWidget>(dialog, "Meanings")->count(), 0);
  Named<QLineEdit>(dialog, "ReplaceWith")->setText(QStringLiteral("joyous"));
  Named<QPushButton>(dialog, "Replace")->click();
  EXPECT_EQ(e.Text(), "a joyous day");
}

TEST(ThesaurusDialog, SaysWhenThereIsNothingToOffer) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TSpellEditor e;
  // In "a brwn  day", position 3 is inside "brwn" and position 7 is between the two spaces, where
  // there is no word.
  e.Load("a brwn  day");
  e.Select(3);
  TThesaurusDialog found(*e.editor, e.spelling);
  EXPECT_EQ(found.Status().toStdString(), "No synonyms found for \"brwn\".");
  EXPECT_EQ(Named<QListWidget>(found, "Meanings")->count(), 0);
  e.Select(7); // between the two spaces
  TThesaurusDialog none(*e.editor, e.spelling);
  EXPECT_EQ(none.Status().toStdString(), "Select a word to look up.");
  // With no word there is nothing to replace, so Replace is off.
  EXPECT_FALSE(Named<QPushButton>(none, "Replace")->isEnabled());

  TempDir empty;
  // A session with no spelling folders and an empty thesaurus folder; its status names the
  // language and the package to install.
  TSpellService bare(TSpellOptions{{{}, {empty.File("mythes/")}}, "en_US", ""});
  TThesaurusDialog missing(*e.editor, bare);
  EXPECT_EQ(missing.Status().toStdString(),
            "No thesaurus is installed for en_US (install mythes-en-us).");
  Named<QPushButton>(missing, "Replace")->click();
  // Clicking Replace on that dialog leaves the text as it was.
  EXPECT_EQ(e.Text(), "a brwn  day");
}

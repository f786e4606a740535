// The context menu's spelling items on a real editor with the en_US
// dictionary: when they show, what a suggestion does, Ignore All and Add.
#include "spell/qt/SpellMenu.h"

#include "spell/qt/tests/SpellWidgetSupport.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The menu's items, "-" for a separator.
std::string Items(const QMenu &menu) {
  std::string out;
  // Each action adds its text, or "-" for a separator, after a "|" when something came before, so
  // a whole menu compares as one string.
  for (const QAction *a : menu.actions())
    out +=
        (out.empty() ? "" : "|") + (a->isSeparator() ? std::string("-") : a->text().toStdString());
  return out;
}

// The first action whose objectName matches, or nullptr; the tests below call trigger on the
// result without checking it.
QAction *Named(const QMenu &menu, const char *name) {
  for (QAction *a : menu.actions())
    if (a->objectName() == QLatin1String(name)) return a;
  return nullptr;
}

struct TMenuEditor : TSpellEditor {
  QMenu menu;
  // Declared after menu, so menu is constructed first and can be passed by reference here.
  TSpellMenuItems items{menu};
  explicit TMenuEditor(bool keepWords = false) : TSpellEditor(keepWords) {
    menu.addAction(QStringLiteral("Undo"));
    menu.addAction(QStringLiteral("Copy"));
  }
};

} // namespace

// Every Prepare call below runs on the same menu, which already holds its own "Undo" and "Copy";
// the expected strings show the spelling items going in front of them with a separator, and the
// menu's own items kept.
TEST(SpellMenu, OffersSuggestionsOnlyOnAnUnderlinedWord) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TMenuEditor e;
  e.Load("Teh quick brwn fox qzxqzx");
  struct Case {
    const char *name;
    int position;
    const char *items;
  };
  // Positions count characters of "Teh quick brwn fox qzxqzx": 11 falls in "brwn" (10 to 13), 5 in
  // "quick", 9 just after "quick", 21 in "qzxqzx" and 0 at the start of "Teh".
  const Case cases[] = {
      {"on brwn", 11, "brawn|brown|bran|Ignore All|Add to Dictionary|-|Undo|Copy"},
      {"on a word spelt right", 5, "Undo|Copy"},
      {"between words", 9, "Undo|Copy"},
      {"no suggestions", 21, "(no suggestions)|Ignore All|Add to Dictionary|-|Undo|Copy"},
      {"at most six, and the items of the last opening go", 0,
       "Te|Th|Eh|Tet|Ted|Meh|Ignore All|Add to Dictionary|-|Undo|Copy"},
  };
  // The cases run in order on one menu, so the last one also shows that the items from the
  // previous opening, at position 21, are removed before new ones go in.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    e.items.Prepare(*e.editor, c.position, &e.spelling);
    EXPECT_EQ(Items(e.menu), c.items);
  }
  // What Prepare adds is at most kMenuSuggestions suggestions plus Ignore All, Add to Dictionary
  // and the separator.
  EXPECT_LE(e.items.Items().size(), std::size_t(kMenuSuggestions + 3));

  // Each condition alone keeps the items off a misspelt word: live spelling off, a read-only
  // editor, a null session; each is undone before the next.
  ApplyLiveSpelling(*e.editor, &e.spelling, false);
  e.items.Prepare(*e.editor, 11, &e.spelling);
  EXPECT_EQ(Items(e.menu), "Undo|Copy") << "live spelling off";
  ApplyLiveSpelling(*e.editor, &e.spelling, true);
  e.editor->setReadOnly(true);
  e.items.Prepare(*e.editor, 11, &e.spelling);
  EXPECT_EQ(Items(e.menu), "Undo|Copy") << "read-only";
  e.editor->setReadOnly(false);
  e.items.Prepare(*e.editor, 11, nullptr);
  EXPECT_EQ(Items(e.menu), "Undo|Copy") << "no session";
}

TEST(SpellMenu, ASuggestionReplacesTheWordInItsFormat) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TMenuEditor e;
  // The space after \b and after \b0 ends the control word, so the text is "the quick brwn fox",
  // with "brwn" bold at 10 to 13.
  e.Load("the quick \\b brwn\\b0  fox");
  e.items.Prepare(*e.editor, 12, &e.spelling);
  QAction *brown = nullptr;
  for (QAction *a : e.items.Items())
    if (a->text() == QStringLiteral("brown")) brown = a;
  ASSERT_NE(brown, nullptr) << Items(e.menu);
  brown->trigger();
  EXPECT_EQ(e.Text(), "the quick brown fox");
  QTextCursor cursor(e.editor->document());
  // Position 12 is inside the replacement; bold there shows it took the old word's format.
  cursor.setPosition(12);
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
  e.WaitChecked();
  EXPECT_EQ(Underlined(*e.editor), "");
  // One Ctrl+Z brings back the whole misspelling.
  QTest::keyClick(e.editor.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.Text(), "the quick brwn fox");
}

TEST(SpellMenu, IgnoreAllAndAddToDictionary) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  TMenuEditor e(true);
  e.Load("wrod Quorvane wrod");
  // Position 1 is in the first "wrod", and Ignore All covers both copies; position 7 is in
  // "Quorvane".
  e.items.Prepare(*e.editor, 1, &e.spelling);
  Named(e.menu, "actIgnoreAll")->trigger();
  e.items.Prepare(*e.editor, 7, &e.spelling);
  Named(e.menu, "actAddToDictionary")->trigger();
  e.WaitChecked();
  EXPECT_EQ(Underlined(*e.editor), "");
  EXPECT_EQ(e.Text(), "wrod Quorvane wrod") << "checking never changes the text";
  // Only the added word reaches the file; the ignored one is kept for the session only.
  EXPECT_EQ(e.dir.Read("penwick/words.txt"), "Quorvane\n");
}

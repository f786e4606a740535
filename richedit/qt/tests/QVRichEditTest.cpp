// Tests of the rich edit whose whole content is one string: markup, plain
// text and selection-only stream modes.
#include "richedit/qt/QVRichEdit.h"

#include <QApplication>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {
const std::string kRtfHeader = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                               "\\pard\\f0\\fs20 ";
// The cursor goes to pos + 1 because charFormat reads the character before the cursor.
bool BoldAt(TQVRichEdit &e, int pos) {
  QTextCursor c(e.document());
  c.setPosition(pos + 1);
  return c.charFormat().fontWeight() >= QFont::DemiBold;
}
} // namespace

TEST(QVRichEdit, SetRichTextInterpretsMarkupAndReplacesTheLines) {
  TQVRichEdit e;
  e.setPlainText("old content");
  // The text reads "Licence terms": the space after \b0 is its delimiter and the next one is text,
  // so "Licence" is 0 to 6 and index 9 is in "terms".
  e.SetRichText(kRtfHeader + "\\b Licence\\b0  terms\\par second line\\par}");
  EXPECT_EQ(e.toPlainText().toStdString(), "Licence terms\nsecond line");
  EXPECT_TRUE(BoldAt(e, 0));
  EXPECT_FALSE(BoldAt(e, 9));

  std::string rtf;
  e.GetRichText(rtf);
  ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
  // What GetRichText gives, SetRichText takes back unchanged.
  TQVRichEdit again;
  again.SetRichText(rtf);
  EXPECT_EQ(again.toPlainText(), e.toPlainText());
  EXPECT_TRUE(BoldAt(again, 0));
  std::string rtfAgain;
  again.GetRichText(rtfAgain);
  EXPECT_EQ(rtfAgain, rtf);
}

TEST(QVRichEdit, PlainTextIsShownAsItIs) {
  struct Case {
    const char *name;
    bool plainTextMode;
    std::string text;
    std::string shown; // UTF-8
  };
  const Case cases[] = {
      {"read-me lines, Windows-1252", false, "Read me\r\ncaf\xE9", "Read me\ncaf\xC3\xA9"},
      {"no RTF header", false, "{\\b not rtf}", "{\\b not rtf}"},
      {"markup in plain-text mode", true, kRtfHeader + "\\b x\\par}", kRtfHeader + "\\b x\\par}"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TQVRichEdit e;
    e.SetPlainText(c.plainTextMode);
    e.SetRichText(c.text);
    EXPECT_EQ(e.toPlainText().toStdString(), c.shown);
  }
  TQVRichEdit plain;
  plain.SetPlainText(true);
  plain.SetRichText("one\r\ntwo");
  std::string text;
  plain.GetRichText(text);
  EXPECT_EQ(text, "one\r\ntwo"); // plain-text mode streams the lines as text
}

TEST(QVRichEdit, WorksOnTheWholeContentInSelectionMode) {
  TQVRichEdit e;
  e.setPlainText("keep nothing of this");
  // In selection mode with 5 to 12 selected, SetRichText is still expected to replace the whole
  // content, not just the selection.
  e.SetStreamMode(smSelection);
  QTextCursor c(e.document());
  c.setPosition(5);
  c.setPosition(12, QTextCursor::KeepAnchor);
  e.setTextCursor(c);
  e.SetRichText(kRtfHeader + "new\\par}");
  EXPECT_EQ(e.toPlainText().toStdString(), "new");
  c = QTextCursor(e.document());
  c.setPosition(0);
  c.setPosition(1, QTextCursor::KeepAnchor);
  e.setTextCursor(c); // one character selected: GetRichText still gives all
  std::string rtf;
  e.GetRichText(rtf);
  TQVRichEdit reader;
  reader.SetRichText(rtf);
  EXPECT_EQ(reader.toPlainText().toStdString(), "new");
  // The mode reads back as smSelection, so the calls leave the stream mode as it was set.
  EXPECT_EQ(e.property("StreamMode").toUInt(), unsigned(smSelection)); // mode restored
}

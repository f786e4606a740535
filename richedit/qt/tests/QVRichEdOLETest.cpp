// The rich-text editor in a real widget under the offscreen platform.
#include "richedit/qt/QVRichEdOLE.h"

#include "foundation/QVHost.h"
#include "foundation/QVLimits.h"
#include "foundation/QVStream.h"
#include "richedit/QVPackageObject.h"
#include "richedit/qt/QVRichEdActions.h"
#include "richedit/qt/RtfTextDocument.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QListWidget>
#include <QMimeData>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "testsupport/QtTestApp.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

// RTF opening that the tests put before their body text; font 0 is the only font and \fs20 counts
// half points, so body text starts as plain 10-point characters.
const std::string kHeader = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                            "\\viewkind4\\uc1\\pard\\f0\\fs20 ";

// The anchor stays at from, so a to below from gives a backward selection; setTextCursor is needed
// because c is the test's own cursor and moving it alone changes nothing in the editor.
void Select(TQVRichEditOLE &e, int from, int to) {
  QTextCursor c(e.document());
  c.setPosition(from);
  c.setPosition(to, QTextCursor::KeepAnchor);
  e.setTextCursor(c);
}

// A cursor's charFormat is that of the character just before its position, so the cursor goes to
// pos + 1 to read the character at index pos; FormatAt(e, 0) reads the first character.
QTextCharFormat FormatAt(TQVRichEditOLE &e, int pos) {
  QTextCursor c(e.document());
  c.setPosition(pos + 1);
  return c.charFormat();
}

TEST(QVRichEditOLE, DefaultsOfThePublishedProperties) {
  TQVRichEditOLE e;
  EXPECT_TRUE(e.property("AutoURLDetect").toBool());
  EXPECT_TRUE(e.property("AllowObjects").toBool());
  EXPECT_TRUE(e.property("HideSelection").toBool());
  EXPECT_FALSE(e.property("PlainText").toBool());
  EXPECT_EQ(e.property("StreamFormat").toInt(), sfDefault);
  EXPECT_EQ(e.property("UndoLimit").toInt(), 100);
  EXPECT_TRUE(e.property("WordWrap").toBool());
  EXPECT_FALSE(e.property("WantTabs").toBool());
  EXPECT_EQ(e.property("MaxLength").toInt(), 0);
}

TEST(QVRichEditOLE, ToggleStyleFollowsTheFirstCharacter) {
  TQVRichEditOLE e;
  e.SetRichText(kHeader + "\\b B\\b0 rest\\par}");
  // The text reads "Brest": the space after \b0 is its delimiter, so indices 0 to 5 cover the bold
  // B and the four plain letters.
  Select(e, 0, 5);
  e.ToggleStyle(fsBold); // first character bold: everything becomes plain
  for (int i = 0; i < 5; ++i)
    EXPECT_LT(FormatAt(e, i).fontWeight(), QFont::DemiBold) << i;
  // Now the first character is plain, so the same call makes all five bold.
  e.ToggleStyle(fsBold);
  for (int i = 0; i < 5; ++i)
    EXPECT_GE(FormatAt(e, i).fontWeight(), QFont::DemiBold) << i;
  EXPECT_EQ(e.textCursor().selectionStart(), 0); // the selection is restored
  EXPECT_EQ(e.textCursor().selectionEnd(), 5);

  // Italic on a run keeps its other styles.
  e.SetRichText(kHeader + "\\ul ab\\ulnone cd\\par}");
  // The text is "abcd" with only "ab" underlined; italic must be added to all four without
  // spreading the underline to "cd".
  Select(e, 0, 4);
  e.ToggleStyle(fsItalic);
  EXPECT_TRUE(FormatAt(e, 0).fontItalic());
  EXPECT_TRUE(FormatAt(e, 0).fontUnderline());
  EXPECT_FALSE(FormatAt(e, 3).fontUnderline());
}

TEST(QVRichEditOLE, FontSizeStepsRunByRun) {
  TQVRichEditOLE e;
  // The runs are 10, 12, 72 and 6 points and read "tentwelvemaxsix": "ten" is 0 to 2, "twelve" 3
  // to 8, "max" 9 to 11 and "six" 12 to 14, so 0 to 15 takes all.
  e.SetRichText(kHeader + "\\fs20 ten\\fs24 twelve\\fs144 max\\fs12 six\\par}");
  Select(e, 0, 15);
  e.IncreaseFontSize();
  EXPECT_EQ(FormatAt(e, 0).fontPointSize(), 11);
  EXPECT_EQ(FormatAt(e, 3).fontPointSize(), 13);
  EXPECT_EQ(FormatAt(e, 9).fontPointSize(), 72); // stays at the largest size
  // Only "six" is selected here; after the decrease it is expected at 6 points, the low end of the
  // steps.
  Select(e, 12, 15);
  e.DecreaseFontSize();
  EXPECT_EQ(FormatAt(e, 12).fontPointSize(), 6); // stays at the smallest size
}

TEST(QVRichEditOLE, FindNext) {
  TQVRichEditOLE e;
  // The matches of "one" start at 0, 8 and 16; each call searches on from the current selection.
  e.setPlainText("One two ONE two one");
  e.FindNext("one");
  EXPECT_EQ(e.textCursor().selectionStart(), 0);
  e.FindNext("one");
  EXPECT_EQ(e.textCursor().selectionStart(), 8); // case does not matter
  e.FindNext("one");
  EXPECT_EQ(e.textCursor().selectionStart(), 16);
  e.FindNext("one"); // the last one: the selection stays
  EXPECT_EQ(e.textCursor().selectionStart(), 16);
}

TEST(QVRichEditOLE, LoadingRetriesInTheOtherFormat) {
  TQVRichEditOLE e;
  // The format is set to RTF first, so the plain text below has to fail as RTF before it loads.
  e.SetStreamFormat(sfRichText);
  TMemoryStream plain;
  plain.WriteString("plain text\r\nsecond line");
  plain.SetPosition(0);
  e.LoadFromStream(plain); // not RTF: loaded as plain text on the second attempt
  EXPECT_EQ(e.GetPlainText(), "plain text\r\nsecond line");

  TMemoryStream out;
  e.SaveToStream(out);
  // rfind with position 0 is a starts-with test: the save uses the stream format, now RTF,
  // whatever format the text came in.
  EXPECT_EQ(out.DataString().rfind("{\\rtf1", 0), 0u);

  e.SetStreamFormat(sfPlainText);
  TMemoryStream text;
  e.SaveToStream(text);
  // In plain-text format the saved bytes are the loaded lines with their CRLF breaks.
  EXPECT_EQ(text.DataString(), "plain text\r\nsecond line");
}

TEST(QVRichEditOLE, RichTextRoundTripThroughTheEditor) {
  TQVRichEditOLE e;
  // \'e9 is é in code page 1252; the space before \b is text, the two after \b0 are a delimiter
  // and a text space, and the one after \cf0 is a delimiter.
  const std::string rtf = kHeader + "caf\\'e9 \\b bold\\b0  \\cf0 end\\par}";
  e.SetRichText(rtf);
  // é is expected as the single byte E9, so GetPlainText gives the text in the document's ANSI
  // code page.
  EXPECT_EQ(e.GetPlainText(), "caf\xE9 bold end"); // a control word's space is its delimiter
  TQVRichEditOLE again;
  again.SetRichText(e.GetRichText());
  // Comparing the second editor's output with the first shows that a second pass through the
  // editor changes nothing; index 5 is the b of "bold".
  EXPECT_EQ(again.GetRichText(), e.GetRichText());
  EXPECT_GE(FormatAt(again, 5).fontWeight(), QFont::DemiBold);
}

// The detected links of each block, "|" between blocks.
std::string DetectedLinks(const TQVRichEditOLE &e) {
  std::string dump;
  for (QTextBlock b = e.document()->begin(); b.isValid(); b = b.next()) {
    if (b != e.document()->begin()) dump += "|";
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (f.property(RtfProperty::AutoLink).toBool())
        dump += "[" + f.anchorHref().toStdString() + "]";
    }
  }
  return dump;
}

TEST(QVRichEditOLE, LinksAreFoundWhenAnEntryLoads) {
  // Blocks without a colon or "www." are skipped without a look; the others,
  // wherever they are, get their addresses marked.
  std::string rtf = kHeader + "see WWW.Example.com, then\\par a colon: no address\\par ";
  // Fifty plain blocks push the last two blocks far from the start, so the detection must reach
  // blocks that are nowhere near the first.
  for (int i = 0; i < 50; ++i)
    rtf += "plain line\\par ";
  rtf += "x \\b mailto:a@b.c\\b0  and ftp://h/f\\par last http://x.org/end}";
  // There are 54 blocks and 53 bars; the two bars after the first link come before the colon's
  // block and the first plain line, the 50 below before each later block up to the mailto block.
  std::string expected = "[WWW.Example.com]||"; // the colon's block has no address
  for (int i = 0; i < 50; ++i)
    expected += "|";
  expected += "[mailto:a@b.c][ftp://h/f]|[http://x.org/end]";
  TQVRichEditOLE e;
  e.SetRichText(rtf);
  EXPECT_EQ(DetectedLinks(e), expected);
  // Detected links are the editor's, not the entry's, and not an edit: there
  // is nothing to undo and the entry is not modified.
  EXPECT_EQ(e.GetRichText().find("HYPERLINK"), std::string::npos);
  // Detection runs outside the undo stack, so the document has no undo step and its modified flag
  // stays clear.
  EXPECT_EQ(e.document()->availableUndoSteps(), 0);
  EXPECT_FALSE(e.document()->isModified());
  // With nothing to undo the marks must survive an undo call.
  e.undo();
  EXPECT_EQ(DetectedLinks(e), expected);
  EXPECT_FALSE(e.document()->isModified());

  TQVRichEditOLE off;
  off.SetAutoURLDetect(false);
  off.SetRichText(rtf);
  // With detection off only the block separators remain: as many bars as in expected, 53.
  EXPECT_EQ(DetectedLinks(off),
            std::string(static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '|')),
                        '|'));
}

TEST(QVRichEditOLE, LinksClickOnlyOnPressAndReleaseOnTheLink) {
  TQVRichEditOLE e;
  e.resize(400, 200);
  e.show();
  // setPlainText is enough to start the detection; the address occupies indices 4 to 24.
  e.setPlainText("see http://127.0.0.1/page now");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
  std::vector<std::string> clicked;
  e.OnURLClick = [&](TQVRichEditOLE *, const std::string &url, Qt::MouseButton) {
    clicked.push_back(url);
  };
  EXPECT_TRUE(FormatAt(e, 6).isAnchor());
  EXPECT_FALSE(FormatAt(e, 1).isAnchor());

  // The caret box before index 10 lies inside the address, so its centre is over the link; index 1
  // is inside "see".
  const QRect link = e.cursorRect([&] {
    QTextCursor c(e.document());
    c.setPosition(10);
    return c;
  }());
  const QRect plain = e.cursorRect([&] {
    QTextCursor c(e.document());
    c.setPosition(1);
    return c;
  }());
  // Pressing on the link and releasing off it must not count as a click; only a press and release
  // on the link reach OnURLClick.
  QTest::mousePress(e.viewport(), Qt::LeftButton, {}, link.center());
  QTest::mouseRelease(e.viewport(), Qt::LeftButton, {}, plain.center());
  EXPECT_TRUE(clicked.empty());
  QTest::mousePress(e.viewport(), Qt::LeftButton, {}, link.center());
  QTest::mouseRelease(e.viewport(), Qt::LeftButton, {}, link.center());
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], "http://127.0.0.1/page");

  // A detected link is not stored as a link, nor in the link's colour.
  const std::string rtf = e.GetRichText();
  EXPECT_EQ(rtf.find("HYPERLINK"), std::string::npos);
  EXPECT_EQ(rtf.find("\\ul"), std::string::npos);
  // Editing the address away removes the link.
  Select(e, 4, 22);
  e.textCursor().insertText("nothing");
  EXPECT_FALSE(FormatAt(e, 5).isAnchor());
}

TEST(QVRichEditOLE, PlainLineFollowsWordWrap) {
  TQVRichEditOLE e;
  e.resize(120, 300);
  e.show();
  // At 120 pixels wide the first block wraps onto several display lines.
  e.setPlainText("First line of the entry that wraps over several lines\nSecond");
  const std::string first = e.PlainLine(0);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(std::string("First line of the entry").rfind(first.substr(0, 5), 0), 0u);
  EXPECT_LT(first.size(), 30u); // wrapped
  e.SetWordWrap(false);
  EXPECT_EQ(e.PlainLine(0), "First line of the entry that wraps over several lines");
  EXPECT_EQ(e.PlainLine(1), "Second");
  // Without wrapping each block is one line; an index past the end or below zero gives an empty
  // string.
  EXPECT_EQ(e.PlainLine(2), "");
  EXPECT_EQ(e.PlainLine(-1), "");
}

TEST(QVRichEditOLE, DelimitedText) {
  TQVRichEditOLE e;
  // Fields split at commas and line breaks, each becoming one line; the quoted field keeps its
  // comma, doubled quotes become one, and the leading CRLF adds no empty line.
  e.LoadLinesFromDelimitedText("\r\none,\"two, with \"\"quotes\"\"\",three\r\nfour", ',');
  EXPECT_EQ(e.GetPlainText(), "one\r\ntwo, with \"quotes\"\r\nthree\r\nfour");
}

TEST(QVRichEditOLE, EmbeddedFilesTravelInsideTheText) {
  QTemporaryDir dir;
  const QString file = dir.filePath("report.odt");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is passed explicitly because the literal holds a NUL byte; the 18 bytes include
    // the NUL and the final FF byte.
    f.write(QByteArray("\x00\x01binary document\xff", 18));
  }
  TQVRichEditOLE e;
  e.setPlainText("Attached: ");
  e.moveCursor(QTextCursor::End);
  // The cursor is at the end, so the object becomes character 10, right after the ten characters
  // of "Attached: ".
  ASSERT_TRUE(e.InsertFile(file.toStdString()));
  const std::string rtf = e.GetRichText();
  EXPECT_NE(rtf.find("\\objclass Package"), std::string::npos);

  TQVRichEditOLE reloaded;
  reloaded.SetRichText(rtf);
  // Selecting 10 to 11 selects the object character; the probe at 11 reads that character's
  // format, where the object's bytes are kept.
  Select(reloaded, 10, 11);
  EXPECT_EQ(reloaded.SelectedObjectClass(), "Package");
  QTextCursor probe(reloaded.document());
  probe.setPosition(11);
  std::string label, bytes;
  ASSERT_TRUE(ReadPackageObjectData(
      probe.charFormat().property(RtfProperty::ObjectData).toByteArray().toStdString(), label,
      bytes));
  EXPECT_EQ(label, "report.odt");
  EXPECT_EQ(bytes, std::string("\x00\x01binary document\xff", 18));

  // Opening hands a copy of the file to the desktop.
  const QString record = dir.filePath("opened.txt");
  const QString opener = dir.filePath("opener.sh");
  {
    QFile f(opener);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script copies its first argument to the record file, so the record's bytes show what the
    // editor passed to the opener.
    f.write(QStringLiteral("#!/bin/sh\ncp \"$1\" '%1'\n").arg(record).toUtf8());
  }
  QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // QUORVANE_OPENER names the program that opens the object in place of the desktop's default; it
  // is unset afterwards so later tests do not use the script.
  qputenv("QUORVANE_OPENER", opener.toUtf8());
  EXPECT_TRUE(reloaded.OpenSelectedObject());
  // The opener runs apart from the test, so the file is polled for up to 300 times 10 ms, three
  // seconds.
  for (int i = 0; i < 300 && !QFile::exists(record); ++i)
    QTest::qWait(10);
  qunsetenv("QUORVANE_OPENER");
  QFile copy(record);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll().toStdString(), bytes);
}

TEST(QVRichEditOLE, PrintsToPdf) {
  QTemporaryDir dir;
  TQVRichEditOLE e;
  e.setPlainText(QString("A line to print.\n").repeated(200));
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("entry.pdf"));
  // PageRect is in twips, 1440 per inch; 200 lines cannot fit in a 4-inch-high area, so the PDF
  // must have more than one page.
  e.PageRect = QRect(1440, 1440, 6 * 1440, 4 * 1440); // 6 by 4 inches, an inch in
  e.Print("Notes", &printer);
  QFile pdf(dir.filePath("entry.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // Counting "/Type /Page" followed by a newline or a space leaves out "/Type /Pages", the node
  // that lists the pages.
  EXPECT_GT(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1); // several pages
}

TEST(QVRichEditOLE, PasteSpecialOffersTheClipboardFormats) {
  TQVRichEditOLE e;
  auto *mime = new QMimeData;
  mime->setText("plain words");
  mime->setData("text/rtf", QByteArray::fromStdString(kHeader + "\\b rich words\\b0\\par}"));
  // The clipboard takes ownership of mime, so it is not deleted here.
  QApplication::clipboard()->setMimeData(mime);
  ASSERT_TRUE(e.CanPaste());
  QStringList offered;
  // The zero-delay timer fires inside the dialog's own event loop; it finds the dialog by object
  // name, records the offered formats, picks row 2 and accepts.
  QTimer::singleShot(0, [&] {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w->objectName() != "PasteSpecialDialog") continue;
      auto *list = w->findChild<QListWidget *>("FormatList");
      for (int i = 0; i < list->count(); ++i)
        offered << list->item(i)->text();
      list->setCurrentRow(2); // unformatted text
      static_cast<QDialog *>(w)->accept();
    }
  });
  EXPECT_TRUE(e.PasteSpecialDialog());
  EXPECT_EQ(offered, QStringList({"Rich Text Format", "Rich Text Format Without Objects",
                                  "Unformatted text"}));
  // Row 2 is unformatted text, so the bold RTF is ignored and only the plain words are pasted.
  EXPECT_EQ(e.GetPlainText(), "plain words");
}

TEST(QVRichEditOLE, ActionsEnableByTheirRules) {
  TQVRichEditOLE e;
  e.setPlainText("text");
  TactREOCut cut;
  TactREOCopy copy;
  TactREOBold bold;
  TactREOUndo undo;
  for (TQVRichEditOLEAction *a :
       std::initializer_list<TQVRichEditOLEAction *>{&cut, &copy, &bold, &undo})
    a->SetControl(&e);
  // Cut and copy need a selection; bold needs only a writable editor.
  EXPECT_FALSE(cut.isEnabled());
  EXPECT_FALSE(copy.isEnabled());
  EXPECT_TRUE(bold.isEnabled());
  Select(e, 0, 2);
  // After Select, cut is enabled without an Update call, while the read-only change below is
  // followed by explicit Update calls before the checks.
  EXPECT_TRUE(cut.isEnabled());
  e.setReadOnly(true);
  cut.Update();
  copy.Update();
  bold.Update();
  EXPECT_FALSE(cut.isEnabled());
  EXPECT_TRUE(copy.isEnabled());
  EXPECT_FALSE(bold.isEnabled());
  e.setReadOnly(false);
  bold.Update();
  // The selection 0 to 2 is still there, so triggering bolds "pl" of "text"... the first two
  // characters, and the undo below takes exactly that step back.
  bold.trigger();
  EXPECT_GE(FormatAt(e, 0).fontWeight(), QFont::DemiBold);
  undo.Update();
  EXPECT_TRUE(undo.isEnabled());
  undo.trigger();
  EXPECT_LT(FormatAt(e, 0).fontWeight(), QFont::DemiBold);
}

// An editor in a shown, active window with the focus, so that key events take
// the way real ones take, shortcuts first; "plain words" with "plain" selected.
struct TFocusedEditor {
  QWidget window;
  // The window is the editor's parent, so the editor is deleted with the window.
  TQVRichEditOLE *editor = new TQVRichEditOLE(&window);
  TFocusedEditor() {
    editor->setGeometry(0, 0, 300, 200);
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    // The window must be active before setFocus so that the focus really lands in the editor and
    // key events pass through shortcuts.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    editor->setFocus();
    editor->setPlainText("plain words");
    Select(*editor, 0, 5);
  }
};

struct TStyleKeyCase {
  const char *Name;
  Qt::Key Key;
  // Has tells whether a character format carries the style that Key toggles together with Ctrl.
  bool (*Has)(const QTextCharFormat &);
};

// A weight of DemiBold or more counts as bold, so any weight the editor uses for bold passes.
const TStyleKeyCase kStyleKeyCases[] = {
    {"CtrlBBolds", Qt::Key_B,
     [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::DemiBold; }},
    {"CtrlIItalicizes", Qt::Key_I, [](const QTextCharFormat &f) { return f.fontItalic(); }},
    {"CtrlUUnderlines", Qt::Key_U, [](const QTextCharFormat &f) { return f.fontUnderline(); }},
};

class QVRichEditOLEStyleKeys : public testing::TestWithParam<TStyleKeyCase> {};

TEST_P(QVRichEditOLEStyleKeys, ToggleTheSelectionOnlyWhereTheEditorIsWritable) {
  const TStyleKeyCase &c = GetParam();
  TFocusedEditor shown;
  TQVRichEditOLE &e = *shown.editor;
  // In "plain words" indices 0 to 4 are "plain" and index 6 is the w of "words".
  const auto styled = [&](int pos) { return c.Has(FormatAt(e, pos)); };

  QTest::keyClick(&e, c.Key, Qt::ControlModifier);
  EXPECT_TRUE(styled(0) && styled(4)) << "the selection takes the style";
  EXPECT_FALSE(styled(6)) << "the rest keeps its own";
  EXPECT_EQ(e.toPlainText(), "plain words") << "the key types nothing";
  QTest::keyClick(&e, c.Key, Qt::ControlModifier);
  EXPECT_FALSE(styled(0)) << "a second press takes it off";

  e.setReadOnly(true);
  QTest::keyClick(&e, c.Key, Qt::ControlModifier);
  // A press on a read-only editor must neither style the text nor type into it.
  EXPECT_FALSE(styled(0)) << "a read-only editor stays as it is";
  e.setReadOnly(false); // writable again while it keeps the focus
  QTest::keyClick(&e, c.Key, Qt::ControlModifier);
  EXPECT_TRUE(styled(0));
}

INSTANTIATE_TEST_SUITE_P(Keys, QVRichEditOLEStyleKeys, testing::ValuesIn(kStyleKeyCases),
                         [](const auto &row) { return std::string(row.param.Name); });

// Answers the font dialog that a key opens: picks 20 points and accepts it.
// Counts the dialogs it saw.
struct TFontDialogAnswer {
  QTimer timer;
  int opened = 0;
  QFont initial;
  TFontDialogAnswer() {
    // A zero interval makes the timer fire on each pass of any event loop, including the font
    // dialog's modal loop; passes with no font dialog open change nothing.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
      if (!dialog) return;
      ++opened;
      initial = dialog->currentFont();
      QFont font = initial;
      font.setPointSize(20);
      dialog->setCurrentFont(font);
      dialog->accept();
    });
    timer.start();
  }
};

TEST(QVRichEditOLE, CtrlFAsksForTheSelectionsFont) {
  TFocusedEditor shown;
  TQVRichEditOLE &e = *shown.editor;
  QTextCharFormat small;
  small.setFontPointSize(9);
  // The selection "plain" is set to 9 points, so the dialog's starting size shows where it takes
  // its font from.
  e.textCursor().mergeCharFormat(small);
  {
    // The answer is scoped so its timer is gone before the read-only part creates a new one.
    TFontDialogAnswer answer;
    QTest::keyClick(&e, Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents(); // a dialog that did not open is not waited for
    EXPECT_EQ(answer.opened, 1);
    EXPECT_EQ(answer.initial.pointSize(), 9) << "the dialog starts from the selection's font";
  }
  EXPECT_EQ(FormatAt(e, 0).font().pointSize(), 20);
  EXPECT_EQ(FormatAt(e, 4).font().pointSize(), 20);
  // Only the selected characters take 20 points; index 6, in "words", keeps its size.
  EXPECT_NE(FormatAt(e, 6).font().pointSize(), 20);
  EXPECT_EQ(shown.window.focusWidget(), &e) << "the editor has the focus back";
  // The offscreen platform, unlike a window manager, activates no window when
  // the dialog closes.
  shown.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
  ASSERT_EQ(QApplication::focusWidget(), &e);

  e.setReadOnly(true);
  // "words" is selected so a wrongly opened dialog would change characters whose size is checked
  // below.
  Select(e, 6, 11);
  TFontDialogAnswer answer;
  QTest::keyClick(&e, Qt::Key_F, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(answer.opened, 0) << "a read-only editor asks for no font";
  EXPECT_NE(FormatAt(e, 6).font().pointSize(), 20);
}

} // namespace

TEST(QVRichEditOLE, AFileTooLargeToEmbedIsRefusedWithAMessage) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("huge.iso").toStdString();
  {
    std::ofstream out(file, std::ios::binary);
    // Seeking to the limit and writing one byte makes the file one byte larger than
    // kQVMaxEmbeddedFileSize.
    out.seekp(kQVMaxEmbeddedFileSize); // one byte over the limit, sparse on disk
    out.put('x');
  }
  TQVHostRestorer restore;
  std::string shown;
  // The hook records the message instead of showing a dialog and answers mrOk.
  Host().MessageDialog = [&](const std::string &m, const std::string &, int, const TQVMsgButtons &,
                             int) {
    shown = m;
    return mrOk;
  };
  TQVRichEditOLE e;
  e.setPlainText("kept");
  EXPECT_FALSE(e.InsertFile(file));
  // A size one byte over the limit prints the same as the limit, hence 64 MB twice.
  EXPECT_EQ(shown, "The file " + file + " is too large to insert (64 MB; at most 64 MB).");
  EXPECT_EQ(e.GetPlainText(), "kept");
}

namespace {
// An action whose work fails, as one that reads a damaged file would.
class TFailingAction : public TQVRichEditOLEAction {
public:
  using TQVRichEditOLEAction::TQVRichEditOLEAction;

protected:
  // Throws on every call, so each trigger fails the same way.
  void ExecuteTarget(TQVRichEditOLE &) override { throw std::runtime_error("Cannot read x.rtf"); }
};
} // namespace

TEST(QVRichEditOLEAction, AFailingActionShowsItsMessageAndTheEditorLivesOn) {
  TQVHostRestorer restore;
  std::vector<std::string> shown;
  Host().MessageDialog = [&](const std::string &m, const std::string &, int, const TQVMsgButtons &,
                             int) {
    shown.push_back(m);
    return mrOk;
  };
  TQVRichEditOLE e;
  TFailingAction action;
  action.SetControl(&e);
  // Two triggers show that the first failure leaves the action and editor working; each failure
  // yields one message.
  action.trigger(); // through Qt's signal, as a menu or shortcut would
  action.trigger();
  EXPECT_EQ(shown, (std::vector<std::string>{"Cannot read x.rtf", "Cannot read x.rtf"}));
}

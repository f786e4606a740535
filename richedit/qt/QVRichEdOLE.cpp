// The rich-text editor.
#include "richedit/qt/QVRichEdOLE.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVLimits.h"
#include "foundation/QVRes.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "platform/InputFile.h"
#include "platform/Shell.h"
#include "richedit/QVPackageObject.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"
#include "richedit/qt/QVRichEdActions.h"
#include "richedit/qt/RtfTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QVBoxLayout>
#include <fstream>

namespace {

// RTF clipboard formats, tried in this order. The first is also the one
// createMimeDataFromSelection writes, so a copy from this editor is found at once on paste.
const char *const kRtfMimes[] = {"text/rtf", "application/rtf",
                                 "application/x-qt-windows-mime;value=\"Rich Text Format\""};

// Returns the bytes of the first listed RTF format the data holds, or an empty string when it
// holds none. Callers take an empty result to mean that no RTF is there.
std::string RtfFromMime(const QMimeData *mime) {
  for (const char *type : kRtfMimes)
    if (mime->hasFormat(type)) return mime->data(type).toStdString();
  return {};
}

// Plain text with CR LF line ends from a document's text.
std::string PlainFromQt(QString text) {
  // The document separates paragraphs with U+2029 and breaks lines inside one with U+2028. Both
  // become '\n' first so that the last step turns every break into CR LF. Object replacement
  // characters, which stand for pictures and objects, are dropped because plain text cannot hold
  // them.
  text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
  text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
  text.replace(QChar(QChar::ObjectReplacementCharacter), QString());
  std::string ansi = QStringToAnsi(text);
  // Every "\n" becomes "\r\n", so "a\nb" comes out as "a\r\nb".
  return ReplaceAll("\n", "\r\n", ansi, true);
}

const QRegularExpression &UrlPattern() {
  static const QRegularExpression re(
      QStringLiteral("(?:(?:https?|ftp|file|mailto|news|nntp|telnet|gopher|prospero|wais):"
                     "[^\\s<>\"]+|www\\.[^\\s<>\"]+)"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

// Holds a model until the event loop deletes it.
class TDisposal : public QObject {
public:
  // The model is moved in, so the caller's copy is left empty. The moved data is freed only when
  // deleteLater finally destroys this holder.
  explicit TDisposal(TRtfDocument model) : model_(std::move(model)) {}

private:
  TRtfDocument model_;
};

// An embedded object is stored as an image format that carries the IsObject flag. A plain picture
// has no such flag and so never counts as an object.
bool IsObjectFormat(const QTextCharFormat &f) {
  return f.isImageFormat() && f.property(RtfProperty::IsObject).toBool();
}

} // namespace

TQVRichEditOLE::TQVRichEditOLE(QWidget *parent) : QTextEdit(parent) {
  setAcceptRichText(true);
  // Tab moves the focus to the next widget instead of inserting a tab character.
  setTabChangesFocus(true); // WantTabs is false by default
  // The connection belongs to the current document, so ReplaceDocument must call WatchDocument
  // again for every document it installs.
  WatchDocument();
  connect(this, &QTextEdit::selectionChanged, this, &TQVRichEditOLE::SelectionChange);
  connect(this, &QTextEdit::textChanged, this, &TQVRichEditOLE::Change);
  // Needed so that mouseMoveEvent also runs when no button is held, to switch the pointer shape
  // over links.
  viewport()->setMouseTracking(true);
  // The font bar's keys, for this editor while it has the focus; on a
  // read-only editor the actions are disabled and the keys do nothing.
  const std::pair<QKeyCombination, TQVRichEditOLEAction *> keys[] = {
      {Qt::CTRL | Qt::Key_F, new TactREOFont(this)},
      {Qt::CTRL | Qt::Key_B, new TactREOBold(this)},
      {Qt::CTRL | Qt::Key_I, new TactREOItalic(this)},
      {Qt::CTRL | Qt::Key_U, new TactREOUnderline(this)}};
  // SetControl ties each action to this editor alone, and WidgetShortcut makes its key fire only
  // while this editor has the focus. The actions are children of the editor and are destroyed with
  // it.
  for (const auto &[key, action] : keys) {
    action->SetControl(this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    addAction(action);
  }
}

TQVRichEditOLE::~TQVRichEditOLE() {
  // The focus leaves while this is still an editor: what follows the focus
  // (the editing actions) never meets a half-destroyed one.
  QWidget *focus = QApplication::focusWidget();
  // Only a focus held by this editor or by one of its children is cleared; a focus anywhere else
  // stays where it is.
  if (focus && (focus == this || isAncestorOf(focus))) focus->clearFocus();
}

void TQVRichEditOLE::WatchDocument() {
  // Only the inserted range is checked for links: from the change's start to its start plus the
  // added count. Removed text needs no linking. For example, typing one character at 10 checks 10
  // to 11, which DetectLinks widens to the whole block.
  connect(document(), &QTextDocument::contentsChange, this,
          [this](int from, int, int added) { DetectLinks(from, from + added); });
}

// A whole new content is built in a document of its own and then shown: far
// faster than inserting into the document the editor lays out.
void TQVRichEditOLE::ReplaceDocument(const TRtfDocument &rtf) {
  // Parented to this editor, so the ownership test below recognises it as the editor's own when
  // the next document replaces it.
  auto *fresh = new QTextDocument(this);
  // The default font and margin are carried over so that the new content looks the same as the
  // old.
  fresh->setDefaultFont(document()->defaultFont());
  fresh->setDocumentMargin(document()->documentMargin());
  RtfToTextDocument(rtf, *fresh);
  // Links are found before the document is shown: no layout to keep up with
  // each one, and no undo step that would bring back the bare address.
  fresh->setUndoRedoEnabled(false);
  // While this is false, DetectLinks skips blocks that have no candidate address without looking
  // for links to undo. DetectLinksInNewDocument sets it again if it makes a link.
  autoLinksMade_ = false; // read documents carry no detected links
  DetectLinksInNewDocument(*fresh);
  // Undo is on only when the limit is above zero. Clearing the stacks keeps both the load and the
  // link detection out of the undo history.
  fresh->setUndoRedoEnabled(undoLimit_ > 0);
  fresh->clearUndoRedoStacks();
  // No page size yet: the layout that setDocument creates waits for the one
  // the editor gives it, instead of laying out the first screen twice.
  fresh->setPageSize(QSizeF(0, 0));
  // The previous entry's document is taken apart once the new one shows: a
  // large one costs tens of milliseconds that the user need not wait for.
  QTextDocument *previous = document();
  // A document that is parented elsewhere is left to its owner.
  const bool ours = previous->parent() == this; // the first, empty one is the editor's own
  // Detached before setDocument, so the old document is freed only by the deleteLater below, once
  // the event loop runs.
  if (ours) previous->setParent(nullptr);
  setDocument(fresh);
  if (ours) {
    // Drops the old document's connections to this editor, including the contentsChange lambda, so
    // that its teardown cannot reach DetectLinks.
    previous->disconnect(this);
    previous->deleteLater();
  }
  WatchDocument();
  emit DocumentReplaced();
}

// A new document holds no detected links yet, so only blocks with a possible
// address need a look; one pass over the whole text finds them far faster
// than taking each block's text apart.
void TQVRichEditOLE::DetectLinksInNewDocument(QTextDocument &doc) {
  // Nothing to do when detection is off or the editor holds plain text.
  if (!autoURLDetect_ || plainText_) return;
  // Index i in this string equals a cursor position, so findBlock can take it directly.
  const QString text = doc.toRawText(); // one character per position
  const QChar *chars = text.constData();
  const qsizetype size = text.size();
  const auto isW = [](QChar c) { return c == QLatin1Char('w') || c == QLatin1Char('W'); };
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = chars[i];
    const bool candidate =
        c == QLatin1Char(':') || (isW(c) && i + 3 < size && isW(chars[i + 1]) &&
                                  isW(chars[i + 2]) && chars[i + 3] == QLatin1Char('.'));
    if (!candidate) continue;
    const QTextBlock block = doc.findBlock(static_cast<int>(i));
    // Passing the block's start twice limits DetectLinks to that one block.
    DetectLinks(doc, block.position(), block.position()); // that block alone
    // Jumps to the block's last position; the loop's ++i then lands on the next block's first
    // character, so each block is checked at most once. For example, a block at 20 with length 15
    // sets i to 34, and the next pass starts at 35.
    i = block.position() + block.length() - 1;            // on to the next block
  }
}

// Rechecks the whole document. Turning detection on links the addresses already present; turning
// it off leaves wanted empty, so DetectLinks restores every detected link to plain text.
void TQVRichEditOLE::SetAutoURLDetect(bool on) {
  autoURLDetect_ = on;
  DetectLinks(0, document()->characterCount());
}

void TQVRichEditOLE::SetHideSelection(bool on) {
  hideSelection_ = on;
  // When the editor is unfocused, the hidden-selection palette is applied now. The null event
  // makes focusOutEvent skip the base-class call.
  if (!hasFocus()) focusOutEvent(nullptr);
}

void TQVRichEditOLE::SetPlainText(bool on) {
  // Setting the current mode again does nothing.
  if (on == plainText_) return;
  // Carry the content over: rich to plain drops the formats.
  const std::string content = on ? GetPlainText() : std::string();
  plainText_ = on;
  setAcceptRichText(!on);
  if (on) {
    QString text = AnsiToQString(content);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(text);
  }
}

void TQVRichEditOLE::SetUndoLimit(int limit) {
  // A negative limit becomes 0, which turns undo off. The limit is used only as on or off, here
  // and in ReplaceDocument.
  undoLimit_ = std::max(0, limit);
  setUndoRedoEnabled(undoLimit_ > 0);
}

void TQVRichEditOLE::SetWordWrap(bool on) {
  setLineWrapMode(on ? WidgetWidth : NoWrap);
}

// Loads into the whole document, or at the cursor when smSelection is set. It returns false only
// for rich input that is not readable RTF, so callers can retry the bytes as text.
bool TQVRichEditOLE::LoadAs(const std::string &bytes, bool rich) {
  QTextCursor cursor = textCursor();
  const bool selectionOnly = (streamMode_ & smSelection) != 0;
  if (rich) {
    // The header is checked before any parsing.
    if (!IsRtf(bytes)) return false;
    TRtfDocument rtf;
    try {
      rtf = ReadRtf(bytes);
    } catch (const std::exception &) {
      return false;
    }
    if (selectionOnly) {
      QTextDocument part;
      RtfToTextDocument(rtf, part);
      // Inserting at the cursor replaces any selected text.
      cursor.insertFragment(QTextDocumentFragment(&part));
    } else {
      ReplaceDocument(rtf);
      // Freeing a large model takes milliseconds; like the previous
      // document, it goes when the window is idle again.
      (new TDisposal(std::move(rtf)))->deleteLater();
    }
    return true;
  }
  // In smUnicode mode the bytes are read as UTF-8, otherwise as ANSI text.
  QString text = (streamMode_ & smUnicode)
                     ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                     : AnsiToQString(bytes);
  // CR LF pairs go first and lone CRs second, so "a\r\nb\rc" becomes "a\nb\nc" with no doubled
  // breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (selectionOnly)
    cursor.insertText(text);
  else
    setPlainText(text);
  return true;
}

void TQVRichEditOLE::LoadFromStream(TStream &stream) {
  std::string bytes;
  try {
    bytes = ReadTextFromStream(stream, -1);
  } catch (const std::exception &) {
    // A failure to read the stream is reported with the same exception as a failed load.
    throw EOutOfResources("Failed to Load Stream");
  }
  // This comes down to: rich unless the editor is in plain mode or the stream format is
  // sfPlainText. For example, sfRichText with plainText_ false gives rich.
  const bool rich =
      !(plainText_ || streamFormat_ == sfPlainText) && (streamFormat_ == sfRichText || !plainText_);
  // On failure the other kind is tried, so a byte string that is not RTF in rich mode still loads
  // as text.
  if (!LoadAs(bytes, rich) && !LoadAs(bytes, !rich)) throw EOutOfResources("Failed to Load Stream");
  // The cursor goes to the start and the modified flag is cleared, so a fresh load does not count
  // as an edit.
  QTextCursor start(document());
  setTextCursor(start);
  document()->setModified(false);
}

void TQVRichEditOLE::SaveToStream(TStream &stream) {
  const bool rich = !(plainText_ || streamFormat_ == sfPlainText);
  std::string bytes;
  if (streamMode_ & smSelection) {
    QTextDocument part;
    part.setDefaultFont(document()->defaultFont());
    // The selection is copied into a document of its own with the editor's default font, so that
    // runs without an explicit font are written with that font.
    QTextCursor(&part).insertFragment(textCursor().selection());
    bytes = rich ? WriteRtf(TextDocumentToRtf(part)) : PlainFromQt(part.toPlainText());
  } else {
    bytes = rich ? GetRichText() : GetPlainText();
  }
  // Objects are removed by a round trip through the model: the object runs leave every paragraph
  // and the object table is emptied.
  if (rich && (streamMode_ & smNoObjects)) {
    TRtfDocument rtf = ReadRtf(bytes);
    for (TRtfParagraph &p : rtf.Paragraphs)
      std::erase_if(p.Runs, [](const TRtfRun &r) { return r.Kind == TRtfRunKind::Object; });
    rtf.Objects.clear();
    bytes = WriteRtf(rtf);
  }
  try {
    stream.WriteString(bytes);
  } catch (const std::exception &) {
    throw EOutOfResources("Failed to Save Stream");
  }
}

std::string TQVRichEditOLE::GetRichText() const {
  return WriteRtf(TextDocumentToRtf(*document()));
}

// Input that is not RTF is loaded as text. Either way the cursor goes to the start and the
// document counts as unmodified.
void TQVRichEditOLE::SetRichText(const std::string &rtf) {
  if (!LoadAs(rtf, true)) LoadAs(rtf, false);
  setTextCursor(QTextCursor(document()));
  document()->setModified(false);
}

std::string TQVRichEditOLE::GetPlainText() const {
  return PlainFromQt(toPlainText());
}

// Applies change to the format of every run inside the selection, each run
// keeping what change leaves alone; without a selection, to the typing format.
void TQVRichEditOLE::ApplyRuns(const std::function<void(QTextCharFormat &)> &change) {
  QTextCursor selection = textCursor();
  // Without a selection only the format used for the next typed text changes.
  if (!selection.hasSelection()) {
    QTextCharFormat f = currentCharFormat();
    change(f);
    setCurrentCharFormat(f);
    return;
  }
  const int start = selection.selectionStart();
  const int end = selection.selectionEnd();
  struct Run {
    int from, to;
    QTextCharFormat format;
  };
  std::vector<Run> runs;
  // All runs are collected before any change, because changing formats splits and merges fragments
  // while the loop walks them. For example, a selection 5..12 over fragments [0,8) and [8,20)
  // gives the runs 5..8 and 8..12.
  for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
       block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const int from = std::max(start, f.position());
      const int to = std::min(end, f.position() + f.length());
      if (from < to) runs.push_back({from, to, f.charFormat()});
    }
  }
  QTextCursor c(document());
  // One edit block, so the whole change is a single undo step.
  c.beginEditBlock();
  for (Run &run : runs) {
    change(run.format);
    c.setPosition(run.from);
    c.setPosition(run.to, QTextCursor::KeepAnchor);
    c.setCharFormat(run.format);
  }
  c.endEditBlock();
  // The saved selection becomes the editor's cursor again.
  setTextCursor(selection);
}

void TQVRichEditOLE::ToggleStyle(TFontStyle style) {
  QTextCursor c = textCursor();
  // The new state is the opposite of the first selected character's state, so a mixed selection
  // comes out uniform.
  QTextCharFormat first = currentCharFormat();
  if (c.hasSelection()) {
    QTextCursor probe(document());
    // charFormat gives the format of the character before the position. For a selection 10..15,
    // the probe at 11 reads the character at 10.
    probe.setPosition(c.selectionStart() + 1);
    first = probe.charFormat(); // the format of the character before the probe
  }
  bool state = false;
  switch (style) {
  case fsBold:
    // DemiBold or heavier counts as bold; turning it on or off sets Bold or Normal.
    state = first.fontWeight() >= QFont::DemiBold;
    break;
  case fsItalic:
    state = first.fontItalic();
    break;
  case fsUnderline:
    state = first.fontUnderline();
    break;
  case fsStrikeOut:
    state = first.fontStrikeOut();
    break;
  }
  const bool on = !state;
  ApplyRuns([&](QTextCharFormat &f) {
    switch (style) {
    case fsBold:
      f.setFontWeight(on ? QFont::Bold : QFont::Normal);
      break;
    case fsItalic:
      f.setFontItalic(on);
      break;
    case fsUnderline:
      f.setFontUnderline(on);
      break;
    case fsStrikeOut:
      f.setFontStrikeOut(on);
      break;
    }
  });
}

void TQVRichEditOLE::IncreaseFontSize() {
  const double base = document()->defaultFont().pointSizeF();
  ApplyRuns([base](QTextCharFormat &f) {
    // A run with no size of its own (0) starts from the default font's size. Each step adds one
    // point, capped at 72: 71.5 becomes 72, and 80 is left unchanged.
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : base;
    if (size < 72) f.setFontPointSize(std::min(72.0, size + 1));
  });
}

void TQVRichEditOLE::DecreaseFontSize() {
  const double base = document()->defaultFont().pointSizeF();
  ApplyRuns([base](QTextCharFormat &f) {
    // Each step takes away one point, with 6 as the floor: 6.5 becomes 6, and 5 is left unchanged.
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : base;
    if (size > 6) f.setFontPointSize(std::max(6.0, size - 1));
  });
}

void TQVRichEditOLE::FindNext(const std::string &text) {
  if (!text.empty()) {
    const QTextCursor c = textCursor();
    // The search starts after the current selection, so calling this again finds the next match;
    // without a selection it starts at the beginning. The default flags make it case-insensitive.
    const int from = c.hasSelection() ? c.selectionEnd() : 0;
    const QTextCursor found = document()->find(AnsiToQString(text), from);
    // When nothing is found the cursor stays where it was. The focus returns to the editor in
    // every case.
    if (!found.isNull()) setTextCursor(found);
  }
  setFocus();
}

bool TQVRichEditOLE::CanPaste() const {
  const QMimeData *mime = QApplication::clipboard()->mimeData();
  // No clipboard data means nothing to paste.
  return mime && canInsertFromMimeData(mime);
}

bool TQVRichEditOLE::canInsertFromMimeData(const QMimeData *source) const {
  // RTF and images are accepted before the base rules, so the paste actions enable for them too.
  if (!RtfFromMime(source).empty() || source->hasImage()) return true;
  return QTextEdit::canInsertFromMimeData(source);
}

bool TQVRichEditOLE::InsertRtf(const std::string &rtf) {
  // Bytes that are not RTF, or that fail to parse, insert nothing and give false. On success the
  // fragment replaces the selection.
  if (!IsRtf(rtf)) return false;
  try {
    QTextDocument part;
    RtfToTextDocument(ReadRtf(rtf), part);
    textCursor().insertFragment(QTextDocumentFragment(&part));
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

void TQVRichEditOLE::insertFromMimeData(const QMimeData *source) {
  Guarded([&] {
    // Checks come in this order: read-only, then length, then RTF, then a bare image, then text,
    // then the base class.
    if (isReadOnly()) return;
    // characterCount counts the document's final paragraph separator, hence the -1. With
    // maxLength_ 100 and 100 characters present, the paste is refused; a paste into a document
    // that is not yet full is not cut short.
    if (maxLength_ > 0 && document()->characterCount() - 1 >= maxLength_) return;
    if (!plainText_) {
      if (InsertRtf(RtfFromMime(source))) return;
      // An image is used only when no text comes with it; data that holds both goes down the text
      // path.
      if (source->hasImage() && !source->hasText()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The image is re-encoded as PNG and wrapped in a one-paragraph RTF document, so it takes
        // the same path as a picture pasted as RTF.
        image.save(&buffer, "PNG");
        TRtfDocument rtf;
        TRtfPicture picture;
        picture.Data = png.toStdString();
        picture.Width = image.width();
        picture.Height = image.height();
        rtf.AddParagraph({});
        rtf.AddPicture(picture, {});
        InsertRtf(WriteRtf(rtf));
        return;
      }
    }
    if (source->hasText()) {
      textCursor().insertText(source->text());
      return;
    }
    // Any other data is left to the base class.
    QTextEdit::insertFromMimeData(source);
  });
}

QMimeData *TQVRichEditOLE::createMimeDataFromSelection() const {
  QMimeData *mime = QTextEdit::createMimeDataFromSelection();
  // In plain mode only the base formats are offered.
  if (plainText_) return mime;
  QTextDocument part;
  part.setDefaultFont(document()->defaultFont());
  QTextCursor(&part).insertFragment(textCursor().selection());
  const std::string rtf = WriteRtf(TextDocumentToRtf(part));
  // The selection's RTF is added under the first listed format, next to the base class's formats.
  mime->setData(kRtfMimes[0], QByteArray::fromStdString(rtf));
  return mime;
}

bool TQVRichEditOLE::PasteSpecialDialog() {
  // Returns false when nothing can be pasted or the editor is read-only; otherwise it returns
  // whether the chosen format was inserted.
  if (!CanPaste() || isReadOnly()) return false;
  const QMimeData *mime = QApplication::clipboard()->mimeData();
  struct Choice {
    QString name, result;
    int kind; // 0 rich text, 1 rich text without objects, 2 text, 3 bitmap
  };
  std::vector<Choice> choices;
  // Both RTF choices appear only when the clipboard holds RTF.
  if (!RtfFromMime(mime).empty()) {
    choices.push_back({"Rich Text Format", "Rich Text Format", 0});
    choices.push_back({"Rich Text Format Without Objects", "Rich Text Format Without Objects", 1});
  }
  if (mime->hasText()) choices.push_back({"Unformatted text", "text without any formatting", 2});
  if (mime->hasImage()) choices.push_back({"Windows Bitmap", "bitmap image", 3});
  if (choices.empty()) return false;

  QDialog dialog(this);
  dialog.setObjectName("PasteSpecialDialog");
  dialog.setWindowTitle(AnsiToQString(RS(RSPasteSpecial)));
  auto *layout = new QVBoxLayout(&dialog);
  auto *list = new QListWidget(&dialog);
  list->setObjectName("FormatList");
  for (const Choice &c : choices)
    list->addItem(c.name);
  auto *result = new QLabel(&dialog);
  result->setObjectName("ResultLabel");
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(list);
  layout->addWidget(result);
  layout->addWidget(buttons);
  // The lambda captures choices by reference. That is valid because the dialog runs and closes
  // within this function.
  connect(list, &QListWidget::currentRowChanged, result, [&](int row) {
    if (row >= 0)
      result->setText(QStringLiteral("Pastes the contents as %1.")
                          .arg(choices[static_cast<std::size_t>(row)].result));
  });
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Selecting row 0 fires currentRowChanged, so the label is filled in before the dialog shows.
  list->setCurrentRow(0);
  // Cancel, or no selected row, pastes nothing.
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return false;

  switch (choices[static_cast<std::size_t>(list->currentRow())].kind) {
  case 0:
    return InsertRtf(RtfFromMime(mime));
  case 1: {
    TRtfDocument rtf = ReadRtf(RtfFromMime(mime));
    for (TRtfParagraph &p : rtf.Paragraphs)
      std::erase_if(p.Runs, [](const TRtfRun &r) { return r.Kind == TRtfRunKind::Object; });
    rtf.Objects.clear();
    return InsertRtf(WriteRtf(rtf));
  }
  case 2:
    textCursor().insertText(mime->text());
    return true;
  default: {
    // Only the image is passed on, so the image path runs even when the clipboard also holds text.
    // It also goes through the read-only and length checks.
    QMimeData image;
    image.setImageData(mime->imageData());
    insertFromMimeData(&image);
    return true;
  }
  }
}

bool TQVRichEditOLE::InsertFile(const std::string &path) {
  // An embedded file lives in the entry's text and in memory with it; the
  // object's size field has 32 bits, and far less is sensible in a note. The
  // bounded reader checks the size before it takes any memory.
  std::string bytes;
  qvos::TInputFile file;
  const qvos::TInputStatus status =
      file.Open(path, static_cast<std::size_t>(kQVMaxEmbeddedFileSize));
  // Sizes are shown in whole megabytes through >> 20, so a file of 50 MB shows as "50".
  if (status == qvos::TInputStatus::TooLarge) {
    MessageDialog(Format("The file %s is too large to insert (%s MB; at most %s MB).",
                         {path, std::to_string(file.Size() >> 20),
                          std::to_string(kQVMaxEmbeddedFileSize >> 20)}),
                  RS(RSInsertObject), mtError, MsgButtons(TQVButtonSet::OK), 0);
    return false;
  }
  if (status != qvos::TInputStatus::Ok || file.ReadAll(bytes) != qvos::TInputStatus::Ok)
    return false;
  QByteArray fileBytes = QByteArray::fromStdString(bytes);
  QBuffer buffer(&fileBytes);
  const QByteArray format = QImageReader::imageFormat(&buffer);
  TRtfDocument rtf;
  rtf.AddParagraph({});
  TRtfCharFormat plain;
  // PNG, JPEG and BMP files become pictures. Any other file, including other image formats,
  // becomes a Package object that holds the file's bytes with its name and path.
  if (format == "png" || format == "jpeg" || format == "bmp") {
    TRtfPicture picture;
    picture.Data = bytes;
    if (format == "jpeg") picture.Kind = TRtfPictureKind::Jpeg;
    if (format == "bmp") {
      picture.Kind = TRtfPictureKind::Dib;
      // A BMP file begins with a 14-byte file header that the DIB data leaves out. The min keeps
      // substr valid for a file shorter than 14 bytes.
      picture.Data = bytes.substr(std::min<std::size_t>(14, bytes.size())); // no file header
    }
    // Width and height come from decoding the whole file, including a BMP's header.
    const QImage image = QImage::fromData(fileBytes);
    picture.Width = image.width();
    picture.Height = image.height();
    rtf.AddPicture(picture, plain);
  } else {
    // The label is the file name without its folders.
    const std::string label = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    TRtfObject object;
    object.ClassName = "Package";
    object.Data = MakePackageObjectData(Utf8ToAnsi(label), Utf8ToAnsi(path), bytes);
    rtf.AddObject(object, plain);
  }
  return InsertRtf(WriteRtf(rtf));
}

void TQVRichEditOLE::InsertObjectDialog() {
  if (isReadOnly()) return;
  const QString file = QFileDialog::getOpenFileName(this, AnsiToQString(RS(RSInsertObject)));
  // A cancelled file dialog returns an empty name and nothing is inserted.
  if (!file.isEmpty()) InsertFile(file.toStdString());
}

std::string TQVRichEditOLE::SelectedObjectClass() const {
  const QTextCursor c = textCursor();
  // Only a selection of exactly one character can be an object; anything else gives an empty
  // class.
  if (c.selectionEnd() - c.selectionStart() != 1) return {};
  QTextCursor probe(document());
  // As in ToggleStyle, the probe one past the start reads the selected character's own format.
  probe.setPosition(c.selectionStart() + 1);
  const QTextCharFormat f = probe.charFormat();
  if (!IsObjectFormat(f)) return {};
  return f.property(RtfProperty::ObjectClass).toByteArray().toStdString();
}

bool TQVRichEditOLE::OpenSelectedObject() {
  const QTextCursor c = textCursor();
  if (SelectedObjectClass().empty()) return false;
  QTextCursor probe(document());
  probe.setPosition(c.selectionStart() + 1);
  const std::string objectData =
      probe.charFormat().property(RtfProperty::ObjectData).toByteArray().toStdString();
  std::string label, bytes;
  // Only Package objects, which carry a file, can be opened.
  if (!ReadPackageObjectData(objectData, label, bytes)) return false;
  // The file opens from a folder of its own that outlives us: the program
  // that shows it may read it after we return.
  const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("penwick-objects"));
  QDir().mkpath(folder);
  QTemporaryDir dir(folder + QStringLiteral("/object-XXXXXX"));
  // The folder is kept after this method returns.
  dir.setAutoRemove(false);
  if (!dir.isValid()) return false;
  // An empty label falls back to "object", and FileSafeName makes it usable as a file name.
  const QString safe = AnsiToQString(FileSafeName(label.empty() ? "object" : label));
  const QString path = dir.filePath(safe);
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
  return qvos::ShellOpen(path.toStdString());
}

void TQVRichEditOLE::ObjectPropertiesDialog() {
  const std::string cls = SelectedObjectClass();
  if (cls.empty() || isReadOnly()) return;
  QTextCursor probe(document());
  probe.setPosition(textCursor().selectionStart() + 1);
  const QTextCharFormat f = probe.charFormat();
  const std::string objectData = f.property(RtfProperty::ObjectData).toByteArray().toStdString();
  std::string label, bytes;
  // For a Package object the dialog shows the file's name and size; for any other object it shows
  // the size of the raw object data.
  const bool package = ReadPackageObjectData(objectData, label, bytes);
  QDialog dialog(this);
  dialog.setObjectName("ObjectPropertiesDialog");
  dialog.setWindowTitle(AnsiToQString(RS(RSObjectProperties)));
  auto *layout = new QVBoxLayout(&dialog);
  QString text = QStringLiteral("Type: %1\n").arg(AnsiToQString(cls));
  if (package)
    text += QStringLiteral("File: %1\nSize: %2 bytes").arg(AnsiToQString(label)).arg(bytes.size());
  else
    text += QStringLiteral("Size: %1 bytes").arg(objectData.size());
  layout->addWidget(new QLabel(text, &dialog));
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  dialog.exec();
}

void TQVRichEditOLE::LoadLinesFromDelimitedText(const std::string &text, char delimiter) {
  QStringList lines;
  std::size_t i = 0;
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 32; };
  // Reads items separated by delimiter, each one optionally quoted, with "" inside quotes standing
  // for a single quote. For example, "a""b",c with delimiter ',' gives the lines a"b and c.
  while (i < text.size()) {
    // Control characters below 32 are skipped, but not the delimiter itself, so a control
    // delimiter such as tab still separates the items.
    while (i < text.size() && isControl(text[i]) && text[i] != delimiter)
      ++i; // leading controls
    if (i >= text.size()) break;
    std::string line;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            line += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        line += text[i++];
      }
    }
    // Characters after a closing quote are appended to the item, so "ab"cd gives abcd. Any control
    // character ends an item, so "a\r\nb" gives the two lines a and b.
    while (i < text.size() && text[i] != delimiter && !isControl(text[i]))
      line += text[i++];
    lines << AnsiToQString(line);
    if (i < text.size() && text[i] == delimiter) ++i;
  }
  // The content is cleared before the new lines are set.
  clear();
  setPlainText(lines.join(QLatin1Char('\n')));
}

// index counts the lines as they are displayed, after wrapping, across all blocks. A plain copy is
// laid out at the editor's width so that the lines match what is shown.
std::string TQVRichEditOLE::PlainLine(int index) const {
  if (index < 0) return {};
  QTextDocument plain;
  plain.setDefaultFont(document()->defaultFont());
  plain.setDocumentMargin(document()->documentMargin());
  plain.setPlainText(toPlainText());
  if (lineWrapMode() != NoWrap) {
    // Before the editor is first shown its viewport has no size of its own.
    plain.setTextWidth(isVisible() ? viewport()->width() : this->width() - 2 * frameWidth());
  }
  // documentSize forces the layout, so that lineCount is valid afterwards.
  plain.documentLayout()->documentSize(); // lays the document out
  int line = 0;
  for (QTextBlock block = plain.begin(); block.isValid(); block = block.next()) {
    const QTextLayout *layout = block.layout();
    const int count = layout ? layout->lineCount() : 0;
    if (index < line + count) {
      const QTextLine l = layout->lineAt(index - line);
      return PlainFromQt(block.text().mid(l.textStart(), l.textLength()));
    }
    line += count;
  }
  // An index past the last line gives an empty string.
  return {};
}

void PdfWithoutPrinter(QPrinter &printer, const std::string &caption) {
  // Only when no printer is installed: the output becomes a PDF in the Documents folder, named
  // after the caption or after a default name when the caption is empty.
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) return;
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QDir().mkpath(docs);
  const QString name = AnsiToQString(FileSafeName(caption.empty() ? "Penwick" : caption));
  printer.setOutputFileName(QDir(docs).filePath(name + QStringLiteral(".pdf")));
}

void TQVRichEditOLE::Print(const std::string &caption, QPrinter *printer) {
  QPrinter local(QPrinter::HighResolution);
  QPrinter *target = printer ? printer : &local;
  // A printer passed in by the caller is used as it is.
  if (!printer) PdfWithoutPrinter(local, caption);
  target->setDocName(AnsiToQString(caption));
  const double dpi = target->resolution();
  QRectF page = target->pageRect(QPrinter::DevicePixel);
  page.moveTo(0, 0);
  // PageRect is converted with dpi / 1440. For example, a left of 720 at 1200 dpi gives 600 device
  // pixels.
  if (!PageRect.isEmpty())
    page = QRectF(PageRect.left() * dpi / 1440.0, PageRect.top() * dpi / 1440.0,
                  PageRect.width() * dpi / 1440.0, PageRect.height() * dpi / 1440.0);
  // Printing uses a clone, so that setting the printer as paint device and the page size does not
  // change the editor's own layout.
  std::unique_ptr<QTextDocument> copy(document()->clone());
  copy->documentLayout()->setPaintDevice(target);
  copy->setPageSize(page.size());
  QPainter painter(target);
  // A painter that cannot start on the target, for example an output file that cannot be opened,
  // ends printing with an exception.
  if (!painter.isActive()) throw EOutOfResources("Printing Error!");
  const int pages = copy->pageCount();
  for (int i = 0; i < pages; ++i) {
    if (i > 0) target->newPage();
    painter.save();
    // Each page moves the document up by i page heights and draws only that slice. Page 2 (i = 1)
    // draws the document from y = h to y = 2h at the page's top.
    painter.translate(page.left(), page.top() - i * page.height());
    copy->drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
    painter.restore();
  }
}

void TQVRichEditOLE::DetectLinks(int changeFrom, int changeTo) {
  DetectLinks(*document(), changeFrom, changeTo);
}

void TQVRichEditOLE::DetectLinks(QTextDocument &doc, int changeFrom, int changeTo) {
  // detecting_ stops re-entry: setCharFormat below changes the document, whose contentsChange
  // calls DetectLinks again.
  if (detecting_ || plainText_) return;
  detecting_ = true;
  QTextCursor c(&doc);
  bool joined = false;
  // The block that holds the larger end bounds the loop, so equal ends check a single block.
  const QTextBlock last = doc.findBlock(std::max(changeFrom, changeTo));
  for (QTextBlock block = doc.findBlock(changeFrom); block.isValid(); block = block.next()) {
    if (last.isValid() && block.blockNumber() > last.blockNumber()) break;
    const QString text = block.text();
    // Ranges that should be links, found afresh in the block's text.
    std::vector<std::pair<int, int>> wanted;
    // Most blocks hold no address at all: look for one cheaply first.
    const bool maybeLink = text.contains(QLatin1Char(':')) ||
                           text.contains(QLatin1String("www."), Qt::CaseInsensitive);
    bool hasAutoLink = false;
    if (!maybeLink) {
      // Before any link has been made, a block with no candidate can be skipped without looking
      // for links to undo.
      if (!autoLinksMade_) continue; // nothing to unlink either
      for (auto it = block.begin(); !it.atEnd() && !hasAutoLink; ++it)
        hasAutoLink = it.fragment().charFormat().property(RtfProperty::AutoLink).toBool();
      if (!hasAutoLink) continue;
    }
    if (autoURLDetect_ && maybeLink) {
      auto it = UrlPattern().globalMatch(text);
      while (it.hasNext()) {
        const auto m = it.next();
        int len = static_cast<int>(m.capturedLength());
        // Trailing punctuation is trimmed. A match is kept only when more than 4 characters
        // remain: "ftp:." trims down to "ftp" and is dropped.
        while (len > 0 && QStringLiteral(".,;:!?)'").contains(text[m.capturedStart() + len - 1]))
          --len;
        if (len > 4) wanted.emplace_back(static_cast<int>(m.capturedStart()), len);
      }
    }
    std::vector<std::tuple<int, int, QTextCharFormat>> changes;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat format = f.charFormat();
      // Pictures and objects are never linked.
      if (format.isImageFormat()) continue;
      const int from = f.position() - block.position();
      const int to = from + f.length();
      const bool isAuto = format.property(RtfProperty::AutoLink).toBool();
      // Split the fragment at the wanted ranges.
      int pos = from;
      // Splits the fragment into pieces that each lie wholly inside one wanted range or outside
      // all of them. A fragment 0..30 with the wanted range (5,10) gives 0..5, 5..15 and 15..30.
      while (pos < to) {
        int end = to;
        const std::pair<int, int> *inside = nullptr;
        for (const auto &w : wanted) {
          if (pos >= w.first && pos < w.first + w.second)
            inside = &w;
          else if (w.first > pos && w.first < end)
            end = w.first;
        }
        if (inside) end = std::min(to, inside->first + inside->second);
        // A piece is linked unless it is already a detected link with the same address. An edited
        // address gets its new href.
        if (inside && (!isAuto || format.anchorHref() != text.mid(inside->first, inside->second))) {
          // Links the user made, which have no AutoLink flag, are left alone.
          if (!format.isAnchor() || isAuto) {
            QTextCharFormat link = format;
            // The original color and underline are saved only the first time a run becomes a
            // detected link, so that unlinking can restore them.
            if (!isAuto) {
              link.setProperty(RtfProperty::AutoLink, true);
              link.setProperty(RtfProperty::AutoLinkColor, format.foreground());
              link.setProperty(RtfProperty::AutoLinkUnderline, format.fontUnderline());
            }
            link.setAnchor(true);
            autoLinksMade_ = true;
            link.setAnchorHref(text.mid(inside->first, inside->second));
            link.setForeground(QColor(0, 0, 238));
            link.setFontUnderline(true);
            changes.emplace_back(block.position() + pos, block.position() + end, link);
          }
        } else if (!inside && isAuto) {
          QTextCharFormat plain = format;
          plain.setAnchor(false);
          plain.clearProperty(QTextFormat::AnchorHref);
          plain.clearProperty(RtfProperty::AutoLink);
          const QVariant color = format.property(RtfProperty::AutoLinkColor);
          // A saved color with no brush means the run had no color of its own, so the foreground
          // is cleared.
          if (color.isValid() && qvariant_cast<QBrush>(color).style() != Qt::NoBrush)
            plain.setForeground(qvariant_cast<QBrush>(color));
          else
            plain.clearForeground();
          plain.setFontUnderline(format.property(RtfProperty::AutoLinkUnderline).toBool());
          plain.clearProperty(RtfProperty::AutoLinkColor);
          plain.clearProperty(RtfProperty::AutoLinkUnderline);
          changes.emplace_back(block.position() + pos, block.position() + end, plain);
        }
        pos = end;
      }
    }
    // The changes are applied after the block has been scanned, so the fragment positions were
    // read before any edit.
    for (const auto &[from, to, format] : changes) {
      if (!joined) {
        // Joining the previous edit block merges this formatting into the edit that caused it, so
        // a single undo removes both together.
        c.joinPreviousEditBlock();
        joined = true;
      }
      c.setPosition(from);
      c.setPosition(to, QTextCursor::KeepAnchor);
      c.setCharFormat(format);
    }
  }
  if (joined) c.endEditBlock();
  detecting_ = false;
}

void TQVRichEditOLE::mousePressEvent(QMouseEvent *event) {
  Guarded([&] {
    // Records the extent of the link fragment pressed on, so that the release can tell a click
    // from a drag.
    linkStart_ = linkEnd_ = -1;
    if (event->button() == Qt::LeftButton && !anchorAt(event->pos()).isEmpty()) {
      const int pos = cursorForPosition(event->pos()).position();
      const QTextBlock block = document()->findBlock(pos);
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // The test pos <= end also accepts the position just after the fragment.
        if (pos >= f.position() && pos <= f.position() + f.length() && f.charFormat().isAnchor()) {
          linkStart_ = f.position();
          linkEnd_ = f.position() + f.length();
          break;
        }
      }
    }
    QTextEdit::mousePressEvent(event);
  });
}

void TQVRichEditOLE::mouseMoveEvent(QMouseEvent *event) {
  Guarded([&] {
    viewport()->setCursor(anchorAt(event->pos()).isEmpty() ? Qt::IBeamCursor
                                                           : Qt::PointingHandCursor);
    // Moving outside the link's range, or off any link, cancels the pending click, so a drag that
    // starts on a link does not open it.
    if (linkStart_ >= 0 && (event->buttons() & Qt::LeftButton)) {
      const int pos = cursorForPosition(event->pos()).position();
      if (pos < linkStart_ || pos > linkEnd_ || anchorAt(event->pos()).isEmpty())
        linkStart_ = linkEnd_ = -1;
    }
    QTextEdit::mouseMoveEvent(event);
  });
}

void TQVRichEditOLE::mouseReleaseEvent(QMouseEvent *event) {
  Guarded([&] {
    // The state is copied and then reset, so every release clears it.
    const int start = linkStart_, end = linkEnd_;
    linkStart_ = linkEnd_ = -1;
    QTextEdit::mouseReleaseEvent(event);
    // Only a left-button release that ends on a link counts as a click.
    if (event->button() != Qt::LeftButton || start < 0 || anchorAt(event->pos()).isEmpty()) return;
    const int pos = cursorForPosition(event->pos()).position();
    if (pos < start || pos > end || !OnURLClick) return;
    QTextCursor range(document());
    range.setPosition(start);
    range.setPosition(end, QTextCursor::KeepAnchor);
    // charFormat reads the character before end, which is the link's last character.
    const QTextCharFormat f = range.charFormat();
    // An address stored as a link field opens its target; a detected one is its own text.
    const QString url =
        f.property(RtfProperty::AutoLink).toBool() ? range.selectedText() : f.anchorHref();
    OnURLClick(this, QStringToAnsi(url), Qt::LeftButton);
  });
}

void TQVRichEditOLE::contextMenuEvent(QContextMenuEvent *event) {
  Guarded([&] {
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    // Open and Properties are added only when autoVerbMenu_ is set and exactly one object is
    // selected. They go before the first standard entry, with Open as the default.
    const std::string cls = autoVerbMenu_ ? SelectedObjectClass() : std::string();
    if (!cls.empty()) {
      QAction *first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
      auto *open = new QAction(AnsiToQString(RS(RSOpen)), menu.get());
      menu->setDefaultAction(open);
      connect(open, &QAction::triggered, this, [this] { OpenSelectedObject(); });
      auto *properties = new QAction(AnsiToQString(RS(RSObjectProperties)), menu.get());
      connect(properties, &QAction::triggered, this, [this] { ObjectPropertiesDialog(); });
      menu->insertAction(first, open);
      menu->insertSeparator(first);
      menu->insertAction(first, properties);
      menu->insertSeparator(first);
    }
    // The menu, together with the actions parented to it, is deleted when exec returns.
    menu->exec(event->globalPos());
  });
}

void TQVRichEditOLE::keyPressEvent(QKeyEvent *event) {
  Guarded([&] {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // With wantReturns_ false the key is ignored, so the event goes on to the parent widget.
    if (isReturn && !wantReturns_) {
      event->ignore();
      return;
    }
    // When the document is full, a key that produces printable text is refused unless it replaces
    // a selection. Keys with no printable text, such as Backspace, still work.
    if (maxLength_ > 0 && !event->text().isEmpty() && event->text()[0].isPrint() &&
        !textCursor().hasSelection() && document()->characterCount() - 1 >= maxLength_) {
      return;
    }
    QTextEdit::keyPressEvent(event);
  });
}

void TQVRichEditOLE::focusInEvent(QFocusEvent *event) {
  Guarded([&] {
    // Restores the default palette, undoing the hidden-selection colors set on focus out.
    setPalette(QPalette());
    QTextEdit::focusInEvent(event);
  });
}

void TQVRichEditOLE::focusOutEvent(QFocusEvent *event) {
  Guarded([&] {
    if (hideSelection_) {
      QPalette p = palette();
      // The inactive highlight takes the base color and the highlighted text takes the normal text
      // color, so an unfocused selection does not show.
      p.setColor(QPalette::Inactive, QPalette::Highlight,
                 p.color(QPalette::Inactive, QPalette::Base));
      p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 p.color(QPalette::Inactive, QPalette::Text));
      setPalette(p);
    }
    // The null event sent by SetHideSelection skips the base-class handler.
    if (event) QTextEdit::focusOutEvent(event);
  });
}

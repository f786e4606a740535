// The rich-text editor of every entry: QTextEdit over our RTF reader and
// writer, with links, embedded pictures and objects, run-by-run formatting,
// find, printing and plain-line extraction.
#pragma once

#include "foundation/QVTypes.h"

#include <QRect>
#include <QTextEdit>
#include <functional>
#include <stdexcept>
#include <string>

class QPrinter;
class TStream;

enum TRichStreamFormat { sfDefault, sfRichText, sfPlainText };
enum TRichStreamMode : unsigned { smSelection = 1, smPlainRtf = 2, smNoObjects = 4, smUnicode = 8 };

// "Failed to Load Stream" / "Failed to Save Stream".
class EOutOfResources : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Where no printer is installed, makes printer write a PDF file named after
// caption in the documents folder; otherwise leaves it as it is.
void PdfWithoutPrinter(QPrinter &printer, const std::string &caption);

class TQVRichEditOLE : public QTextEdit {
  Q_OBJECT
  Q_PROPERTY(bool AutoURLDetect READ AutoURLDetect WRITE SetAutoURLDetect)
  Q_PROPERTY(bool AutoVerbMenu MEMBER autoVerbMenu_)
  Q_PROPERTY(bool AllowObjects MEMBER allowObjects_)
  Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
  Q_PROPERTY(bool PlainText READ PlainText WRITE SetPlainText)
  Q_PROPERTY(int StreamFormat MEMBER streamFormat_)
  Q_PROPERTY(unsigned StreamMode MEMBER streamMode_)
  Q_PROPERTY(int UndoLimit READ UndoLimit WRITE SetUndoLimit)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
  Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
  Q_PROPERTY(bool WantReturns MEMBER wantReturns_)
  Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
  Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
  Q_PROPERTY(QString Title MEMBER title_)

public:
  explicit TQVRichEditOLE(QWidget *parent = nullptr);
  ~TQVRichEditOLE() override;

  bool AutoURLDetect() const { return autoURLDetect_; }
  void SetAutoURLDetect(bool on);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool on);
  bool PlainText() const { return plainText_; }
  void SetPlainText(bool on); // keeps the text, dropping or keeping formats
  int UndoLimit() const { return undoLimit_; }
  void SetUndoLimit(int limit);
  bool WordWrap() const { return lineWrapMode() != NoWrap; }
  void SetWordWrap(bool on);
  bool WantTabs() const { return !tabChangesFocus(); }
  void SetWantTabs(bool on) { setTabChangesFocus(!on); }
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length) { maxLength_ = length; }
  TRichStreamFormat StreamFormatValue() const {
    return static_cast<TRichStreamFormat>(streamFormat_);
  }
  void SetStreamFormat(TRichStreamFormat f) { streamFormat_ = f; }
  void SetStreamMode(unsigned mode) { streamMode_ = mode; }

  // The lines: load and save in the chosen format, retrying once in the other
  // format; raise EOutOfResources when neither works.
  void LoadFromStream(TStream &stream);
  void SaveToStream(TStream &stream);
  // The whole content as RTF (Windows-1252 bytes), and back.
  std::string GetRichText() const;
  void SetRichText(const std::string &rtf);
  std::string GetPlainText() const; // Windows-1252, lines ending in CR LF
  // Inserts RTF at the cursor as pasting it would, pictures and objects
  // included; false when the bytes are no RTF or cannot be read.
  bool InsertRtf(const std::string &rtf);

  // Toggles bold, italic or underline: the new state is the opposite of the
  // first selected character's; each run keeps its other styles.
  void ToggleStyle(TFontStyle style);
  void IncreaseFontSize(); // each run one point up, to 72 at most
  void DecreaseFontSize(); // each run one point down, to 6 at least
  void FindNext(const std::string &text);
  bool CanPaste() const;
  bool PasteSpecialDialog();
  void InsertObjectDialog();
  void ObjectPropertiesDialog();
  // Embeds a file: pictures inline, anything else as an object kept byte for byte.
  bool InsertFile(const std::string &path);
  void LoadLinesFromDelimitedText(const std::string &text, char delimiter);
  // Line index of the content as a plain editor of the same width and wrapping
  // lays it out; empty when there is no such line.
  std::string PlainLine(int index) const;
  // Prints with the document title caption; without a printer the system's
  // default printer, or a PDF file when there is none.
  void Print(const std::string &caption, QPrinter *printer = nullptr);
  QRect PageRect; // twips; empty: the whole printable page

  // The selected embedded object's class name, or empty.
  std::string SelectedObjectClass() const;
  // Runs the object's default verb: opens its contents with the desktop.
  bool OpenSelectedObject();

  std::function<void(TQVRichEditOLE *, const std::string &url, Qt::MouseButton)> OnURLClick;

signals:
  void SelectionChange();
  void Change();
  // A whole new content was loaded into a new document (SetRichText,
  // LoadFromStream): what watches the old document watches this one now.
  void DocumentReplaced();

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  bool canInsertFromMimeData(const QMimeData *source) const override;
  void insertFromMimeData(const QMimeData *source) override;
  QMimeData *createMimeDataFromSelection() const override;

private:
  bool LoadAs(const std::string &bytes, bool rich);
  void WatchDocument();
  void ReplaceDocument(const struct TRtfDocument &rtf);
  // Marks web addresses in the blocks from position from to position to as links.
  void DetectLinks(int from, int to);
  void DetectLinks(QTextDocument &doc, int from, int to);
  void DetectLinksInNewDocument(QTextDocument &doc);
  void ApplyRuns(const std::function<void(QTextCharFormat &)> &change);

  bool autoURLDetect_ = true;
  bool autoVerbMenu_ = true;
  bool allowObjects_ = true;
  bool hideSelection_ = true;
  bool plainText_ = false;
  bool wantReturns_ = true;
  int streamFormat_ = sfDefault;
  unsigned streamMode_ = 0;
  int undoLimit_ = 100;
  int maxLength_ = 0;
  QString title_;
  int linkStart_ = -1, linkEnd_ = -1; // the pressed link's range
  bool detecting_ = false;
  bool autoLinksMade_ = false; // whether the document may hold detected links
};

// Printing entries page by page.
#include "notebook/qt/NbPrint.h"

#include "foundation/qt/QVQtConvert.h"
#include "richedit/RtfReader.h"
#include "richedit/qt/RtfTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <memory>
#include <stdexcept>

namespace {

constexpr double kTwipsPerInch = 1440;
constexpr double kInchesPerCentimetre = 0.3937;

// One entry as a document: its caption line, then its text.
std::unique_ptr<QTextDocument> EntryDocument(const TNbPrintItem &item) {
  auto doc = std::make_unique<QTextDocument>();
  doc->setUndoRedoEnabled(false);
  if (IsRtf(item.Rtf))
    RtfToTextDocument(ReadRtf(item.Rtf), *doc);
  else
    doc->setPlainText(AnsiToQString(item.Rtf));
  if (!item.Caption.empty()) {
    QTextCursor cursor(doc.get());
    cursor.insertText(AnsiToQString(item.Caption), QTextCharFormat());
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  }
  return doc;
}

// The entries one after another, each followed by a line from margin to
// margin a fifth of an inch below it and a further fifth of an inch of space.
// The layout takes lengths in pixels of a 96-dpi screen and scales them to
// the printer's resolution itself.
std::unique_ptr<QTextDocument> ContinuousDocument(const std::vector<TNbPrintItem> &items) {
  constexpr double kFifthOfAnInch = 96.0 / 5;
  auto all = std::make_unique<QTextDocument>();
  all->setUndoRedoEnabled(false);
  QTextCursor cursor(all.get());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      QTextBlockFormat line;
      line.setTopMargin(kFifthOfAnInch);
      line.setBottomMargin(kFifthOfAnInch);
      line.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                       QTextLength(QTextLength::PercentageLength, 100));
      cursor.insertBlock(line);
      cursor.insertBlock(QTextBlockFormat());
    }
    cursor.insertFragment(QTextDocumentFragment(EntryDocument(items[i]).get()));
  }
  return all;
}

// Draws doc on pages of the size of area, starting on the printer's current
// page.
void PrintDocument(QPrinter &printer, QPainter &painter, QTextDocument &doc, const QRectF &area) {
  doc.documentLayout()->setPaintDevice(&printer);
  doc.setPageSize(area.size());
  const int pages = doc.pageCount();
  for (int page = 0; page < pages; ++page) {
    if (page > 0 && !printer.newPage()) throw std::runtime_error("new page failed");
    painter.save();
    painter.translate(area.left(), area.top() - page * area.height());
    doc.drawContents(&painter, QRectF(0, page * area.height(), area.width(), area.height()));
    painter.restore();
  }
}

} // namespace

QMargins NbMarginTwips(const TNbPrintOptions &options) {
  const double scale = kTwipsPerInch * (options.Centimetres ? kInchesPerCentimetre : 1.0);
  return QMargins(int(options.Left * scale), int(options.Top * scale), int(options.Right * scale),
                  int(options.Bottom * scale));
}

void NbPrintEntries(QPrinter &printer, const std::string &title, const TNbPrintOptions &options,
                    const std::vector<TNbPrintItem> &items) {
  printer.setDocName(AnsiToQString(title));
  printer.setCopyCount(std::max(1, options.Copies));
  // Device coordinates from the paper's corner, so the margins are measured
  // from the edge of the sheet as the user gave them.
  printer.setFullPage(true);
  const double dpi = printer.resolution();
  const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
  const QMargins twips = NbMarginTwips(options);
  const QRectF area(twips.left() * dpi / kTwipsPerInch, twips.top() * dpi / kTwipsPerInch,
                    paper.width() - (twips.left() + twips.right()) * dpi / kTwipsPerInch,
                    paper.height() - (twips.top() + twips.bottom()) * dpi / kTwipsPerInch);
  if (area.width() < dpi / 4 || area.height() < dpi / 4)
    throw std::runtime_error("the margins leave no room to print");
  QPainter painter;
  if (!painter.begin(&printer)) throw std::runtime_error("the printer did not start");
  if (options.Continuous) {
    PrintDocument(printer, painter, *ContinuousDocument(items), area);
  } else {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0 && !printer.newPage()) throw std::runtime_error("new page failed");
      PrintDocument(printer, painter, *EntryDocument(items[i]), area);
    }
  }
  if (!painter.end()) throw std::runtime_error("the printer did not finish");
}

// Printing entries: each entry's rich text laid out on the printer's pages
// inside the margins, a new page for each entry or, printed continuously, a
// line between one entry and the next.
#pragma once

#include <QMargins>
#include <string>
#include <vector>

class QPrinter;

struct TNbPrintOptions {
  double Left = 1, Top = 1, Right = 1, Bottom = 1; // inches, or centimetres
  bool Centimetres = false;
  bool Continuous = false; // a line between entries instead of a new page
  int Copies = 1;
};

// The margins in twips (1440 to the inch, a centimetre counted as 0.3937
// inch), truncated.
QMargins NbMarginTwips(const TNbPrintOptions &options);

struct TNbPrintItem {
  std::string Caption; // printed as the entry's first line when not empty
  std::string Rtf;
};

// Prints the entries as one document titled title on printer (see
// PdfWithoutPrinter for a machine without printers). Throws when the printer
// cannot print.
void NbPrintEntries(QPrinter &printer, const std::string &title, const TNbPrintOptions &options,
                    const std::vector<TNbPrintItem> &items);

// The dialogs of the commands that move data in and out of the book: the
// save question, the import and export choices, the print dialog, and the
// choice between a folder and an archive for a backup. The window makes each
// once; a dialog keeps its choices between uses while the window lives.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QRadioButton;

// "Save": "Save all data" or "Save current note to RTF".
class TSaveForm : public QDialog {
  Q_OBJECT
public:
  enum TAnswer { None, SaveAll, SaveToRtf };
  explicit TSaveForm(QWidget *parent = nullptr);
  TAnswer Ask();

private:
  QRadioButton *all_, *rtf_;
};

// A dialog with one list of choices under a group title, OK and Cancel:
// "Import data" (ImportTypeBox) and the backup's kind.
class TChoiceForm : public QDialog {
  Q_OBJECT
public:
  TChoiceForm(const QString &caption, const QString &group, const QStringList &items,
              const char *listName, QWidget *parent = nullptr);
  // The chosen row, or nothing when cancelled.
  std::optional<int> Ask();

private:
  QListWidget *list_;
};

// The import choices, in the list's order.
enum TImportKind { ikTextOrRtf, ikComma, ikTab, ikDat, ikVCard };
TChoiceForm *MakeImportForm(QWidget *parent);

// Where a backup goes or a restore comes from.
enum TBackupKind { bkFolder, bkArchive };
TChoiceForm *MakeBackupKindForm(const QString &caption, bool restore, QWidget *parent);

// "Export data": the format (ExportTypeBox, a TNbExportFormat, then the
// address book's vCard) and the entries (ExportFoldersBox).
class TExpForm : public QDialog {
  Q_OBJECT
public:
  struct TChoice {
    int Format = 0; // 0 RTF files, 1 TXT files, 2 single RTF, 3 single TXT, 4 vCard
    int Kind = 0;   // 0 all entries, 2 the found set
  };
  explicit TExpForm(QWidget *parent = nullptr);
  // withVCard: the address book offers "To vCard file".
  std::optional<TChoice> Ask(bool withVCard);

private:
  QComboBox *type_, *folders_;
};

// The print dialog's options record.
struct TPrintChoice {
  int Copies = 1;
  double Left = 1.25, Top = 1.0, Right = 0.75, Bottom = 1.0;
  bool Inches = true;
  bool Multiple = true; // several entries on a page
  int Scope = 0;        // 0 the current entry, 1 all entries, 3 the found set
};

// "Print": the printer and its setup, copies, scope, several entries on a
// page, the margins in inches or centimetres.
class TPrintForm : public QDialog {
  Q_OBJECT
public:
  TPrintForm(QPrinter &printer, QWidget *parent = nullptr);
  // The choice for a Print press, or nothing when cancelled.
  std::optional<TPrintChoice> Ask();
  const TPrintChoice &Choice() const { return choice_; }

private:
  void ShowChoice();
  void ShowPrinter();
  void UnitChanged(int index);
  void PrintPressed();
  bool ReadMargins(double (&values)[4]) const;

  QPrinter &printer_;
  TPrintChoice choice_;
  QLabel *printerName_;
  QLineEdit *copies_, *margins_[4]; // left, right, top, bottom as the dialog shows them
  QComboBox *folders_, *unit_;
  QCheckBox *multiple_;
};

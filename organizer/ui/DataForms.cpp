// The dialogs of the data commands.
#include "organizer/ui/DataForms.h"

#include "foundation/QVRes.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString Text(TQVTextId id) {
  return AnsiToQString(RS(id));
}

// Builds the accept and reject buttons for a dialog and wires them to accept() and reject(), so
// exec() returns Accepted or Rejected. The accept button is the default, so Enter chooses it. The
// fixed object names let the buttons be found by name. The box is only parented here; the caller
// adds it to its layout.
QDialogButtonBox *Buttons(QDialog *dialog, const QString &ok, const QString &cancel) {
  auto *box = new QDialogButtonBox(dialog);
  QPushButton *yes = box->addButton(ok, QDialogButtonBox::AcceptRole);
  yes->setObjectName("OKBtn");
  yes->setDefault(true);
  box->addButton(cancel, QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

// Setting the flags replaces the whole set, so these dialogs show a title and a close button only,
// with no minimize, maximize or help buttons; closing one rejects it.
void Fixed(QDialog *dialog, const QString &caption, const char *name) {
  dialog->setObjectName(name);
  dialog->setWindowTitle(caption);
  dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

// Fixed notation with two decimals: 1.25 gives "1.25" and 0.5 gives "0.50".
QString TwoDecimals(double value) {
  return QString::number(value, 'f', 2);
}

bool ParseDecimal(const QString &text, double &value) {
  bool ok = false;
  value = text.trimmed().toDouble(&ok);
  return ok && value >= 0 && value < 100;
}

} // namespace

// "Save all data" starts checked, so pressing Yes without touching the choice answers SaveAll.
TSaveForm::TSaveForm(QWidget *parent) : QDialog(parent) {
  Fixed(this, Text(RSSave), "SaveForm");
  auto *layout = new QVBoxLayout(this);
  auto *group = new QGroupBox(QStringLiteral("Are you sure you want to:"), this);
  auto *inner = new QVBoxLayout(group);
  all_ = new QRadioButton(QStringLiteral("Save all data"), group);
  all_->setObjectName("SaveAllBtn");
  rtf_ = new QRadioButton(QStringLiteral("Save current note to RTF"), group);
  rtf_->setObjectName("SaveRtfBtn");
  all_->setChecked(true);
  inner->addWidget(all_);
  inner->addWidget(rtf_);
  layout->addWidget(group);
  layout->addWidget(Buttons(this, Text(RSYes), Text(RSNo)));
}

// No, the close button and Escape all give None. The two radio buttons share one group box and
// exclude each other, so exactly one is checked. Nothing resets them, so the next Ask starts from
// the last choice.
TSaveForm::TAnswer TSaveForm::Ask() {
  if (exec() != QDialog::Accepted) return None;
  return all_->isChecked() ? SaveAll : SaveToRtf;
}

// Row 0 starts current, so OK without a click returns the first item. A double-click on an item
// accepts the dialog at once.
TChoiceForm::TChoiceForm(const QString &caption, const QString &group, const QStringList &items,
                         const char *listName, QWidget *parent)
    : QDialog(parent) {
  Fixed(this, caption, "ChoiceForm");
  auto *layout = new QVBoxLayout(this);
  auto *box = new QGroupBox(group, this);
  auto *inner = new QVBoxLayout(box);
  list_ = new QListWidget(box);
  list_->setObjectName(listName);
  list_->addItems(items);
  list_->setCurrentRow(0);
  list_->setMinimumWidth(list_->sizeHintForColumn(0) + 24);
  // The list is sized to show every item without a scroll bar. For example, 5 rows of 20 pixels
  // with a 1-pixel frame give 20 × 5 + 2 = 102 pixels. The width is the widest item plus 24
  // pixels.
  list_->setFixedHeight(list_->sizeHintForRow(0) * int(items.size()) + 2 * list_->frameWidth());
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  inner->addWidget(list_);
  layout->addWidget(box);
  layout->addWidget(Buttons(this, QStringLiteral("OK"), Text(RSCancel)));
}

// The list takes the focus so the arrow keys and Enter work at once. A row below 0 only happens
// with an empty list and counts as cancelled. The row is an index into the caller's enum:
// TImportKind or TBackupKind.
std::optional<int> TChoiceForm::Ask() {
  list_->setFocus();
  if (exec() != QDialog::Accepted || list_->currentRow() < 0) return std::nullopt;
  return list_->currentRow();
}

// The items are in TImportKind order, ikTextOrRtf through ikVCard, so the row Ask returns can be
// cast to it. The object name replaces the "ChoiceForm" name that the constructor set.
TChoiceForm *MakeImportForm(QWidget *parent) {
  auto *form = new TChoiceForm(
      QStringLiteral("Import data"), QStringLiteral("Importing data to current folder:"),
      {QStringLiteral("From TXT or RTF files"), QStringLiteral("From comma separated files"),
       QStringLiteral("From tab separated files"), QStringLiteral("From Penwick 2.x DAT files"),
       QStringLiteral("From vCard files (address book)")},
      "ImportTypeBox", parent);
  form->setObjectName("ImpExpForm");
  return form;
}

// Both variants have two rows, so row 0 is bkFolder and row 1 is bkArchive. The object name tells
// the backup and restore instances apart.
TChoiceForm *MakeBackupKindForm(const QString &caption, bool restore, QWidget *parent) {
  const QStringList items =
      restore ? QStringList{QStringLiteral("From a backup folder"),
                            QStringLiteral("From a backup archive (.tar.gz)")}
              : QStringList{QStringLiteral("Copies of the data files in a folder"),
                            QStringLiteral("One compressed archive (.tar.gz), checked on restore")};
  auto *form = new TChoiceForm(caption,
                               restore ? QStringLiteral("Restore the data files:")
                                       : QStringLiteral("Back up the data files as:"),
                               items, "BackupKindBox", parent);
  form->setObjectName(restore ? "RestoreForm" : "BackupForm");
  return form;
}

// The format list stays empty here and is filled on each Ask, because only the address book adds
// the vCard item.
TExpForm::TExpForm(QWidget *parent) : QDialog(parent) {
  Fixed(this, QStringLiteral("Export data"), "ExpForm");
  auto *layout = new QVBoxLayout(this);
  auto *group = new QGroupBox(QStringLiteral("Exporting data:"), this);
  auto *inner = new QVBoxLayout(group);
  type_ = new QComboBox(group);
  type_->setObjectName("ExportTypeBox");
  folders_ = new QComboBox(group);
  folders_->setObjectName("ExportFoldersBox");
  folders_->addItems({QStringLiteral("All entries"), QStringLiteral("Found set")});
  inner->addWidget(type_);
  inner->addWidget(folders_);
  layout->addWidget(group);
  layout->addWidget(Buttons(this, QStringLiteral("OK"), QStringLiteral("Cancel")));
}

// The format list is rebuilt on every call but keeps the last index, clamped to the new count. For
// example, choosing vCard (4) in the address book and then exporting notes gives min(4, 3) = 3,
// "To single TXT file". The max with 0 covers the first call, when the empty box reports -1. The
// entries box maps row 0 to Kind 0 and row 1 to Kind 2, the found set.
std::optional<TExpForm::TChoice> TExpForm::Ask(bool withVCard) {
  const int kept = std::max(0, type_->currentIndex());
  type_->clear();
  type_->addItems({QStringLiteral("To RTF files"), QStringLiteral("To TXT files"),
                   QStringLiteral("To single RTF file"), QStringLiteral("To single TXT file")});
  if (withVCard) type_->addItem(QStringLiteral("To vCard file (address book)"));
  type_->setCurrentIndex(std::min(kept, type_->count() - 1));
  if (exec() != QDialog::Accepted) return std::nullopt;
  return TChoice{type_->currentIndex(), folders_->currentIndex() == 0 ? 0 : 2};
}

// The printer is held by reference and edited in place by "Printer Setup", so it must outlive the
// form. "Print" has ActionRole, not AcceptRole, so pressing it does not close the dialog by
// itself; PrintPressed closes it only once the margins parse.
TPrintForm::TPrintForm(QPrinter &printer, QWidget *parent) : QDialog(parent), printer_(printer) {
  Fixed(this, QStringLiteral("Print"), "PrintForm");
  auto *layout = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  printerName_ = new QLabel(this);
  printerName_->setObjectName("PrinterLabel");
  auto *setup = new QPushButton(QStringLiteral("Printer Setup"), this);
  setup->setObjectName("SetupBtn");
  top->addWidget(printerName_, 1);
  top->addWidget(setup);
  layout->addLayout(top);

  auto *form = new QFormLayout;
  copies_ = new QLineEdit(this);
  copies_->setObjectName("CopiesEdit");
  copies_->setMaximumWidth(60);
  form->addRow(QStringLiteral("Number of copies:"), copies_);
  layout->addLayout(form);
  folders_ = new QComboBox(this);
  folders_->setObjectName("FoldersBox");
  folders_->addItems({QStringLiteral("Print current entry only"),
                      QStringLiteral("Print content of all entries"),
                      QStringLiteral("Print selected (found) set")});
  layout->addWidget(folders_);
  multiple_ = new QCheckBox(QStringLiteral("Enable multiple notes on each page"), this);
  multiple_->setObjectName("MultipleBox");
  layout->addWidget(multiple_);

  auto *margins = new QGroupBox(QStringLiteral("Margins:"), this);
  auto *grid = new QGridLayout(margins);
  // The four margins fill a 2 × 2 grid: i / 2 is the row and (i % 2) * 2 is the label's column,
  // with the edit one column to the right. For example, Top (i = 2) goes to row 1, with its label
  // in column 0 and its edit in column 1. The order left, right, top, bottom is the one
  // ReadMargins and choice_ use.
  const char *names[4] = {"LeftEdit", "RightEdit", "TopEdit", "BottomEdit"};
  const char *labels[4] = {"Left", "Right", "Top", "Bottom"};
  for (int i = 0; i < 4; ++i) {
    margins_[i] = new QLineEdit(margins);
    margins_[i]->setObjectName(names[i]);
    margins_[i]->setMaximumWidth(70);
    grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), margins), i / 2, (i % 2) * 2);
    grid->addWidget(margins_[i], i / 2, (i % 2) * 2 + 1);
  }
  unit_ = new QComboBox(margins);
  unit_->setObjectName("MeasurmentBox");
  unit_->addItems({QStringLiteral("Inches"), QStringLiteral("Centimeters")});
  // The unit box sits on row 2 and spans all four columns under the margins.
  grid->addWidget(unit_, 2, 0, 1, 4);
  layout->addWidget(margins);

  auto *buttons = new QDialogButtonBox(this);
  QPushButton *print = buttons->addButton(QStringLiteral("Print"), QDialogButtonBox::ActionRole);
  print->setObjectName("PrintBtn");
  print->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
      ->setObjectName("CancelBtn");
  layout->addWidget(buttons);

  // The printer dialog changes printer_ directly, and the label is refreshed whether that dialog
  // was accepted or not.
  connect(setup, &QPushButton::clicked, this, GuardSlot([this] {
            QPrintDialog dialog(&printer_, this);
            dialog.exec();
            ShowPrinter();
          }));
  // activated is emitted only for the user's picks, so the setCurrentIndex calls in ShowChoice and
  // UnitChanged do not convert the margins again.
  connect(unit_, &QComboBox::activated, this, GuardSlot([this](int index) { UnitChanged(index); }));
  connect(print, &QPushButton::clicked, this, GuardSlot([this] { PrintPressed(); }));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// For PDF output the label shows the target file instead of a printer name.
void TPrintForm::ShowPrinter() {
  const QString name = printer_.outputFormat() == QPrinter::PdfFormat
                           ? QStringLiteral("PDF file ") + printer_.outputFileName()
                           : printer_.printerName();
  printerName_->setText(QStringLiteral("Selected Printer: ") + name);
}

// Loads the widgets from choice_, which holds the last accepted choice or the defaults. Scope 3,
// the found set, is shown as row 2; scopes 0 and 1 map to rows 0 and 1.
void TPrintForm::ShowChoice() {
  ShowPrinter();
  copies_->setText(QString::number(choice_.Copies));
  const double values[4] = {choice_.Left, choice_.Right, choice_.Top, choice_.Bottom};
  for (int i = 0; i < 4; ++i)
    margins_[i]->setText(TwoDecimals(values[i]));
  unit_->setCurrentIndex(choice_.Inches ? 0 : 1);
  multiple_->setChecked(choice_.Multiple);
  folders_->setCurrentIndex(choice_.Scope == 3 ? 2 : choice_.Scope);
}

// Stops at the first field that does not parse. In that case values may be only partly filled and
// must not be used.
bool TPrintForm::ReadMargins(double (&values)[4]) const {
  for (int i = 0; i < 4; ++i)
    if (!ParseDecimal(margins_[i]->text(), values[i])) return false;
  return true;
}

// choice_.Inches tracks the unit the margin fields currently show, so picking the same unit again
// does nothing. For a change, the fields are converted as displayed: 1.00 inches becomes "2.54"
// centimetres, and 2.54 centimetres becomes "1.00" inches. If a field is invalid, a message is
// shown, the box goes back to the old unit and the fields stay as they are.
void TPrintForm::UnitChanged(int index) {
  const bool inches = index == 0;
  if (inches == choice_.Inches) return;
  double values[4];
  if (!ReadMargins(values)) {
    MessageDialog("Invalid margin format!", "", mtNone, MsgButtons(TQVButtonSet::OK), 0);
    unit_->setCurrentIndex(choice_.Inches ? 0 : 1);
    return;
  }
  choice_.Inches = inches;
  for (int i = 0; i < 4; ++i)
    margins_[i]->setText(TwoDecimals(inches ? values[i] / 2.54 : values[i] * 2.54));
}

// choice_ takes the typed values only here, so edits in a cancelled dialog are dropped. An invalid
// margin keeps the dialog open. Copies outside 1 to 999 are corrected: "abc" and "0" give 1, and
// "1500" gives 999. The scope's row 2 is stored as 3. accept() makes exec() return Accepted.
void TPrintForm::PrintPressed() {
  double values[4];
  if (!ReadMargins(values)) {
    MessageDialog("Invalid margin format", "", mtNone, MsgButtons(TQVButtonSet::OK), 0);
    return;
  }
  bool ok = false;
  const int copies = copies_->text().trimmed().toInt(&ok);
  choice_.Copies = ok && copies > 0 ? std::min(copies, 999) : 1;
  choice_.Left = values[0];
  choice_.Right = values[1];
  choice_.Top = values[2];
  choice_.Bottom = values[3];
  choice_.Inches = unit_->currentIndex() == 0;
  choice_.Multiple = multiple_->isChecked();
  const int scope = folders_->currentIndex();
  choice_.Scope = scope == 2 ? 3 : scope;
  accept();
}

// ShowChoice runs first, so the fields always start from the last accepted choice and not from a
// cancelled run. The result is the choice as it was when Print was pressed.
std::optional<TPrintChoice> TPrintForm::Ask() {
  ShowChoice();
  if (exec() != QDialog::Accepted) return std::nullopt;
  return choice_;
}

// The reminder section.
#include "organizer/ui/sections/ReminderSection.h"

#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "organizer/core/ReminderList.h"
#include "organizer/core/Settings.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVCtrl.h"

TReminderSection::TReminderSection(const TSectionContext &context, QObject *parent)
    : TBookSection(parent), context_(context) {
  left_ = MakeNamed<QWidget>(context_.Pages, "ReminderLeft");
  right_ = MakeNamed<QWidget>(context_.Pages, "ReminderRight");
  left_->hide();
  right_->hide();
  list_ = MakeNamed<TQVListBox>(left_, "RemCheck");
  text_ = MakeNamed<TQVRichEditOLE>(right_, "ReminderText");
  text_->setReadOnly(true);
  for (const char *name : {"NewRem", "RemFind"}) {
    auto *button = FindNamed<QWidget>(context_.Pages, name);
    button->setParent(left_);
    button->show();
  }
  newReminder_ = FindNamed<QWidget>(left_, "NewRem");
}

bool TReminderSection::ReadOnly() const {
  return !context_.Reminders || context_.Reminders->FileState() != TReminderFileState::Whole;
}

void TReminderSection::Load() {
  list_->clear();
  if (context_.Reminders)
    for (int i = 0; i < context_.Reminders->Count(); ++i)
      list_->AddItem(context_.Reminders->Strings(i), nullptr);
  ShowState();
}

// A file that did not read whole: the right page says why, and nothing new
// can be made until it is settled.
void TReminderSection::ShowState() {
  newReminder_->setEnabled(!ReadOnly());
  if (context_.Reminders && ReadOnly())
    text_->setPlainText(AnsiToQString(context_.Reminders->FileProblem()));
  else
    text_->clear();
}

bool TReminderSection::IsOpen() const {
  return left_->isVisibleTo(context_.Pages);
}

void TReminderSection::Open() {
  if (IsOpen()) return;
  left_->show();
  right_->show();
  if (list_->count() > 0 && list_->currentRow() < 0) list_->setCurrentRow(0);
}

void TReminderSection::Close() {
  if (!IsOpen()) return;
  Save();
  left_->hide();
  right_->hide();
}

// The list has no mark of its own for a change: it is written while the
// section shows (the alarm schedule writes what ringing changes).
bool TReminderSection::Save() {
  if (!context_.Reminders || ReadOnly() || !IsOpen()) return true;
  return context_.Reminders->SaveToFile(FilePath());
}

bool TReminderSection::SaveCommand() {
  TReminderList *reminders = context_.Reminders;
  if (!reminders) return true;
  switch (reminders->FileState()) {
  case TReminderFileState::Whole:
    return reminders->SaveToFile(FilePath());
  case TReminderFileState::Unreadable:
    MessageDialog(reminders->FileProblem() + "\r\nNothing is saved there.", "", mtWarning,
                  MsgButtons(TQVButtonSet::OK), 0);
    return false;
  case TReminderFileState::Damaged:
    if (MessageDialog(reminders->FileProblem() + "\r\nSave the " +
                          std::to_string(reminders->Count()) +
                          " reminders that were read over it? The damaged file is kept beside it.",
                      "", mtQuestion, MsgButtons(TQVButtonSet::YesNo), 0) != mrYes)
      return false;
    if (!reminders->OverwriteDamaged(FilePath())) return false;
    ShowState();
    return true;
  }
  return false;
}

void TReminderSection::Layout(const TBookPageLayout &layout) {
  left_->setGeometry(layout.LeftPage);
  list_->setGeometry(5, 31, layout.LeftPage.width() - 11, layout.LeftPage.height() - 36);
  right_->setGeometry(layout.RightPanel);
  text_->setGeometry(5, 5, right_->width() - 10, right_->height() - 245);
}

void TReminderSection::ApplySettings(const TPwSettings &settings) {
  ApplyEditorFont(*text_, settings);
}

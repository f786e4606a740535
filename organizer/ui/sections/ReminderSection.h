// The reminders: the list of the program's reminders on the left page and the
// note of the one chosen on the right. The list is the program's own (the
// session rings from it); the section shows it and saves it to "rem.dat".
// When "rem.dat" could not be read whole the section is read-only: it says
// why, and nothing is written there unless the user agrees on "save" (a
// damaged file is then kept beside it first).
#pragma once

#include "organizer/ui/sections/BookSection.h"

class TQVListBox;

class TReminderSection : public TBookSection {
  Q_OBJECT
public:
  explicit TReminderSection(const TSectionContext &context, QObject *parent = nullptr);

  std::string Name() const override { return "reminder"; }
  // Lists the reminders.
  void Load() override;
  void Open() override;
  void Close() override;
  // Writes "rem.dat" while the section shows; a file that did not read whole
  // is left alone.
  bool Save() override;
  // The "save" area: as Save, but a damaged file may be replaced after the
  // user's yes (the damaged one kept beside it); an unreadable one says why.
  bool SaveCommand() override;
  bool IsOpen() const override;
  void Layout(const TBookPageLayout &layout) override;
  void ApplySettings(const TPwSettings &settings) override;
  TQVRichEditOLE *Editor() const override { return text_; }
  bool ReadOnly() const;

private:
  std::string FilePath() const { return context_.DataDir + "rem.dat"; }
  void ShowState();

  TSectionContext context_;
  QWidget *left_;
  QWidget *right_;
  TQVListBox *list_;
  TQVRichEditOLE *text_;
  QWidget *newReminder_;
};

// The reminders: the check list of the program's reminders on the left page
// (the check mark switches a reminder on and off) and the editor of the one
// chosen on the right: its note (whose first line is its title), how often it
// rings and when, its sound and the file it runs. Every change is stored into
// the list at once (the running alarms follow); the list is written to
// "rem.dat" while the section shows (its close, "save"). The rules of the
// fields are organizer/core/ReminderEditor.h's.
//
// When "rem.dat" could not be read whole the section is read-only: it says
// why, and nothing is written there unless the user agrees on "save" (a
// damaged file is then kept beside it first).
#pragma once

#include "organizer/ui/sections/BookSection.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QSoundEffect;
class TQVCustomImageMap;
class TSoundRecorder;
struct TReminderForm;

class TReminderSection : public TBookSection {
  Q_OBJECT
public:
  explicit TReminderSection(const TSectionContext &context, QObject *parent = nullptr);
  ~TReminderSection() override;

  std::string Name() const override { return "reminder"; }
  // Lists the reminders.
  void Load() override;
  // Lists the reminders again after the file was merged, the chosen one kept.
  void ShowMergedFile();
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
  void ApplySkinColor(const QColor &color) override;
  TQVRichEditOLE *Editor() const override { return text_; }
  std::vector<TSectionArea> Areas() override;
  bool ReadOnly() const;

  // What the user does, as the controls call it.
  void NewReminder();
  // Deletes the chosen reminder (after the question when the settings ask
  // for one) and its recorded sound.
  void DeleteChosen();
  // Shows the reminder of the chosen line in the editor.
  void ShowChosen();
  bool SaveMerged();
  // Stores the editor into the chosen reminder; "Invalid time!" or "Invalid
  // date!" refuse it.
  void StoreEditor();
  void ChooseKind(int kind);
  // The id of the reminder in the editor; 0: none.
  int ChosenId() const { return chosenId_; }
  TSoundRecorder &Recorder() const { return *recorder_; }

private:
  std::string FilePath() const { return context_.DataDir + "rem.dat"; }
  void ShowState();
  void EnableFields(bool anything);
  TReminderForm FormFromControls() const;
  void ChooseSound(bool own);
  void PlaySound();
  // "stop": ends a recording (its file becomes the reminder's sound) or the
  // playing.
  void StopSound();
  // "rec": records the chosen reminder's own message.
  void Record();
  void SetListLine(int index);

  TSectionContext context_;
  QWidget *left_, *right_;
  QListWidget *list_;
  TQVRichEditOLE *text_;
  TQVCustomImageMap *newReminder_;
  QLineEdit *hour_, *minute_, *runFile_;
  QComboBox *amPm_, *weekday_;
  QDateEdit *date_;
  TQVCustomImageMap *browse_;
  TQVCustomImageMap *kindMap_, *soundMap_, *recordMap_, *loopButton_;
  std::vector<QLabel *> labels_;
  QSoundEffect *player_ = nullptr;
  TSoundRecorder *recorder_;
  int recordingId_ = 0; // whose message is being recorded
  int chosenId_ = 0;
  int kind_ = 0;
  std::string sound_;
  bool loop_ = false;
  bool filling_ = false; // the controls are being filled: nothing is stored
  bool hours24_ = true;
};

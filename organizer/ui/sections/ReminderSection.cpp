// The reminder section: the check list and the editor.
#include "organizer/ui/sections/ReminderSection.h"

#include "foundation/QVClock.h"
#include "foundation/QVDates.h"
#include "foundation/QVHost.h"
#include "foundation/QVRes.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "organizer/core/DataFolder.h"
#include "organizer/core/ReminderEditor.h"
#include "organizer/core/ReminderList.h"
#include "organizer/core/Settings.h"
#include "organizer/ui/SoundRecorder.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVImageMap.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSoundEffect>
#include <QTextBlock>
#include <QUrl>
#include <filesystem>

namespace {

// Short names for the area states the image maps are set to below.
constexpr TAreaState kOff = TAreaState::arsOff, kOn = TAreaState::arsOn,
                     kDisabled = TAreaState::arsDisabled;

// Deletes the chosen line when Delete is pressed on the list.
class TDeleteKeyFilter : public QObject {
public:
  // Runs onDelete when Delete is pressed on the watched widget with no modifier key, and consumes
  // that key press.
  TDeleteKeyFilter(QObject *parent, std::function<void()> onDelete)
      : QObject(parent), onDelete_(std::move(onDelete)) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Other keys, and Delete with a modifier, go on to the list unchanged.
    if (key->key() != Qt::Key_Delete || key->modifiers() != Qt::NoModifier) return false;
    Guarded([&] { onDelete_(); });
    return true;
  }

private:
  std::function<void()> onDelete_;
};

} // namespace

// Both panels stay hidden until Open. The right panel's fields start disabled (see the end of this
// constructor) until a reminder is chosen.
TReminderSection::TReminderSection(const TSectionContext &context, QObject *parent)
    : TBookSection(parent), context_(context) {
  left_ = MakeNamed<QWidget>(context_.Pages, "ReminderLeft");
  right_ = MakeNamed<QWidget>(context_.Pages, "ReminderRight");
  left_->hide();
  right_->hide();
  list_ = MakeNamed<QListWidget>(left_, "RemCheck");
  list_->setFrameShape(QFrame::NoFrame);
  text_ = MakeNamed<TQVRichEditOLE>(right_, "ReminderText");
  // The skin's controls belong to the pages.
  const auto take = [this](const char *name, QWidget *panel) {
    auto *control = FindNamed<TQVCustomImageMap>(context_.Pages, name);
    control->setParent(panel);
    control->show();
    return control;
  };
  newReminder_ = take("NewRem", left_);
  browse_ = take("RemFind", right_);
  kindMap_ = take("RemStartMap", right_);
  soundMap_ = take("RemSoundMap", right_);
  recordMap_ = take("RecCtrlMap", right_);
  loopButton_ = take("SoundLoopButton", right_);
  hour_ = MakeNamed<QLineEdit>(right_, "EditHour");
  hour_->setMaxLength(2);
  minute_ = MakeNamed<QLineEdit>(right_, "EditMin");
  minute_->setMaxLength(2);
  amPm_ = MakeNamed<QComboBox>(right_, "EditAM");
  amPm_->addItems({QStringLiteral("AM"), QStringLiteral("PM")});
  weekday_ = MakeNamed<QComboBox>(right_, "EditWeek");
  // Item i of the weekday box is LongDayName(i + 1).
  for (int day = 1; day <= 7; ++day)
    weekday_->addItem(AnsiToQString(LongDayName(day)));
  date_ = MakeNamed<QDateEdit>(right_, "RemDate");
  date_->setCalendarPopup(true);
  runFile_ = MakeNamed<QLineEdit>(right_, "RemRunFile");
  // The page has no room for a line of its own: the edit says what it is for.
  runFile_->setPlaceholderText(QStringLiteral("Launch external file or program"));
  runFile_->setToolTip(runFile_->placeholderText());
  // Layout takes these labels by position (startup, date, colon, weekly, audio), so this order
  // must be kept.
  for (const std::string &caption :
       {std::string("Startup time setup"), std::string("Date"), std::string(":"),
        std::string(RS(RSWeeklyShort)), std::string("Audio notification setup")}) {
    auto *label = new QLabel(AnsiToQString(caption), right_);
    labels_.push_back(label);
  }

  connect(list_, &QListWidget::currentRowChanged, this, GuardSlot([this] { ShowChosen(); }));
  // A check box ticked by the user enables or disables that reminder. Changes made while lines are
  // being filled, changes in a read-only file, and rows outside the list are ignored.
  connect(list_, &QListWidget::itemChanged, this, GuardSlot([this](QListWidgetItem *item) {
            if (filling_ || ReadOnly()) return;
            const int index = list_->row(item);
            if (index >= 0 && index < context_.Reminders->Count())
              context_.Reminders->SetFlag(index, rfEnabled, item->checkState() == Qt::Checked);
          }));
  // The filter is a child of this section and is deleted with it.
  list_->installEventFilter(new TDeleteKeyFilter(this, [this] { DeleteChosen(); }));
  connect(newReminder_, &TQVCustomImageMap::OnMapClick, this, GuardSlot([this] {
            newReminder_->SetAreaStateByName("button", kOff);
            NewReminder();
          }));
  // With no reminder chosen the button falls back to off. Otherwise it toggles the loop and stores
  // the change at once.
  connect(loopButton_, &TQVCustomImageMap::OnMapClick, this, GuardSlot([this] {
            if (filling_) return;
            if (!chosenId_) {
              loopButton_->SetAreaStateByName("button", kOff);
              return;
            }
            loop_ = !loop_;
            loopButton_->SetAreaStateByName("button", loop_ ? kOn : kOff);
            StoreEditor();
          }));
  // The button is a command, so it goes off at once. A chosen program fills the run-file field and
  // is stored; a cancelled dialog changes nothing.
  connect(browse_, &TQVCustomImageMap::OnMapClick, this, GuardSlot([this] {
            browse_->SetAreaStateByName("button", kOff);
            if (!chosenId_) return;
            const QString chosen =
                QFileDialog::getOpenFileName(right_, QString(), QString(),
                                             AnsiToQString(std::string(RS(RSProgramFiles)) +
                                                           " (*);;" + RS(RSAllFiles) + " (*)"));
            if (chosen.isEmpty()) return;
            runFile_->setText(chosen);
            StoreEditor();
          }));
  // Every editing control stores through one slot. StoreEditor itself ignores changes made while
  // the controls are being filled.
  const auto store = GuardSlot([this] { StoreEditor(); });
  connect(text_, &QTextEdit::textChanged, this, store);
  connect(hour_, &QLineEdit::textEdited, this, store);
  connect(minute_, &QLineEdit::textEdited, this, store);
  connect(runFile_, &QLineEdit::textEdited, this, store);
  connect(amPm_, &QComboBox::currentIndexChanged, this, store);
  connect(weekday_, &QComboBox::currentIndexChanged, this, store);
  connect(date_, &QDateEdit::dateChanged, this, store);
  recorder_ = new TSoundRecorder(this);
  // The record button goes off in every case. The recording is assigned to the reminder it was
  // made for, found by recordingId_, even if another reminder is chosen now. sound_ and the play
  // button change only when that reminder is still the chosen one.
  connect(recorder_, &TSoundRecorder::Stopped, this, GuardSlot([this](bool saved) {
            recordMap_->SetAreaStateByName("rec", kOff);
            const int index = context_.Reminders ? context_.Reminders->IndexOfId(recordingId_) : -1;
            if (!saved || index < 0) return;
            context_.Reminders->SetSound(index, RecordedSoundName(recordingId_));
            if (recordingId_ == chosenId_) {
              sound_ = RecordedSoundName(recordingId_);
              recordMap_->SetAreaStateByName("play", kOff);
            }
          }));
  EnableFields(false);
}

TReminderSection::~TReminderSection() = default;

// One area per reminder kind from rkOnce to rkYearly on the start map, then the two sound choices
// and the recorder's three buttons.
std::vector<TSectionArea> TReminderSection::Areas() {
  std::vector<TSectionArea> areas;
  for (int kind = rkOnce; kind <= rkYearly; ++kind)
    areas.push_back({"RemStartMap", KindArea(kind), [this, kind] { ChooseKind(kind); }, true});
  areas.push_back({"RemSoundMap", "defs", [this] { ChooseSound(false); }, true});
  areas.push_back({"RemSoundMap", "recm", [this] { ChooseSound(true); }, true});
  areas.push_back({"RecCtrlMap", "rec", [this] { Record(); }, true});
  areas.push_back({"RecCtrlMap", "play", [this] { PlaySound(); }});
  areas.push_back({"RecCtrlMap", "stop", [this] { StopSound(); }});
  return areas;
}

bool TReminderSection::ReadOnly() const {
  // Editing is allowed only when a list exists and its file was read whole.
  return !context_.Reminders || context_.Reminders->FileState() != TReminderFileState::Whole;
}

// Sets a row's text and check box from the reminder at the same index. Rows and reminders must
// stay in the same order.
void TReminderSection::SetListLine(int index) {
  QListWidgetItem *item = list_->item(index);
  if (!item || !context_.Reminders) return;
  item->setText(AnsiToQString(context_.Reminders->Strings(index)));
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(context_.Reminders->GetFlag(index, rfEnabled) ? Qt::Checked : Qt::Unchecked);
}

void TReminderSection::Load() {
  // filling_ stops the itemChanged handler from writing flags back while rows are added. The
  // choice is reset, and the fields stay disabled until a row is chosen.
  filling_ = true;
  list_->clear();
  if (context_.Reminders)
    for (int i = 0; i < context_.Reminders->Count(); ++i) {
      list_->addItem(QString());
      SetListLine(i);
    }
  filling_ = false;
  chosenId_ = 0;
  ShowState();
  EnableFields(false);
}

// A file that did not read whole: the right page says why, and nothing can
// be changed until it is settled.
void TReminderSection::ShowState() {
  const bool readOnly = ReadOnly();
  newReminder_->setEnabled(!readOnly);
  // A read-only list stays enabled when it has lines, so they can still be browsed.
  list_->setEnabled(!readOnly || (context_.Reminders && context_.Reminders->Count() > 0));
  if (context_.Reminders && readOnly) {
    filling_ = true;
    text_->setPlainText(AnsiToQString(context_.Reminders->FileProblem()));
    filling_ = false;
  }
}

void TReminderSection::EnableFields(bool anything) {
  // The current kind decides which time fields apply; a read-only file disables all of them. The
  // AM/PM box is shown or hidden by the clock format, whether it is enabled or not.
  const bool on = anything && !ReadOnly();
  const TReminderKindFields fields = FieldsOfKind(kind_);
  hour_->setEnabled(on && fields.Hour);
  amPm_->setEnabled(on && fields.Hour);
  amPm_->setVisible(!hours24_);
  minute_->setEnabled(on && fields.Minute);
  date_->setEnabled(on && fields.Date);
  weekday_->setEnabled(on && fields.Weekday);
  runFile_->setEnabled(on);
  text_->setReadOnly(!on);
  for (TQVCustomImageMap *map : std::initializer_list<TQVCustomImageMap *>{
           kindMap_, soundMap_, recordMap_, loopButton_, browse_})
    map->setEnabled(on);
}

bool TReminderSection::IsOpen() const {
  return left_->isVisibleTo(context_.Pages);
}

void TReminderSection::Open() {
  if (IsOpen()) return;
  left_->show();
  right_->show();
  // Choosing the first row emits currentRowChanged, which fills the editor.
  if (list_->count() > 0 && list_->currentRow() < 0) list_->setCurrentRow(0);
}

void TReminderSection::Close() {
  if (!IsOpen()) return;
  // Changes are saved before the sound stops and the panels hide.
  Save();
  StopSound();
  left_->hide();
  right_->hide();
}

void TReminderSection::ShowChosen() {
  TReminderList *reminders = context_.Reminders;
  const int row = list_->currentRow();
  // With no valid choice the fields are disabled. The text is cleared only for a writable file,
  // because a read-only file's text shows its problem (see ShowState).
  if (!reminders || ReadOnly() || row < 0 || row >= reminders->Count()) {
    chosenId_ = 0;
    EnableFields(false);
    if (!ReadOnly()) {
      filling_ = true;
      text_->clear();
      filling_ = false;
    }
    return;
  }
  // filling_ stays set until the end, so the control signals fired while filling do not store a
  // half-filled form.
  filling_ = true;
  chosenId_ = reminders->GetId(row);
  const TReminderForm form = ReminderForm(*reminders, row, hours24_);
  kind_ = form.Kind;
  sound_ = form.Sound;
  loop_ = form.LoopSound;
  text_->clear();
  if (!form.Note.empty()) text_->SetRichText(form.Note);
  runFile_->setText(AnsiToQString(form.RunFile));
  hour_->setText(AnsiToQString(form.Hour));
  amPm_->setCurrentIndex(form.PM ? 1 : 0);
  minute_->setText(AnsiToQString(form.Minute));
  date_->setDate(QDate(form.Year, form.Month, form.Day));
  weekday_->setCurrentIndex(form.WeekdayItem);
  loopButton_->SetAreaStateByName("button", loop_ ? kOn : kOff);
  // With no sound, both choices are off and the whole recorder is disabled. "default.wav" lights
  // the default choice; any other name lights the recorded one.
  if (sound_.empty()) {
    soundMap_->AllAreasOff();
    for (const char *area : {"rec", "play", "stop"})
      recordMap_->SetAreaStateByName(area, kDisabled);
  } else {
    soundMap_->SetAreaStateByName(sound_ == "default.wav" ? "defs" : "recm", kOn);
  }
  EnableFields(true);
  // The kind's area is lit after EnableFields has re-enabled the maps.
  kindMap_->SetAreaStateByName(KindArea(kind_), kOn);
  filling_ = false;
}

void TReminderSection::ChooseKind(int kind) {
  // A negative kind or an empty list is ignored. The fields are enabled only when a reminder is
  // chosen, and StoreEditor does nothing without one.
  if (kind < 0 || list_->count() == 0) return;
  kind_ = kind;
  EnableFields(chosenId_ != 0);
  StoreEditor();
}

TReminderForm TReminderSection::FormFromControls() const {
  TReminderForm form;
  form.Kind = kind_;
  form.Hour = QStringToAnsi(hour_->text().trimmed());
  form.PM = amPm_->currentIndex() == 1;
  form.Minute = QStringToAnsi(minute_->text().trimmed());
  const QDate day = date_->date();
  form.Year = day.year();
  form.Month = day.month();
  form.Day = day.day();
  form.WeekdayItem = weekday_->currentIndex();
  form.RunFile = QStringToAnsi(runFile_->text());
  form.Note = text_->GetRichText();
  // The title is the first line of the note as plain text.
  form.Title = QStringToAnsi(text_->document()->firstBlock().text());
  form.Sound = sound_;
  form.LoopSound = loop_;
  return form;
}

void TReminderSection::StoreEditor() {
  // StoreReminderForm returns a reason when it rejects the form. The reason is shown, and the list
  // line is left as it was.
  if (filling_ || !chosenId_ || ReadOnly()) return;
  const std::string refused =
      StoreReminderForm(*context_.Reminders, chosenId_, FormFromControls(), hours24_);
  if (!refused.empty()) {
    MessageDialog(refused, "", mtNone, MsgButtons(TQVButtonSet::OK), 0);
    return;
  }
  // setCheckState in SetListLine emits itemChanged, which must not write the flag back.
  filling_ = true;
  SetListLine(context_.Reminders->IndexOfId(chosenId_));
  filling_ = false;
}

void TReminderSection::NewReminder() {
  TReminderList *reminders = context_.Reminders;
  if (!reminders || ReadOnly()) return;
  // The new reminder's time comes from the list's own clock when it has one, and from the host
  // clock otherwise.
  const int id =
      ::NewReminder(*reminders, (reminders->Clock ? *reminders->Clock : HostClock()).Now());
  if (context_.Settings) ApplyEditorFont(*text_, *context_.Settings);
  filling_ = true;
  list_->addItem(QString());
  SetListLine(reminders->IndexOfId(id));
  filling_ = false;
  // Choosing the new last row emits currentRowChanged, and ShowChosen fills the editor.
  list_->setCurrentRow(list_->count() - 1); // shows it
  text_->setFocus();
}

void TReminderSection::DeleteChosen() {
  TReminderList *reminders = context_.Reminders;
  const int row = list_->currentRow();
  if (!reminders || ReadOnly() || row < 0 || row >= reminders->Count()) return;
  // Confirmation is asked when there are no settings or when the settings require it. Any answer
  // but Yes leaves the reminder.
  if ((!context_.Settings || context_.Settings->DeleteConfirmation) &&
      MessageDialog(RS(RSSureDeleteSelectedEntry), "", mtQuestion, MsgButtons(TQVButtonSet::YesNo),
                    0) != mrYes)
    return;
  StopSound();
  DeleteReminder(*reminders, row, context_.DataDir);
  filling_ = true;
  delete list_->takeItem(row);
  filling_ = false;
  // The previous row becomes current, or row 0 when the first was deleted, or none when the list
  // is empty: deleting row 3 chooses row 2.
  const int next = list_->count() == 0 ? -1 : std::max(0, row - 1);
  list_->setCurrentRow(next);
  // ShowChosen is called directly so the editor matches the list even when setCurrentRow leaves
  // the row number unchanged.
  ShowChosen();
}

void TReminderSection::ChooseSound(bool own) {
  // The recorded sound's name is derived from the reminder's id. The reminder takes it only if
  // that file exists; otherwise only sound_ changes, play and stop stay disabled, and the
  // recorder's Stopped handler assigns the sound once a recording is saved.
  if (own) {
    if (!chosenId_) {
      soundMap_->SetAreaStateByName("recm", kOff);
      return;
    }
    sound_ = RecordedSoundName(chosenId_);
    const bool recorded = std::filesystem::exists(context_.DataDir + sound_);
    recordMap_->SetAreaStateByName("rec", kOff);
    for (const char *area : {"play", "stop"})
      recordMap_->SetAreaStateByName(area, recorded ? kOff : kDisabled);
    if (recorded && !filling_ && context_.Reminders)
      context_.Reminders->SetSound(context_.Reminders->IndexOfId(chosenId_), sound_);
    return;
  }
  // The default sound cannot be recorded over, so "rec" is disabled while play and stop are
  // available.
  sound_ = "default.wav";
  if (chosenId_ && !filling_ && context_.Reminders)
    context_.Reminders->SetSound(context_.Reminders->IndexOfId(chosenId_), sound_);
  recordMap_->SetAreaStateByName("rec", kDisabled);
  recordMap_->SetAreaStateByName("play", kOff);
  recordMap_->SetAreaStateByName("stop", kOff);
}

void TReminderSection::PlaySound() {
  StopSound();
  const std::string path = AlarmSoundPath(context_.DataDir, context_.ProgramDir, sound_);
  // With no sound file found, nothing plays.
  if (path.empty()) return;
  // One player is created on first use and reused afterwards.
  if (!player_) player_ = new QSoundEffect(this);
  player_->setSource(QUrl::fromLocalFile(AnsiToQString(path)));
  player_->play(); // a sound that cannot play stays silent
}

void TReminderSection::Record() {
  if (!chosenId_ || ReadOnly()) {
    recordMap_->SetAreaStateByName("rec", kOff);
    return;
  }
  StopSound();
  // The id is kept so the Stopped handler stores the recording on this reminder even if the choice
  // changes meanwhile.
  recordingId_ = chosenId_;
  recordMap_->SetAreaStateByName("stop", kOff);
  // Without an input to record from nothing starts; the reminder keeps its sound.
  if (!recorder_->Start(context_.DataDir + RecordedSoundName(recordingId_)))
    recordMap_->SetAreaStateByName("rec", kOff);
}

void TReminderSection::StopSound() {
  if (recorder_->Recording()) recorder_->Stop();
  if (player_) player_->stop();
}

bool TReminderSection::Save() {
  // A missing list, a read-only file or a closed section counts as saved with nothing written.
  if (!context_.Reminders || ReadOnly() || !IsOpen()) return true;
  return SaveMerged();
}

// Saves the list; when another copy of the program wrote the file meanwhile,
// the save merged its reminders first, and the list shows them.
bool TReminderSection::SaveMerged() {
  TReminderList &reminders = *context_.Reminders;
  const int before = reminders.Count();
  // The check is made before saving: when the file differs from the list, SaveToFile merges it,
  // and the list is shown again if the count changed or the save succeeded.
  const bool merging = !reminders.SameAsFile(FilePath());
  const bool saved = reminders.SaveToFile(FilePath());
  if (merging && (reminders.Count() != before || saved)) ShowMergedFile();
  return saved;
}

void TReminderSection::ShowMergedFile() {
  // The chosen reminder is found again by its id after reloading, because merged reminders can
  // move it to another row.
  const int id = chosenId_;
  Load();
  if (!context_.Reminders || id == 0) return;
  const int index = context_.Reminders->IndexOfId(id);
  if (index >= 0) list_->setCurrentRow(index);
}

bool TReminderSection::SaveCommand() {
  TReminderList *reminders = context_.Reminders;
  if (!reminders) return true;
  // A whole file is saved with merging. An unreadable file is refused with a warning. A damaged
  // file is overwritten only after the user agrees.
  switch (reminders->FileState()) {
  case TReminderFileState::Whole:
    return SaveMerged();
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
    // After the overwrite the file is whole: the problem text goes, ShowState enables the list and
    // "New", and ShowChosen refills the editor.
    filling_ = true;
    text_->clear();
    filling_ = false;
    ShowState();
    ShowChosen();
    return true;
  }
  return false;
}

// The note on top; under it when it rings (the kinds beside the time, date
// and weekday), its sound, and the file it runs.
void TReminderSection::Layout(const TBookPageLayout &layout) {
  left_->setGeometry(layout.LeftPage);
  const int lw = layout.LeftPage.width(), lh = layout.LeftPage.height();
  newReminder_->move(5, 3);
  // The list starts 31 pixels down, below the "New" button at y 3.
  list_->setGeometry(5, 31, lw - 11, lh - 36);
  right_->setGeometry(layout.RightPanel);
  const int w = right_->width(), h = right_->height();
  // The note leaves the bottom 245 pixels to the fields, which start 7 pixels below it at h − 238.
  text_->setGeometry(5, 5, w - 10, h - 245);
  int y = h - 238;
  QLabel *startup = labels_[0], *dateLabel = labels_[1], *colon = labels_[2], *weekly = labels_[3],
         *audio = labels_[4];
  startup->setGeometry(5, y, w - 10, 15);
  y += 15;
  kindMap_->move(5, y);
  // The fields start right of the kind map, counted as at least 84 wide, plus a 6-pixel gap, and
  // are at least 40 wide: w 300 with an 80-wide map gives x 95 and fieldWidth 200.
  const int x = 5 + std::max(kindMap_->width(), 84) + 6, fieldWidth = std::max(40, w - x - 5);
  hour_->setGeometry(x, y + 2, 26, 20);
  colon->setGeometry(x + 28, y + 2, 6, 20);
  minute_->setGeometry(x + 36, y + 2, 26, 20);
  amPm_->setGeometry(x + 66, y + 2, std::max(40, fieldWidth - 66), 20);
  dateLabel->setGeometry(x, y + 26, fieldWidth, 14);
  date_->setGeometry(x, y + 41, fieldWidth, 20);
  weekly->setGeometry(x, y + 65, fieldWidth, 14);
  weekday_->setGeometry(x, y + 80, fieldWidth, 20);
  // The next block starts below the taller of the kind map and the 104 pixels the four field rows
  // need (the weekday box ends at y + 100).
  y += std::max(kindMap_->height(), 104);
  // The sound: its choice on the left, the recorder on the right, the loop
  // button at the end of the heading.
  audio->setGeometry(5, y, w - 10, 15);
  loopButton_->move(w - loopButton_->width() - 4, y - 2);
  y += 15;
  soundMap_->move(5, y);
  // The recorder is right-aligned but never placed left of x 9.
  recordMap_->move(std::max(5 + 4, w - recordMap_->width() - 2), y - 2);
  runFile_->setGeometry(5, h - 24, w - 52, 20);
  browse_->move(w - 45, h - 26);
  // These maps can overlap the labels and edits placed before them, so they are raised above
  // those.
  for (QWidget *control : std::initializer_list<QWidget *>{recordMap_, loopButton_, browse_})
    control->raise();
}

void TReminderSection::ApplySkinColor(const QColor &color) {
  for (QLabel *label : labels_) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
  }
  // The date picker's calendar popup also gets the skin color in its title.
  if (QCalendarWidget *calendar = date_->calendarWidget()) ColourCalendarTitle(*calendar, color);
}

void TReminderSection::ApplySettings(const TPwSettings &settings) {
  ApplyEditorFont(*text_, settings);
  // The change is detected before the new value is stored. With it, ShowChosen shows the chosen
  // reminder's hour again in 12- or 24-hour form.
  const bool changed = hours24_ != settings.Hours24;
  hours24_ = settings.Hours24;
  amPm_->setVisible(!hours24_);
  // The chosen reminder's hour is shown again in the new form.
  if (changed && chosenId_ != 0) ShowChosen();
}

// The diary section.
#include "organizer/ui/sections/DiarySection.h"

#include "foundation/qt/QVSlotGuard.h"
#include "notebook/qt/NbModule.h"
#include "organizer/core/DataFolder.h"
#include "organizer/core/Settings.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVCtrl.h"
#include "skin/qt/QVImageMap.h"

#include <QCalendarWidget>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QLocale>
#include <QTextCharFormat>
#include <algorithm>

// Month and day are zero-padded with a four-digit year, so the ids sort as text in date order.
std::string DiaryId(const QDate &day) {
  return day.toString(QStringLiteral("yyyy/MM/dd")).toStdString();
}

std::string TodayDiaryId() {
  return DiaryId(QDate::currentDate());
}

QDate DiaryDate(const std::string &id) {
  // Only the shape is checked here: at least 10 characters, with '/' at positions 4 and 7.
  // Characters after the tenth are ignored.
  if (id.size() < 10 || id[4] != '/' || id[7] != '/') return {};
  const auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      // A non-digit gives -1. In the month or day this makes QDate invalid, as does a month field
      // of 13.
      if (id[i] < '0' || id[i] > '9') return -1;
      value = value * 10 + (id[i] - '0');
    }
    return value;
  };
  return QDate(number(0, 4), number(5, 2), number(8, 2));
}

Qt::DayOfWeek FirstDayOfWeek(int setting) {
  // 0..6 map to Qt::Monday..Qt::Sunday by adding 1, since Qt counts Monday as 1. For example, 6
  // gives 7, Sunday.
  if (setting < 0 || setting > 6) return QLocale().firstDayOfWeek();
  return static_cast<Qt::DayOfWeek>(setting + 1);
}

TDiarySection::TDiarySection(const TSectionContext &context, QObject *parent)
    : TNotebookSection(context,
                       {"diary", "Diary", kDiaryFile, "DiaryRichEdit", "DiaryListBox", "DiaryEdit",
                        "NBDiary", "DiaryFind", "it", "DiaryAll", nullptr},
                       new TNbModule, parent) {
  // The module is made with no parent in the initializer; here the section takes ownership of it.
  module_->setParent(this);
  calendarPanel_ = MakeNamed<QFrame>(panel_, "CalPanel");
  static_cast<QFrame *>(calendarPanel_)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  calendar_ = MakeNamed<QCalendarWidget>(calendarPanel_, "MonthCalendar");
  calendar_->setGridVisible(false);
  calendar_->setNavigationBarVisible(true);
  calendar_->setMinimumHeight(140);
  // The page is narrow: a small font lets the whole week fit.
  QFont small = calendar_->font();
  small.setPixelSize(10);
  calendar_->setFont(small);
  // A new entry is the day the calendar shows.
  module_->DataList().IdGenerator = [this] { return DiaryId(calendar_->selectedDate()); };
  // clicked is connected as well because a click on the day already selected changes no selection.
  // That click must still show the day when the current entry is one whose key FollowEntry passed
  // over.
  connect(calendar_, &QCalendarWidget::selectionChanged, this, GuardSlot([this] { SelectDay(); }));
  connect(calendar_, &QCalendarWidget::clicked, this, GuardSlot([this] { SelectDay(); }));
  // An entry chosen in the list moves the calendar, and a merged file may add days, so they are
  // marked again.
  connect(module_, &TNbModule::OnActiveChanged, this, GuardSlot([this] { FollowEntry(); }));
  connect(module_, &TNbModule::OnFileMerged, this, GuardSlot([this] { MarkDaysWithEntries(); }));
}

void TDiarySection::Load() {
  TNotebookSection::Load();
  calendar_->setSelectedDate(QDate::currentDate());
  // This is shown directly because setSelectedDate emits nothing when the calendar already shows
  // today.
  if (module_->Loaded()) module_->ShowId(TodayDiaryId());
  MarkDaysWithEntries();
}

void TDiarySection::Open() {
  TNotebookSection::Open();
  MarkDaysWithEntries();
}

void TDiarySection::SelectDay() {
  const std::string id = DiaryId(calendar_->selectedDate());
  const std::string left = module_->CurrentId();
  // Clicking the day already shown has nothing to store or show.
  if (id == left) return;
  module_->ShowId(id); // stores the day left first
  // Only the day left can have gained its entry: the whole month is marked
  // when the section opens, not at every click.
  const QDate leftDay = DiaryDate(left);
  // A key that is no date, or a day left empty and never stored, gets no bold. Bold is never
  // removed here; MarkDaysWithEntries resets it.
  if (leftDay.isValid() && module_->DataList().FindEntryById(left)) {
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    calendar_->setDateTextFormat(leftDay, bold);
  }
}

void TDiarySection::FollowEntry() {
  const QDate day = DiaryDate(module_->CurrentId());
  if (!day.isValid() || day == calendar_->selectedDate()) return;
  // Blocking the calendar keeps selectionChanged from calling SelectDay, which would call ShowId
  // back on the module.
  const QSignalBlocker quiet(calendar_);
  calendar_->setSelectedDate(day);
}

// Bold for the days that hold an entry; what was bold before is reset first.
void TDiarySection::MarkDaysWithEntries() {
  // A null date clears the text formats of every date in QCalendarWidget.
  calendar_->setDateTextFormat(QDate(), QTextCharFormat());
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  TNbDataList &entries = module_->DataList();
  // Every folder and every item is walked; ids that parse to no date are skipped.
  for (int f = 0; f < entries.Count(); ++f) {
    const TNbData &folder = entries.Folders(f);
    for (int i = 0; i < folder.Count(); ++i) {
      const QDate day = DiaryDate(folder.Items(i)->Id());
      if (day.isValid()) calendar_->setDateTextFormat(day, bold);
    }
  }
}

void TDiarySection::ApplySettings(const TPwSettings &settings) {
  TNotebookSection::ApplySettings(settings);
  list_->SetSortStyle(settings.DiarySortAsc ? TQVSortStyle::soDiaryAscending
                                            : TQVSortStyle::soDiaryDescending);
  // ISO week numbers show in the left column only when WeekNumbers is set.
  calendar_->setVerticalHeaderFormat(settings.WeekNumbers ? QCalendarWidget::ISOWeekNumbers
                                                          : QCalendarWidget::NoVerticalHeader);
  calendar_->setFirstDayOfWeek(FirstDayOfWeek(settings.FirstDay));
}

void TDiarySection::ApplySkinColor(const QColor &color) {
  ColourCalendarTitle(*calendar_, color);
}

// The calendar takes the page under a shorter list; the buttons sit between.
void TDiarySection::PlaceControls(int width, int height) {
  // The parts stack from the bottom edge. For a 200 x 400 panel: the list is at 5..193, the search
  // at 195..217, the buttons at y 220, and the calendar from y 250, 148 high.
  list_->setGeometry(5, 5, width - 11, height - 212);
  search_->setGeometry(5, height - 205, width - 11, 22);
  int x = 5;
  for (QWidget *button : {static_cast<QWidget *>(all_), static_cast<QWidget *>(find_)}) {
    button->move(x, height - 180);
    x += button->width() + 4;
  }
  const int top = height - 150;
  const int calendarWidth = calendar_->minimumSizeHint().width();
  // The panel is the calendar's hint plus 7, no wider than the list minus 1. When the hint leaves
  // too little margin it takes the full width from x 0: width 180 with hint 175 (175 >= 168) gives
  // left 0 and width 180.
  int left = 6, panelWidth = std::min(list_->width() - 1, calendarWidth + 7);
  if (calendarWidth >= width - 12) {
    left = 0;
    panelWidth = width;
  }
  calendarPanel_->setGeometry(left, top, panelWidth, height - top - 2);
  // The calendar is inset 2 pixels on each side inside the sunken frame.
  calendar_->setGeometry(2, 2, panelWidth - 4, calendarPanel_->height() - 4);
}

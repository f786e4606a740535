// The diary: one entry a day, keyed "yyyy/mm/dd", listed by date in the order
// of the settings. The month calendar under the list and the entry shown are
// kept in step both ways: choosing a day shows its entry (or an empty page
// that becomes that day's entry when typed into), and choosing an entry in the
// list moves the calendar to its day. Days that hold an entry are bold.
#pragma once

#include "organizer/ui/sections/NotebookSection.h"

class QCalendarWidget;
class QDate;

class TDiarySection : public TNotebookSection {
  Q_OBJECT
public:
  explicit TDiarySection(const TSectionContext &context, QObject *parent = nullptr);

  // Reads "diary.dat", then shows today's entry.
  void Load() override;
  void Open() override;
  void ApplySettings(const TPwSettings &settings) override;
  void ApplySkinColor(const QColor &color) override;
  QCalendarWidget *Calendar() const { return calendar_; }

protected:
  void PlaceControls(int width, int height) override;

private:
  // The calendar's day becomes the current entry's.
  void SelectDay();
  // The current entry's day becomes the calendar's (a key that is no date is
  // passed over).
  void FollowEntry();
  void MarkDaysWithEntries();

  QWidget *calendarPanel_;
  QCalendarWidget *calendar_;
};

// A day as the diary's ids have it: yyyy/mm/dd.
std::string DiaryId(const QDate &day);
// Today as the diary's ids have it.
std::string TodayDiaryId();
// The day of a diary id; an invalid date when the id is none.
QDate DiaryDate(const std::string &id);
// The first day of the week of the "FirstDay" setting: 0 Monday ... 6 Sunday,
// anything else the locale's.
Qt::DayOfWeek FirstDayOfWeek(int setting);

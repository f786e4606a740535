// The clock window's skin reminder component SkinRem (TQVSkinRemList): the
// skin's "ClockForm" text fills its Reminders through its skin data
// (TQVSkinRemListData); once the text is applied, each reminder's start state
// is read from the registry and the day is planned. The schedule itself is the
// Qt-free TSkinReminders it owns, which the alarm schedule drives and whose
// OnStartReminder the clock window sets.
#pragma once

#include "organizer/core/SkinReminders.h"
#include "skin/qt/QVCollection.h"
#include "skin/qt/QVSkin.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace QVSkinRemEnums {
Q_NAMESPACE
enum class TReminderType { remNone, remText, remMap, RemLink };
Q_ENUM_NS(TReminderType)
enum class TScheduleType {
  schOnce,
  schHourly,
  schDaily,
  schWeekly,
  schMonthly,
  schYearly,
  schNone
};
Q_ENUM_NS(TScheduleType)
enum class TExtScheduleType { schxNone, schxStart, schxFinish, schxTrigger };
Q_ENUM_NS(TExtScheduleType)
} // namespace QVSkinRemEnums

// One reminder as the skin's text describes it (texts are Windows-1252 in the
// skin and Unicode here).
class TRemItemObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString DisplayName MEMBER DisplayName)
  Q_PROPERTY(int RegID MEMBER RegID)
  Q_PROPERTY(QVSkinRemEnums::TReminderType RemType MEMBER RemType)
  Q_PROPERTY(int TriggerID MEMBER TriggerID)
  Q_PROPERTY(int Min MEMBER Min)
  Q_PROPERTY(int Hour MEMBER Hour)
  Q_PROPERTY(int WDay MEMBER WDay)
  Q_PROPERTY(int Day MEMBER Day)
  Q_PROPERTY(int Month MEMBER Month)
  Q_PROPERTY(int Year MEMBER Year)
  Q_PROPERTY(int StartMax MEMBER StartMax)
  Q_PROPERTY(double ExpireDate MEMBER ExpireDate)
  Q_PROPERTY(QVSkinRemEnums::TScheduleType Schedule MEMBER Schedule)
  Q_PROPERTY(QVSkinRemEnums::TExtScheduleType ExtSchedule MEMBER ExtSchedule)
  Q_PROPERTY(bool Enabled MEMBER Enabled)
  Q_PROPERTY(QString Link MEMBER Link)
  Q_PROPERTY(QString LinkParams MEMBER LinkParams)
  Q_PROPERTY(QVSkinEnums::TMapLinkType LinkType MEMBER LinkType)
  Q_PROPERTY(QString SoundFile MEMBER SoundFile)
public:
  explicit TRemItemObject(QObject *parent = nullptr);
  TRemItem ToItem() const;

  QString DisplayName, Link, LinkParams, SoundFile;
  int RegID, TriggerID, Min, Hour, WDay, Day, Month, Year, StartMax;
  double ExpireDate;
  QVSkinRemEnums::TReminderType RemType;
  QVSkinRemEnums::TScheduleType Schedule;
  QVSkinRemEnums::TExtScheduleType ExtSchedule;
  bool Enabled;
  TMapLinkType LinkType;
};

class TRemItemCollection : public QObject, public TQVCollection {
  Q_OBJECT
public:
  using QObject::QObject;
  int Count() const { return static_cast<int>(items_.size()); }
  TRemItemObject *Items(int index) const; // nullptr beyond the end
  void ClearItems() override { items_.clear(); }
  QObject *AddItem() override;

private:
  std::vector<std::unique_ptr<TRemItemObject>> items_;
};

class TPwLinkOpener;
class TQVSkinRemList;

class TQVSkinRemListData : public TQVSkinComponentData {
  Q_OBJECT
public:
  TQVSkinRemListData(TQVSkinRemList *list, TAppSkin *appSkin);
  void AfterLoad() override;

private:
  TQVSkinRemList *list_;
};

class TQVSkinRemList : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString RegPath READ RegPathQ WRITE SetRegPathQ)
  Q_PROPERTY(TRemItemCollection *Reminders READ Reminders)
public:
  // Named "SkinRem"; its parent is the window whose form text fills it.
  explicit TQVSkinRemList(QObject *parent = nullptr, TAppSkin *appSkin = &AppSkin());
  ~TQVSkinRemList() override;

  TSkinReminders &Schedule() { return schedule_; }
  TRemItemCollection *Reminders() const { return reminders_.get(); }
  TQVSkinRemListData *Skin() const { return skin_.get(); }
  void SetRegPath(const std::string &path) { schedule_.RegPath = path; }

  // The skin data's loaded notification: the items go to the schedule, their
  // states are read, the day is planned.
  void SkinLoaded();
  // A skin without reminders (or one whose application skin failed).
  void Clear();

private:
  QString RegPathQ() const;
  void SetRegPathQ(const QString &path);

  TSkinReminders schedule_;
  std::unique_ptr<TRemItemCollection> reminders_;
  std::unique_ptr<TQVSkinRemListData> skin_;
};

// What starting a RemLink reminder does: its link and parameters with their
// path macros expanded, opened by its link type (browser, mail program, or run).
void OpenSkinReminderLink(const TRemItem &item, const TPwLinkOpener &links);

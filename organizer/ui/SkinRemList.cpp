// The skin reminder component: its items from the skin's text, handed to the
// schedule once the text is applied.
#include "organizer/ui/SkinRemList.h"

#include "organizer/core/LinkOpener.h"

#include "foundation/QVPaths.h"
#include "foundation/qt/QVQtConvert.h"
#include "skin/qt/QVSkinCtrls.h"

// Each property starts from a default-constructed TRemItem, so a field the skin text leaves out
// keeps that default; Link, LinkParams and SoundFile start empty.
TRemItemObject::TRemItemObject(QObject *parent) : QObject(parent) {
  const TRemItem defaults;
  DisplayName = AnsiToQString(defaults.DisplayName);
  RegID = defaults.RegID;
  TriggerID = defaults.TriggerID;
  Min = defaults.Min;
  Hour = defaults.Hour;
  WDay = defaults.WDay;
  Day = defaults.Day;
  Month = defaults.Month;
  Year = defaults.Year;
  StartMax = defaults.StartMax;
  ExpireDate = defaults.ExpireDate;
  // The casts between enums go by numeric value, so each pair of enum types must list their values
  // in the same order.
  RemType = static_cast<QVSkinRemEnums::TReminderType>(defaults.RemType);
  Schedule = static_cast<QVSkinRemEnums::TScheduleType>(defaults.Schedule);
  ExtSchedule = static_cast<QVSkinRemEnums::TExtScheduleType>(defaults.ExtSchedule);
  Enabled = defaults.Enabled;
  LinkType = static_cast<TMapLinkType>(defaults.LinkType);
}

// Converts back to the Qt-free item, turning the texts into ANSI with QStringToAnsi.
TRemItem TRemItemObject::ToItem() const {
  TRemItem item;
  item.DisplayName = QStringToAnsi(DisplayName);
  item.RegID = RegID;
  item.RemType = static_cast<TReminderType>(RemType);
  item.TriggerID = TriggerID;
  item.Min = Min;
  item.Hour = Hour;
  item.WDay = WDay;
  item.Day = Day;
  item.Month = Month;
  item.Year = Year;
  item.StartMax = StartMax;
  item.ExpireDate = ExpireDate;
  item.Schedule = static_cast<TScheduleType>(Schedule);
  item.ExtSchedule = static_cast<TExtScheduleType>(ExtSchedule);
  item.Enabled = Enabled;
  item.Link = QStringToAnsi(Link);
  item.LinkParams = QStringToAnsi(LinkParams);
  item.LinkType = static_cast<int>(LinkType);
  item.SoundFile = QStringToAnsi(SoundFile);
  return item;
}

// A negative index or one at or beyond Count() gives nullptr.
TRemItemObject *TRemItemCollection::Items(int index) const {
  return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
}

// The new item has no Qt parent; items_ owns it until ClearItems().
QObject *TRemItemCollection::AddItem() {
  items_.push_back(std::make_unique<TRemItemObject>());
  return items_.back().get();
}

TQVSkinRemListData::TQVSkinRemListData(TQVSkinRemList *list, TAppSkin *appSkin)
    : TQVSkinComponentData(list, appSkin), list_(list) {}

// The skin data's loaded notification is passed on to the list it belongs to.
void TQVSkinRemListData::AfterLoad() {
  list_->SkinLoaded();
}

TQVSkinRemList::TQVSkinRemList(QObject *parent, TAppSkin *appSkin)
    : QObject(parent), reminders_(std::make_unique<TRemItemCollection>()) {
  setObjectName("SkinRem");
  // skin_ is made after reminders_, so the skin data is only created once the collection it fills
  // exists.
  skin_ = std::make_unique<TQVSkinRemListData>(this, appSkin);
}

TQVSkinRemList::~TQVSkinRemList() {
  skin_.reset(); // unregisters before the rest goes
}

// Replaces the schedule's whole reminder list with copies of the current items; with no items the
// schedule gets an empty list. Only then is the schedule told that the skin loaded.
void TQVSkinRemList::SkinLoaded() {
  std::vector<TRemItem> items;
  for (int i = 0; i < reminders_->Count(); ++i)
    items.push_back(reminders_->Items(i)->ToItem());
  schedule_.Reminders = std::move(items);
  schedule_.SkinLoaded();
}

// Empties both the skin's items and the schedule.
void TQVSkinRemList::Clear() {
  reminders_->ClearItems();
  schedule_.Clear();
}

// RegPath as a Qt property, converted between ANSI and QString.
QString TQVSkinRemList::RegPathQ() const {
  return AnsiToQString(schedule_.RegPath);
}

void TQVSkinRemList::SetRegPathQ(const QString &path) {
  schedule_.RegPath = QStringToAnsi(path);
}

void OpenSkinReminderLink(const TRemItem &item, const TPwLinkOpener &links) {
  links.RunMapLink(item.LinkType, ExpandPathMacros(item.Link), ExpandPathMacros(item.LinkParams));
}

// The reminder list and its file rem.dat: reminders as fixed 800-byte blocks
// plus a note, their captions, and today's alarm and missed lists.
#pragma once

#include "foundation/QVDates.h"
#include "foundation/QVFiles.h"
#include "foundation/QVPersistent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TQVClock;

// Kinds of reminder, as stored in the block's kind byte.
enum TReminderKind : int { rkOnce = 0, rkHourly, rkDaily, rkWeekly, rkMonthly, rkYearly };

// Numbers of GetNumber and flags of GetFlag and SetFlag.
inline constexpr int rnYear = 0, rnMonth = 1, rnDay = 2, rnWeekday = 3, rnHour = 4, rnMinute = 5;
inline constexpr int rfOneTimeMark = 0, rfRang = 1, rfReserved = 2, rfEnabled = 3, rfLoopSound = 4;

// The stored part of a reminder, byte for byte as in the file (little-endian).
// Short strings are a length byte and 255 character bytes; the bytes after the
// length mean nothing.
#pragma pack(push, 1)
struct TReminderBlock {
  std::uint16_t Id;
  std::uint8_t Title[256];
  std::uint8_t RunFile[256];
  std::uint16_t Year, Month, Day, Weekday, Hour, Minute;
  std::uint8_t OneTimeMark;
  std::uint8_t Rang;
  double LastRung; // date-time; its date is the day the reminder last rang
  std::uint8_t Reserved;
  std::uint8_t Enabled;
  std::uint8_t LoopSound;
  std::uint8_t Sound[256];
  std::uint8_t Kind;
  std::uint32_t NoteLength;
};
#pragma pack(pop)
static_assert(sizeof(TReminderBlock) == 800);

class TReminderItem : public TPersistent {
public:
  TReminderItem(); // year 2000, month, day and weekday 1, switched on
  TReminderBlock Block;
  std::string Note; // RTF

  std::string Title() const;
  std::string RunFile() const;
  std::string Sound() const;
  void SetTitle(std::string_view text); // cut to 255 characters
  void SetRunFile(std::string_view text);
  void SetSound(std::string_view text);

  // The check-list text, such as "Daily at 07:05 - Take pills". Zero year,
  // month, day and weekday become 2000, 1, 1 and 1 first. Raises EConvertError
  // for a date or time that does not exist, a weekday outside 1..7 or an
  // unknown kind.
  std::string MakeCaption();

  const char *ClassName() const override;
  void Assign(const TPersistent &source) override;
};

struct TAlarmItem {
  std::uint16_t Hour = 0, Minute = 0, ReminderId = 0;
  // 1 once the alarm's reminder rang today (TReminderList keeps it so through
  // rebuilds and MarkRung; an hourly reminder's alarms stay 0, each hour being
  // an occurrence of its own).
  std::uint8_t Rang = 0;
  TReminderItem *Reminder = nullptr; // not owned
};

// Today's alarms, sorted by their "hhmm" key; equal keys keep the order in
// which they were added.
class TAlarmList {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string &Strings(int index) const { return items_.at(index).Key; }
  TAlarmItem *Objects(int index) const { return items_.at(index).Alarm.get(); }
  // The first alarm with the key, if any.
  bool Find(std::string_view key, int &index) const;
  void Clear() { items_.clear(); }
  // Between the two, AddAlarm appends and EndUpdate sorts once (stable, so
  // equal keys stay in the order added): a day's rebuild of thousands of
  // alarms without shifting the list for each.
  void BeginUpdate() { updating_ = true; }
  void EndUpdate();

  void AddAlarm(int hour, int minute, TReminderItem *reminder);
  void RemoveAlarms(const TReminderItem *reminder);
  void AddAlarmsForDay(int year, int month, TReminderItem *reminder, int weekday, int day);

private:
  struct TEntry {
    std::string Key;
    std::unique_ptr<TAlarmItem> Alarm;
  };
  std::vector<TEntry> items_;
  bool updating_ = false;
};

// Handler of a failed save: true to try again, false to give up.
using TReminderSaveErrorHandler = std::function<bool(const std::string &fileName)>;

// What the last load found. A file that did not read whole is never written
// over without the user's say: while the list is Damaged or Unreadable,
// SaveToFile writes nothing.
enum class TReminderFileState {
  Whole,      // read to its end (a missing or empty file too); saves write
  Damaged,    // read in part: what was read is in the list and rings
  Unreadable, // not read at all (a folder, no permission, too large): empty list
};

class TReminderList {
public:
  TReminderList();
  ~TReminderList();
  TReminderList(const TReminderList &) = delete;
  TReminderList &operator=(const TReminderList &) = delete;

  const TQVClock *Clock = nullptr;       // null: the host's clock
  TReminderSaveErrorHandler OnSaveError; // empty: AskRetrySave

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string &Strings(int index) const { return items_.at(index).Caption; }
  TReminderItem *Objects(int index) const { return items_.at(index).Item.get(); }
  int IndexOfId(int id) const; // -1 when no reminder has the id
  TAlarmList &AlarmList() { return alarms_; }
  const std::vector<TReminderItem *> &MissedList() const { return missed_; }
  void ClearMissed() { missed_.clear(); }

  // Missing file: empty list. Reading stops at a block cut short or a note
  // longer than the rest of the file; a reminder whose caption fails is
  // dropped. Then RebuildToday. Neither raises for what the file holds or
  // for a file that cannot be read: FileState and FileProblem say so.
  void LoadFromFile(const std::string &fileName);
  void LoadFromBytes(std::string_view bytes);
  // Through a temporary file and a rename; false when the handler gave up.
  // While the list is not Whole: false at once, nothing written, nobody asked.
  // A file that another copy of the program (a sync tool's) wrote since this
  // list last read or wrote it is merged first (SyncWithFile), never written
  // over; one that cannot be read whole then is not written either.
  bool SaveToFile(const std::string &fileName);

  // When the file is no longer as this list last read or wrote it, merges
  // what it holds now by reminder id against the reminders as they were
  // then: a reminder changed on one side only takes that side; changed on
  // both, this list's stays and the file's is added under a new id, titled
  // ReminderConflictTitle; added on either side, it is kept (under a new id
  // when both added one with the same id); deleted on one side and unchanged
  // on the other, it goes; deleted on one side and changed on the other, the
  // changed one stays. Ringing is no change: a reminder that rang on either
  // side keeps the later ring. Then RebuildToday. True when the list changed.
  // A file gone or unreadable changes nothing and returns false (FileStamp
  // stays, so the next call tries again); raises nothing.
  bool SyncWithFile(const std::string &fileName);
  // Whether the file is as this list last read or wrote it.
  bool SameAsFile(const std::string &fileName) const { return QVFileStamp(fileName) == fileStamp_; }
  std::string SaveToBytes();

  TReminderFileState FileState() const { return fileState_; }
  // One English sentence for the user when the state is not Whole, naming the
  // file and what is wrong with it (what was read and what stopped the
  // reader, or the system's reason); empty when Whole.
  const std::string &FileProblem() const { return fileProblem_; }
  // The user agreed to replace a damaged file: keeps the file as it is now in
  // a new "<fileName>.damaged" beside it (".damaged.1", ".2", ... when taken;
  // an existing copy is never overwritten), then saves the list as
  // SaveToFile does; once saved the list is Whole. A copy that cannot be made
  // writes nothing and returns false, as does an Unreadable list. A Whole list
  // is simply saved.
  bool OverwriteDamaged(const std::string &fileName);
  // The name of the last copy OverwriteDamaged made; empty before the first.
  const std::string &DamagedCopy() const { return damagedCopy_; }

  int AddReminder(int kind, const std::string &title, const std::string &sound, bool loopSound,
                  int reserved, int oneTimeMark, int minute, int hour, int weekday, int day,
                  int month, int year, const std::string &runFile, const std::string &note);
  void UpdateReminder(int id, int kind, const std::string &sound, bool loopSound, int reserved,
                      int oneTimeMark, int minute, int hour, int weekday, int day, int month,
                      int year, const std::string &runFile, const std::string &note,
                      const std::string &title);
  // Removes the reminder's alarms and its place in the missed list, then frees
  // it. Its recorded sound file is the caller's.
  void Delete(int index);
  void Clear();

  int GetId(int index) const;
  std::string GetRunFile(int index) const;
  std::string GetNote(int index) const;
  std::string GetSound(int index) const;
  int GetKind(int index) const;
  int GetNumber(int index, int which) const;
  int GetFlag(int index, int which) const;
  void SetFlag(int index, int which, bool value);
  void SetSound(int index, const std::string &fileName);
  // rang := 1 and last rung := today; today's alarms of the reminder show it
  // rang (but for an hourly one), so a time shown twice on the day the clocks
  // go back does not ring it again.
  void MarkRung(int index);

  void RebuildToday();

private:
  struct TEntry {
    std::string Caption;
    std::unique_ptr<TReminderItem> Item;
  };
  TReminderItem *At(int index) const;
  double Now() const;
  void AddAlarmsForToday(TReminderItem *item);
  void SetAlarmsRang(const TReminderItem *item, bool rang);
  int FreeId() const;
  // The file's stamp and each reminder's fingerprint, as now read or written.
  void TakeBase(const std::string &fileName);
  // Merges other (the file as it is now) into this list; true when it changed.
  bool Merge(TReminderList &other);
  // Reads the blocks; the state and, unless Whole, the sentence about what
  // stopped the reader, with source ("the reminder file \"x\"") as its subject.
  void ReadBlocks(std::string_view bytes, const std::string &source);
  bool WriteFile(const std::string &fileName);

  std::vector<TEntry> items_;
  TAlarmList alarms_;
  std::vector<TReminderItem *> missed_;
  TReminderFileState fileState_ = TReminderFileState::Whole;
  std::string fileProblem_;
  std::string damagedCopy_;
  // The file as this list last read or wrote it: its stamp, and each
  // reminder's fingerprint (ReminderFingerprint) by id.
  TQVFileStamp fileStamp_;
  std::map<std::uint16_t, std::uint64_t> base_;
};

// The title of a reminder kept twice: "<title> (conflicting copy from another
// device)", cut to the 255 characters a title holds.
std::string ReminderConflictTitle(const std::string &title);
// A hash of what a reminder's block and note hold, but for its ring state
// (rang, last rung): two reminders alike but for when they rang are the same.
std::uint64_t ReminderFingerprint(const TReminderItem &item);

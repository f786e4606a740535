// Reminders: the 800-byte blocks, captions, today's alarms and the missed list,
// and reading and writing rem.dat.
#include "organizer/core/ReminderList.h"

#include "foundation/QVClock.h"
#include "foundation/QVFiles.h"
#include "foundation/QVHost.h"
#include "foundation/QVLimits.h"
#include "foundation/QVRes.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "platform/InputFile.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// Blocks are copied between the file and TReminderBlock with memcpy, so these offsets pin the
// struct to the file's byte layout.
static_assert(std::endian::native == std::endian::little,
              "the reminder block is read and written as it lies in memory");
static_assert(offsetof(TReminderBlock, RunFile) == 258);
static_assert(offsetof(TReminderBlock, Year) == 514);
static_assert(offsetof(TReminderBlock, OneTimeMark) == 526);
static_assert(offsetof(TReminderBlock, LastRung) == 528);
static_assert(offsetof(TReminderBlock, Enabled) == 537);
static_assert(offsetof(TReminderBlock, Sound) == 539);
static_assert(offsetof(TReminderBlock, Kind) == 795);
static_assert(offsetof(TReminderBlock, NoteLength) == 796);

namespace {

// A block is followed in the file by its note of NoteLength bytes.
constexpr std::size_t kBlockSize = sizeof(TReminderBlock);
// rem.dat holds short blocks and notes; anything larger is not ours.
constexpr std::size_t kMaxReminderFileSize = kQVMaxDataFileSize;

// The first byte is the length (0 to 255) and the text follows it.
std::string GetShort(const std::uint8_t (&s)[256]) {
  return std::string(reinterpret_cast<const char *>(s + 1), s[0]);
}

// Writes the text and zeros after it, so saved files carry no stale bytes.
void SetShort(std::uint8_t (&s)[256], std::string_view text) {
  // Longer text is cut to 255 bytes.
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  std::memset(s, 0, sizeof s);
  s[0] = static_cast<std::uint8_t>(n);
  std::memcpy(s + 1, text.data(), n);
}

// "HHMM", zero-padded: 9:05 gives "0905", so string order is time order.
std::string Key(int hour, int minute) {
  return IntToStrPadded(hour, 2) + IntToStrPadded(minute, 2);
}

double Today(double now) {
  return std::floor(now);
}

// "Rang" counts only on the day of "last rung": a reminder that rang yesterday
// has not rung today.
bool RangOn(const TReminderBlock &b, double today) {
  // A Rang of 1 with LastRung three days ago gives false.
  return b.Rang && std::floor(b.LastRung) == today;
}

// Whether today's alarms of the reminder have rung. The timer rings an alarm
// when its minute shows and it has not rung, so this is what keeps the hour
// that the autumn clock change repeats from ringing a reminder twice. Every
// hour of an hourly reminder is an occurrence of its own, twice that hour too.
bool AlarmsRang(const TReminderBlock &b, double today) {
  return b.Kind != rkHourly && RangOn(b, today);
}

// Copies the file as it is now into a new file named path + suffix, or + suffix
// + ".1", ".2", ... when that is taken: each name is created exclusively, so
// no file is ever overwritten. The copy gets the file's permissions and is on
// the disk, its name in the folder too, before this returns its name; empty
// when no copy could be made (and then none is left behind).
std::string CopyBeside(const std::string &path, const std::string &suffix) {
  // The whole file is read into memory under the same size cap as loading, so a copy is never made
  // of something too large to load.
  qvos::TInputFile in;
  std::string bytes;
  if (in.Open(path, kMaxReminderFileSize) != qvos::TInputStatus::Ok ||
      in.ReadAll(bytes) != qvos::TInputStatus::Ok)
    return {};
  struct stat st {};
  if (::fstat(in.Fd(), &st) != 0) return {};
  // The names tried are path+suffix, then path+suffix+".1" up to ".999"; if all are taken the
  // result is empty.
  for (int n = 0; n < 1000; ++n) {
    const std::string name = path + suffix + (n == 0 ? std::string() : "." + std::to_string(n));
    // O_EXCL makes a taken name fail with EEXIST, which moves on to the next name, while any other
    // error gives up. The mode 0600 keeps the file private until fchmod sets the source's mode.
    qvos::TUniqueFd out(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.Valid()) {
      if (errno == EEXIST) continue;
      return {};
    }
    // Only the permission bits are copied; special mode bits are dropped.
    bool ok = ::fchmod(out.Get(), st.st_mode & 0777) == 0;
    // write may write less than asked or be interrupted, so the loop continues from what is done
    // and retries on EINTR.
    for (std::size_t done = 0; ok && done < bytes.size();) {
      const ssize_t got = ::write(out.Get(), bytes.data() + done, bytes.size() - done);
      if (got >= 0)
        done += static_cast<std::size_t>(got);
      else if (errno != EINTR)
        ok = false;
    }
    ok = ok && ::fsync(out.Get()) == 0;
    // A failing close also fails the copy, because its written data might not have reached the
    // file.
    ok = out.Close() == 0 && ok;
    if (!ok) {
      ::unlink(name.c_str());
      return {};
    }
    // A bare file name has no folder, so the current one is synced.
    const std::string folder = FolderOfPath(name).empty() ? "./" : FolderOfPath(name);
    const qvos::TUniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Syncing the folder makes the new name itself survive a crash; a failure here is not
    // reported.
    if (dir.Valid()) ::fsync(dir.Get());
    return name;
  }
  return {};
}

} // namespace

// ---------------------------------------------------------------- TReminderItem

TReminderItem::TReminderItem() : Block{} {
  Block.Year = 2000;
  Block.Month = 1;
  Block.Day = 1;
  Block.Weekday = 1;
  Block.Enabled = 1;
}

std::string TReminderItem::Title() const {
  return GetShort(Block.Title);
}
std::string TReminderItem::RunFile() const {
  return GetShort(Block.RunFile);
}
std::string TReminderItem::Sound() const {
  return GetShort(Block.Sound);
}
void TReminderItem::SetTitle(std::string_view text) {
  SetShort(Block.Title, text);
}
void TReminderItem::SetRunFile(std::string_view text) {
  SetShort(Block.RunFile, text);
}
void TReminderItem::SetSound(std::string_view text) {
  SetShort(Block.Sound, text);
}

// Zero date fields are replaced in the block itself, not only for the caption, so a block read
// with zeros is stored back with these defaults. Callers catch EConvertError from this method and
// treat it as an unusable reminder.
std::string TReminderItem::MakeCaption() {
  if (Block.Year == 0) Block.Year = 2000;
  if (Block.Month == 0) Block.Month = 1;
  if (Block.Day == 0) Block.Day = 1;
  if (Block.Weekday == 0) Block.Weekday = 1;
  const double when =
      EncodeDate(Block.Year, Block.Month, Block.Day) + EncodeTime(Block.Hour, Block.Minute, 0);
  const std::string at = RS(RSAt);
  std::string text;
  switch (Block.Kind) {
  case rkOnce:
    text = Format("%s %s %s %s", {RS(RSOnce), ShortDateText(when), at, ShortTimeText(when)});
    break;
  case rkHourly:
    text = Format("%s %s %s", {RS(RSHourly), at, std::to_string(Block.Minute)});
    break;
  case rkDaily:
    text = Format("%s %s %s", {RS(RSDaily), at, ShortTimeText(when)});
    break;
  case rkWeekly:
    // Weekday 0 was turned into 1 above, so the accepted range here is 1 to 7.
    if (Block.Weekday > 7) throw EConvertError("Invalid weekday " + std::to_string(Block.Weekday));
    text = Format("%s %s %s %s",
                  {RS(RSWeeklyEvery), LongDayName(Block.Weekday), at, ShortTimeText(when)});
    break;
  case rkMonthly:
    text = Format("%s %s %s %s",
                  {RS(RSMonthly), IntToStrPadded(Block.Day, 2), at, ShortTimeText(when)});
    break;
  case rkYearly:
    text = Format("%s %s %s %s",
                  {RS(RSYearly), IntToStrPadded(Block.Day, 2) + " " + LongMonthName(Block.Month),
                   at, ShortTimeText(when)});
    break;
  default:
    throw EConvertError("Invalid reminder kind " + std::to_string(Block.Kind));
  }
  return text + " - " + Title();
}

const char *TReminderItem::ClassName() const {
  return "TReminderItem";
}

// Copies both the block and the note, so the target keeps its identity while taking the other's
// whole content.
void TReminderItem::Assign(const TPersistent &source) {
  if (const auto *other = dynamic_cast<const TReminderItem *>(&source)) {
    Block = other->Block;
    Note = other->Note;
    return;
  }
  TPersistent::Assign(source);
}

// ---------------------------------------------------------------- TAlarmList

bool TAlarmList::Find(std::string_view key, int &index) const {
  // When the key is absent, index is where it would be inserted.
  const auto it = std::lower_bound(items_.begin(), items_.end(), key,
                                   [](const TEntry &e, std::string_view k) { return e.Key < k; });
  index = static_cast<int>(it - items_.begin());
  return it != items_.end() && it->Key == key;
}

void TAlarmList::AddAlarm(int hour, int minute, TReminderItem *reminder) {
  auto alarm = std::make_unique<TAlarmItem>();
  alarm->Hour = static_cast<std::uint16_t>(hour);
  alarm->Minute = static_cast<std::uint16_t>(minute);
  // The alarm starts with the reminder's rang mark as stored; the callers set it again for today
  // afterwards.
  alarm->ReminderId = reminder->Block.Id;
  alarm->Rang = reminder->Block.Rang;
  alarm->Reminder = reminder;
  std::string key = Key(hour, minute);
  // During an update, alarms are appended unsorted and EndUpdate sorts them once. Otherwise
  // upper_bound places a new alarm after those with the same minute, so alarms of one minute stay
  // in the order they were added.
  if (updating_) {
    items_.push_back(TEntry{std::move(key), std::move(alarm)});
    return;
  }
  const auto at = std::upper_bound(items_.begin(), items_.end(), key,
                                   [](const std::string &k, const TEntry &e) { return k < e.Key; });
  items_.insert(at, TEntry{std::move(key), std::move(alarm)});
}

void TAlarmList::EndUpdate() {
  updating_ = false;
  // A stable sort keeps equal keys in the order they were appended, the same order that
  // upper_bound insertion gives.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const TEntry &a, const TEntry &b) { return a.Key < b.Key; });
}

void TAlarmList::RemoveAlarms(const TReminderItem *reminder) {
  const std::uint16_t id = reminder->Block.Id;
  // Matches by id rather than by pointer; ids are unique within the list.
  std::erase_if(items_, [id](const TEntry &e) { return e.Alarm->ReminderId == id; });
}

void TAlarmList::AddAlarmsForDay(int year, int month, TReminderItem *reminder, int weekday,
                                 int day) {
  const TReminderBlock &b = reminder->Block;
  // A switched-off reminder gets no alarms. An hourly one gets 24, one for each hour at its
  // minute. A monthly one on day 31 gets none in a shorter month.
  if (!b.Enabled) return;
  switch (b.Kind) {
  case rkOnce:
    if (b.Year == year && b.Month == month && b.Day == day) AddAlarm(b.Hour, b.Minute, reminder);
    break;
  case rkHourly:
    for (int hour = 0; hour < 24; ++hour)
      AddAlarm(hour, b.Minute, reminder);
    break;
  case rkDaily:
    AddAlarm(b.Hour, b.Minute, reminder);
    break;
  case rkWeekly:
    if (b.Weekday == weekday) AddAlarm(b.Hour, b.Minute, reminder);
    break;
  case rkMonthly:
    if (b.Day == day) AddAlarm(b.Hour, b.Minute, reminder);
    break;
  case rkYearly:
    if (b.Month == month && b.Day == day) AddAlarm(b.Hour, b.Minute, reminder);
    break;
  default:
    break;
  }
}

// ---------------------------------------------------------------- TReminderList

TReminderList::TReminderList() = default;
TReminderList::~TReminderList() = default;

TReminderItem *TReminderList::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<std::size_t>(index)].Item.get();
}

int TReminderList::IndexOfId(int id) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)].Item->Block.Id == id) return i;
  return -1;
}

void TReminderList::Clear() {
  alarms_.Clear();
  missed_.clear();
  items_.clear();
}

// Each block is read together with the note that follows it. A block cut short or a note running
// past the end stops the reading, because nothing after it has a known start. A block whose
// caption fails is left out, but reading goes on, since its length was known.
void TReminderList::ReadBlocks(std::string_view bytes, const std::string &source) {
  Clear();
  fileState_ = TReminderFileState::Whole;
  fileProblem_.clear();
  std::size_t pos = 0;
  int block = 0; // the number of the block being read, from 1
  int left = 0;  // reminders whose caption failed
  std::string firstLeft, stop;
  while (pos < bytes.size()) {
    ++block;
    const std::size_t rest = bytes.size() - pos;
    if (rest < kBlockSize) {
      stop = Format("reading stopped at block %s, cut short after %s of its %s bytes",
                    {std::to_string(block), std::to_string(rest), std::to_string(kBlockSize)});
      break;
    }
    auto item = std::make_unique<TReminderItem>();
    std::memcpy(&item->Block, bytes.data() + pos, kBlockSize);
    pos += kBlockSize;
    const std::size_t noteLength = item->Block.NoteLength;
    // A length past the end of the file is damage: nothing after it can be
    // trusted, and it must not become an allocation.
    if (noteLength > bytes.size() - pos) {
      stop = Format("reading stopped at block %s, whose note of %s bytes runs past the end",
                    {std::to_string(block), std::to_string(noteLength)});
      break;
    }
    item->Note.assign(bytes.data() + pos, noteLength);
    pos += noteLength;
    std::string caption;
    try {
      caption = item->MakeCaption();
    } catch (const EConvertError &e) {
      // Only the first failure is described; the others are just counted.
      if (left++ == 0) firstLeft = "block " + std::to_string(block) + ": " + e.what();
      continue;
    }
    items_.push_back(TEntry{std::move(caption), std::move(item)});
  }
  // For example: "... is damaged: 3 reminders read; 2 left out (the first, block 4: Invalid
  // weekday 9); reading stopped at block 7, cut short after 100 of its 800 bytes."
  if (left > 0 || !stop.empty()) {
    fileState_ = TReminderFileState::Damaged;
    fileProblem_ = source + " is damaged: " + std::to_string(Count()) +
                   (Count() == 1 ? " reminder" : " reminders") + " read";
    if (left > 0)
      fileProblem_ += "; " + std::to_string(left) + " left out (" +
                      (left > 1 ? "the first, " : "") + firstLeft + ")";
    if (!stop.empty()) fileProblem_ += "; " + stop;
    fileProblem_ += ".";
  }
  RebuildToday();
}

void TReminderList::LoadFromBytes(std::string_view bytes) {
  ReadBlocks(bytes, "The reminder data");
}

void TReminderList::LoadFromFile(const std::string &fileName) {
  const std::string source = "The reminder file \"" + fileName + "\"";
  qvos::TInputFile file;
  std::string bytes;
  qvos::TInputStatus status = file.Open(fileName, kMaxReminderFileSize);
  if (status == qvos::TInputStatus::Ok) status = file.ReadAll(bytes);
  if (status == qvos::TInputStatus::Ok) {
    ReadBlocks(bytes, source);
    // The stamp and fingerprints taken here are the base that later saves and merges compare
    // against.
    TakeBase(fileName);
    return;
  }
  Clear();
  fileState_ = TReminderFileState::Whole;
  fileProblem_.clear();
  std::string reason;
  switch (status) {
  case qvos::TInputStatus::OpenFailed: {
    struct stat st {};
    // lstat tells a missing file from a symbolic link whose target is missing, since both fail to
    // open with ENOENT.
    const bool entry = ::lstat(fileName.c_str(), &st) == 0;
    if (file.Error() == ENOENT && !entry) {
      // With no file yet, the state stays Whole, so the first save creates the file.
      RebuildToday(); // no file yet: an empty list
      TakeBase(fileName);
      return;
    }
    if (file.Error() == ENOENT && S_ISLNK(st.st_mode))
      reason = "it is a symbolic link to a file that does not exist";
    else
      reason = std::strerror(file.Error());
    break;
  }
  case qvos::TInputStatus::NotRegularFile:
    reason = DirectoryExists(fileName) ? "it is a folder" : "it is not a regular file";
    break;
  case qvos::TInputStatus::TooLarge:
    reason = Format("it is too large (%s bytes, at most %s)",
                    {std::to_string(file.Size()), std::to_string(kMaxReminderFileSize)});
    break;
  case qvos::TInputStatus::ReadFailed:
  // Ok cannot reach here; it is listed so that the switch covers every status.
  case qvos::TInputStatus::Ok:
    reason = std::strerror(file.Error());
    break;
  }
  // Unreadable makes SaveToFile and OverwriteDamaged refuse, so a file that could not be read is
  // never overwritten.
  fileState_ = TReminderFileState::Unreadable;
  fileProblem_ = source + " cannot be read: " + reason + ".";
  RebuildToday();
}

// Not const, because each block's NoteLength is set from its note before writing, so the length in
// the file always matches the note after it.
std::string TReminderList::SaveToBytes() {
  std::size_t size = 0;
  for (const auto &e : items_)
    size += kBlockSize + e.Item->Note.size();
  std::string bytes;
  bytes.reserve(size);
  for (auto &e : items_) {
    e.Item->Block.NoteLength = static_cast<std::uint32_t>(e.Item->Note.size());
    bytes.append(reinterpret_cast<const char *>(&e.Item->Block), kBlockSize);
    bytes += e.Item->Note;
  }
  return bytes;
}

bool TReminderList::SaveToFile(const std::string &fileName) {
  // A file that did not read whole holds more than the list: writing the
  // list would lose the rest. Only OverwriteDamaged, on the user's word.
  if (fileState_ != TReminderFileState::Whole) return false;
  // When SameAsFile finds that the file is not the one this list last read or wrote, the file's
  // reminders are merged in before writing.
  if (!SameAsFile(fileName)) {
    SyncWithFile(fileName);
    // Still not merged (unreadable, damaged): the other copy's reminders
    // would be lost.
    if (!SameAsFile(fileName) && QVFileStamp(fileName).Exists) return false;
  }
  return WriteFile(fileName);
}

bool TReminderList::WriteFile(const std::string &fileName) {
  const std::string bytes = SaveToBytes();
  // The base is taken only after a successful write, so a failed save leaves the next merge
  // comparing against the old base.
  const bool saved = SaveWithRetry(
      fileName, [&] { WriteFileSafely(fileName, bytes); }, OnSaveError);
  if (saved) TakeBase(fileName);
  return saved;
}

std::string ReminderConflictTitle(const std::string &title) {
  // Cut to 255 bytes, because the title is a short string that holds at most 255.
  return (title + " (conflicting copy from another device)").substr(0, 255);
}

// Rang and LastRung are zeroed so that ringing alone does not count as a change. NoteLength is
// taken from the note so a stale length cannot alter the print. std::hash is only required to
// agree within one run, and the base and the prints it is compared with are all computed in the
// running program.
std::uint64_t ReminderFingerprint(const TReminderItem &item) {
  TReminderBlock block = item.Block;
  block.Rang = 0;
  block.LastRung = 0;
  block.NoteLength = static_cast<std::uint32_t>(item.Note.size());
  std::string bytes(reinterpret_cast<const char *>(&block), sizeof block);
  bytes += item.Note;
  return std::hash<std::string>{}(bytes);
}

// base_ maps each id to its print as of the last load or save; Merge uses it as the common
// ancestor of this list and the file.
void TReminderList::TakeBase(const std::string &fileName) {
  fileStamp_ = QVFileStamp(fileName);
  base_.clear();
  for (const auto &e : items_)
    base_.emplace(e.Item->Block.Id, ReminderFingerprint(*e.Item));
}

bool TReminderList::SyncWithFile(const std::string &fileName) {
  if (SameAsFile(fileName)) return false;
  TReminderList other;
  other.Clock = Clock;
  // The temporary list shares the clock, so its alarms and rang checks use the same today.
  other.LoadFromFile(fileName);
  // Only a file that exists and read whole is merged; otherwise nothing changes and the caller
  // sees the file still differs.
  if (other.FileState() != TReminderFileState::Whole || !other.fileStamp_.Exists) return false;
  const bool changed = Merge(other);
  // The file as read is what this list now stands on; a save writes the
  // merged list over it.
  fileStamp_ = other.fileStamp_;
  base_ = std::move(other.base_);
  if (changed) RebuildToday();
  return changed;
}

// A three-way merge against base_. A reminder changed on one side only takes that side, one
// deleted on one side and unchanged on the other goes, and one changed on both sides is kept
// twice. Returns whether this list changed.
bool TReminderList::Merge(TReminderList &other) {
  bool changed = false;
  const auto baseOf = [this](std::uint16_t id) -> const std::uint64_t * {
    const auto found = base_.find(id);
    return found == base_.end() ? nullptr : &found->second;
  };
  // Whether a rang after b: a later day, or the same day marked rung (a
  // reminder's last rung day starts as the day it was made, not rung).
  const auto rangLater = [](const TReminderBlock &a, const TReminderBlock &b) {
    // Compares the day first: LastRung 10 beats 9 whatever Rang is; on the same day, Rang 1 beats
    // 0.
    return a.LastRung > b.LastRung || (a.LastRung == b.LastRung && a.Rang > b.Rang);
  };
  // The later ring of two alike reminders.
  const auto keepLaterRing = [&](TReminderItem &mine, const TReminderItem &theirs) {
    if (rangLater(theirs.Block, mine.Block)) {
      mine.Block.LastRung = theirs.Block.LastRung;
      mine.Block.Rang = theirs.Block.Rang;
      changed = true;
    }
  };
  std::vector<std::unique_ptr<TReminderItem>> added; // the file's, under new ids
  std::vector<bool> seen(items_.size(), false);
  for (auto &e : other.items_) {
    TReminderItem &theirs = *e.Item;
    const std::uint64_t theirPrint = ReminderFingerprint(theirs);
    const std::uint64_t *base = baseOf(theirs.Block.Id);
    const int index = IndexOfId(theirs.Block.Id);
    if (index < 0) {
      // Not here: new there, or deleted here (it goes unless changed there).
      if (!base || *base != theirPrint) {
        items_.push_back(TEntry{e.Caption, std::move(e.Item)});
        seen.push_back(true);
        changed = true;
      }
      continue;
    }
    seen[static_cast<std::size_t>(index)] = true;
    TReminderItem &mine = *items_[static_cast<std::size_t>(index)].Item;
    const std::uint64_t myPrint = ReminderFingerprint(mine);
    // Same content: only the later ring is kept.
    if (myPrint == theirPrint) {
      keepLaterRing(mine, theirs);
    } else if (base && *base == myPrint) {
      // Changed there only: theirs, in the same object (alarms point to it).
      const TReminderBlock ours = mine.Block;
      mine.Block = theirs.Block;
      mine.Note = theirs.Note;
      // Its content comes from the file, but the ring state stays ours if ours is later.
      if (rangLater(ours, mine.Block)) {
        mine.Block.LastRung = ours.LastRung;
        mine.Block.Rang = ours.Rang;
      }
      items_[static_cast<std::size_t>(index)].Caption = e.Caption;
      changed = true;
    } else if (base && *base == theirPrint) {
      keepLaterRing(mine, theirs); // changed here only: ours stays
    } else {
      // Changed on both sides, or added on both under one id: both stay.
      if (base) theirs.SetTitle(ReminderConflictTitle(theirs.Title()));
      added.push_back(std::move(e.Item));
    }
  }
  // Here but not there: new here, or deleted there (it goes unless changed here).
  for (int i = Count() - 1; i >= 0; --i) {
    if (seen[static_cast<std::size_t>(i)]) continue;
    const TReminderItem &mine = *items_[static_cast<std::size_t>(i)].Item;
    const std::uint64_t *base = baseOf(mine.Block.Id);
    // Unchanged here since the base and missing from the file: it was deleted there.
    if (base && *base == ReminderFingerprint(mine)) {
      Delete(i);
      changed = true;
    }
  }
  // Ids are given after the deletions, so ids freed by them can be reused; FreeId raises
  // std::length_error when all 65,535 are taken.
  for (auto &item : added) {
    item->Block.Id = static_cast<std::uint16_t>(FreeId());
    std::string caption;
    try {
      caption = item->MakeCaption();
    } catch (const EConvertError &) {
      continue; // read whole, so its caption was made once already
    }
    items_.push_back(TEntry{std::move(caption), std::move(item)});
    changed = true;
  }
  return changed;
}

bool TReminderList::OverwriteDamaged(const std::string &fileName) {
  switch (fileState_) {
  case TReminderFileState::Whole:
    return SaveToFile(fileName);
  case TReminderFileState::Unreadable:
    return false;
  case TReminderFileState::Damaged:
    break;
  }
  // The damaged file is copied before anything is written; if no copy can be made, the file is
  // left untouched.
  std::string copy = CopyBeside(fileName, ".damaged");
  if (copy.empty()) return false;
  damagedCopy_ = std::move(copy);
  // If the write fails, the state stays Damaged and damagedCopy_ still names the copy.
  if (!WriteFile(fileName)) return false;
  fileState_ = TReminderFileState::Whole;
  fileProblem_.clear();
  return true;
}

double TReminderList::Now() const {
  return (Clock ? *Clock : HostClock()).Now();
}

int TReminderList::FreeId() const {
  // Ids run from 1 to 65535; 0 is never given.
  std::vector<bool> used(65536, false);
  for (const auto &e : items_)
    used[e.Item->Block.Id] = true;
  for (int id = 1; id < 65536; ++id)
    if (!used[static_cast<std::size_t>(id)]) return id;
  throw std::length_error("No free reminder id");
}

void TReminderList::AddAlarmsForToday(TReminderItem *item) {
  const double now = Now();
  int year = 0, month = 0, day = 0;
  DecodeDate(now, year, month, day);
  alarms_.AddAlarmsForDay(year, month, item, DayOfWeek(now), day);
  // The new alarms are marked rung if the reminder already rang today (never for hourly).
  SetAlarmsRang(item, AlarmsRang(item->Block, Today(now)));
}

void TReminderList::SetAlarmsRang(const TReminderItem *item, bool rang) {
  for (int i = 0; i < alarms_.Count(); ++i)
    if (alarms_.Objects(i)->Reminder == item) alarms_.Objects(i)->Rang = rang ? 1 : 0;
}

namespace {
// Clears Rang, so a reminder that is added or changed can ring again today. The one-time mark is
// kept only for a one-time reminder.
void SetSchedule(TReminderBlock &b, int kind, bool loopSound, int reserved, int oneTimeMark,
                 int minute, int hour, int weekday, int day, int month, int year) {
  b.Kind = static_cast<std::uint8_t>(kind);
  b.LoopSound = loopSound ? 1 : 0;
  b.Reserved = static_cast<std::uint8_t>(reserved);
  b.OneTimeMark = kind == rkOnce ? static_cast<std::uint8_t>(oneTimeMark) : 0;
  b.Minute = static_cast<std::uint16_t>(minute);
  b.Hour = static_cast<std::uint16_t>(hour);
  b.Weekday = static_cast<std::uint16_t>(weekday);
  b.Day = static_cast<std::uint16_t>(day);
  b.Month = static_cast<std::uint16_t>(month);
  b.Year = static_cast<std::uint16_t>(year);
  b.Rang = 0;
}
} // namespace

int TReminderList::AddReminder(int kind, const std::string &title, const std::string &sound,
                               bool loopSound, int reserved, int oneTimeMark, int minute, int hour,
                               int weekday, int day, int month, int year,
                               const std::string &runFile, const std::string &note) {
  auto item = std::make_unique<TReminderItem>();
  item->Block.Id = static_cast<std::uint16_t>(FreeId());
  SetSchedule(item->Block, kind, loopSound, reserved, oneTimeMark, minute, hour, weekday, day,
              month, year);
  item->SetTitle(title);
  item->SetSound(sound);
  item->SetRunFile(runFile);
  item->Note = note;
  // LastRung today with Rang 0 means made today and not rung, which is how rangLater in Merge
  // reads it.
  item->Block.LastRung = Today(Now());
  // If this raises, the list is unchanged; the id from FreeId is only used once the reminder is
  // added.
  std::string caption = item->MakeCaption(); // an impossible date adds nothing
  TReminderItem *added = item.get();
  items_.push_back(TEntry{std::move(caption), std::move(item)});
  AddAlarmsForToday(added);
  return added->Block.Id;
}

void TReminderList::UpdateReminder(int id, int kind, const std::string &sound, bool loopSound,
                                   int reserved, int oneTimeMark, int minute, int hour, int weekday,
                                   int day, int month, int year, const std::string &runFile,
                                   const std::string &note, const std::string &title) {
  const int index = IndexOfId(id);
  if (index < 0) return;
  TEntry &entry = items_[static_cast<std::size_t>(index)];
  // Built on a copy, so an impossible date leaves the reminder as it was.
  TReminderItem changed;
  changed.Assign(*entry.Item);
  SetSchedule(changed.Block, kind, loopSound, reserved, oneTimeMark, minute, hour, weekday, day,
              month, year);
  changed.SetSound(sound);
  changed.SetRunFile(runFile);
  changed.SetTitle(title);
  changed.Note = note;
  std::string caption = changed.MakeCaption();
  // The new content goes into the same object, because alarms and the missed list hold pointers to
  // it; the alarms are then rebuilt for today.
  entry.Item->Assign(changed);
  entry.Caption = std::move(caption);
  alarms_.RemoveAlarms(entry.Item.get());
  AddAlarmsForToday(entry.Item.get());
}

void TReminderList::Delete(int index) {
  TReminderItem *item = At(index);
  if (!item) throw std::out_of_range("Reminder index " + std::to_string(index) + " out of range");
  // Alarms and the missed list hold raw pointers to the item, so they are cleared before the item
  // is destroyed.
  alarms_.RemoveAlarms(item);
  std::erase(missed_, item);
  items_.erase(items_.begin() + index);
}

int TReminderList::GetId(int index) const {
  const TReminderItem *item = At(index);
  return item ? item->Block.Id : 0;
}

std::string TReminderList::GetRunFile(int index) const {
  const TReminderItem *item = At(index);
  return item ? item->RunFile() : std::string();
}

std::string TReminderList::GetNote(int index) const {
  const TReminderItem *item = At(index);
  return item ? item->Note : std::string();
}

std::string TReminderList::GetSound(int index) const {
  const TReminderItem *item = At(index);
  return item ? item->Sound() : std::string();
}

int TReminderList::GetKind(int index) const {
  const TReminderItem *item = At(index);
  return item ? item->Block.Kind : 0;
}

// Both a bad index and an unknown field give 0.
int TReminderList::GetNumber(int index, int which) const {
  const TReminderItem *item = At(index);
  if (!item) return 0;
  const TReminderBlock &b = item->Block;
  switch (which) {
  case rnYear:
    return b.Year;
  case rnMonth:
    return b.Month;
  case rnDay:
    return b.Day;
  case rnWeekday:
    return b.Weekday;
  case rnHour:
    return b.Hour;
  case rnMinute:
    return b.Minute;
  default:
    return 0;
  }
}

int TReminderList::GetFlag(int index, int which) const {
  const TReminderItem *item = At(index);
  if (!item) return 0;
  const TReminderBlock &b = item->Block;
  switch (which) {
  case rfOneTimeMark:
    return b.OneTimeMark;
  case rfRang:
    return b.Rang;
  case rfReserved:
    return b.Reserved;
  case rfEnabled:
    return b.Enabled;
  case rfLoopSound:
    return b.LoopSound;
  default:
    return 0;
  }
}

void TReminderList::SetFlag(int index, int which, bool value) {
  TReminderItem *item = At(index);
  if (!item) return;
  // Only rfEnabled and rfLoopSound can be set; any other flag is ignored. Setting Enabled to its
  // current value returns early, so its alarms are not added twice.
  if (which == rfEnabled) {
    if ((item->Block.Enabled != 0) == value) return;
    item->Block.Enabled = value ? 1 : 0;
    if (value)
      AddAlarmsForToday(item);
    else
      alarms_.RemoveAlarms(item);
  } else if (which == rfLoopSound) {
    item->Block.LoopSound = value ? 1 : 0;
  }
}

void TReminderList::SetSound(int index, const std::string &fileName) {
  if (TReminderItem *item = At(index)) item->SetSound(fileName);
}

void TReminderList::MarkRung(int index) {
  if (TReminderItem *item = At(index)) {
    item->Block.Rang = 1;
    // Sets the rang mark on today's alarms; hourly alarms stay unmarked, because AlarmsRang is
    // false for hourly reminders.
    item->Block.LastRung = Today(Now());
    SetAlarmsRang(item, AlarmsRang(item->Block, item->Block.LastRung));
  }
}

// Rebuilds today's alarms and the missed list, the enabled non-hourly reminders due today whose
// time has passed without ringing.
void TReminderList::RebuildToday() {
  alarms_.Clear();
  missed_.clear();
  const double now = Now();
  const double today = Today(now);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  DecodeDate(now, year, month, day);
  DecodeTime(now, hour, minute, second);
  const int weekday = DayOfWeek(now);
  const int secondsNow = hour * 3600 + minute * 60 + second;
  alarms_.BeginUpdate();
  for (auto &entry : items_) {
    TReminderItem *item = entry.Item.get();
    const TReminderBlock &b = item->Block;
    // While updating, the reminder's alarms are the ones appended last.
    const int first = alarms_.Count();
    alarms_.AddAlarmsForDay(year, month, item, weekday, day);
    const std::uint8_t rang = AlarmsRang(b, today) ? 1 : 0;
    for (int i = first; i < alarms_.Count(); ++i)
      alarms_.Objects(i)->Rang = rang;
    if (b.Kind == rkHourly || !b.Enabled) continue;
    if (RangOn(b, today)) continue;
    // A time at or after now is left to the timer: a daily 08:00 reminder rebuilt at 08:00:00 is
    // not missed, but at 08:00:30 (28800 < 28830 seconds) it is missed.
    if (b.Hour * 3600 + b.Minute * 60 >= secondsNow) continue;
    bool dueToday = false;
    switch (b.Kind) {
    case rkOnce:
      dueToday = b.Year == year && b.Month == month && b.Day == day;
      break;
    case rkDaily:
      dueToday = true;
      break;
    case rkWeekly:
      dueToday = b.Weekday == weekday;
      break;
    case rkMonthly:
      dueToday = b.Day == day;
      break;
    case rkYearly:
      dueToday = b.Month == month && b.Day == day;
      break;
    default:
      break;
    }
    if (dueToday) missed_.push_back(item);
  }
  // Sorts the alarms appended during the loop by time.
  alarms_.EndUpdate();
}

// Notebook records and data files: parsing and writing records, the folders'
// id index, and loading, merging and saving folders.
#include "notebook/NbData.h"

#include "foundation/QVColors.h"
#include "foundation/QVDates.h"
#include "foundation/QVFiles.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "notebook/NbStrongCipher.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unordered_set>

namespace {

// A record's header line is a run of markers, each followed by its value and "*-->", for example
// <!--*NB*2004/02/10*--><!--*NBT*Title*--><!--*NBC*colour*-->, with photo entries adding the image
// and local markers on the same line.
constexpr std::string_view kIdMarker = "<!--*NB*";
constexpr std::string_view kTitleMarker = kNbTitleMarker;
constexpr std::string_view kColorMarker = kNbColorMarker;
constexpr std::string_view kImageMarker = "<!--*NBIMG*";
constexpr std::string_view kLocalMarker = "<!--*NBL*";
constexpr std::string_view kEndMarker = kNbEndMarker;
constexpr std::string_view kCrLf = "\r\n";

// Only 'a' to 'z' change. Every other byte, including bytes above 127, is returned as it is.
char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// The markers are ASCII, and no Windows-1252 letter outside ASCII upper-cases
// into ASCII, so folding ASCII letters is the same as comparing in upper case.
std::size_t FindNoCase(std::string_view text, std::string_view pattern) {
  // An empty pattern or one longer than the text finds nothing. This also keeps `last` below from
  // pointing before the text.
  if (pattern.empty() || pattern.size() > text.size()) return std::string_view::npos;
  // Every marker begins with "<", which has no other case: jump between them.
  const char first = pattern[0];
  const char *begin = text.data();
  // `last` is the final start position where the whole pattern still fits, so a match read at k
  // never runs past the end of the text.
  const char *last = begin + (text.size() - pattern.size());
  for (const char *at = begin; at <= last; ++at) {
    // Jumps to the next '<' at or before `last`. The count `last - at + 1` includes `last` itself.
    // When there is none, the search ends.
    at = static_cast<const char *>(std::memchr(at, first, static_cast<std::size_t>(last - at) + 1));
    if (!at) break;
    std::size_t k = 1;
    // The pattern must already be upper case. Text bytes are folded, so "<!--*nbt*" matches the
    // pattern "<!--*NBT*".
    while (k < pattern.size() && AsciiUpper(at[k]) == pattern[k])
      ++k;
    // On a partial match the loop's ++at moves one byte past this '<', and memchr looks for the
    // next one.
    if (k == pattern.size()) return static_cast<std::size_t>(at - begin);
  }
  return std::string_view::npos;
}

struct THeaderValues {
  std::string_view Id, Title, Color;
};

// NbMarkerValue for the id, the title and the colour, in one pass over the line.
// The three markers share "<!--*NB" and differ in what follows: "*" for the
// id, "T*" for the title, "C*" for the colour; the first of each counts.
THeaderValues ReadHeaderValues(std::string_view line) {
  constexpr std::string_view kShared = "<!--*NB";
  static_assert(kIdMarker.substr(0, 7) == kShared && kTitleMarker.substr(0, 7) == kShared &&
                kColorMarker.substr(0, 7) == kShared);
  // Slot 0 is the id, 1 the title and 2 the colour. A kind whose marker is missing stays an empty
  // view.
  std::string_view values[3];
  bool found[3] = {false, false, false};
  int left = 3;
  // Only '<' can start a marker. Scanning stops once all three kinds have been seen, so the rest
  // of a long header line is not read.
  for (std::size_t at = line.find('<'); at != std::string_view::npos && left > 0;
       at = line.find('<', at + 1)) {
    // "<!--*" has no letters; "N" and "B" in either case.
    if (line.size() - at < kShared.size() || line.compare(at, 5, "<!--*") != 0 ||
        (line[at + 5] | 0x20) != 'n' || (line[at + 6] | 0x20) != 'b')
      continue;
    std::size_t start = at + kShared.size();
    int k = -1;
    // "<!--*NB*" is the id marker. It must be checked before the two-character forms, because its
    // '*' comes right after "NB".
    if (start < line.size() && line[start] == '*') {
      k = 0;
      start += 1;
    } else if (start + 1 < line.size() && line[start + 1] == '*') {
      const char kind = AsciiUpper(line[start]);
      k = kind == 'T' ? 1 : kind == 'C' ? 2 : -1;
      start += 2;
    }
    // Unknown kinds such as "<!--*NBIMG*" are skipped, and so are repeats of a kind already seen.
    // This keeps the first occurrence, as NbMarkerValue does.
    if (k < 0 || found[k]) continue;
    found[k] = true;
    --left;
    const std::size_t end = line.find(kEndMarker, start);
    // Without a closing "*-->" the value stays empty, but the kind still counts as found, so a
    // later marker of that kind is ignored.
    if (end != std::string_view::npos) values[k] = line.substr(start, end - start);
  }
  return {values[0], values[1], values[2]};
}

bool IsBlank(char c) {
  // Every control byte and the space count as blank, so a trim removes CR, LF and tabs as well.
  return static_cast<unsigned char>(c) <= ' ';
}

std::string_view TrimView(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b]))
    ++b;
  while (e > b && IsBlank(text[e - 1]))
    --e;
  return text.substr(b, e - b);
}

// A whole decimal number with an optional sign; false for anything else and
// for numbers beyond the 64-bit range.
bool ParseDecimal(std::string_view text, long long &value) {
  // Accepts, for example, "42", "+42" and "-7". It rejects "", "-", " 42" and "4.2".
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  unsigned long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Checks for overflow before it multiplies. "9223372036854775807" is accepted, but one more
    // digit or a larger value returns false. Negative values therefore reach only -LLONG_MAX.
    if (v > (static_cast<unsigned long long>(LLONG_MAX) - digit) / 10) return false;
    v = v * 10 + digit;
  }
  value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  return true;
}

// Ids that are not numbers count as 0; the largest usable one leaves room for +1.
long long NumericId(std::string_view id) {
  long long value = 0;
  // "abc", "-5" and "2004/02/10" all give 0, and "42" gives 42.
  if (!ParseDecimal(id, value) || value < 0) return 0;
  // Capping at LLONG_MAX - 1 keeps NextNumericId's largest + 1 from overflowing.
  return std::min(value, LLONG_MAX - 1);
}

} // namespace

// Used for the photo markers. Header reading goes through ReadHeaderValues in one pass instead.
std::string_view NbMarkerValue(std::string_view line, std::string_view marker) {
  const std::size_t at = FindNoCase(line, marker);
  if (at == std::string_view::npos) return {};
  const std::size_t start = at + marker.size();
  const std::size_t end = line.find(kEndMarker, start);
  if (end == std::string_view::npos) return {};
  return line.substr(start, end - start);
}

std::string_view NbTrimmedContent(std::string_view content) {
  return TrimView(content);
}

bool NbReadFlag(std::string_view text) {
  if (text.empty()) return false;
  // Only the first letter decides, so "true" and "Tx" are both true, and "false" is false.
  if (text[0] == 'T' || text[0] == 't') return true;
  if (text[0] == 'F' || text[0] == 'f') return false;
  long long value = 0;
  // A number decides the rest: "0" is false, "12" is true, and "yes" fails to parse and is false.
  return ParseDecimal(text, value) && value != 0;
}

// ---------------------------------------------------------------- TNbObject

TNbObject::~TNbObject() = default;

void TNbObject::SetId(std::string id) {
  // The owner is told before the move, while the old id can still be compared. An unchanged id
  // keeps the folder's index valid.
  if (owner_ && id != id_) owner_->IdChanged();
  id_ = std::move(id);
}

void TNbObject::SetValues(std::string id, std::string title, bool isFolder, TColor color,
                          TNbContent content) {
  SetId(std::move(id));
  Title = std::move(title);
  Content = std::move(content);
  Color = color;
  // The display colour is reset to the stored colour, dropping whatever the list had computed.
  DisplayColor = color;
  IsFolder = isFolder;
}

namespace {
// The entries of a file share a few colours: the last few texts looked up are
// kept, which saves a walk over the colour names for most entries.
TColor ColorOf(std::string_view text) {
  // Each entry pairs a colour text with its StringToColor result.
  struct TKnown {
    std::string Text;
    TColor Color;
  };
  constexpr std::size_t kKept = 8;
  // The cache is thread_local, so readers on different threads never share it.
  thread_local std::vector<TKnown> known;
  thread_local std::size_t next = 0;
  for (const TKnown &k : known)
    if (k.Text == text) return k.Color;
  const TColor color = StringToColor(text);
  if (known.size() < kKept)
    known.push_back({std::string(text), color});
  else
    known[next++ % kKept] = {std::string(text), color};
  return color;
}
} // namespace

void TNbObject::ReadHeader(std::string_view headerLine) {
  const THeaderValues values = ReadHeaderValues(headerLine);
  // A header without an id marker gives the empty id. It goes through SetId so the folder's index
  // learns of the change.
  SetId(std::string(values.Id));
  Title = values.Title;
  Color = ColorOf(values.Color);
  DisplayColor = Color;
}

void TNbObject::ReadFromText(std::string_view headerLine, TNbContent contentLines) {
  ReadHeader(headerLine);
  Content = std::move(contentLines);
  // Parsed records are always plain entries. Folder entries are flagged elsewhere.
  IsFolder = false;
}

// All three markers go on one line, with no separators between them. This matches what
// ReadHeaderValues takes apart.
void TNbObject::WriteHeader(std::string &out) const {
  out += kIdMarker;
  out += id_;
  out += kEndMarker;
  out += kTitleMarker;
  out += Title;
  out += kEndMarker;
  out += kColorMarker;
  out += ColorToString(Color);
  out += kEndMarker;
}

void TNbObject::WriteToText(std::string &out) const {
  WriteHeader(out);
  out += kCrLf;
  // Blank bytes at both ends of the content are dropped, and exactly one CR LF is written after
  // it.
  out += TrimView(Content.View());
  out += kCrLf;
}

std::size_t TNbObject::TextSizeHint() const {
  // The 64 bytes cover the markers, the colour text and the two CR LF pairs. The hint only sizes a
  // reserve, so a shortfall costs a regrowth and nothing else.
  return 64 + id_.size() + Title.size() + Content.size();
}

std::string TNbObject::GetCaption(std::string_view format) const {
  if (IsFolder) return Title;
  if (format == "i") return id_;
  if (format == "t") return Title;
  if (format == "dt" || format == "ddt") {
    const std::string_view id = id_;
    auto part = [&](std::size_t from, std::size_t count, int def) {
      // The year is read from id characters 0 to 3, the month from 5 and 6, and the day from 8 and
      // 9. "2004/02/10" gives 2004, 2 and 10. An id too short for a part uses that part's default.
      return from < id.size() ? StrToIntDef(id.substr(from, count), def) : def;
    };
    double date = 0;
    // An id that is no real date (such as 2004/02/30) shows as itself.
    std::string when = id_;
    // For example, "2004/02/30" fails TryEncodeDate and its caption is "2004/02/30 - Title".
    if (TryEncodeDate(part(0, 4, 2000), part(5, 2, 1), part(8, 2, 1), date))
      when = format == "dt" ? ShortDateText(date) : LongDateText(date);
    return when + " - " + Title;
  }
  // The "i" and "t" formats and the date formats are handled above. Any other format gives "id -
  // title".
  return id_ + " - " + Title;
}

std::unique_ptr<TNbObject> TNbObject::NewLike() const {
  return std::make_unique<TNbObject>();
}

// ---------------------------------------------------------------- TNbThnObject

void TNbThnObject::ReadFromText(std::string_view headerLine, TNbContent contentLines) {
  TNbObject::ReadFromText(headerLine, std::move(contentLines));
  // Reading the base entry first keeps the id, title and colour parsing in one place. The photo
  // fields come from the same header line.
  ImageFile = NbMarkerValue(headerLine, kImageMarker);
  // A missing local marker reads as the empty text, so Local is false.
  Local = NbReadFlag(NbMarkerValue(headerLine, kLocalMarker));
}

void TNbThnObject::WriteToText(std::string &out) const {
  WriteHeader(out);
  // The photo markers are appended to the base header before the line's CR LF, so they share the
  // record's first line.
  out += kImageMarker;
  out += ImageFile;
  out += kEndMarker;
  out += kLocalMarker;
  out += Local ? "true" : "false";
  out += kEndMarker;
  out += kCrLf;
  out += TrimView(Content.View());
  out += kCrLf;
}

std::size_t TNbThnObject::TextSizeHint() const {
  // The extra 32 bytes cover the image and local markers and the "true" or "false" text.
  return TNbObject::TextSizeHint() + 32 + ImageFile.size();
}

std::string TNbThnObject::GetCaption(std::string_view format) const {
  if (IsFolder) return Title;
  // Photo captions use the image file where other entries use the id. The date formats fall
  // through to "image - title".
  if (format == "i") return ImageFile;
  if (format == "t") return Title;
  return ImageFile + " - " + Title;
}

std::unique_ptr<TNbObject> TNbThnObject::NewLike() const {
  return std::make_unique<TNbThnObject>();
}

// ---------------------------------------------------------------- TNbData

TNbData::TNbData(bool photo) : photo_(photo), folderEntry_(NewEntry()) {
  // folderEntry_ is declared after photo_, so NewEntry already sees the photo flag here. A photo
  // folder's entry is therefore a TNbThnObject.
  folderEntry_->IsFolder = true;
}

TNbData::~TNbData() {
  // The back pointers are cleared before items_ frees the entries, so no entry points at the
  // folder while it is being destroyed.
  for (auto &item : items_)
    item->owner_ = nullptr;
}

TNbObject *TNbData::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<std::size_t>(index)].get();
}

int TNbData::IndexOf(const TNbObject *entry) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == entry) return static_cast<int>(i);
  return -1;
}

TNbObject *TNbData::Add(std::unique_ptr<TNbObject> entry) {
  TNbObject *added = entry.get();
  added->owner_ = this;
  items_.push_back(std::move(entry));
  // An append keeps a valid index valid, because the new entry only adds a slot and possibly a
  // larger numeric id. A stale index is left for the next lookup to rebuild.
  if (indexValid_) {
    IndexInsert(Count() - 1);
    maxNumeric_ = std::max(maxNumeric_, NumericId(added->Id()));
  }
  Modified = true;
  return added;
}

void TNbData::Delete(int index) {
  Extract(index);
}

std::unique_ptr<TNbObject> TNbData::Extract(int index) {
  if (index < 0 || index >= Count())
    throw std::out_of_range("Entry index " + std::to_string(index) + " out of range");
  auto entry = std::move(items_[static_cast<std::size_t>(index)]);
  // Erasing shifts the index of every later entry, so the index is marked stale instead of being
  // patched.
  items_.erase(items_.begin() + index);
  entry->owner_ = nullptr;
  indexValid_ = false;
  Modified = true;
  return entry;
}

void TNbData::Clear() {
  if (!items_.empty()) Modified = true;
  // An empty slots_ with a valid index means that FindFirst finds nothing, and that the first Add
  // grows the table to 16 slots.
  items_.clear(); // the entries go with it: no owner to reset
  slots_.clear();
  slotsUsed_ = 0;
  maxNumeric_ = 0;
  indexValid_ = true;
}

void TNbData::IndexInsert(int index) {
  // Kept at most half full, so probe runs stay short.
  if ((slotsUsed_ + 1) * 2 > slots_.size()) Rehash(std::max<std::size_t>(16, slots_.size() * 2));
  const std::string &id = items_[static_cast<std::size_t>(index)]->Id();
  const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(id));
  const std::size_t mask = slots_.size() - 1;
  std::size_t pos = hash & mask;
  // Linear probing up to the first empty slot. Since the table is at most half full, there always
  // is one.
  for (; slots_[pos].Index >= 0; pos = (pos + 1) & mask) {
    const TSlot &slot = slots_[pos];
    // The stored hash is compared first, so most probes skip the string comparison.
    if (slot.Hash == hash && items_[static_cast<std::size_t>(slot.Index)]->Id() == id)
      return; // the first entry with the id stays the one found
  }
  slots_[pos] = TSlot{hash, index};
  ++slotsUsed_;
}

void TNbData::RebuildIndex() {
  slots_.clear();
  slotsUsed_ = 0;
  // The table is the smallest power of two of at least 2n + 2 slots, and never below 16. For
  // example, 100 entries give 202, rounded up to 256, so the inserts below never regrow it.
  std::size_t size = 16;
  while (size < items_.size() * 2 + 2)
    size *= 2;
  slots_.assign(size, TSlot{});
  maxNumeric_ = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    IndexInsert(static_cast<int>(i));
    maxNumeric_ = std::max(maxNumeric_, NumericId(items_[i]->Id()));
  }
  indexValid_ = true;
}

TNbObject *TNbData::FindFirst(const std::string &id, int &index) {
  // Lookups repair a stale index here. This makes every edit other than an append cheap until the
  // next search.
  if (!indexValid_) RebuildIndex();
  index = -1;
  if (slots_.empty()) return nullptr;
  const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(id));
  const std::size_t mask = slots_.size() - 1;
  // The probe stops at the first empty slot. An id that hashes to a slot before any empty one is
  // therefore found, and any other is absent.
  for (std::size_t pos = hash & mask; slots_[pos].Index >= 0; pos = (pos + 1) & mask) {
    const TSlot &slot = slots_[pos];
    TNbObject *entry = items_[static_cast<std::size_t>(slot.Index)].get();
    if (slot.Hash == hash && entry->Id() == id) {
      index = slot.Index;
      return entry;
    }
  }
  return nullptr;
}

void TNbData::Rehash(std::size_t size) {
  std::vector<TSlot> old = std::move(slots_);
  slots_.assign(size, TSlot{});
  const std::size_t mask = size - 1;
  for (const TSlot &slot : old) {
    if (slot.Index < 0) continue;
    std::size_t pos = slot.Hash & mask;
    // Only the stored 32-bit hashes are used, so no id is hashed again. Entry indices are kept
    // unchanged.
    while (slots_[pos].Index >= 0)
      pos = (pos + 1) & mask;
    slots_[pos] = slot;
  }
}

void TNbData::PrefetchId(std::string_view id) const {
  // A stale or empty index has no slot worth loading. __builtin_prefetch is only a hint and
  // changes no state.
  if (!indexValid_ || slots_.empty()) return;
  const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>{}(id));
  __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

void TNbData::ReserveIndex(std::size_t count) {
  // A stale index is left for RebuildIndex, which sizes it for all entries. For example, a count
  // of 1000 needs 2002 slots and so gets 2048.
  if (!indexValid_ || (count + 1) * 2 <= slots_.size()) return;
  std::size_t size = 16;
  while (size < (count + 1) * 2)
    size *= 2;
  Rehash(size);
}

long long TNbData::MaxNumericId() {
  // maxNumeric_ is only computed by RebuildIndex and by appends, so a stale index must be rebuilt
  // before it is read.
  if (!indexValid_) RebuildIndex();
  return maxNumeric_;
}

std::unique_ptr<TNbObject> TNbData::NewEntry() const {
  if (photo_) return std::make_unique<TNbThnObject>();
  return std::make_unique<TNbObject>();
}

// ---------------------------------------------------------------- TNbDataList

TNbDataList::TNbDataList(bool photo) : photo_(photo) {
  // A list starts with folder 0. DeleteFolder refills an emptied list, so Count is never 0.
  folders_.push_back(std::make_unique<TNbData>(photo_));
}

TNbDataList::~TNbDataList() = default;

TNbData &TNbDataList::Folders(int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range("Folder index " + std::to_string(index) + " out of range");
  return *folders_[static_cast<std::size_t>(index)];
}

TNbData &TNbDataList::AddFolder() {
  folders_.push_back(std::make_unique<TNbData>(photo_));
  return *folders_.back();
}

void TNbDataList::Reset() {
  // The folders after the first are destroyed. Folder 0's Children pointed at some of them, so
  // that list is cleared too.
  folders_.resize(1);
  folders_[0]->Clear();
  folders_[0]->Children.clear();
}

void TNbDataList::DeleteFolder(int index) {
  // Folders throws for a bad index before anything is changed.
  TNbData &folder = Folders(index);
  if (folder.Parent) {
    auto &siblings = folder.Parent->Children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &folder), siblings.end());
  }
  for (TNbData *child : folder.Children)
    child->Parent = nullptr;
  // The index of every later folder drops by one.
  folders_.erase(folders_.begin() + index);
  if (folders_.empty()) folders_.push_back(std::make_unique<TNbData>(photo_));
}

TNbObject *TNbDataList::FindEntry(const std::string &id, int &folderIndex, int &entryIndex) {
  // A match in a later folder wins, so look from the last folder down.
  for (int f = Count() - 1; f >= 0; --f) {
    int index = -1;
    // Within a folder the first entry with the id is found. Across folders the highest folder
    // index wins.
    if (TNbObject *entry = folders_[static_cast<std::size_t>(f)]->FindFirst(id, index)) {
      folderIndex = f;
      entryIndex = index;
      return entry;
    }
  }
  folderIndex = entryIndex = -1;
  return nullptr;
}

TNbObject *TNbDataList::FindEntryById(const std::string &id) {
  int f = -1, e = -1;
  return FindEntry(id, f, e);
}

bool TNbDataList::LocateEntry(const TNbObject *entry, int &folderIndex, int &entryIndex) const {
  // This compares by pointer, not by id, so it finds the given object even when another entry
  // shares its id.
  for (int f = 0; f < Count(); ++f) {
    const int index = folders_[static_cast<std::size_t>(f)]->IndexOf(entry);
    if (index >= 0) {
      folderIndex = f;
      entryIndex = index;
      return true;
    }
  }
  folderIndex = entryIndex = -1;
  return false;
}

int TNbDataList::IndexOfFolderEntry(const TNbObject *folderEntry) const {
  for (int f = 0; f < Count(); ++f)
    if (&folders_[static_cast<std::size_t>(f)]->FolderEntry() == folderEntry) return f;
  return -1;
}

std::string TNbDataList::NextNumericId() {
  long long largest = 0;
  for (auto &folder : folders_)
    largest = std::max(largest, folder->MaxNumericId());
  return std::to_string(largest + 1);
}

std::string TNbDataList::NewId() {
  return IdGenerator ? IdGenerator() : NextNumericId();
}

TNbObject *TNbDataList::PutEntry(const std::string &id, const std::string &title, int mergeMode,
                                 int folderIndex, TColor color, const std::string &content) {
  TNbData &folder = Folders(folderIndex);
  int f = -1, e = -1;
  TNbObject *existing = FindEntry(id, f, e);
  // The target folder is marked modified even when the existing entry is kept.
  folder.Modified = true;
  // With no existing entry the given id is used, even under nbmRenumber. Only a clash gets a fresh
  // id.
  if (!existing || mergeMode == nbmRenumber) {
    auto entry = folder.NewEntry();
    entry->SetValues(existing ? NewId() : id, title, false, color, content);
    return folder.Add(std::move(entry));
  }
  if (mergeMode == nbmReplace) {
    // Replace edits the existing entry where it lives, which may be another folder. It is not
    // moved into folderIndex.
    existing->SetValues(id, title, false, color, content);
    Folders(f).Modified = true; // the entry may live in another folder
  }
  // nbmKeep, and any other mode value, returns the existing entry unchanged.
  return existing;
}

TNbObject *TNbDataList::AddParsed(std::unique_ptr<TNbObject> entry, std::string_view headerLine,
                                  int mergeMode, TNbData &folder) {
  int f = -1, e = -1;
  TNbObject *existing = FindEntry(entry->Id(), f, e);
  folder.Modified = true;
  if (!existing) return folder.Add(std::move(entry));
  if (mergeMode == nbmRenumber) {
    entry->SetId(NewId());
    return folder.Add(std::move(entry));
  }
  if (mergeMode == nbmReplace) {
    // The header line is parsed again into the existing entry, so its title, colour and, for
    // photos, image fields take the new values. The content is moved over, and the new entry is
    // freed on return.
    existing->ReadFromText(headerLine, std::move(entry->Content));
    Folders(f).Modified = true;
  }
  return existing;
}

TNbObject *TNbDataList::AddEntryFromText(std::string_view headerLine, std::string_view contentLines,
                                         int mergeMode, int folderIndex) {
  TNbData &folder = Folders(folderIndex);
  auto entry = folder.NewEntry();
  entry->ReadFromText(headerLine, contentLines);
  return AddParsed(std::move(entry), headerLine, mergeMode, folder);
}

void TNbDataList::ReadEntriesFromText(std::string_view text, int folderIndex, int mergeMode) {
  TNbData &folder = Folders(folderIndex);
  // Each record is added as soon as it is parsed, so later records already see earlier ones under
  // every merge mode.
  NbForEachRecord(text, [&](std::string_view header, std::string_view content) {
    auto entry = folder.NewEntry();
    entry->ReadFromText(header, content);
    AddParsed(std::move(entry), header, mergeMode, folder);
  });
  folder.Modified = true;
}

void TNbDataList::ReadEntries(const std::vector<std::string> &lines, int folderIndex,
                              int mergeMode) {
  std::string text;
  std::size_t size = 0;
  // Each line is followed by two bytes of CR LF, so the text is reserved once at its final size.
  for (const auto &line : lines)
    size += line.size() + 2;
  text.reserve(size);
  for (const auto &line : lines) {
    text += line;
    text += kCrLf;
  }
  ReadEntriesFromText(text, folderIndex, mergeMode);
}

namespace {
bool FileExists(const std::string &path) {
  struct stat st {};
  // A successful stat counts, so a path that is a directory also passes.
  return ::stat(path.c_str(), &st) == 0;
}
} // namespace

void TNbDataList::ReadFile(const std::string &path, std::string *bytes, int folderIndex,
                           int mergeMode) {
  TNbData &folder = Folders(folderIndex);
  // The entries are parsed while the file streams in and added after it: the
  // id lookups then find the index in the cache instead of fetching a slot
  // from memory for every entry. They are added in the file's order, so each
  // merge mode sees what it would see one by one.
  std::vector<std::unique_ptr<TNbObject>> read;
  // Headers are only kept in nbmReplace mode, one per read entry, so headers[i] belongs to
  // read[i]. Other modes pass an empty header that AddParsed never reads.
  std::vector<std::string> headers; // nbmReplace parses them again into the old entry
  const TNbContentRecordFunc add = [&](std::string_view header, TNbContent content) {
    auto entry = folder.NewEntry();
    entry->ReadFromText(header, std::move(content));
    read.push_back(std::move(entry));
    if (mergeMode == nbmReplace) headers.emplace_back(header);
  };
  const auto addRead = [&] {
    // The index of the target folder is sized once for old and new entries together, so the adds
    // below do not regrow it.
    folder.ReserveIndex(folder.items_.size() + read.size());
    // The index is larger than the cache: its slots are asked for a few
    // entries ahead.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (i + kAhead < read.size()) {
        // FindEntry searches every folder, so the slot for the entry eight ahead is prefetched in
        // each of them.
        for (const auto &f : folders_)
          f->PrefetchId(read[i + kAhead]->Id());
      }
      AddParsed(std::move(read[i]), mergeMode == nbmReplace ? headers[i] : std::string_view(),
                mergeMode, folder);
    }
  };
  try {
    if (bytes)
      NbReadRecordsFromBytes(std::move(*bytes), Password, add);
    else
      NbReadRecordsFromFile(path, Password, add);
  } catch (...) {
    // The entries parsed before the failure are added, and then the exception goes on to the
    // caller.
    addRead(); // what was read before the failure, as a merge would have it
    throw;
  }
  addRead();
  folder.Modified = true;
}

void TNbDataList::LoadFolderFromBytes(std::string bytes, int folderIndex) {
  TNbData &folder = Folders(folderIndex);
  folder.Clear();
  try {
    // The empty path is not used when bytes are given. Loading uses nbmKeep into the folder that
    // was just emptied.
    ReadFile({}, &bytes, folderIndex, nbmKeep);
  } catch (...) {
    // Nothing of a file that could not be read stays, and nothing marks the
    // folder for saving over that file.
    folder.Clear();
    // ReadFile had marked the folder modified, and that is undone here so that a later save does
    // not write the partial or empty folder over the file.
    folder.Modified = false;
    folder.Loaded = false;
    throw;
  }
  // ReadFile sets Modified. A fresh load matches its file, so the flag is cleared.
  folder.Modified = false;
  folder.Loaded = true;
}

void TNbDataList::LoadFolder(const std::string &path, int folderIndex) {
  TNbData &folder = Folders(folderIndex);
  folder.Clear();
  // A missing file leaves the folder empty and loaded, not an error.
  if (FileExists(path)) {
    try {
      ReadFile(path, nullptr, folderIndex, nbmKeep);
    } catch (...) {
      folder.Clear();
      folder.Modified = false;
      folder.Loaded = false;
      throw;
    }
  }
  folder.Modified = false;
  folder.Loaded = true;
}

void TNbDataList::MergeFile(const std::string &path, int folderIndex, int mergeMode) {
  TNbData &folder = Folders(folderIndex);
  // The folder is not cleared. On an exception, the entries read before it have already been
  // merged and Loaded is not set.
  if (FileExists(path)) ReadFile(path, nullptr, folderIndex, mergeMode);
  folder.Loaded = true;
}

void TNbDataList::LoadFolderFromLines(const std::vector<std::string> &lines, int folderIndex) {
  TNbData &folder = Folders(folderIndex);
  folder.Clear();
  ReadEntries(lines, folderIndex, nbmKeep);
  // Loaded is left as it was, because these lines do not come from a file.
  folder.Modified = false;
}

std::string TNbDataList::FolderText(int folderIndex,
                                    const std::vector<std::string> &idsToSkip) const {
  const TNbData &folder = Folders(folderIndex);
  // Ids are looked up in a hash set. The empty check below then spares every id lookup when
  // nothing is skipped.
  const std::unordered_set<std::string> skip(idsToSkip.begin(), idsToSkip.end());
  std::size_t size = 0;
  // The estimate includes the skipped entries, so it can only be too high.
  for (int i = 0; i < folder.Count(); ++i)
    size += folder.Items(i)->TextSizeHint();
  std::string text;
  text.reserve(size);
  for (int i = 0; i < folder.Count(); ++i) {
    const TNbObject *entry = folder.Items(i);
    if (!skip.empty() && skip.count(entry->Id())) continue;
    entry->WriteToText(text);
  }
  return text;
}

bool TNbDataList::SaveFolder(const std::string &path, const std::vector<std::string> &idsToSkip,
                             int folderIndex) {
  TNbData &folder = Folders(folderIndex);
  const std::unordered_set<std::string> skip(idsToSkip.begin(), idsToSkip.end());
  // Strong needs a password. Legacy with a password gets a key, while no password gives an empty
  // key, which makes the XOR below do nothing and adds no padding.
  const bool strong = !Password.empty() && Cipher == TNbCipher::Strong;
  const std::string key = strong ? std::string() : NbCipherKey(Password);
  // Records go out in pieces of about 1 MB, enciphered piece by piece, so a
  // large folder needs no second copy of itself in memory.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  const auto write = [&](TStream &out) {
    // A new writer for each attempt: every file gets a stream header of its own.
    std::optional<TNbStrongWriter> writer;
    if (strong)
      writer.emplace(Password, [&out](const char *bytes, std::size_t count) {
        out.WriteBuffer(bytes, count);
      });
    std::string piece;
    piece.reserve(kPiece + 4096);
    std::size_t written = 0;
    const auto flush = [&] {
      if (writer) {
        writer->Append(piece);
      } else {
        // `written` counts the plain bytes already sent, so each piece continues the key from
        // where the previous piece stopped. For example, a second piece starting at byte 1048600
        // uses key byte 1048600 mod key length first.
        NbXorInPlace(piece.data(), piece.size(), key, written);
        out.WriteBuffer(piece.data(), piece.size());
      }
      written += piece.size();
      piece.clear();
    };
    for (int i = 0; i < folder.Count(); ++i) {
      const TNbObject *entry = folder.Items(i);
      if (!skip.empty() && skip.count(entry->Id())) continue;
      entry->WriteToText(piece);
      // A piece is flushed once it reaches 1 MB, so it may run past that by one record, which the
      // extra reserve covers.
      if (piece.size() >= kPiece) flush();
    }
    // Only legacy files with a password are padded with NUL bytes to a multiple of 7. For example,
    // 100 bytes in all get 5 NULs for 105, and 98 bytes get none.
    if (!key.empty()) piece.append((7 - (written + piece.size()) % 7) % 7, '\0');
    // The last piece is always flushed, even when empty, so the padding and the tail go through
    // the same path.
    flush();
    if (writer) writer->Finish();
  };
  // SaveWithRetry may call the writer again after a failure. Each call builds its own strong
  // writer and restarts `written` at 0.
  if (!SaveWithRetry(
          path, [&] { SaveFileSafely(path, write); }, OnSaveError))
    return false;
  // The folder is only marked saved after a successful write. Giving up returns false above with
  // Modified unchanged.
  folder.Modified = false;
  return true;
}

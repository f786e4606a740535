// Language resource: the texts, their identifier names and English defaults,
// the global resource and the refresh list.
#include "foundation/QVRes.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char *kNames[] = {
#define QV_TEXT(id, text) #id,
#include "foundation/QVResTexts.inc"
#undef QV_TEXT
};

constexpr const char *kDefaults[] = {
#define QV_TEXT(id, text) text,
#include "foundation/QVResTexts.inc"
#undef QV_TEXT
};

static_assert(std::size(kNames) == QVTextCount && std::size(kDefaults) == QVTextCount);

std::size_t CheckedIndex(TQVTextId id) {
  const auto index = static_cast<std::size_t>(static_cast<unsigned>(id));
  if (index >= QVTextCount)
    throw std::out_of_range("TQVLanguageResource: text id " + std::to_string(int(id)) +
                            " is out of range 0.." + std::to_string(QVTextCount - 1));
  return index;
}

// Identifier names are ASCII, so ASCII upper case is the whole of the folding.
std::string AsciiUpper(std::string_view text) {
  std::string result(text);
  for (char &c : result)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return result;
}

const std::unordered_map<std::string_view, int> &ExactNameIndex() {
  static const auto index = [] {
    std::unordered_map<std::string_view, int> map;
    for (int i = 0; i < QVTextCount; ++i)
      map.emplace(kNames[i], i);
    return map;
  }();
  return index;
}

const std::unordered_map<std::string, int> &UpperNameIndex() {
  static const auto index = [] {
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < QVTextCount; ++i)
      map.emplace(AsciiUpper(kNames[i]), i); // first wins, should names ever clash
    return map;
  }();
  return index;
}

TQVLanguageResource *globalResource = nullptr;

struct TRefreshList {
  std::vector<TProcedureObject *> items;
  bool running = false;
  bool rerun = false;      // the texts changed again while the list ran
  std::size_t next = 0;    // while running: index of the next item to run
  std::size_t passEnd = 0; // while running: end of the items of this pass
};

// Never destroyed: units unregister from their own destructors, whose order
// against this unit's at program end is unknown.
TRefreshList &RefreshList() {
  static auto *list = new TRefreshList;
  return *list;
}

void RunProcedure(const TProcedureObject &item) {
  if (item.Proc) item.Proc();
}

} // namespace

TQVLanguageResource::TQVLanguageResource() {
  for (int i = 0; i < QVTextCount; ++i)
    texts_[i] = kDefaults[i];
}

const std::string &TQVLanguageResource::Text(TQVTextId id) const {
  return texts_[CheckedIndex(id)];
}

void TQVLanguageResource::SetText(TQVTextId id, std::string text) {
  texts_[CheckedIndex(id)] = std::move(text);
}

int TQVLanguageResource::IndexOfName(std::string_view name) {
  const auto &index = ExactNameIndex();
  const auto found = index.find(name);
  return found == index.end() ? -1 : found->second;
}

int TQVLanguageResource::IndexOfNameIgnoreCase(std::string_view name) {
  const int exact = IndexOfName(name);
  if (exact >= 0) return exact;
  const auto &index = UpperNameIndex();
  const auto found = index.find(AsciiUpper(name));
  return found == index.end() ? -1 : found->second;
}

const char *TQVLanguageResource::NameOf(TQVTextId id) {
  if (static_cast<unsigned>(id) >= static_cast<unsigned>(QVTextCount)) return nullptr;
  return kNames[id];
}

const char *TQVLanguageResource::DefaultText(TQVTextId id) {
  return kDefaults[CheckedIndex(id)];
}

const char *TQVLanguageResource::ClassName() const {
  return "TQVLanguageResource";
}

void TQVLanguageResource::Assign(const TPersistent &source) {
  const auto *other = dynamic_cast<const TQVLanguageResource *>(&source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  if (other != this) {
    auto copy = other->texts_; // a failed copy leaves the texts as they were
    texts_.swap(copy);
  }
  if (this == globalResource) RunRefreshList();
}

TQVLanguageResource &QVRes() {
  // Never destroyed, like the refresh list: texts stay readable to the end.
  static TQVLanguageResource *resource = globalResource = new TQVLanguageResource;
  return *resource;
}

const std::string &RS(TQVTextId id) {
  return QVRes().Text(id);
}

void RegisterRefresh(TProcedureObject *item) {
  auto &list = RefreshList();
  if (!item || std::find(list.items.begin(), list.items.end(), item) != list.items.end()) return;
  list.items.push_back(item);
  RunProcedure(*item);
}

void UnregisterRefresh(TProcedureObject *item) {
  auto &list = RefreshList();
  const auto found = std::find(list.items.begin(), list.items.end(), item);
  if (found == list.items.end()) return;
  const auto index = static_cast<std::size_t>(found - list.items.begin());
  list.items.erase(found);
  if (list.running) {
    if (index < list.next) --list.next;
    if (index < list.passEnd) --list.passEnd;
  }
}

void RunRefreshList() {
  auto &list = RefreshList();
  if (list.running) {
    list.rerun = true;
    return;
  }
  struct TRunningGuard {
    TRefreshList &list;
    ~TRunningGuard() { list.running = list.rerun = false; }
  } guard{list};
  list.running = true;
  do {
    list.rerun = false;
    list.next = 0;
    list.passEnd = list.items.size();
    while (list.next < list.passEnd)
      RunProcedure(*list.items[list.next++]);
  } while (list.rerun);
}

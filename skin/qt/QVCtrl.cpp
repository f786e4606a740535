// Sorted list boxes and trees, entry and thumbnail drawing.
#include "skin/qt/QVCtrl.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "skin/qt/QVImageList.h"

#include <QCollator>
#include <QDate>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <numeric>

namespace {

// Role under which each list item and tree node keeps its entry pointer, stored as a quintptr;
// ItemObject, NodeObject and Sort read it back with reinterpret_cast.
constexpr int kObjectRole = Qt::UserRole + 1;
// Role under which a tree node keeps its state image index; a node without it reads as -1 in
// StateIndex.
constexpr int kStateRole = Qt::UserRole + 2;

// The user's locale, letter case ignored. Comparing two texts and comparing
// their sort keys give the same order, so a sorted list takes a new item at
// its place.
const QCollator &TextCollator() {
  // Built once per thread with the default locale; CompareText and Sort both use it, so the binary
  // search in AddItem and a full Sort agree on the order.
  static thread_local const QCollator collator;
  return collator;
}

// Case folding happens before collation, so texts that differ only in letter case compare equal.
QString FoldedText(const std::string &text) {
  return AnsiToQString(text).toCaseFolded();
}

int CompareText(const std::string &a, const std::string &b) {
  return TextCollator().compare(FoldedText(a), FoldedText(b));
}

// Reduces a day difference to -1, 0 or 1, so a long long difference is never narrowed into the int
// result.
int Sign(long long v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Items of the owner-drawn lists: the whole width, the list's fixed height.
class TFixedItemDelegate : public QStyledItemDelegate {
public:
  explicit TFixedItemDelegate(TQVCustomListBox *list) : QStyledItemDelegate(list), list_(list) {}
  QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
    // Divides the viewport among the columns, so 300 pixels with 3 columns gives items 100 wide.
    // SetColumns keeps Columns at least 1.
    return QSize(list_->viewport()->width() / list_->Columns(), list_->ItemHeight());
  }

private:
  TQVCustomListBox *list_;
};

// Draws an entry in its colour, folders bold.
class TEntryDelegate : public TFixedItemDelegate {
public:
  explicit TEntryDelegate(TQVCustomListBox *list) : TFixedItemDelegate(list), list_(list) {}
  void paint(QPainter *p, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    // The whole cell is cleared to Base first, so the highlight and the text are always drawn over
    // a fresh background.
    p->fillRect(option.rect, list_->palette().brush(QPalette::Base));
    const bool selected = option.state & QStyle::State_Selected;
    const TQVItemObject *obj = list_->ItemObject(index.row());
    QFont font = list_->font();
    // An item without an entry uses the plain font and the fallback colour below.
    if (obj && obj->ItemIsFolder()) font.setBold(true);
    QColor color =
        selected ? ToQColor(0x8000000E) : (obj ? ToQColor(obj->ItemColor()) : ToQColor(0x80000008));
    if (selected) p->fillRect(option.rect, list_->palette().brush(QPalette::Highlight));
    p->setFont(font);
    p->setPen(color);
    // The 2-pixel left inset keeps the text off the cell edge.
    p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                index.data(Qt::DisplayRole).toString());
  }

private:
  TQVCustomListBox *list_;
};

class TThnDelegate : public TFixedItemDelegate {
public:
  explicit TThnDelegate(TQVThnListBox *list) : TFixedItemDelegate(list), list_(list) {}
  void paint(QPainter *p, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    const QRect r = option.rect;
    // With no skinned frame, the cell takes the list's Base colour; with a frame, it takes a fixed
    // system colour.
    const QColor brush =
        list_->FrameNormal.Empty() ? list_->palette().color(QPalette::Base) : ToQColor(0x80000005);
    p->fillRect(r, brush);
    // A row the list no longer holds gets only the background.
    if (index.row() >= list_->count()) return;
    const TQVItemObject *obj = list_->ItemObject(index.row());
    const std::string text = list_->ItemText(index.row());
    // An item without an entry asks for index -1, which Image answers with a null picture, so
    // nothing is drawn.
    const int thn = obj ? obj->ItemThumbnail() : -1;
    TQVBitmap image;
    if (list_->Images) image.Image = list_->Images->Image(thn);
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->setClipRect(r);
    if (list_->ShowName) {
      std::string name = text;
      // tnFile keeps what follows the last slash or backslash: "dir\\pic.jpg" shows "pic.jpg".
      // tnTitle shows the text unchanged.
      if (list_->ThnNameStyle == TThnNameStyle::tnFile) {
        const std::size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name.erase(0, slash + 1);
      } else if (list_->ThnNameStyle == TThnNameStyle::tnPath) {
        const QFontMetrics fm(list_->font());
        // Shortens the path until its measured width fits the cell, using the list font.
        name = ShortenPathToWidth(
            text, [&](const std::string &s) { return fm.horizontalAdvance(AnsiToQString(s)); },
            r.width());
      }
      p->drawText(r.left() + 2, r.top() + 2 + QFontMetrics(list_->font()).ascent(),
                  AnsiToQString(name));
      if (list_->ShowThn && !image.Empty()) {
        const int textH = QFontMetrics(list_->font()).height(); // of the sample "1jŠ"
        // The thumbnail is centred in the cell, then pushed down by one text line plus 4 pixels so
        // it sits below the name.
        p->drawImage(r.left() + (r.width() - image.Width()) / 2,
                     r.top() + textH + (r.height() - image.Height()) / 2 + 4, image.Image);
      }
    } else if (list_->ShowThn) {
      if (list_->FrameNormal.Empty()) {
        if (!image.Empty())
          p->drawImage(r.left() + (r.width() - image.Width()) / 2,
                       r.top() + (r.height() - image.Height()) / 2, image.Image);
      } else {
        const TQVBitmap &frame = selected ? list_->FrameSelected : list_->FrameNormal;
        // Both frames are placed by FrameNormal's size, so the selected frame is drawn at the same
        // spot and the thumbnail is centred inside that box.
        const int fx = r.left() + (r.width() - list_->FrameNormal.Width()) / 2;
        const int fy = r.top() + (r.height() - list_->FrameNormal.Height()) / 2;
        if (!frame.Empty()) p->drawImage(fx, fy, frame.Image);
        if (!image.Empty())
          p->drawImage(fx + (list_->FrameNormal.Width() - image.Width()) / 2,
                       fy + (list_->FrameNormal.Height() - image.Height()) / 2, image.Image);
      }
      // Without names, only folders still show their text, drawn over the thumbnail.
      if (obj && obj->ItemIsFolder())
        p->drawText(r.left() + 2, r.top() + 2 + QFontMetrics(list_->font()).ascent(),
                    AnsiToQString(text));
    }
    p->restore();
  }

private:
  TQVThnListBox *list_;
};

} // namespace

long long DiaryDay(const std::string &id) {
  auto part = [&](std::size_t from, std::size_t len, int def) {
    // A part that runs past the end of the id takes its default, so an id shorter than 4
    // characters gets all three defaults.
    if (id.size() < from + len) return def;
    return StrToIntDef(id.substr(from, len), def);
  };
  // Year, month and day sit at offsets 0, 5 and 8; the characters at 4 and 7 are never read.
  const QDate d(part(0, 4, 2000), part(5, 2, 1), part(8, 2, 1));
  // Day 0 of the platform's calendar is 30 December 1899.
  return d.isValid() ? QDate(1899, 12, 30).daysTo(d) : 0;
}

namespace {
// The list order of two items, a and b, by style. text(a, b) compares their
// texts, isUp(x) says whether x's text is "..", object(x) and day(x) give its
// entry and that entry's diary day.
template <class Item, class Text, class IsUp, class Object, class Day>
int CompareItemsBy(TQVSortStyle style, const Item &a, const Item &b, Text text, IsUp isUp,
                   Object object, Day day) {
  switch (style) {
  case TQVSortStyle::soNone:
    return 0;
  case TQVSortStyle::soAscending:
    return text(a, b);
  case TQVSortStyle::soDescending:
    return -text(a, b);
  case TQVSortStyle::soFolderAscending:
  case TQVSortStyle::soFolderDescending: {
    const int dir = style == TQVSortStyle::soFolderAscending ? 1 : -1;
    const TQVItemObject *oa = object(a), *ob = object(b);
    // An item without an entry is ordered by text alone, even against a folder.
    if (!oa || !ob) return dir * text(a, b);
    const bool fa = oa->ItemIsFolder(), fb = ob->ItemIsFolder();
    // Folders come before other entries in both directions; only the text order is reversed by
    // dir.
    if (fa != fb) return fa ? -1 : 1;
    if (fa && fb) {
      const bool upA = isUp(a), upB = isUp(b);
      // Among folders, the ".." item comes first in both directions.
      if (upA != upB) return upA ? -1 : 1;
    }
    return dir * text(a, b);
  }
  case TQVSortStyle::soDiaryAscending:
  case TQVSortStyle::soDiaryDescending: {
    // Diary order needs both entries; otherwise the pair counts as equal.
    if (!object(a) || !object(b)) return 0;
    try {
      const long long diff = day(a) - day(b);
      return style == TQVSortStyle::soDiaryAscending ? Sign(diff) : -Sign(diff);
    } catch (...) {
      return 0;
    }
  }
  }
  return 0;
}

bool SortsByText(TQVSortStyle style) {
  // Folder styles count as text sorts too. Only soNone and the diary styles ignore the text.
  return style != TQVSortStyle::soNone && style != TQVSortStyle::soDiaryAscending &&
         style != TQVSortStyle::soDiaryDescending;
}
} // namespace

int CompareListItems(TQVSortStyle style, const std::string &textA, const TQVItemObject *a,
                     const std::string &textB, const TQVItemObject *b) {
  struct TItem {
    const std::string &Text;
    const TQVItemObject *Object;
  };
  // The four lambdas adapt the shared ordering to plain texts and entries; the day is computed
  // again on every call, whereas Sort computes each day only once.
  return CompareItemsBy(
      style, TItem{textA, a}, TItem{textB, b},
      [](const TItem &x, const TItem &y) { return CompareText(x.Text, y.Text); },
      [](const TItem &x) { return x.Text == ".."; }, [](const TItem &x) { return x.Object; },
      [](const TItem &x) { return DiaryDay(x.Object->ItemId()); });
}

int CompareTreeNodes(TQVSortStyle style, const std::string &textA, const TQVItemObject *a,
                     const std::string &textB, const TQVItemObject *b) {
  switch (style) {
  case TQVSortStyle::soAscending:
    return CompareText(textA, textB);
  case TQVSortStyle::soDescending:
    return -CompareText(textA, textB);
  case TQVSortStyle::soFolderAscending:
  case TQVSortStyle::soFolderDescending: {
    // A node without an entry counts as a non-folder. Diary styles and soNone fall to the default
    // and keep the current order.
    const bool fa = a && a->ItemIsFolder(), fb = b && b->ItemIsFolder();
    if (fa != fb) return fa ? -1 : 1;
    const int c = CompareText(textA, textB);
    return style == TQVSortStyle::soFolderAscending ? c : -c;
  }
  default:
    return 0;
  }
}

TQVCustomListBox::TQVCustomListBox(QWidget *parent) : QListWidget(parent) {
  // Qt's own sorting stays off, so only Sort and AddItem decide the order.
  setSortingEnabled(false);
  setResizeMode(QListView::Adjust); // items follow the list's width
}

void TQVCustomListBox::SetColumns(int columns) {
  // Zero or negative becomes 1, which also keeps the delegate's width division valid.
  columns = std::max(1, columns);
  if (columns == columns_) return;
  columns_ = columns;
  // With several columns, items flow left to right and wrap into rows; with one, they stack top to
  // bottom.
  setFlow(columns > 1 ? QListView::LeftToRight : QListView::TopToBottom);
  setWrapping(columns > 1);
  doItemsLayout();
}

void TQVCustomListBox::SetItemHeight(int height) {
  // Non-positive heights are ignored and the old height stays.
  if (height <= 0 || height == itemHeight_) return;
  itemHeight_ = height;
  doItemsLayout();
}

std::string TQVCustomListBox::ItemText(int index) const {
  const QListWidgetItem *it = item(index);
  return it ? QStringToAnsi(it->text()) : std::string();
}

TQVItemObject *TQVCustomListBox::ItemObject(int index) const {
  const QListWidgetItem *it = item(index);
  return it ? reinterpret_cast<TQVItemObject *>(it->data(kObjectRole).value<quintptr>()) : nullptr;
}

void TQVCustomListBox::SetSortStyle(TQVSortStyle style) {
  if (style == sortStyle_) return;
  // Qt's built-in sorting is switched off again before the new style is applied.
  setSortingEnabled(false);
  sortStyle_ = style;
  Sort();
}

void TQVCustomListBox::AddItem(const std::string &text, TQVItemObject *object) {
  auto *it = new QListWidgetItem(AnsiToQString(text));
  it->setData(kObjectRole, QVariant::fromValue(quintptr(object)));
  // An unsorted list, or one with no order, takes the item at its end, and Sort restores the order
  // (soNone returns at once).
  if (sortStyle_ == TQVSortStyle::soNone || !sorted_) {
    addItem(it);
    Sort();
    return;
  }
  // The list is in order: the new item goes to its place.
  int lo = 0, hi = count();
  // Upper-bound search: the new item goes after every item that compares equal. Adding "b" to a,
  // b, b, c gives lo = 3, just before c.
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (CompareListItems(sortStyle_, ItemText(mid), ItemObject(mid), text, object) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  insertItem(lo, it);
}

void TQVCustomListBox::AddItems(const std::vector<std::pair<std::string, TQVItemObject *>> &items) {
  if (items.empty()) return;
  {
    // One layout for all of them instead of one per item.
    const QSignalBlocker quiet(model());
    for (const auto &[text, object] : items) {
      auto *it = new QListWidgetItem(AnsiToQString(text));
      it->setData(kObjectRole, QVariant::fromValue(quintptr(object)));
      addItem(it);
    }
  }
  reset();
  Sort();
}

void TQVCustomListBox::SetItemText(int index, const std::string &text) {
  QListWidgetItem *it = item(index);
  if (!it) return;
  it->setText(AnsiToQString(text));
  // A diary order does not depend on the text, so only text styles mark the list as out of order.
  if (SortsByText(sortStyle_)) sorted_ = false;
}

void TQVCustomListBox::Exchange(int i, int j) {
  if (i == j) return;
  QListWidgetItem *a = item(i), *b = item(j);
  // Only the text and the entry are swapped; other item data stays at its row.
  const QString ta = a->text();
  const QVariant oa = a->data(kObjectRole);
  a->setText(b->text());
  a->setData(kObjectRole, b->data(kObjectRole));
  b->setText(ta);
  b->setData(kObjectRole, oa);
}

// Sorts on keys made once per item (collation keys of the folded texts,
// diary days), then writes the items back in their new order. Items that
// compare equal may come out in any order.
void TQVCustomListBox::Sort() {
  // Set first, so even an empty list or soNone counts as sorted and the next AddItem uses the
  // binary search.
  sorted_ = true;
  const int n = count();
  if (sortStyle_ == TQVSortStyle::soNone || n == 0) return;
  struct TRow {
    QString Text;
    QVariant Object;
    const TQVItemObject *Entry;
  };
  std::vector<TRow> rows;
  rows.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) {
    const QListWidgetItem *it = item(i);
    const QVariant object = it->data(kObjectRole);
    // The rows are a snapshot, so writing items back in place below never reads a value it has
    // already overwritten.
    rows.push_back(
        {it->text(), object, reinterpret_cast<TQVItemObject *>(object.value<quintptr>())});
  }
  const bool byText = SortsByText(sortStyle_);
  std::vector<QCollatorSortKey> keys;
  std::vector<long long> days;
  // Only the key vector that the style's comparisons read gets filled: collation keys for text and
  // folder styles, day numbers for diary styles.
  if (byText) {
    keys.reserve(std::size_t(n));
    for (const TRow &row : rows)
      keys.push_back(TextCollator().sortKey(row.Text.toCaseFolded()));
  } else {
    days.reserve(std::size_t(n));
    for (const TRow &row : rows)
      days.push_back(row.Entry ? DiaryDay(row.Entry->ItemId()) : 0);
  }
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  const auto compare = [&](int a, int b) {
    return CompareItemsBy(
               sortStyle_, a, b, [&](int x, int y) { return keys[x].compare(keys[y]); },
               [&](int x) { return rows[x].Text == QLatin1String(".."); },
               [&](int x) { return rows[x].Entry; }, [&](int x) { return days[x]; }) < 0;
  };
  std::sort(order.begin(), order.end(), compare);
  {
    const QSignalBlocker quiet(model());
    for (int i = 0; i < n; ++i) {
      // Only the text and entry move between rows; the items themselves stay in place, and other
      // item data stays with its row.
      if (order[i] == i) continue;
      QListWidgetItem *it = item(i);
      it->setText(rows[order[i]].Text);
      it->setData(kObjectRole, rows[order[i]].Object);
    }
  }
  // The model's signals were blocked while the rows were rewritten, so the view is told to repaint
  // here.
  viewport()->update();
}

TQVListBox::TQVListBox(QWidget *parent) : TQVCustomListBox(parent) {
  setItemDelegate(new TEntryDelegate(this));
  setUniformItemSizes(true);
  // Items are one font line high plus 2 pixels.
  SetItemHeight(fontMetrics().height() + 2);
}

int TQVThumbnailList::Add(QImage image) {
  images_.push_back(std::move(image));
  // The index of the new image is the last slot.
  return Count() - 1;
}

void TQVThumbnailList::Replace(int index, QImage image) {
  // An index outside the list is ignored.
  if (index >= 0 && index < Count()) images_[std::size_t(index)] = std::move(image);
}

const QImage &TQVThumbnailList::Image(int index) const {
  // A static null image, so the returned reference stays valid for any index.
  static const QImage none;
  return index >= 0 && index < Count() ? images_[std::size_t(index)] : none;
}

TQVThnListBox::TQVThnListBox(QWidget *parent) : TQVCustomListBox(parent) {
  setItemDelegate(new TThnDelegate(this));
  setUniformItemSizes(true);
  SetItemHeight(fontMetrics().height() + 2);
}

TQVCustomTreeView::TQVCustomTreeView(QWidget *parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setSortingEnabled(false);
  // Index 0 draws nothing, 1 a closed folder and 2 an open folder, taken from the current style.
  StateImages = {QIcon(), style()->standardIcon(QStyle::SP_DirClosedIcon),
                 style()->standardIcon(QStyle::SP_DirOpenIcon)};
}

int TQVCustomTreeView::StateIndex(const QTreeWidgetItem *node) {
  const QVariant index = node ? node->data(0, kStateRole) : QVariant();
  return index.isValid() ? index.toInt() : -1;
}

void TQVCustomTreeView::SetStateIndex(QTreeWidgetItem *node, int index) {
  node->setData(0, kStateRole, index);
  // The index is stored even when it is out of range; that node then simply shows no icon.
  const bool drawn = index >= 0 && static_cast<std::size_t>(index) < StateImages.size();
  node->setIcon(0, drawn ? StateImages[std::size_t(index)] : QIcon());
}

TQVItemObject *TQVCustomTreeView::NodeObject(const QTreeWidgetItem *node) {
  return node ? reinterpret_cast<TQVItemObject *>(node->data(0, kObjectRole).value<quintptr>())
              : nullptr;
}

void TQVCustomTreeView::SetNodeObject(QTreeWidgetItem *node, TQVItemObject *object) {
  node->setData(0, kObjectRole, QVariant::fromValue(quintptr(object)));
}

QTreeWidgetItem *TQVCustomTreeView::FindNodeByData(const TQVItemObject *object) const {
  // Walks the whole tree depth first, parents before their children. The const_cast is needed
  // because the iterator takes a non-const tree.
  for (QTreeWidgetItemIterator it(const_cast<TQVCustomTreeView *>(this)); *it; ++it)
    if (NodeObject(*it) == object) return *it;
  return nullptr;
}

void TQVCustomTreeView::SetSortStyle(TQVSortStyle style) {
  sortStyle_ = style;
  // Every style is stored, but only the text and folder styles, which sit between soAscending and
  // soFolderDescending in the enum, re-sort at once.
  if (style >= TQVSortStyle::soAscending && style <= TQVSortStyle::soFolderDescending) SortTree();
}

void TQVCustomTreeView::SortTree() {
  // Taking nodes out forgets their expansion and may move the current node;
  // both are put back while the tree's signals are blocked.
  const QSignalBlocker quiet(this);
  QTreeWidgetItem *current = currentItem();
  const QList<QTreeWidgetItem *> selected = selectedItems();
  std::vector<QTreeWidgetItem *> expanded;
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    if ((*it)->isExpanded()) expanded.push_back(*it);
  // If no node moved, expansion, current node and selection are never touched.
  if (!SortChildren(invisibleRootItem())) return;
  for (QTreeWidgetItem *node : expanded)
    node->setExpanded(true);
  // NoUpdate makes the old current node current again without changing the selection, which is
  // restored on the next lines.
  if (current) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  clearSelection();
  for (QTreeWidgetItem *node : selected)
    node->setSelected(true);
}

bool TQVCustomTreeView::SortChildren(QTreeWidgetItem *parent) {
  const auto before = [&](QTreeWidgetItem *x, QTreeWidgetItem *y) {
    return CompareTreeNodes(sortStyle_, QStringToAnsi(x->text(0)), NodeObject(x),
                            QStringToAnsi(y->text(0)), NodeObject(y)) < 0;
  };
  bool moved = false;
  QList<QTreeWidgetItem *> children;
  children.reserve(parent->childCount());
  for (int i = 0; i < parent->childCount(); ++i)
    children.push_back(parent->child(i));
  // A level already in order is left alone, so that re-sorting after adding
  // one node costs little and disturbs nothing.
  if (!std::is_sorted(children.begin(), children.end(), before)) {
    children = parent->takeChildren();
    // A stable sort keeps nodes that compare equal in their present order.
    std::stable_sort(children.begin(), children.end(), before);
    parent->addChildren(children);
    moved = true;
  }
  for (QTreeWidgetItem *child : children)
    moved = SortChildren(child) || moved;
  return moved;
}

// Sorted list boxes and trees, entry and thumbnail drawing.
#include "skin/qt/QVCtrl.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "skin/qt/QVImageList.h"

#include <QDate>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

constexpr int kObjectRole = Qt::UserRole + 1;

int CompareText(const std::string &a, const std::string &b) {
  return QString::localeAwareCompare(AnsiToQString(a).toCaseFolded(),
                                     AnsiToQString(b).toCaseFolded());
}

int Sign(long long v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Items of the owner-drawn lists: the whole width, the list's fixed height.
class TFixedItemDelegate : public QStyledItemDelegate {
public:
  explicit TFixedItemDelegate(TQVCustomListBox *list) : QStyledItemDelegate(list), list_(list) {}
  QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
    return QSize(list_->viewport()->width(), list_->ItemHeight());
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
    p->fillRect(option.rect, list_->palette().brush(QPalette::Base));
    const bool selected = option.state & QStyle::State_Selected;
    const TQVItemObject *obj = list_->ItemObject(index.row());
    QFont font = list_->font();
    if (obj && obj->ItemIsFolder()) font.setBold(true);
    QColor color =
        selected ? ToQColor(0x8000000E) : (obj ? ToQColor(obj->ItemColor()) : ToQColor(0x80000008));
    if (selected) p->fillRect(option.rect, list_->palette().brush(QPalette::Highlight));
    p->setFont(font);
    p->setPen(color);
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
    const QColor brush =
        list_->FrameNormal.Empty() ? list_->palette().color(QPalette::Base) : ToQColor(0x80000005);
    p->fillRect(r, brush);
    if (index.row() >= list_->count()) return;
    const TQVItemObject *obj = list_->ItemObject(index.row());
    const std::string text = list_->ItemText(index.row());
    const int thn = obj ? obj->ItemThumbnail() : -1;
    TQVBitmap image;
    if (list_->Images) list_->Images->GetImage(thn, image);
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->setClipRect(r);
    if (list_->ShowName) {
      std::string name = text;
      if (list_->ThnNameStyle == TThnNameStyle::tnFile) {
        const std::size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name.erase(0, slash + 1);
      } else if (list_->ThnNameStyle == TThnNameStyle::tnPath) {
        const QFontMetrics fm(list_->font());
        name = ShortenPathToWidth(
            text, [&](const std::string &s) { return fm.horizontalAdvance(AnsiToQString(s)); },
            r.width());
      }
      p->drawText(r.left() + 2, r.top() + 2 + QFontMetrics(list_->font()).ascent(),
                  AnsiToQString(name));
      if (list_->ShowThn && !image.Empty()) {
        const int textH = QFontMetrics(list_->font()).height(); // of the sample "1jŠ"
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
        const int fx = r.left() + (r.width() - list_->FrameNormal.Width()) / 2;
        const int fy = r.top() + (r.height() - list_->FrameNormal.Height()) / 2;
        if (!frame.Empty()) p->drawImage(fx, fy, frame.Image);
        if (!image.Empty())
          p->drawImage(fx + (list_->FrameNormal.Width() - image.Width()) / 2,
                       fy + (list_->FrameNormal.Height() - image.Height()) / 2, image.Image);
      }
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
    if (id.size() < from + len) return def;
    return StrToIntDef(id.substr(from, len), def);
  };
  const QDate d(part(0, 4, 2000), part(5, 2, 1), part(8, 2, 1));
  // Day 0 of the platform's calendar is 30 December 1899.
  return d.isValid() ? QDate(1899, 12, 30).daysTo(d) : 0;
}

int CompareListItems(TQVSortStyle style, const std::string &textA, const TQVItemObject *a,
                     const std::string &textB, const TQVItemObject *b) {
  switch (style) {
  case TQVSortStyle::soNone:
    return 0;
  case TQVSortStyle::soAscending:
    return CompareText(textA, textB);
  case TQVSortStyle::soDescending:
    return -CompareText(textA, textB);
  case TQVSortStyle::soFolderAscending:
  case TQVSortStyle::soFolderDescending: {
    const int dir = style == TQVSortStyle::soFolderAscending ? 1 : -1;
    if (!a || !b) return dir * CompareText(textA, textB);
    const bool fa = a->ItemIsFolder(), fb = b->ItemIsFolder();
    if (fa != fb) return fa ? -1 : 1;
    if (fa && fb) {
      const bool upA = textA == "..", upB = textB == "..";
      if (upA != upB) return upA ? -1 : 1;
    }
    return dir * CompareText(textA, textB);
  }
  case TQVSortStyle::soDiaryAscending:
  case TQVSortStyle::soDiaryDescending: {
    if (!a || !b) return 0;
    try {
      const long long diff = DiaryDay(a->ItemId()) - DiaryDay(b->ItemId());
      return style == TQVSortStyle::soDiaryAscending ? Sign(diff) : -Sign(diff);
    } catch (...) {
      return 0;
    }
  }
  }
  return 0;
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
  setSortingEnabled(false);
  setResizeMode(QListView::Adjust); // items follow the list's width
}

void TQVCustomListBox::SetItemHeight(int height) {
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
  setSortingEnabled(false);
  sortStyle_ = style;
  Sort();
}

void TQVCustomListBox::AddItem(const std::string &text, TQVItemObject *object) {
  auto *it = new QListWidgetItem(AnsiToQString(text));
  it->setData(kObjectRole, QVariant::fromValue(quintptr(object)));
  addItem(it);
  Sort();
}

void TQVCustomListBox::Exchange(int i, int j) {
  if (i == j) return;
  QListWidgetItem *a = item(i), *b = item(j);
  const QString ta = a->text();
  const QVariant oa = a->data(kObjectRole);
  a->setText(b->text());
  a->setData(kObjectRole, b->data(kObjectRole));
  b->setText(ta);
  b->setData(kObjectRole, oa);
}

void TQVCustomListBox::Sort() {
  if (sortStyle_ == TQVSortStyle::soNone || count() == 0) return;
  QuickSort(0, count() - 1);
}

void TQVCustomListBox::QuickSort(int lo, int hi) {
  while (lo < hi) {
    int i = lo, j = hi;
    const int mid = (lo + hi) / 2;
    const std::string pivotText = ItemText(mid);
    TQVItemObject *pivot = ItemObject(mid);
    do {
      while (CompareListItems(sortStyle_, ItemText(i), ItemObject(i), pivotText, pivot) < 0)
        ++i;
      while (CompareListItems(sortStyle_, ItemText(j), ItemObject(j), pivotText, pivot) > 0)
        --j;
      if (i <= j) {
        Exchange(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    // Recurse into the smaller side, loop over the larger: bounded stack.
    if (j - lo < hi - i) {
      QuickSort(lo, j);
      lo = i;
    } else {
      QuickSort(i, hi);
      hi = j;
    }
  }
}

TQVListBox::TQVListBox(QWidget *parent) : TQVCustomListBox(parent) {
  setItemDelegate(new TEntryDelegate(this));
  setUniformItemSizes(true);
  SetItemHeight(fontMetrics().height() + 2);
}

TQVThnListBox::TQVThnListBox(QWidget *parent) : TQVCustomListBox(parent) {
  setItemDelegate(new TThnDelegate(this));
  setUniformItemSizes(true);
  SetItemHeight(fontMetrics().height() + 2);
}

TQVCustomTreeView::TQVCustomTreeView(QWidget *parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setSortingEnabled(false);
}

TQVItemObject *TQVCustomTreeView::NodeObject(const QTreeWidgetItem *node) {
  return node ? reinterpret_cast<TQVItemObject *>(node->data(0, kObjectRole).value<quintptr>())
              : nullptr;
}

void TQVCustomTreeView::SetNodeObject(QTreeWidgetItem *node, TQVItemObject *object) {
  node->setData(0, kObjectRole, QVariant::fromValue(quintptr(object)));
}

QTreeWidgetItem *TQVCustomTreeView::FindNodeByData(const TQVItemObject *object) const {
  for (QTreeWidgetItemIterator it(const_cast<TQVCustomTreeView *>(this)); *it; ++it)
    if (NodeObject(*it) == object) return *it;
  return nullptr;
}

void TQVCustomTreeView::SetSortStyle(TQVSortStyle style) {
  sortStyle_ = style;
  if (style >= TQVSortStyle::soAscending && style <= TQVSortStyle::soFolderDescending) SortTree();
}

void TQVCustomTreeView::SortTree() {
  SortChildren(invisibleRootItem());
}

void TQVCustomTreeView::SortChildren(QTreeWidgetItem *parent) {
  QList<QTreeWidgetItem *> children = parent->takeChildren();
  std::stable_sort(children.begin(), children.end(), [&](QTreeWidgetItem *x, QTreeWidgetItem *y) {
    return CompareTreeNodes(sortStyle_, QStringToAnsi(x->text(0)), NodeObject(x),
                            QStringToAnsi(y->text(0)), NodeObject(y)) < 0;
  });
  parent->addChildren(children);
  for (QTreeWidgetItem *child : children)
    SortChildren(child);
}

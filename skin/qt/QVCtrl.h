// The entry lists: list boxes with sort orders that know folders and diary
// dates (TQVCustomListBox), the owner-drawn entry list (TQVListBox), the
// thumbnail list with its skinned frame (TQVThnListBox), and the sorted
// folder tree (TQVCustomTreeView).
#pragma once

#include "foundation/QVTypes.h"
#include "skin/QVItemObject.h"
#include "skin/qt/QVGraphics.h"

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QTreeWidget>
#include <string>
#include <utility>
#include <vector>

class TQVCustomImageList;

enum class TQVSortStyle {
  soNone,
  soAscending,
  soDescending,
  soFolderAscending,
  soFolderDescending,
  soDiaryAscending,
  soDiaryDescending
};

// a before b when negative; a or b may be nullptr (an item without entry).
int CompareListItems(TQVSortStyle style, const std::string &textA, const TQVItemObject *a,
                     const std::string &textB, const TQVItemObject *b);
int CompareTreeNodes(TQVSortStyle style, const std::string &textA, const TQVItemObject *a,
                     const std::string &textB, const TQVItemObject *b);
// Day number of a diary identifier; parts that are no number count as 2000, 1
// and 1; an impossible date is day 0.
long long DiaryDay(const std::string &id);

class TQVCustomListBox : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
public:
  explicit TQVCustomListBox(QWidget *parent = nullptr);
  // Owner-drawn items are all this high and as wide as the list, or as a
  // column of it where the list has several: items then run left to right.
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);
  int Columns() const { return columns_; }
  void SetColumns(int columns); // at least 1
  TQVSortStyle SortStyle() const { return sortStyle_; }
  void SetSortStyle(TQVSortStyle style);
  // Adds the item with its entry at its place in the list's order.
  void AddItem(const std::string &text, TQVItemObject *object);
  // Appends many items, then sorts once.
  void AddItems(const std::vector<std::pair<std::string, TQVItemObject *>> &items);
  // Replaces an item's text; the next AddItem sorts the whole list again.
  void SetItemText(int index, const std::string &text);
  std::string ItemText(int index) const;
  TQVItemObject *ItemObject(int index) const;
  void Exchange(int i, int j);
  void Sort();

private:
  TQVSortStyle sortStyle_ = TQVSortStyle::soNone;
  bool sorted_ = true; // the items are in the order of sortStyle_
  int itemHeight_ = 16;
  int columns_ = 1;
};

class TQVListBox : public TQVCustomListBox {
  Q_OBJECT
public:
  explicit TQVListBox(QWidget *parent = nullptr);
};

enum class TThnNameStyle { tnFile, tnPath, tnTitle };

// The thumbnails a thumbnail list draws: images of one size, taken by index.
class TQVThumbnailList {
public:
  int Width = 80, Height = 80;
  int Count() const { return static_cast<int>(images_.size()); }
  int Add(QImage image); // its index
  void Replace(int index, QImage image);
  void Clear() { images_.clear(); }
  // A null image outside 0..Count-1.
  const QImage &Image(int index) const;

private:
  std::vector<QImage> images_;
};

class TQVThnListBox : public TQVCustomListBox {
  Q_OBJECT
public:
  explicit TQVThnListBox(QWidget *parent = nullptr);
  TQVThumbnailList *Images = nullptr;
  TThnNameStyle ThnNameStyle = TThnNameStyle::tnFile;
  bool ShowName = true;
  bool ShowThn = true;
  TQVBitmap FrameNormal;
  TQVBitmap FrameSelected;
};

class TQVCustomTreeView : public QTreeWidget {
  Q_OBJECT
public:
  explicit TQVCustomTreeView(QWidget *parent = nullptr);
  TQVSortStyle SortStyle() const { return sortStyle_; }
  void SetSortStyle(TQVSortStyle style);
  static TQVItemObject *NodeObject(const QTreeWidgetItem *node);
  static void SetNodeObject(QTreeWidgetItem *node, TQVItemObject *object);
  // The first node in index order whose entry is data, or nullptr.
  QTreeWidgetItem *FindNodeByData(const TQVItemObject *object) const;
  // Sorts every level by SortStyle. Expanded nodes stay expanded and the
  // current node stays current; the tree's own signals stay quiet meanwhile,
  // so sorting never looks like a selection or an expansion to a listener.
  void SortTree();

  // The images drawn for the state indexes (an index outside them draws
  // none): by default none, a closed folder (1) and an open folder (2).
  std::vector<QIcon> StateImages;
  // A node's state image index; -1 for none.
  static int StateIndex(const QTreeWidgetItem *node);
  void SetStateIndex(QTreeWidgetItem *node, int index);
  // Whether a node's text is being edited in place.
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

private:
  bool SortChildren(QTreeWidgetItem *parent); // true when a node moved
  TQVSortStyle sortStyle_ = TQVSortStyle::soNone;
};

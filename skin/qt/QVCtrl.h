// The entry lists: list boxes with sort orders that know folders and diary
// dates (TQVCustomListBox), the owner-drawn entry list (TQVListBox), the
// thumbnail list with its skinned frame (TQVThnListBox), and the sorted
// folder tree (TQVCustomTreeView).
#pragma once

#include "foundation/QVTypes.h"
#include "skin/qt/QVGraphics.h"

#include <QListWidget>
#include <QTreeWidget>
#include <string>

class TQVCustomImageList;

// What the lists read of an entry; the notebook's entry classes implement it.
class TQVItemObject {
public:
  virtual ~TQVItemObject() = default;
  virtual std::string ItemId() const = 0; // diary entries: yyyy/mm/dd
  virtual TColor ItemColor() const = 0;
  virtual bool ItemIsFolder() const = 0;
  virtual int ItemThumbnail() const { return -1; }
};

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
  // Owner-drawn items are all this high and as wide as the list.
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);
  TQVSortStyle SortStyle() const { return sortStyle_; }
  void SetSortStyle(TQVSortStyle style);
  // Appends the item with its entry, then sorts the whole list again.
  void AddItem(const std::string &text, TQVItemObject *object);
  std::string ItemText(int index) const;
  TQVItemObject *ItemObject(int index) const;
  void Exchange(int i, int j);
  void Sort();

private:
  void QuickSort(int lo, int hi);
  TQVSortStyle sortStyle_ = TQVSortStyle::soNone;
  int itemHeight_ = 16;
};

class TQVListBox : public TQVCustomListBox {
  Q_OBJECT
public:
  explicit TQVListBox(QWidget *parent = nullptr);
};

enum class TThnNameStyle { tnFile, tnPath, tnTitle };

class TQVThnListBox : public TQVCustomListBox {
  Q_OBJECT
public:
  explicit TQVThnListBox(QWidget *parent = nullptr);
  TQVCustomImageList *Images = nullptr;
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
  void SortTree();

private:
  void SortChildren(QTreeWidgetItem *parent);
  TQVSortStyle sortStyle_ = TQVSortStyle::soNone;
};

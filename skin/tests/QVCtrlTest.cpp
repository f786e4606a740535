// Tests of the sorted lists and trees: folder and diary orders, the
// quicksort, adding in place, and the tree's styles.
#include "QVCtrl.h"

#include <gtest/gtest.h>

namespace {
// Id serves both as the item's identity and as its diary date in "yyyy/mm/dd" form. Folder decides
// which group a folder sort puts the item in.
struct TEntry : TQVItemObject {
  std::string Id;
  bool Folder = false;
  TEntry(std::string id, bool folder) : Id(std::move(id)), Folder(folder) {}
  std::string ItemId() const override { return Id; }
  TColor ItemColor() const override { return 0; }
  bool ItemIsFolder() const override { return Folder; }
};

std::string Texts(const TQVCustomListBox &list) {
  std::string s;
  for (int i = 0; i < list.count(); ++i)
    s += (i ? " " : "") + list.ItemText(i);
  return s;
}
} // namespace

// The four items are always added in the same unsorted order. The folder styles keep ".." first,
// then the folders, then the rest, while the text styles compare all texts ignoring case, so ".."
// drops to the end when descending.
TEST(QVCustomListBox, FolderAndDiaryOrders) {
  TEntry up("..", true), b("b", true), a("A", true), c("c", false);
  struct Case {
    const char *name;
    TQVSortStyle style;
    const char *expected;
  };
  const Case cases[] = {
      {"folders ascending", TQVSortStyle::soFolderAscending, ".. A b c"},
      {"folders descending", TQVSortStyle::soFolderDescending, ".. b A c"},
      {"text ascending", TQVSortStyle::soAscending, ".. A b c"},
      {"text descending", TQVSortStyle::soDescending, "c b A .."},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    TQVListBox list;
    list.AddItem("c", &c);
    list.AddItem("b", &b);
    list.AddItem("..", &up);
    list.AddItem("A", &a);
    list.SetSortStyle(cs.style);
    EXPECT_EQ(Texts(list), cs.expected);
    // The row-0 object's id equals its text, which shows that sorting moves each object together
    // with its text.
    EXPECT_EQ(list.ItemObject(0)->ItemId(), list.ItemText(0)); // objects travel with texts
  }
  // Diary order follows the dates in the objects, not the texts, so "31 Dec" of 2002 sorts before
  // the January days of 2003.
  TEntry d1("2003/01/05", false), d2("2002/12/31", false), d3("2003/01/04", false);
  TQVListBox diary;
  diary.AddItem("5 Jan", &d1);
  diary.AddItem("31 Dec", &d2);
  diary.AddItem("4 Jan", &d3);
  diary.SetSortStyle(TQVSortStyle::soDiaryAscending);
  EXPECT_EQ(Texts(diary), "31 Dec 4 Jan 5 Jan");
  diary.SetSortStyle(TQVSortStyle::soDiaryDescending);
  TEntry d4("2003/01/01", false);
  // With a sorted style in force, the new item goes straight into its place: 2003/01/01 lands
  // between 4 Jan and 31 Dec.
  diary.AddItem("1 Jan", &d4); // in its place at once
  EXPECT_EQ(Texts(diary), "5 Jan 4 Jan 1 Jan 31 Dec");
}

TEST(QVCustomListBox, DiaryDays) {
  // Days count from 1899/12/30 as day 0, so 1900/01/01 is day 2. An impossible date such as 30
  // February also gives 0.
  EXPECT_EQ(DiaryDay("1899/12/30"), 0);
  EXPECT_EQ(DiaryDay("1900/01/01"), 2);
  EXPECT_EQ(DiaryDay("2003/02/30"), 0);                      // no such date
  EXPECT_EQ(DiaryDay("xxxx/01/01"), DiaryDay("2000/01/01")); // bad year counts as 2000
  EXPECT_EQ(DiaryDay(""), DiaryDay("2000/01/01"));
}

// Since 7919 mod 1000 is 919 and 919 shares no factor with 1000, the 300 values are distinct and
// scrambled (0, 919, 838, ...), so a lost or duplicated item shows up.
TEST(QVCustomListBox, QuicksortKeepsEveryItemOnLargeLists) {
  TQVListBox list;
  list.SetSortStyle(TQVSortStyle::soAscending);
  list.setUpdatesEnabled(false);
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i)
    texts.push_back(std::to_string((i * 7919) % 1000));
  for (const std::string &t : texts)
    list.addItem(QString::fromStdString(t));
  list.Sort();
  // The reference order uses the same locale-aware comparison, so the test checks agreement with
  // it rather than numeric order.
  std::sort(texts.begin(), texts.end(), [](const std::string &x, const std::string &y) {
    return QString::localeAwareCompare(QString::fromStdString(x), QString::fromStdString(y)) < 0;
  });
  ASSERT_EQ(list.count(), 300);
  for (int i = 0; i < 300; ++i)
    EXPECT_EQ(list.ItemText(i), texts[std::size_t(i)]) << i;
}

TEST(QVCustomListBox, SettingTheSameStyleOrAnEmptyList) {
  TQVListBox list;
  // On an empty list the style is only stored and there is nothing to sort.
  list.SetSortStyle(TQVSortStyle::soDescending); // empty: only stored
  EXPECT_EQ(list.SortStyle(), TQVSortStyle::soDescending);
  list.addItem("a");
  list.addItem("b");
  // The style is already descending, so nothing is re-sorted and the items keep their insertion
  // order "a b".
  list.SetSortStyle(TQVSortStyle::soDescending); // same value: nothing happens
  EXPECT_EQ(Texts(list), "a b");
}

TEST(QVCustomTreeView, StylesAndFind) {
  TEntry folder("f", true), note("n", false);
  TQVCustomTreeView tree;
  auto *x = new QTreeWidgetItem(&tree, QStringList{"x note"});
  auto *y = new QTreeWidgetItem(&tree, QStringList{"y folder"});
  auto *a = new QTreeWidgetItem(&tree, QStringList{"a note"});
  TQVCustomTreeView::SetNodeObject(x, &note);
  TQVCustomTreeView::SetNodeObject(y, &folder);
  auto order = [&] {
    std::string s;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
      s += tree.topLevelItem(i)->text(0).toStdString() + ";";
    return s;
  };
  tree.SetSortStyle(TQVSortStyle::soDiaryAscending);
  // A diary style leaves tree nodes in their existing order.
  EXPECT_EQ(order(), "x note;y folder;a note;"); // not reordered
  tree.SetSortStyle(TQVSortStyle::soFolderAscending);
  // Folder nodes come first, then the others by text. Node "a" has no object and sorts with the
  // non-folders.
  EXPECT_EQ(order(), "y folder;a note;x note;");
  tree.SetSortStyle(TQVSortStyle::soFolderDescending);
  // Descending reverses only the order within each group: the folder still leads.
  EXPECT_EQ(order(), "y folder;x note;a note;");
  EXPECT_EQ(tree.FindNodeByData(&note), x);
  // A null pointer finds the node that has no object attached. An object that belongs to no node
  // gives nullptr.
  EXPECT_EQ(tree.FindNodeByData(nullptr), a); // the node without an entry
  TEntry other("o", false);
  EXPECT_EQ(tree.FindNodeByData(&other), nullptr);
}

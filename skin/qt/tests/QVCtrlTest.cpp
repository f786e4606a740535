// Tests of the sorted lists and trees: folder and diary orders, the
// quicksort, adding in place, the tree's styles, entry and thumbnail drawing.
#include "skin/qt/QVCtrl.h"

#include "skin/qt/QVImageList.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
// Test item whose id and folder flag are set per instance and whose colour is always 0. The tests
// give controls raw pointers to stack entries declared before those controls, so each entry
// outlives the control that points to it.
struct TEntry : TQVItemObject {
  std::string Id;
  bool Folder = false;
  TEntry(std::string id, bool folder) : Id(std::move(id)), Folder(folder) {}
  std::string ItemId() const override { return Id; }
  TColor ItemColor() const override { return 0; }
  bool ItemIsFolder() const override { return Folder; }
};

// Joins the item texts in row order with single spaces and no leading or trailing space. An empty
// list gives an empty string, and four items give a string like "c b .. A".
std::string Texts(const TQVCustomListBox &list) {
  std::string s;
  for (int i = 0; i < list.count(); ++i)
    s += (i ? " " : "") + list.ItemText(i);
  return s;
}
} // namespace

TEST(QVCustomListBox, FolderAndDiaryOrders) {
  TEntry up("..", true), b("b", true), a("A", true), c("c", false);
  struct Case {
    const char *name;
    TQVSortStyle style;
    const char *expected;
  };
  // ".." is first in folder descending, although by text it would come after A, so both folder
  // orders pin it to the top. Text descending moves it to the end like any other text. In the
  // folder orders the one file, c, follows the folders either way.
  const Case cases[] = {
      {"folders ascending", TQVSortStyle::soFolderAscending, ".. A b c"},
      {"folders descending", TQVSortStyle::soFolderDescending, ".. b A c"},
      {"text ascending", TQVSortStyle::soAscending, ".. A b c"},
      {"text descending", TQVSortStyle::soDescending, "c b A .."},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    // A new list per case, so each style sorts the same insertion order c, b, .., A rather than
    // the previous case's result.
    TQVListBox list;
    list.AddItem("c", &c);
    list.AddItem("b", &b);
    list.AddItem("..", &up);
    list.AddItem("A", &a);
    list.SetSortStyle(cs.style);
    EXPECT_EQ(Texts(list), cs.expected);
    // ItemObject(0) must be the entry whose id matches row 0's text, which holds only if each move
    // carries the object pointer along with its text.
    EXPECT_EQ(list.ItemObject(0)->ItemId(), list.ItemText(0)); // objects travel with texts
  }
  // The ids are dates in year/month/day form and the texts are day labels; the diary orders follow
  // the ids.
  TEntry d1("2003/01/05", false), d2("2002/12/31", false), d3("2003/01/04", false);
  TQVListBox diary;
  diary.AddItem("5 Jan", &d1);
  diary.AddItem("31 Dec", &d2);
  diary.AddItem("4 Jan", &d3);
  diary.SetSortStyle(TQVSortStyle::soDiaryAscending);
  EXPECT_EQ(Texts(diary), "31 Dec 4 Jan 5 Jan");
  diary.SetSortStyle(TQVSortStyle::soDiaryDescending);
  TEntry d4("2003/01/01", false);
  // With a diary style already set, AddItem puts the new item in order without another call to
  // sort.
  diary.AddItem("1 Jan", &d4); // in its place at once
  // By text, descending would give "5 Jan 4 Jan 31 Dec 1 Jan". By date, 1 Jan 2003 comes before 31
  // Dec 2002, so the expected order shows that the ids decide.
  EXPECT_EQ(Texts(diary), "5 Jan 4 Jan 1 Jan 31 Dec");
}

// Day 0 is 1899/12/30, so 1900/01/01, two days later, is day 2.
TEST(QVCustomListBox, DiaryDays) {
  EXPECT_EQ(DiaryDay("1899/12/30"), 0);
  EXPECT_EQ(DiaryDay("1900/01/01"), 2);
  EXPECT_EQ(DiaryDay("2003/02/30"), 0);                      // no such date
  EXPECT_EQ(DiaryDay("xxxx/01/01"), DiaryDay("2000/01/01")); // bad year counts as 2000
  // An empty string gives the same day as 2000/01/01, not the 0 that an impossible date gives.
  EXPECT_EQ(DiaryDay(""), DiaryDay("2000/01/01"));
}

// 7919 shares no factor with 1000, so (i * 7919) % 1000 gives 300 distinct numbers in scrambled
// order: i = 1 gives 919 and i = 2 gives 838. The reference is sorted with localeAwareCompare, the
// text order Sort is expected to match.
TEST(QVCustomListBox, QuicksortKeepsEveryItemOnLargeLists) {
  TQVListBox list;
  list.SetSortStyle(TQVSortStyle::soAscending);
  list.setUpdatesEnabled(false);
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i)
    texts.push_back(std::to_string((i * 7919) % 1000));
  // Qt's own addItem is used, so the items stay in arrival order even though a style is set, and
  // Sort does all the ordering.
  for (const std::string &t : texts)
    list.addItem(QString::fromStdString(t));
  list.Sort();
  std::sort(texts.begin(), texts.end(), [](const std::string &x, const std::string &y) {
    return QString::localeAwareCompare(QString::fromStdString(x), QString::fromStdString(y)) < 0;
  });
  // Stops the test if items were lost or duplicated, before the row loop reads past the end of the
  // list.
  ASSERT_EQ(list.count(), 300);
  for (int i = 0; i < 300; ++i)
    EXPECT_EQ(list.ItemText(i), texts[std::size_t(i)]) << i;
}

TEST(QVCustomListBox, SettingTheSameStyleOrAnEmptyList) {
  TQVListBox list;
  list.SetSortStyle(TQVSortStyle::soDescending); // empty: only stored
  EXPECT_EQ(list.SortStyle(), TQVSortStyle::soDescending);
  list.addItem("a");
  list.addItem("b");
  list.SetSortStyle(TQVSortStyle::soDescending); // same value: nothing happens
  // Descending would give "b a". The unchanged "a b" shows that addItem does not sort and that the
  // repeated style triggers no sort.
  EXPECT_EQ(Texts(list), "a b");
}

// x carries a non-folder entry, y a folder entry and a no entry at all. In the folder orders a
// node without an entry sorts with the files.
TEST(QVCustomTreeView, StylesAndFind) {
  TEntry folder("f", true), note("n", false);
  TQVCustomTreeView tree;
  // The tree owns the items created with it as parent and deletes them with itself.
  auto *x = new QTreeWidgetItem(&tree, QStringList{"x note"});
  auto *y = new QTreeWidgetItem(&tree, QStringList{"y folder"});
  auto *a = new QTreeWidgetItem(&tree, QStringList{"a note"});
  TQVCustomTreeView::SetNodeObject(x, &note);
  TQVCustomTreeView::SetNodeObject(y, &folder);
  // Lists only the top-level texts, each one ending in ";".
  auto order = [&] {
    std::string s;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
      s += tree.topLevelItem(i)->text(0).toStdString() + ";";
    return s;
  };
  tree.SetSortStyle(TQVSortStyle::soDiaryAscending);
  EXPECT_EQ(order(), "x note;y folder;a note;"); // not reordered
  tree.SetSortStyle(TQVSortStyle::soFolderAscending);
  // Folder ascending puts y first, then the files by text, a before x. Descending still puts the
  // folder first but reverses the files.
  EXPECT_EQ(order(), "y folder;a note;x note;");
  tree.SetSortStyle(TQVSortStyle::soFolderDescending);
  EXPECT_EQ(order(), "y folder;x note;a note;");
  EXPECT_EQ(tree.FindNodeByData(&note), x);
  EXPECT_EQ(tree.FindNodeByData(nullptr), a); // the node without an entry
  TEntry other("o", false);
  // A pointer that is attached to no node gives nullptr.
  EXPECT_EQ(tree.FindNodeByData(&other), nullptr);
}

TEST(QVCustomTreeView, SortingKeepsExpansionAndTheCurrentNodeAndSignalsNothing) {
  TEntry folder("f", true), note("n", false);
  TQVCustomTreeView tree;
  auto *b = new QTreeWidgetItem(&tree, QStringList{"b"});
  auto *a = new QTreeWidgetItem(&tree, QStringList{"a"});
  auto *child = new QTreeWidgetItem(b, QStringList{"z"});
  new QTreeWidgetItem(b, QStringList{"y"});
  TQVCustomTreeView::SetNodeObject(b, &folder);
  TQVCustomTreeView::SetNodeObject(child, &note);
  b->setExpanded(true);
  tree.setCurrentItem(child);
  int heard = 0;
  // The listeners are connected after the expansion and the current item are set up, so only
  // signals raised by the sort itself are counted.
  QObject::connect(&tree, &QTreeWidget::currentItemChanged, [&] { ++heard; });
  QObject::connect(&tree, &QTreeWidget::itemExpanded, [&] { ++heard; });
  QObject::connect(&tree, &QTreeWidget::itemCollapsed, [&] { ++heard; });
  tree.SetSortStyle(TQVSortStyle::soAscending);
  EXPECT_EQ(tree.topLevelItem(0), a);
  // Children are sorted too: y, added after z, now comes first.
  EXPECT_EQ(b->child(0)->text(0), "y");
  EXPECT_TRUE(b->isExpanded());
  EXPECT_EQ(tree.currentItem(), child);
  // Both the selection and the current item survive the sort.
  EXPECT_TRUE(child->isSelected());
  EXPECT_EQ(heard, 0);
}

TEST(QVCustomTreeView, StateImagesAndEditing) {
  TQVCustomTreeView tree;
  auto *node = new QTreeWidgetItem(&tree, QStringList{"folder"});
  // A node starts with no state image, index -1.
  EXPECT_EQ(TQVCustomTreeView::StateIndex(node), -1);
  tree.SetStateIndex(node, 2);
  EXPECT_EQ(TQVCustomTreeView::StateIndex(node), 2);
  EXPECT_FALSE(node->icon(0).isNull()) << "an open folder by default";
  tree.SetStateIndex(node, 3);
  EXPECT_TRUE(node->icon(0).isNull()) << "beyond the images: none drawn";
  // Setting -1 returns the node to no icon.
  tree.SetStateIndex(node, -1);
  EXPECT_TRUE(node->icon(0).isNull());

  // The node must be editable for editItem to open an editor. IsEditing is false before that call
  // and true once the editor is open.
  node->setFlags(node->flags() | Qt::ItemIsEditable);
  tree.show();
  EXPECT_FALSE(tree.IsEditing());
  tree.editItem(node);
  EXPECT_TRUE(tree.IsEditing());
}

namespace {
// Drawing-test item with its colour, folder flag and thumbnail index chosen per instance. The
// thumbnail defaults to -1 and the id is always "id".
struct TDrawnEntry : TQVItemObject {
  TColor Color;
  bool Folder;
  int Thumbnail;
  TDrawnEntry(TColor color, bool folder, int thumbnail = -1)
      : Color(color), Folder(folder), Thumbnail(thumbnail) {}
  std::string ItemId() const override { return "id"; }
  TColor ItemColor() const override { return Color; }
  bool ItemIsFolder() const override { return Folder; }
  int ItemThumbnail() const override { return Thumbnail; }
};

// Shows the list and processes pending events so that it is laid out and painted. It then grabs
// only the viewport, whose coordinates match visualItemRect. Converting to RGB32 makes every pixel
// compare as opaque RGB.
QImage Shot(TQVCustomListBox &list) {
  list.show();
  QApplication::processEvents();
  return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the pixels in r whose RGB equals the colour, with the edges included, since QRect's right
// and bottom are inclusive. Alpha plays no part because QColor::rgb() is always opaque.
int CountColor(const QImage &img, const QRect &r, const QColor &color) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      n += img.pixelColor(x, y).rgb() == color.rgb();
  return n;
}

// Pixels in r that are not the colour of the background.
int Ink(const QImage &img, const QRect &r, const QColor &background) {
  return r.width() * r.height() - CountColor(img, r, background);
}

// Brush is set before SetSize, and the tests rely on the new bitmap being filled with it.
TQVBitmap Solid(int w, int h, QColor color) {
  TQVBitmap b;
  b.Brush = color;
  b.SetSize(w, h);
  return b;
}
} // namespace

TEST(QVListBox, DrawsEntriesInTheirColoursFoldersBoldSelectedHighlighted) {
  const TColor red = 0x0000FF; // the files' colours are 0x00BBGGRR
  TDrawnEntry entry(red, false), folder(red, true);
  TQVListBox list;
  QFont crisp = list.font(); // exact colours, no blended edges
  crisp.setStyleStrategy(QFont::NoAntialias);
  list.setFont(crisp);
  // Rows 22 pixels high in a list 120 high leave room for all four rows, 88 pixels, in view.
  list.resize(200, 120);
  list.SetItemHeight(22);
  list.addItem("Meeting");
  list.addItem("Meeting");
  list.addItem("Meeting");
  list.addItem("Meeting");
  // The entry pointer is stored as a quintptr under Qt::UserRole + 1, the role that ItemObject
  // reads back, as the assertion below checks. Row 2 gets no entry.
  list.item(0)->setData(Qt::UserRole + 1, QVariant::fromValue(quintptr(&entry)));
  list.item(1)->setData(Qt::UserRole + 1, QVariant::fromValue(quintptr(&folder)));
  list.item(3)->setData(Qt::UserRole + 1, QVariant::fromValue(quintptr(&entry)));
  // Row 3 is current, so it is drawn highlighted even though it has an entry.
  list.setCurrentRow(3);
  ASSERT_EQ(list.ItemObject(0), &entry);
  const QImage img = Shot(list);
  QRect rows[4];
  for (int i = 0; i < 4; ++i)
    rows[i] = list.visualItemRect(list.item(i));
  // Each row is exactly the item height, spans the viewport and follows the previous row with no
  // gap.
  EXPECT_EQ(rows[0].height(), 22);
  EXPECT_EQ(rows[0].width(), list.viewport()->width());
  EXPECT_EQ(rows[1].top(), rows[0].bottom() + 1);

  const QColor base = list.palette().color(QPalette::Base);
  const QColor redQ(255, 0, 0), windowText = ToQColor(0x80000008);
  const QColor highlight = list.palette().color(QPalette::Highlight);
  const QColor highlightText = ToQColor(0x8000000E);
  const int plain = CountColor(img, rows[0], redQ), bold = CountColor(img, rows[1], redQ);
  EXPECT_GT(plain, 10) << "entry text in its own colour";
  // Bold glyphs cover more pixels. With 100 red pixels in the plain row, the folder row needs more
  // than 120.
  EXPECT_GT(bold, plain + plain / 5) << "folders are bold";
  EXPECT_EQ(CountColor(img, rows[2], redQ), 0);
  // Row 2 has no entry, so it is drawn in the colour that ToQColor gives for 0x80000008 instead of
  // red.
  EXPECT_GT(CountColor(img, rows[2], windowText), 10) << "no entry: window text";
  // The selected row ignores the entry's colour and uses the highlight text colour.
  EXPECT_EQ(CountColor(img, rows[3], redQ), 0);
  EXPECT_GT(CountColor(img, rows[3], highlightText), 10);
  // Near the right end, past the text, the background shows: highlight across the whole selected
  // row and Base in an ordinary one.
  EXPECT_EQ(img.pixelColor(rows[3].right() - 2, rows[3].center().y()), highlight);
  EXPECT_EQ(img.pixelColor(rows[0].right() - 2, rows[0].center().y()), base);
  // The text starts at left + 2.
  EXPECT_EQ(Ink(img, QRect(0, rows[0].top(), 2, rows[0].height()), base), 0);
  EXPECT_GT(Ink(img, QRect(2, rows[0].top(), 12, rows[0].height()), base), 0);
}

// Sets up one 20 by 10 blue thumbnail at index 0, which both entries name, with rows 80 high and a
// green Base so that unpainted background is easy to recognise. images is declared before list, so
// it is destroyed after the list that points to it.
class ThnListTest : public ::testing::Test {
protected:
  ThnListTest() {
    images.Add(Solid(20, 10, Qt::blue).Image);
    list.Images = &images;
    list.resize(220, 260);
    list.SetItemHeight(80);
    QPalette pal = list.palette();
    pal.setColor(QPalette::Base, Qt::green);
    list.setPalette(pal);
  }
  void Add(const std::string &text, TDrawnEntry *entry) { list.AddItem(text, entry); }
  // The item's rectangle in viewport coordinates, which matches the pixels from Shot.
  QRect Row(int i) const { return list.visualItemRect(list.item(i)); }

  TQVThumbnailList images;
  TQVThnListBox list;
  TDrawnEntry photo{0, false, 0}, album{0, true, 0};
};

TEST_F(ThnListTest, WithoutAFrameTheThumbnailIsCentredOnTheControlsBrush) {
  list.ShowName = false;
  Add("beach.jpg", &photo);
  const QImage img = Shot(list);
  const QRect r = Row(0);
  // With rows 80 high, the 20 by 10 thumbnail starts (80 - 10) / 2 = 35 pixels below the row top
  // and (width - 20) / 2 pixels in from the row's left.
  const QPoint thumb(r.left() + (r.width() - 20) / 2, r.top() + (r.height() - 10) / 2);
  EXPECT_EQ(img.pixelColor(thumb), QColor(Qt::blue));
  // The opposite corner of the thumbnail, 19 and 9 pixels on. The pixels just left of it and just
  // below it are background.
  EXPECT_EQ(img.pixelColor(thumb + QPoint(19, 9)), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(thumb - QPoint(1, 0)), QColor(Qt::green));
  EXPECT_EQ(img.pixelColor(thumb + QPoint(0, 10)), QColor(Qt::green));
  // Without a frame the row keeps the control's Base colour.
  EXPECT_EQ(img.pixelColor(r.topLeft() + QPoint(1, 1)), QColor(Qt::green));
}

TEST_F(ThnListTest, FramesFollowTheSelectionAndFoldersShowTheirName) {
  list.ShowName = false;
  list.FrameNormal = Solid(40, 40, Qt::red);
  list.FrameSelected = Solid(40, 40, Qt::yellow);
  Add("a photo", &photo);
  Add("b album", &album);
  list.setCurrentRow(1);
  const QImage img = Shot(list);
  const QColor window = ToQColor(0x80000005);
  // With frames set, the row background is the colour that ToQColor gives for 0x80000005.
  // Asserting that it differs from green keeps the checks from passing on the fixture's Base.
  ASSERT_NE(window, QColor(Qt::green));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QRect r = Row(i);
    const QPoint frame(r.left() + (r.width() - 40) / 2, r.top() + (r.height() - 40) / 2);
    EXPECT_EQ(img.pixelColor(r.right() - 1, r.bottom() - 1), window);
    EXPECT_EQ(img.pixelColor(frame + QPoint(1, 1)), i == 1 ? QColor(Qt::yellow) : QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(frame - QPoint(1, 0)), window);
    // The thumbnail is centred in the 40 by 40 frame, (40 - 20) / 2 = 10 across and (40 - 10) / 2
    // = 15 down, so the pixel one to its left belongs to the frame.
    EXPECT_EQ(img.pixelColor(frame + QPoint(10, 15)), QColor(Qt::blue)); // centred in the frame
    EXPECT_EQ(img.pixelColor(frame + QPoint(9, 15)), i == 1 ? QColor(Qt::yellow) : QColor(Qt::red));
    // The strip from two pixels inside the row up to the frame's left edge, 20 pixels high, gets a
    // name only for the folder, even though ShowName is off.
    const QRect nameArea(r.left() + 2, r.top() + 2, frame.x() - r.left() - 2, 20);
    if (i == 1)
      EXPECT_GT(Ink(img, nameArea, window), 10) << "the folder's name";
    else
      EXPECT_EQ(Ink(img, nameArea, window), 0);
  }
}

TEST_F(ThnListTest, NameStylesAndTheThumbnailBelowTheName) {
  // Each shot starts from a cleared list holding one photo. It crops the top strip of row 0, the
  // font height plus 4, where the name is drawn.
  auto shot = [&](TThnNameStyle style, const std::string &text) {
    list.clear();
    list.ThnNameStyle = style;
    Add(text, &photo);
    const QRect r = Row(0);
    return Shot(list).copy(r.left(), r.top(), r.width(), list.fontMetrics().height() + 4);
  };
  const QImage file = shot(TThnNameStyle::tnFile, "/photos/2003/beach.jpg");
  // The full path under tnFile looks the same as "beach.jpg" under tnTitle, while tnTitle with the
  // full path looks different, so tnFile drops the folders.
  EXPECT_EQ(file, shot(TThnNameStyle::tnTitle, "beach.jpg"));
  EXPECT_NE(file, shot(TThnNameStyle::tnTitle, "/photos/2003/beach.jpg"));
  EXPECT_GT(Ink(file, file.rect(), Qt::green), 10);

  shot(TThnNameStyle::tnTitle, "beach");
  const QImage img = Shot(list);
  const QRect r = Row(0);
  // With the name shown, the thumbnail moves down by the font height plus 4, on top of its centred
  // offset of (80 - 10) / 2 = 35.
  const QPoint thumb(r.left() + (r.width() - 20) / 2,
                     r.top() + list.fontMetrics().height() + (r.height() - 10) / 2 + 4);
  EXPECT_EQ(img.pixelColor(thumb), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(thumb - QPoint(0, 1)), QColor(Qt::green));
  EXPECT_EQ(img.pixelColor(thumb - QPoint(1, 0)), QColor(Qt::green));

  // With ShowThn off, no thumbnail pixel is drawn in the row.
  list.ShowThn = false;
  EXPECT_EQ(CountColor(Shot(list), Row(0), Qt::blue), 0);
}

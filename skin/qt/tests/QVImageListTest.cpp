// The image strip control loading its images from bitmap files by name.
#include "skin/qt/QVImageList.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Returns the bytes of a bitmap file of the given size in one colour. The fixture gives each file
// its own size, so Sizes shows which files loaded and in what order.
std::string BitmapFile(int w, int h, QColor color) {
  TQVBitmap b;
  b.Brush = color;
  b.SetSize(w, h);
  return b.SaveToBytes();
}

// Joins each image's size as "WxH " with a trailing space, e.g. "10x5 12x6 14x7 ", so one
// comparison checks count, order and sizes together.
std::string Sizes(const TQVCustomImageList &list) {
  std::string s;
  for (int k = 0; k < list.Count(); ++k)
    s += std::to_string(list.ImageWidth(k)) + "x" + std::to_string(list.ImageHeight(k)) + " ";
  return s;
}

class ImageFiles : public ::testing::Test {
protected:
  // No tab3.bmp is written, and tab5.bmp holds only a bitmap signature and text. These give the
  // missing and the corrupt file the loaders have to handle.
  void SetUp() override {
    tmp.Write("tab1.bmp", BitmapFile(10, 5, Qt::red));
    tmp.Write("tab2.bmp", BitmapFile(12, 6, Qt::green));
    tmp.Write("tab4.bmp", BitmapFile(14, 7, Qt::blue));
    tmp.Write("tab5.bmp", "BM but nothing more");
    tmp.Write("Clockdot.bmp", BitmapFile(3, 3, Qt::black));
  }
  std::string Dir() const { return tmp.Path().substr(0, tmp.Path().size() - 1); }
  TempDir tmp;
};

TEST_F(ImageFiles, RangeAppendsTheFilesThatLoad) {
  TQVCustomImageList list;
  list.LoadFromResourceRange(Dir(), "tab", 1, 5); // 3 missing, 5 corrupt
  EXPECT_EQ(Sizes(list), "10x5 12x6 14x7 ");
  EXPECT_EQ(list.VarWidthS(), "10,12,14,");
  EXPECT_EQ(list.size(), QSize(10, 5)); // AutoSize: the first image's size
  EXPECT_EQ(list.Picture().Image.pixelColor(11, 1), QColor(Qt::green));
  // A range of one number loads only tab4, and it goes after the three images already in the list.
  list.LoadFromResourceRange(Dir(), "tab", 4, 4); // appends, does not clear
  EXPECT_EQ(Sizes(list), "10x5 12x6 14x7 14x7 ");
  list.LoadFromResourceRange(Dir(), "tab", 3, 2); // empty range
  EXPECT_EQ(list.Count(), 4);
}

TEST_F(ImageFiles, ListClearsAndKeepsEveryPosition) {
  TQVCustomImageList list;
  list.LoadFromResourceRange(Dir(), "tab", 1, 1);
  struct Case {
    const char *name;
    std::string names;
    bool prefixed;
    std::string sizes;
  };
  const Case cases[] = {
      {"names in order", "tab4,tab1", false, "14x7 10x5 "},
      {"empty, missing and corrupt names give empty images", "tab2,,tab3,tab5", false,
       "12x6 0x0 0x0 0x0 "},
      {"the control's name in front", "dot,missing", true, "3x3 0x0 "},
      {"one empty name", "", false, "0x0 "},
  };
  // With prefixed set, the object name goes in front of each name, so "dot" reads Clockdot.bmp and
  // "missing" reads a file that does not exist.
  list.setObjectName("Clock");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Unlike the range load, a name that fails still takes its slot as a 0x0 image, so the
    // positions match the names.
    list.LoadFromResourceList(Dir(), c.names, c.prefixed);
    EXPECT_EQ(Sizes(list), c.sizes);
  }
}

} // namespace

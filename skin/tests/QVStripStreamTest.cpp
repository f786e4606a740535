// Tests of the bitmap strip stream header and its number lists.
#include "skin/QVStripStream.h"

#include "foundation/QVStream.h"

#include <gtest/gtest.h>

namespace {
std::string LE32(std::uint32_t v) {
  // Four bytes, least significant first, matching the stream's header fields.
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
} // namespace

TEST(QVStripStream, ReadsHeaderTextsAndPicture) {
  // The header is four 32-bit values: the two text lengths, Count and TransparentColor. The two
  // texts follow back to back, and every remaining byte is the picture.
  const std::string bytes = LE32(9)            // length of WidthS
                            + LE32(6)          // length of HeightS
                            + LE32(3)          // Count
                            + LE32(0x00FF00FF) // TransparentColor
                            + "24,24,30,"
                              "8,8,9," // the two lists
                            + "BMxyz"; // the picture (not decoded here)
  TMemoryStream s;
  s.SetData(bytes);
  const TQVStripData d = ReadStripStream(s);
  EXPECT_EQ(d.WidthS, "24,24,30,");
  EXPECT_EQ(d.HeightS, "8,8,9,");
  EXPECT_EQ(d.Count, 3);
  EXPECT_EQ(d.TransparentColor, 0x00FF00FFu);
  EXPECT_EQ(d.Picture, "BMxyz");
  TMemoryStream again;
  WriteStripStream(again, d);
  // Writing the read data back reproduces the input byte for byte.
  EXPECT_EQ(again.DataString(), bytes);
}

TEST(QVStripStream, BrokenHeadersAreRejected) {
  struct Case {
    const char *name;
    std::string bytes;
    const char *message;
  };
  const Case cases[] = {
      {"short", LE32(0) + LE32(0), "fewer than its 16-byte header"},
      {"negative width text", LE32(0xFFFFFFFF) + LE32(0) + LE32(0) + LE32(0), "do not fit"},
      {"texts beyond the end", LE32(100) + LE32(0) + LE32(1) + LE32(0) + "1,", "do not fit"},
      {"huge lengths", LE32(0x7FFFFFFF) + LE32(0x7FFFFFFF) + LE32(1) + LE32(0), "do not fit"},
      {"negative count", LE32(0) + LE32(0) + LE32(0xFFFFFFFE) + LE32(0), "negative"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream s;
    s.SetData(c.bytes);
    try {
      ReadStripStream(s);
      ADD_FAILURE() << "read";
    } catch (const EQVStripError &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(QVStripStream, NumberLists) {
  struct Case {
    const char *name;
    const char *list;
    int k;
    int expected;
  };
  // Only comma-terminated numbers count, so in "10,20" the 20 is not an item. An index past the
  // end, a bad number, a negative index and an empty list all give 0.
  const Case cases[] = {
      {"first", "10,20,", 0, 10},
      {"second", "10,20,", 1, 20},
      {"beyond", "10,20,", 2, 0},
      {"no final comma", "10,20", 1, 0},
      {"no final comma first", "10,20", 0, 10},
      {"bad number", "10,x,", 1, 0},
      {"negative index", "10,", -1, 0},
      {"empty", "", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StripNumber(c.list, c.k), c.expected);
  }
  // The same rule makes "10,20" hold a single number.
  EXPECT_EQ(StripNumberCount("10,20"), 1);
  EXPECT_EQ(ReplaceStripNumber("10,20,30,", 1, 7), "10,7,30,");
  // Replacing at an index the list lacks leaves it unchanged.
  EXPECT_EQ(ReplaceStripNumber("10,", 3, 7), "10,");
}

// The byte cursor: reads of every width in both byte orders, strings and spans,
// and the sticky error on truncated records.
#include "platform/ByteCursor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvos::ByteCursor;

// A record as the package and bitmap readers meet them, little-endian.
const std::string kRecord("\x2A"                             // u8: 42
                          "\x34\x12"                         // u16: 0x1234
                          "\x78\x56\x34\x12"                 // u32: 0x12345678
                          "\x08\x07\x06\x05\x04\x03\x02\x01" // u64: 0x0102030405060708
                          "\xFE\xFF\xFF\xFF"                 // i32: -2
                          "abc"                              // 3 bytes
                          "name\0"                           // zero-terminated "name"
                          "\x01\x02",                        // 2 bytes left over
                          29);

TEST(ByteCursor, ReadsEveryFieldOfARecord) {
  ByteCursor c(kRecord);
  EXPECT_EQ(c.U8(), 42);
  EXPECT_EQ(c.U16(), 0x1234);
  EXPECT_EQ(c.U32(), 0x12345678u);
  EXPECT_EQ(c.U64(), 0x0102030405060708u);
  EXPECT_EQ(c.I32(), -2);
  EXPECT_EQ(c.Bytes(3), "abc");
  EXPECT_EQ(c.CString(16), "name");
  EXPECT_EQ(c.Remaining(), 2u);
  EXPECT_TRUE(c.Ok());
}

TEST(ByteCursor, BigEndianOrder) {
  const std::string bytes("\x12\x34"          // u16: 0x1234
                          "\x12\x34\x56\x78", // u32: 0x12345678
                          6);
  ByteCursor c(bytes, ByteCursor::Order::BigEndian);
  EXPECT_EQ(c.U16(), 0x1234);
  EXPECT_EQ(c.U32(), 0x12345678u);
  EXPECT_TRUE(c.Ok());
}

// Each truncation of the record fails at the field it cuts, and no later read
// moves the cursor or returns anything but zero.
TEST(ByteCursor, EveryTruncationFailsOnceAndStays) {
  for (std::size_t size = 0; size < kRecord.size() - 2; ++size) {
    SCOPED_TRACE(size);
    ByteCursor c(std::string_view(kRecord).substr(0, size));
    c.U8();
    c.U16();
    c.U32();
    c.U64();
    c.I32();
    c.Bytes(3);
    c.CString(16);
    EXPECT_FALSE(c.Ok());
    const std::size_t stuck = c.Tell();
    EXPECT_LE(stuck, size);
    EXPECT_EQ(c.U8(), 0);
    EXPECT_EQ(c.U32(), 0u);
    EXPECT_EQ(c.Bytes(0), "");
    c.Seek(0);
    EXPECT_EQ(c.Tell(), stuck);
  }
}

TEST(ByteCursor, FailedReadDoesNotMove) {
  const std::string bytes("\x01\x02\x03", 3); // three bytes: no u32
  ByteCursor c(bytes);
  EXPECT_EQ(c.U16(), 0x0201);
  EXPECT_EQ(c.U32(), 0u); // needs 4, has 1
  EXPECT_EQ(c.Tell(), 2u);
  EXPECT_EQ(c.Remaining(), 1u);
  EXPECT_FALSE(c.Ok());
}

struct StringCase {
  const char *name;
  std::string bytes;
  std::size_t maxLength;
  std::string text; // what CString gives
  bool ok;
  std::size_t after; // the position afterwards
};

class ByteCursorStrings : public testing::TestWithParam<StringCase> {};

TEST_P(ByteCursorStrings, CString) {
  ByteCursor c(GetParam().bytes);
  EXPECT_EQ(c.CString(GetParam().maxLength), GetParam().text);
  EXPECT_EQ(c.Ok(), GetParam().ok);
  EXPECT_EQ(c.Tell(), GetParam().after);
}

const StringCase kStrings[] = {
    {"WithinBound", std::string("ab\0cd", 5), 8, "ab", true, 3},
    {"ExactlyAtBound", std::string("abcd\0", 5), 4, "abcd", true, 5},
    {"LongerThanBound", std::string("abcde\0", 6), 4, "", false, 0},
    {"NoZero", "abc", 8, "", false, 0},
    {"EmptyString", std::string("\0x", 2), 0, "", true, 1},
    {"Unbounded", std::string("abc\0", 4), std::string_view::npos, "abc", true, 4},
    {"NothingLeft", "", 8, "", false, 0},
};
INSTANTIATE_TEST_SUITE_P(Strings, ByteCursorStrings, testing::ValuesIn(kStrings),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(ByteCursor, SkipAndSeek) {
  ByteCursor c(kRecord);
  c.Skip(3); // u8, u16
  EXPECT_EQ(c.U32(), 0x12345678u);
  c.Seek(1);
  EXPECT_EQ(c.U16(), 0x1234);
  c.Seek(kRecord.size()); // the end itself is a place to be
  EXPECT_TRUE(c.Ok());
  EXPECT_EQ(c.Remaining(), 0u);
  c.Seek(kRecord.size() + 1);
  EXPECT_FALSE(c.Ok());
  EXPECT_EQ(c.Tell(), kRecord.size());
}

TEST(ByteCursor, SkipPastTheEndFails) {
  ByteCursor c(kRecord);
  c.Skip(kRecord.size() + 1);
  EXPECT_FALSE(c.Ok());
  EXPECT_EQ(c.Tell(), 0u);
}

TEST(ByteCursor, UnsignedOfEveryWidth) {
  const std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9); // 9 bytes
  ByteCursor c(bytes);
  EXPECT_EQ(c.Unsigned(3), 0x030201u);
  EXPECT_EQ(c.Unsigned(5), 0x0807060504u);
  EXPECT_EQ(c.Unsigned(9), 0u); // wider than a number
  EXPECT_FALSE(c.Ok());
}

} // namespace

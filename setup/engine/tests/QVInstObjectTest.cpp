// Installation object records and line splitting.
#include "setup/engine/QVInstObject.h"

#include <gtest/gtest.h>

namespace {

// A layout-2 record, field by field.
const std::string kLayout2 = std::string("\x03"              // Stage 3
                                         "\x09"              // Option 9
                                         "\xFE\xFF\xFF\xFF"  // FileIndex -2
                                         "\x03"              // Action 3
                                         "\x04"              // UndoAction 4
                                         "\x02\x00\x00\x80"  // Value 0x80000002
                                         "\x01"              // Condition 1
                                         "\x78\x56\x34\x12", // Extra 0x12345678
                                         17) +
                             "a\r\nb"; // Lines

// Layout 2 has a 17-byte head in the order listed above, with multibyte fields little-endian, and
// everything after the head becomes Lines. Storing the loaded object must give back the same
// bytes.
TEST(QVInstObjectTest, Layout2RecordFields) {
  const TQVInstallObject o = TQVInstallObject::LoadRecord(kLayout2, true);
  EXPECT_EQ(o.Stage, 3);
  EXPECT_EQ(o.Option, 9);
  EXPECT_EQ(o.FileIndex, -2);
  EXPECT_EQ(o.Action, 3);
  EXPECT_EQ(o.UndoAction, 4);
  EXPECT_EQ(o.Value, 0x80000002u);
  EXPECT_EQ(o.Condition, 1);
  EXPECT_EQ(o.Extra, 0x12345678u);
  EXPECT_EQ(o.Lines, "a\r\nb");
  EXPECT_EQ(o.StoreRecord(), kLayout2);
}

// Stage, Option, FileIndex (4), Action, UndoAction and Value (4) make 1+1+4+1+1+4 = 12 bytes.
// Layout 1 stops there, so Condition and Extra stay zero and Lines begin at byte 12.
TEST(QVInstObjectTest, Layout1HasNoConditionOrExtra) {
  // The same first 12 bytes; what follows is Lines.
  const std::string record = kLayout2.substr(0, 12) + "x";
  const TQVInstallObject o = TQVInstallObject::LoadRecord(record, false);
  EXPECT_EQ(o.Condition, 0);
  EXPECT_EQ(o.Extra, 0u);
  EXPECT_EQ(o.Value, 0x80000002u);
  EXPECT_EQ(o.Lines, "x");
}

// A record shorter than its head throws EQVInstFormatError, and the message names both sizes: 16
// against 17 for layout 2, or 11 against 12 for layout 1.
TEST(QVInstObjectTest, ShortRecordsAreRejectedWithTheirSize) {
  try {
    TQVInstallObject::LoadRecord(kLayout2.substr(0, 16), true);
    FAIL() << "no error";
  } catch (const EQVInstFormatError &e) {
    EXPECT_STREQ(e.what(),
                 "Installation object record of 16 bytes is shorter than its 17-byte head");
  }
  EXPECT_THROW(TQVInstallObject::LoadRecord(kLayout2.substr(0, 11), false), EQVInstFormatError);
}

// SplitLines treats CR LF, a lone LF or a lone CR as a break. It drops only a final break and
// keeps empty lines between others, and JoinLines puts CR LF between lines.
TEST(QVInstObjectTest, LineSplitting) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", {}},
      {"crlf", "a\r\nb", {"a", "b"}},
      {"lf and cr", "a\nb\rc", {"a", "b", "c"}},
      {"final break adds nothing", "a\r\n", {"a"}},
      {"empty middle line kept", "a\r\n\r\nb", {"a", "", "b"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SplitLines(c.text), c.lines) << c.name;
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb");
  // Even though a single final break adds no line, the joined-and-split round trip must keep a
  // trailing empty value line.
  const std::vector<std::string> emptyLast = {"key", "name", ""};
  EXPECT_EQ(SplitLines(JoinLines(emptyLast)), emptyLast) << "an empty value line survives";
}

} // namespace

// Version bounds, the newer-file rule and packed file dates.
#include "setup/engine/QVInstFileInfo.h"

#include "setup/engine/tests/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Option 11 compares only major and minor with the bounds, ignoring release and build, and minor
// 12 counts as twelve, so 2.12 lies inside. Option 12 also checks the build, and any other option
// accepts every version.
TEST(QVInstFileInfoTest, VersionBounds) {
  struct Case {
    const char *name, *version;
    int option;
    bool match;
  } cases[] = {
      {"2.5 inside 2.0 to 2.999", "2.5.0.0", 11, true},
      {"3.0 above 2.999", "3.0.0.0", 11, false},
      {"2.12 counts as 2.12", "2.12.0.0", 11, true},
      {"1.9 below", "1.9.0.0", 11, false},
      {"release ignored", "2.5.77.0", 11, true},
      {"option 12 build inside", "2.5.0.500", 12, true},
      {"any other option takes all", "9.0.0.0", 0, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(VersionInBounds(TextToVersion(c.version), TextToVersion("2.0.0.0"),
                              TextToVersion("2.999.999.999"), c.option),
              c.match)
        << c.name;
  // Build 1000 is above the upper bound's 999, so option 12 refuses 2.5.0.1000.
  EXPECT_FALSE(VersionInBounds(TextToVersion("2.5.0.1000"), TextToVersion("2.0.0.0"),
                               TextToVersion("2.999.0.999"), 12));
}

// Versions decide over dates, and an equal version and build counts as newer. Without a new
// version the dates decide, and when nothing is known the new file counts as newer.
TEST(QVInstFileInfoTest, NewerRule) {
  const std::uint32_t older = PackFileDate(1600000000), later = PackFileDate(1700000000);
  struct Case {
    const char *name, *newVersion;
    std::uint32_t newDate;
    const char *oldVersion;
    std::uint32_t oldDate;
    bool newer;
  } cases[] = {
      {"higher version", "3.7.0.0", older, "3.12.0.0", later, true},
      {"lower version despite date", "3.12.0.0", later, "3.7.0.0", older, false},
      {"same version higher build", "3.7.0.5", 0, "3.7.0.4", 0, true},
      {"same version same build", "3.7.0.4", 0, "3.7.0.4", 0, true},
      {"same version lower build", "3.7.0.3", 0, "3.7.0.4", 0, false},
      {"unknown version, later date", "", later, "3.7", older, true},
      {"unknown version, older date", "", older, "", later, false},
      {"nothing known", "", 0, "", 0, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(
        IsNewerFile(TextToVersion(c.newVersion), c.newDate, TextToVersion(c.oldVersion), c.oldDate),
        c.newer)
        << c.name;
}

TEST(QVInstFileInfoTest, PackedDatesRoundTripToTwoSeconds) {
  TempDir dir;
  const std::string file = dir.Write("f", "x");
  // Packing keeps seconds in steps of two, so 1700000001 comes back as 1700000000; setting and
  // then reading the file's date gives the same packed value.
  const std::uint32_t packed = PackFileDate(1700000001);
  ASSERT_TRUE(SetFileDatePacked(file, packed));
  EXPECT_EQ(FileAgePacked(file), packed);
  EXPECT_EQ(UnpackFileDate(packed), 1700000000); // seconds are kept in steps of two
  // A missing file reads as 0, and a packed 0 unpacks to -1 and formats as an empty string.
  EXPECT_EQ(FileAgePacked(dir.File("missing")), 0u);
  EXPECT_EQ(UnpackFileDate(0), -1);
  EXPECT_EQ(UnpackFileDate(0xFFFFFFFF), -1); // month 15 does not exist
  EXPECT_EQ(FormatPackedDate(0), "");
}

} // namespace

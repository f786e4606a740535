// The package-offset slot of the setup program.
#include "setup/engine/QVPackageOffset.h"

#include "platform/Folders.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// The test program's own file is read as bytes, so the slot is searched for in a real image.
std::string OwnImage() {
  std::ifstream in(qvos::ExecutablePath(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The unchanged program holds exactly one slot, set to QVNoPackage. Writes go to the copied
// string, not to the file on disk.
TEST(QVPackageOffsetTest, ThisProgramCarriesOneEmptySlot) {
  EXPECT_EQ(PackageOffset(), QVNoPackage);
  std::string image = OwnImage();
  std::uint32_t offset = 0;
  ASSERT_TRUE(ReadPackageOffset(image, offset));
  EXPECT_EQ(offset, QVNoPackage);
  ASSERT_TRUE(WritePackageOffset(image, 0x01020304));
  ASSERT_TRUE(ReadPackageOffset(image, offset));
  EXPECT_EQ(offset, 0x01020304u);
}

TEST(QVPackageOffsetTest, ImagesWithoutOrWithTwoMarks) {
  std::string none = "no mark here";
  EXPECT_FALSE(WritePackageOffset(none, 1));
  std::size_t at = 0;
  const std::string image = OwnImage();
  ASSERT_TRUE(FindPackageOffsetSlot(image, at));
  // The mark is the 16 bytes before the slot plus the 4-byte slot. A copy of it appearing twice
  // makes the write refuse, and a mark cut to 18 bytes has no full slot to read.
  const std::string mark = image.substr(at - 16, 20);
  std::string twice = mark + "...." + mark;
  EXPECT_FALSE(WritePackageOffset(twice, 1)); // which one would be ours?
  std::string cut = mark.substr(0, 18);
  std::uint32_t offset = 0;
  EXPECT_FALSE(ReadPackageOffset(cut, offset));
}

} // namespace

// The skins of a real program directory and the rules of deleting one.
#include "organizer/core/SkinChoice.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The folder mixes real skins, whatever the case of their extension, with names that only look
// like skins: "notes.dat", a bare "pwr" with no dot, "x.pwrx" and a directory called "folder.pwr".
// Only the three regular ".pwr" files are expected, in the order autumn, Blue, default, which a
// case-sensitive sort would not give.
TEST(SkinChoice, TheSkinFilesOfTheProgramDirectorySortedWithoutRegardToCase) {
  TempDir dir;
  for (const char *name : {"default.pwr", "Blue.PWR", "autumn.pwr", "notes.dat", "pwr", "x.pwrx"})
    dir.Write(name, "x");
  std::filesystem::create_directory(dir.File("folder.pwr"));
  EXPECT_EQ(FindSkinFiles(dir.Path()),
            (std::vector<std::string>{"autumn.pwr", "Blue.PWR", "default.pwr"}));
  // A folder that does not exist gives an empty list, not a failure.
  EXPECT_TRUE(FindSkinFiles(dir.Path() + "missing/").empty());
}

TEST(SkinChoice, TheDefaultSkinAndTheSkinInUseAreNotDeleted) {
  struct Case {
    const char *name, *skin, *inUse;
    TPwSkinDeletion expected;
  };
  // The default skin is refused in any case of its name, and that reason wins even when it is also
  // the skin in use. The in-use check also ignores case, as "Blue.pwr" against "BLUE.PWR" shows.
  const Case cases[] = {
      {"the default skin", "default.pwr", "blue.pwr", TPwSkinDeletion::DefaultSkin},
      {"the default skin in capitals", "DEFAULT.PWR", "blue.pwr", TPwSkinDeletion::DefaultSkin},
      {"the default skin in use", "default.pwr", "default.pwr", TPwSkinDeletion::DefaultSkin},
      {"the skin in use, another case", "Blue.pwr", "BLUE.PWR", TPwSkinDeletion::SkinInUse},
      {"another skin", "autumn.pwr", "blue.pwr", TPwSkinDeletion::Allowed},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SkinDeletion(c.skin, c.inUse), c.expected) << c.name;
}

TEST(SkinChoice, DeletingRemovesTheFileAndSaysWhenItCannot) {
  TempDir dir;
  dir.Write("autumn.pwr", "x");
  EXPECT_TRUE(DeleteSkinFile(dir.Path(), "autumn.pwr"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("autumn.pwr")));
  // A second delete of the same name returns false because the file is already gone.
  EXPECT_FALSE(DeleteSkinFile(dir.Path(), "autumn.pwr")) << "gone already";
}

} // namespace

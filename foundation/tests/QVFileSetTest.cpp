// Files replaced together: a set where some files do not exist yet, a writer
// that fails half-way, and what a crash leaves, undone or finished.
#include "foundation/QVFileSet.h"

#include "foundation/QVFiles.h"
#include "testsupport/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// New copies are written beside each target with the first suffix and old contents are kept with
// the second, as the recovery test builds them by hand.
const TFileSetSuffixes kSuffixes{".rsnew", ".rsold"};

// Three targets: "a" and "b" exist, "c" does not yet.
struct TThreeFiles {
  TempDir dir;
  std::vector<std::string> targets{dir.File("a"), dir.File("b"), dir.File("c")};
  // Only a and b are written, so c stays absent and every test also covers a target that is
  // created rather than replaced.
  TThreeFiles() {
    dir.Write("a", "old a");
    dir.Write("b", "old b");
  }
  // Each target shows as "name=contents " with "-" for a missing file, so one string comparison
  // covers all three, trailing space included.
  std::string State() const {
    std::string state;
    for (const char *name : {"a", "b", "c"})
      state += std::string(name) + "=" +
               (std::filesystem::exists(dir.File(name)) ? dir.Read(name) : "-") + " ";
    return state;
  }
  // The targets have one-letter names, so any longer name is a side file such as a ".rsnew",
  // ".rsold" or ".tmp" copy that should not be left.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> left;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path())) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 1) left.push_back(name);
    }
    return left;
  }
};

} // namespace

TEST(QVFileSet, ReplacesEveryFileAndMakesTheMissingOnes) {
  TThreeFiles files;
  // The writer is called with the index of a target and the path of the fresh copy it must fill.
  ReplaceFilesTogether(files.targets, kSuffixes, [&](std::size_t index, const std::string &fresh) {
    WriteFileSafely(fresh, "new " + NameOfPath(files.targets[index]));
  });
  EXPECT_EQ(files.State(), "a=new a b=new b c=new c ");
  EXPECT_TRUE(files.Leftovers().empty());
}

TEST(QVFileSet, AWriterThatFailsChangesNothing) {
  TThreeFiles files;
  // The writer fills a and b, then throws at index 2; the exception passes out of
  // ReplaceFilesTogether unchanged.
  EXPECT_THROW(ReplaceFilesTogether(files.targets, kSuffixes,
                                    [](std::size_t index, const std::string &fresh) {
                                      if (index == 2) throw std::runtime_error("disk full");
                                      WriteFileSafely(fresh, "new");
                                    }),
               std::runtime_error);
  // a and b keep their old contents and c is still not created, so the failed set leaves no trace.
  EXPECT_EQ(files.State(), "a=old a b=old b c=- ");
  EXPECT_TRUE(files.Leftovers().empty());
}

// What a crash leaves, by hand: the first `replaced` targets replaced with
// their old state kept, the others' new copies waiting beside them.
TEST(QVFileSet, RecoveryPutsBackOrCompletes) {
  struct Case {
    const char *name;
    std::size_t replaced;
    TFileSetRecovery outcome;
    const char *state;
  };
  const Case cases[] = {
      {"cut off before any rename", 0, TFileSetRecovery::Nothing, "a=old a b=old b c=- "},
      {"cut off after two renames", 2, TFileSetRecovery::PutBack, "a=old a b=old b c=- "},
      {"cut off before removing the kept copies", 3, TFileSetRecovery::Completed,
       "a=new a b=new b c=new c "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TThreeFiles files;
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string name = std::string(1, char('a' + i));
      // A replaced target gets its old contents in ".rsold", or an empty ".rsold.absent" marker
      // when it did not exist, and then its new contents; the rest get only a ".rsnew" copy.
      if (i < c.replaced) {
        if (std::filesystem::exists(files.dir.File(name)))
          files.dir.Write(name + ".rsold", files.dir.Read(name));
        else
          files.dir.Write(name + ".rsold.absent", "");
        files.dir.Write(name, "new " + name);
      } else {
        files.dir.Write(name + ".rsnew", "new " + name);
      }
    }
    // A half-written temporary must be swept away too, whatever the outcome.
    files.dir.Write("b.rsnew1.tmp", "half a write");
    // With 0 renames only new copies exist and are discarded (Nothing); with 2 the old state is
    // put back; with all 3 done the set is finished instead.
    EXPECT_EQ(RecoverFileSet(files.targets, kSuffixes), c.outcome);
    EXPECT_EQ(files.State(), c.state);
    EXPECT_TRUE(files.Leftovers().empty());
    // A second recovery finds nothing left to do, so recovery can be run again safely after it was
    // itself cut short.
    EXPECT_EQ(RecoverFileSet(files.targets, kSuffixes), TFileSetRecovery::Nothing);
  }
}

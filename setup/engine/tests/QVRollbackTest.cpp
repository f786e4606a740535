// Setting aside what single actions replace, move or delete, and giving it
// back: each case runs one action between Before and Restore and finds the
// files and registry as they were.
#include "setup/engine/QVRollback.h"

#include "setup/engine/QVInstActions.h"
#include "setup/engine/QVInstObject.h"
#include "setup/engine/tests/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Each case snapshots the file tree and the registry, sets aside what one action touches, runs the
// action, restores and compares. All cases share one home, so each one must leave it exactly as it
// found it.
TEST(QVRollbackTest, EachActionIsGivenBack) {
  EngineHome home;
  const std::string r = home.Root();
  home.Write("p/settings.ini", "[Main]\r\nKey=old\r\n");
  home.Write("p/new", "new name's old bytes");
  home.Write("p/old", "old name's bytes");
  home.Write("p/src", "installed bytes");
  home.Write("elsewhere/target", "not ours");
  // The link points outside p. This lets file_over_a_link show that Restore brings back the link
  // itself and that its target is never written.
  fs::create_symlink(r + "elsewhere/target", r + "p/link");
  {
    TQVRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey("\\Software\\Kept", true);
    reg.WriteInteger("Count", 7);
  }
  const struct {
    const char *name;
    int action, option;
    std::uint32_t value;
    std::int32_t fileIndex;
    std::string lines;
    const char *kept; // Describe() of what was set aside
  } cases[] = {
      {"profile_entry", 18, 27, 0, 0, "Main\r\nKey\r\nnew\r\n" + r + "p/settings.ini", "file "},
      {"move_over_a_file", 7, 0, 0, 0, r + "p/new\r\n" + r + "p/old", "file "},
      {"file_over_a_link", 3, 0, 0, -1, r + "p/link\r\n" + r + "p/src", "file "},
      {"new_file", 3, 0, 0, -1, r + "p/fresh\r\n" + r + "p/src", "new file "},
      {"delete_a_file", 4, 0, 0, 0, r + "p/old", "file "},
      {"value_over_a_value", 15, 16, HKEY_CURRENT_USER, 0, "Software\\Kept\r\nCount\r\n9",
       "value "},
      {"new_value", 15, 14, HKEY_CURRENT_USER, 0, "Software\\Kept\r\nName\r\nx", "new value "},
      {"new_folder", 1, 0, 0, 0, r + "p/x/y/", "folder "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tree = FileTree(r), registry = RegistryTree();
    TQVInstallObject o;
    o.Action = static_cast<std::uint8_t>(c.action);
    o.Option = static_cast<std::uint8_t>(c.option);
    o.Value = c.value;
    o.FileIndex = c.fileIndex;
    o.Lines = c.lines;
    TQVRollback rollback;
    rollback.Before(o);
    ASSERT_FALSE(rollback.Describe().empty());
    // The first entry of Describe must begin with the kind of thing set aside, with "new" when
    // nothing existed before the action.
    EXPECT_EQ(rollback.Describe().front().rfind(c.kept, 0), 0u) << rollback.Describe().front();
    if (c.action == 1) // the folder action makes the folder and its parents
      fs::create_directories(r + "p/x/y");
    else
      ASSERT_TRUE(RunInstallAction(c.action, o, {}));
    // A case whose action changed nothing would prove nothing about Restore, so the trees must
    // differ first.
    EXPECT_NE(FileTree(r) + RegistryTree(), tree + registry) << "the action changed nothing";
    EXPECT_TRUE(rollback.Restore({})) << rollback.Problems.front();
    // After Restore, every file, link and value must match the snapshot taken before Before.
    EXPECT_EQ(FileTree(r), tree);
    EXPECT_EQ(RegistryTree(), registry);
  }
  EXPECT_EQ(home.Dir().Read("elsewhere/target"), "not ours");
}

// Commit keeps the action's result and drops the copy that Before set aside, so only f and src
// stay in p.
TEST(QVRollbackTest, CommitDropsTheKeptFiles) {
  EngineHome home;
  const std::string r = home.Root();
  home.Write("p/f", "old");
  home.Write("p/src", "new");
  TQVInstallObject o;
  o.Action = 3;
  o.FileIndex = -1;
  o.Lines = r + "p/f\r\n" + r + "p/src";
  TQVRollback rollback;
  rollback.Before(o);
  ASSERT_TRUE(RunInstallAction(3, o, {}));
  rollback.Commit();
  EXPECT_EQ(home.Dir().Read("p/f"), "new");
  std::size_t files = 0;
  for (const auto &e : fs::directory_iterator(r + "p")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2u) << "only f and src remain";
}

} // namespace

// Undo lists and uninstall logs: the header, reverse order, failed undo
// actions kept, the Run clean-up and the log deleting itself.
#include "setup/engine/QVUndoList.h"

#include "foundation/QVRStream.h"
#include "foundation/QVStream.h"
#include "platform/Autostart.h"
#include "setup/engine/QVInstDump.h"
#include "setup/engine/tests/EngineTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Builds one log item from its stage, undo action and text; the tests below set only these three
// fields.
TQVInstallObject Obj(std::uint8_t stage, std::uint8_t undoAction, std::string lines) {
  TQVInstallObject o;
  o.Stage = stage;
  o.UndoAction = undoAction;
  o.Lines = std::move(lines);
  return o;
}

// TQVUndoHeader::Store gives a fixed 1552-byte record with each value at a fixed offset, and Load
// accepts only that exact length.
TEST(QVUndoHeaderTest, FieldOffsets) {
  TQVUndoHeader h;
  h.Revision = 0;
  h.AppName = "Penwick";
  h.LogPath = "/l.ui2";
  h.Flags = 6;
  const std::string r = h.Store();
  ASSERT_EQ(r.size(), 1552u);
  EXPECT_EQ(r.substr(0, 4), std::string("\xE5\x07\x00\x00", 4)); // format 2021
  EXPECT_EQ(r[4], 9);                                            // revision 0 written as 9
  // Strings are stored as a length byte followed by the characters, so "Penwick" takes 8 bytes and
  // starts with 7.
  EXPECT_EQ(r.substr(8, 8), "\x07Penwick");                      // appname
  EXPECT_EQ(r.substr(1288, 7), "\x06/l.ui2");                    // log path
  EXPECT_EQ(r[1544], 6);                                         // flags
  EXPECT_EQ(TQVUndoHeader::Load(r).LogPath, "/l.ui2");
  // One trailing byte is enough for Load to reject the record, because the size must be exactly
  // 1552.
  EXPECT_THROW(TQVUndoHeader::Load(r + "x"), EQVInstFormatError);
}

class QVUndoListTest : public ::testing::Test {
protected:
  EngineHome home;
  std::string R(const std::string &rel) { return home.Root() + rel; }
};

TEST_F(QVUndoListTest, LogRoundTripAndCorruptLogs) {
  TQVUndoList log;
  log.UHeader.AppName = "Penwick";
  log.UHeader.InstallDir = "<pf>P/";
  log.TaggedText = "<clean dirs><install>data</clean dirs>";
  log.Items.push_back(Obj(3, 4, "/x"));
  log.SaveToFile(R("p.ui2"));
  TQVUndoList back;
  back.LoadFromFile(R("p.ui2"), true);
  EXPECT_EQ(back.UHeader.AppName, "Penwick");
  // The test expects <pf> to expand to the programs/ folder of the private home.
  EXPECT_EQ(InstallGlobals().Install, R("programs/P/")) << "reading the header sets the macros";
  // The section is the raw text between the opening and closing tag, so the inner <install> tag
  // comes back unexpanded.
  EXPECT_EQ(back.TaggedSection("clean dirs"), "<install>data");
  // The 23 characters end at the first digit of the format number, so only the dump's title and
  // the start of its format line are pinned.
  EXPECT_EQ(DumpLog(back).substr(0, 23), "uninstall log\nformat: 2");
  ASSERT_EQ(back.Count(), 1);

  const std::string bytes = home.Dir().Read("p.ui2");
  std::string wrongSize = bytes;
  // 1552 is 0x610, so raising the low byte of the little-endian size from 0x10 to 0x11 declares
  // 1553 bytes while the stored data stays the same.
  wrongSize[12] = 0x11; // header entry of 1553 bytes (directory record 0, size field)
  struct Case {
    const char *name;
    std::string data;
    const char *message;
  } cases[] = {
      {"cut in the directory", bytes.substr(0, 20),
       "No container at offset 0: header or directory cut short"},
      {"header size", wrongSize,
       "Log header (entry 0) of kind 9 and 1553 bytes where a stored header of 1552 bytes was "
       "expected"},
      {"only one entry",
       bytes.substr(0, 4) + std::string("\x01\x00\x00\x00", 4) + bytes.substr(8, 8) +
           bytes.substr(32, 1552),
       "Uninstall log with 1 entries where at least 2 are needed"},
  };
  // Each damaged file goes through the same load; reaching ADD_FAILURE means the damage went
  // unnoticed, and otherwise the exact message is compared.
  for (const Case &c : cases) {
    home.Write("bad.ui2", c.data);
    TQVUndoList bad;
    try {
      bad.LoadFromFile(R("bad.ui2"), true);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const EQVInstFormatError &e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
  TQVUndoList missing;
  // A missing file is reported with the same exception type as a damaged one, also when the second
  // argument is false.
  EXPECT_THROW(missing.LoadFromFile(R("missing.ui2"), false), EQVInstFormatError);
}

TEST_F(QVUndoListTest, ReverseOrderKeepsFailuresAndDeletesTheLog) {
  fs::create_directories(R("inst/sub"));
  home.Write("inst/sub/f", "f");
  home.Write("inst/stay", "s");
  TQVUndoList log;
  log.UHeader.LogPath = R("inst/p.ui2");
  // Items are undone from last to first, so the "<logname>" item runs first and the log is gone
  // before any folder is tried.
  log.Items = {Obj(2, 2, R("inst")),
               Obj(2, 2, R("inst/sub")),
               Obj(3, 4, R("inst/sub/f")),
               Obj(3, 0, "no undo"),
               Obj(3, 2, R("inst/not-empty-dir-missing")),
               Obj(3, 4, "<logname>")};
  log.SaveToFile(R("inst/p.ui2"));
  TQVUndoList run;
  std::vector<std::string> progress;
  run.OnProgress = [&](TQVCustomUIList &, int stage, const std::string &text, int percent) {
    progress.push_back(std::to_string(stage) + " " + text + " " + std::to_string(percent));
  };
  run.LoadFromFile(R("inst/p.ui2"), true);
  // Loading may report progress as well; clearing here keeps only what Undo reports.
  progress.clear();
  EXPECT_FALSE(run.Undo(true)) << "the first object's undo fails: inst still holds a file";
  EXPECT_FALSE(fs::exists(R("inst/p.ui2")));
  EXPECT_FALSE(fs::exists(R("inst/sub"))) << "files go before their folders";
  EXPECT_TRUE(fs::exists(R("inst/stay")));
  // The test expects the two failed items to stay in their original order, while the item with
  // undo action 0 and the items that succeeded are dropped.
  ASSERT_EQ(run.Count(), 2);
  EXPECT_EQ(run.Items[0].Lines, R("inst"));
  EXPECT_EQ(run.Items[1].Lines, R("inst/not-empty-dir-missing"));
  // Seven reports fit one opening report at 0 percent plus one per item, with the percent rounded
  // from done/6*100, so the first item gives 17 and the last 100.
  ASSERT_EQ(progress.size(), 7u);
  EXPECT_EQ(progress[0], "6  0");
  EXPECT_EQ(progress[1], "3 " + R("inst/p.ui2") + " 17");
  EXPECT_EQ(progress[6], "2 " + R("inst") + " 100");
}

TEST_F(QVUndoListTest, RunValuesOfRemovedFilesGoFirst) {
  ASSERT_TRUE(qvos::AutostartWrite("Penwick", "\"" + R("inst/penwick") + "\" /A"));
  ASSERT_TRUE(qvos::AutostartWrite("Other", "/usr/bin/other"));
  TQVUndoList log;
  // The path is in upper case and lacks the quotes and the /A argument of the stored value, yet
  // its entry must go, so the match is expected to ignore case and the rest of the command line.
  log.Items = {Obj(3, 4, R("INST/PENWICK"))};
  EXPECT_TRUE(log.Undo(true));
  EXPECT_EQ(qvos::AutostartNames(), std::vector<std::string>{"Other"});
  TQVUndoList quiet;
  quiet.Items = {Obj(3, 4, "/other/usr/bin/other")};
  // With Undo(false) and a path that only ends like the other program's command, the "Other" entry
  // must stay.
  EXPECT_TRUE(quiet.Undo(false));
  EXPECT_EQ(qvos::AutostartNames(), std::vector<std::string>{"Other"});
}

} // namespace

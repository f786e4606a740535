// Tests of skin file reading: versions, raw entries, cover areas with their
// carried files, hostile counts, and the application skin stream.
#include "skin/QVSkinFile.h"

#include "foundation/QVRStream.h"
#include "foundation/QVStream.h"
#include "skin/tests/SkinFileMaker.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(QVSkinFile, VersionsAndBase) {
  struct Case {
    const char *name;
    std::uint32_t signature;
    bool opens;
    int version, base;
  };
  // In the tests the low half of the signature is the version. Versions 5 and 11 open, with Base 0
  // and 2, while 6 and a container of the kind with low half 1 are refused.
  const Case cases[] = {
      {"version 5", 0x56510005, true, 5, 0},
      {"version 11", 0x5651000B, true, 11, 2},
      {"version 6", 0x56510006, false, 0, 0},
      {"container of another kind", 0x56510001, false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TSkinMaker m;
    m.Version = c.signature;
    m.Set(0, "x");
    TMemoryStream s;
    s.SetData(m.Build());
    TQVSkinFile skin;
    ASSERT_EQ(skin.Open(s), c.opens);
    if (c.opens) {
      EXPECT_EQ(skin.Version(), c.version);
      EXPECT_EQ(skin.Base(), c.base);
    }
  }
  TQVSkinFile missing;
  // A missing path and bytes that are no container both make Open return false rather than throw.
  EXPECT_FALSE(missing.Open("/nonexistent/skin.pwr"));
  TMemoryStream garbage;
  garbage.SetData("not a container at all");
  TQVSkinFile bad;
  EXPECT_FALSE(bad.Open(garbage));
}

TEST(QVSkinFile, RawEntriesNameTheirFault) {
  TSkinMaker m;
  m.Set(0, TSkinMaker::Raw32(-7));
  m.Set(1, "ab");
  TMemoryStream s;
  s.SetData(m.Build());
  TQVSkinFile skin;
  ASSERT_TRUE(skin.Open(s));
  // Raw32 stores -7 as four little-endian two's-complement bytes, which ReadInt32 turns back into
  // -7.
  EXPECT_EQ(skin.ReadInt32(0), -7);
  try {
    skin.ReadInt32(1);
    ADD_FAILURE();
  } catch (const EQVSkinError &e) {
    // ReadInt32 requires exactly 4 bytes, and its message names both the entry and the size it
    // found.
    EXPECT_STREQ(e.what(), "Skin entry 1 holds 2 bytes, not 4");
  }
  try {
    skin.ReadInt32(5);
    ADD_FAILURE();
  } catch (const EQVSkinError &e) {
    EXPECT_STREQ(e.what(), "Skin entry 5 is missing");
  }
  // ReadText does not throw for a missing entry: it returns an empty string.
  EXPECT_EQ(skin.ReadText(9), ""); // unreadable text: empty
  EXPECT_EQ(skin.ReadText(1), "ab");
}

namespace {
// A version-11 skin whose cover table holds the given areas (rect, ext, payload).
struct TArea {
  // rect is a 16-byte Rect, hint, url and ext are stored as kind-3 entries, and payload as kind
  // -4.
  std::string rect, hint, url, ext, payload;
};
// With b = 2, entry b+131 holds a fixed number, b+132 About, and b+133 the area count. Each area
// takes five entries from b+134, so area 1 starts at 141. A storedCount of 0 or more replaces the
// real count.
std::string CoverSkin(const std::vector<TArea> &areas, int about = 1, bool appSkin = false,
                      std::int32_t storedCount = -1) {
  TSkinMaker m;
  const int b = 2;
  m.Set(b + 131, TSkinMaker::Raw32(0x123456));
  m.Set(b + 132, TSkinMaker::Raw32(about));
  m.Set(b + 133, TSkinMaker::Raw32(storedCount >= 0 ? storedCount : std::int32_t(areas.size())));
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const int at = b + 134 + 5 * int(i);
    m.Set(at, areas[i].rect);
    m.Set(at + 1, areas[i].hint, 3);
    m.Set(at + 2, areas[i].url, 3);
    m.Set(at + 3, areas[i].ext, 3);
    m.Set(at + 4, areas[i].payload, -4);
  }
  if (appSkin)
    m.Set(b + 134 + 5 * int(areas.size()), MakeAppSkin({"imagescount=0", "formscount=0"}, {}, {}),
          -5);
  // The table head must be complete even with no areas. Build fills the unset indexes with empty
  // entries.
  if (m.Count < b + 134) m.Count = b + 134;
  return m.Build();
}
} // namespace

// Each payload goes to <folder>SkinFiles/<skin name without .pwr>/<name><index><ext>. An area
// without ext gets no file. The zero-width area 1 still gets one.
TEST(QVSkinFile, CoverAreasExtractTheirFilesOnce) {
  TempDir dir;
  const std::string skinPath = dir.Write(
      "x.pwr",
      CoverSkin({{TSkinMaker::Rect(1, 2, 30, 40), "First", "http://a/", ".ext", "one"},
                 {TSkinMaker::Rect(10, 10, 10, 40), "Empty", "", ".ext", "two"},
                 {TSkinMaker::Rect(5, 5, 9, 9), "Link only", "http://b/", "", "ignored"}}));
  TQVSkinFile skin;
  ASSERT_TRUE(skin.Open(skinPath));
  TSkinCoverAreas areas = ReadCoverAreas(skin, dir.Path(), "x.pwr");
  ASSERT_EQ(areas.Areas.size(), 3u);
  EXPECT_EQ(areas.About, 1);
  EXPECT_EQ(areas.Areas[0].Rect, (TRect{1, 2, 30, 40}));
  EXPECT_EQ(areas.Areas[0].Hint, "First");
  EXPECT_EQ(areas.Areas[0].Url, "http://a/");
  EXPECT_EQ(areas.Areas[0].FilePath, dir.Path() + "SkinFiles/x/x0.ext");
  EXPECT_EQ(areas.Areas[1].FilePath, dir.Path() + "SkinFiles/x/x1.ext");
  EXPECT_EQ(areas.Areas[2].FilePath, "");
  EXPECT_EQ(dir.Read("SkinFiles/x/x0.ext"), "one");
  EXPECT_EQ(dir.Read("SkinFiles/x/x1.ext"), "two");
  // A second load leaves existing files alone.
  dir.Write("SkinFiles/x/x0.ext", "edited by the user");
  // The second read finds x0.ext already present and does not overwrite the user's edit.
  ReadCoverAreas(skin, dir.Path(), "x.pwr");
  EXPECT_EQ(dir.Read("SkinFiles/x/x0.ext"), "edited by the user");
}

// A program folder the user may not write: files carried there already are
// used from there; the others go to the data folder, and nothing is written
// into the program folder.
TEST(QVSkinFile, CoverAreaFilesMissingFromTheProgramFolderGoToTheDataFolder) {
  TempDir program, data;
  const std::string skinPath = program.Write(
      "x.pwr", CoverSkin({{TSkinMaker::Rect(1, 2, 30, 40), "First", "", ".htm", "one"},
                          {TSkinMaker::Rect(1, 2, 30, 40), "Second", "", ".htm", "two"}}));
  std::filesystem::create_directories(program.Path() + "SkinFiles/x");
  program.Write("SkinFiles/x/x0.htm", "installed");
  TQVSkinFile skin;
  ASSERT_TRUE(skin.Open(skinPath));
  // Areas whose file is already in the program folder use it from there. The missing x1 is written
  // under the data folder with the same relative path.
  TSkinCoverAreas areas = ReadCoverAreas(skin, program.Path(), "x.pwr", data.Path());
  ASSERT_EQ(areas.Areas.size(), 2u);
  EXPECT_EQ(areas.Areas[0].FilePath, program.Path() + "SkinFiles/x/x0.htm");
  EXPECT_EQ(areas.Areas[1].FilePath, data.Path() + "SkinFiles/x/x1.htm");
  EXPECT_EQ(program.Read("SkinFiles/x/x0.htm"), "installed");
  EXPECT_EQ(data.Read("SkinFiles/x/x1.htm"), "two");
  // Nothing new is written into the program folder.
  EXPECT_FALSE(std::filesystem::exists(program.Path() + "SkinFiles/x/x1.htm"));
}

TEST(QVSkinFile, CoverTableEdges) {
  struct Case {
    const char *name;
    std::string bytes;
    std::size_t areas;
    int appSkin; // expected AppSkinIndex
  };
  // A stored count larger than the entries can hold, or negative, yields no areas. Stored 3 with
  // one area written yields just the one area.
  const Case cases[] = {
      {"exactly B+134 entries, N 0", CoverSkin({}), 0, -1},
      {"N 0 with an application skin", CoverSkin({}, 1, true), 0, 136},
      // A count the file cannot hold makes no areas and no allocation.
      {"hostile count", CoverSkin({}, 1, false, 0x7FFFFFFF), 0, -1},
      {"negative count", CoverSkin({}, 1, false, 0x80000000), 0, -1},
      {"count beyond the entries",
       CoverSkin({{TSkinMaker::Rect(0, 0, 5, 5), "h", "u", "", ""}}, 1, false, 3), 1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream s;
    s.SetData(c.bytes);
    TQVSkinFile skin;
    ASSERT_TRUE(skin.Open(s));
    EXPECT_TRUE(skin.HasCoverTable());
    EXPECT_EQ(ReadCoverAreas(skin, "/nonexistent/", "x.pwr").Areas.size(), c.areas);
    EXPECT_EQ(skin.AppSkinIndex(), c.appSkin);
  }
  // A version-5 file has no cover table however many entries it has.
  TSkinMaker v5;
  // Entry 200 lies beyond where a version-11 table starts, yet HasCoverTable is false: the table
  // depends on the version, not on the number of entries.
  v5.Version = 0x56510005;
  v5.Set(200, "x");
  TMemoryStream s;
  s.SetData(v5.Build());
  TQVSkinFile skin;
  ASSERT_TRUE(skin.Open(s));
  EXPECT_FALSE(skin.HasCoverTable());
  EXPECT_TRUE(ReadCoverAreas(skin, "/", "x.pwr").Areas.empty());
}

TEST(QVSkinFile, BrokenAreaIsSkippedAndTheNextLoads) {
  TempDir dir;
  // Area 0's rectangle is 3 bytes; area 1 is whole.
  const std::string bytes = CoverSkin(
      {{"abc", "Bad", "", "", ""}, {TSkinMaker::Rect(1, 1, 9, 9), "Good", "http://g/", "", ""}});
  TMemoryStream s;
  s.SetData(bytes);
  TQVSkinFile skin;
  ASSERT_TRUE(skin.Open(s));
  const TSkinCoverAreas areas = ReadCoverAreas(skin, dir.Path(), "x.pwr");
  ASSERT_EQ(areas.Areas.size(), 2u);
  EXPECT_EQ(areas.Areas[0].Hint, "");
  EXPECT_EQ(areas.Areas[1].Hint, "Good");
}

TEST(QVSkinFile, AppSkinStream) {
  const std::string stream =
      MakeAppSkin({"name=Test", "imagescount=1", "formscount=2"}, {MakeStrip({{4, 2}}, {0xFF0000})},
                  {"ClockForm\r\nobject A: TX\r\nend\r\n", "Other\nline"});
  TMemoryStream s;
  s.SetData(stream);
  const TAppSkinStreamData d = ReadAppSkinStream(s);
  EXPECT_EQ(d.SkinInfo.size(), 3u);
  ASSERT_EQ(d.ImageLists.size(), 1u);
  // The strip's WidthS text is passed through as stored, trailing comma included.
  EXPECT_EQ(d.ImageLists[0].WidthS, "4,");
  ASSERT_EQ(d.Forms.size(), 2u);
  // The first line of each form text is its name, and the remaining lines form its body, whether
  // they end in CRLF or in LF alone.
  EXPECT_EQ(d.Forms[0].Name, "ClockForm");
  EXPECT_EQ(d.Forms[0].Lines, (std::vector<std::string>{"object A: TX", "end"}));
  EXPECT_EQ(d.Forms[1].Name, "Other");

  struct Case {
    const char *name;
    std::vector<std::string> info;
    const char *message;
  };
  // Counts greater than the entries that follow raise EQVResError naming the count, before
  // anything that size is read.
  const Case cases[] = {
      {"more images than entries", {"imagescount=5000000", "formscount=0"}, "lists 5000000 images"},
      {"more forms than entries", {"imagescount=0", "formscount=3"}, "3 forms"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream bad;
    bad.SetData(MakeAppSkin(c.info, {}, {}));
    try {
      ReadAppSkinStream(bad);
      ADD_FAILURE();
    } catch (const EQVResError &e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Counts that are no numbers count as 0.
  TMemoryStream loose;
  loose.SetData(MakeAppSkin({"imagescount=many", "formscount="}, {}, {}));
  // Non-numeric counts, including an empty one, read as 0, so no images are expected.
  EXPECT_TRUE(ReadAppSkinStream(loose).ImageLists.empty());
}

TEST(QVSkinFile, SplitTextLines) {
  // CRLF, CR and LF each end a line. A final line end adds no empty line, but an empty line in
  // between is kept.
  EXPECT_EQ(SplitTextLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitTextLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(SplitTextLines("").empty());
}

// Catalogue files: written and read back, and every way a damaged one is
// refused with the file and the item named.
#include "setup/catalogue/QVDlFile.h"

#include "foundation/QVStream.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {
// A minimal item: a title, required products "0" and a 52-byte picture, so its record is 61 + 1 +
// 1 + 52 = 115 bytes.
TQVDlContents Item(const std::string &title) {
  TQVDlContents item;
  item.Title = title;
  item.Required = "0";
  item.Picture = "BM" + std::string(50, 'x');
  return item;
}

// A container of the given version with the given entries.
std::string Container(std::uint32_t version,
                      const std::vector<std::pair<int, std::string>> &entries) {
  // Builds a container of any version with any entry kinds, so tests can make files that the
  // catalogue writer itself would not produce.
  TQVResWriter writer(version, true);
  for (const auto &[kind, bytes] : entries)
    writer.AddString(kind, bytes);
  TMemoryStream out;
  writer.SaveToStream(out);
  return out.DataString();
}

// Returns the message, which starts with the path, or "no error" when the file reads.
std::string ErrorOf(const std::string &path) {
  try {
    ReadCatalogueFile(path);
  } catch (const EQVDlContentsError &e) {
    return e.what();
  }
  return "no error";
}
} // namespace

TEST(QVDlFileTest, WritesAndReadsEveryItem) {
  TempDir dir;
  const std::vector<TQVDlContents> items = {Item("one"), Item("two"), Item("three")};
  WriteCatalogueFile(dir.File("main0_2.toc"), items);
  const std::string bytes = dir.Read("main0_2.toc");
  // Only the first four bytes and the first entry's kind byte are pinned here; the rest of the
  // layout is left to the reader below.
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\x00QV", 4)); // format 1, "QV"
  EXPECT_EQ(bytes[8], 12);                                     // first entry: kind 12, stored
  const std::vector<TQVDlContents> read = ReadCatalogueFile(dir.File("main0_2.toc"));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[2].Title, "three");
  EXPECT_EQ(read[0].Picture, items[0].Picture);
  // A compressed item (kind -12) reads the same.
  dir.Write("z.toc", Container(kQVCatalogueVersion, {{-12, WriteItemRecord(Item("z"))}}));
  EXPECT_EQ(ReadCatalogueFile(dir.File("z.toc")).at(0).Title, "z");
}

TEST(QVDlFileTest, RefusesDamagedFilesNamingFileAndItem) {
  TempDir dir;
  const std::string record = WriteItemRecord(Item("x"));
  // Two good entries of 115 bytes each; the error below places the second at 139, so the first
  // starts at 139 - 115 = 24.
  const std::string good = Container(kQVCatalogueVersion, {{12, record}, {12, record}});
  struct Case {
    const char *name;
    std::string bytes;
    std::string error; // after "<path>: "
  } cases[] = {
      {"not a container", "hello", "not a container (header or directory cannot be read)"},
      {"a skin, not a catalogue", Container(QVResVersion(5), {{12, record}}),
       "container version 56510005 is not a catalogue's (56510001)"},
      {"an entry of another kind", Container(kQVCatalogueVersion, {{12, record}, {4, record}}),
       "item 1: kind 4 is not an item record"},
      {"second item cut short", good.substr(0, good.size() - 10),
       "item 1: Container entry 1 (115 bytes at 139) lies beyond the end of the data"},
      {"an item that lies about its lengths",
       Container(kQVCatalogueVersion, {{12, record}, {12, record.substr(0, 70)}}),
       "item 1: Item record holds 9 bytes after its head, its lengths add up to 54"},
  };
  // Items are counted from 0, so "item 1" is the second entry. Cutting 10 bytes pushes it past the
  // data, and a record cut to 70 bytes keeps 9 bytes after its 61-byte head against lengths of 1 +
  // 1 + 52 = 54.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("bad.toc", c.bytes);
    EXPECT_EQ(ErrorOf(path), path + ": " + c.error);
  }
  // For a missing file only the message's prefix, the path and ": ", is checked.
  EXPECT_EQ(ErrorOf(dir.File("missing.toc")).rfind(dir.File("missing.toc") + ": ", 0), 0u);
}

// The resource container: byte layout, delivery rules, writer and damaged input.
#include "foundation/QVRStream.h"

#include "foundation/QVPaths.h"
#include "foundation/QVStream.h"
#include "foundation/QVZlib.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Writes v least significant byte first, so LE32(4) is 04 00 00 00.
std::string LE32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i)
    s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// A directory entry is 8 bytes: its kind and then its size, each as LE32.
std::string Entry(std::int32_t kind, std::uint32_t size) {
  return LE32(static_cast<std::uint32_t>(kind)) + LE32(size);
}

// Reads a container held in bytes, starting at offset.
struct BlobReader {
  // offset is where the container starts within bytes; the reader takes it and the memory stream
  // is then attached.
  explicit BlobReader(const std::string &bytes, std::int32_t offset = 0) : reader(offset) {
    stream.SetData(bytes);
    reader.Stream = &stream;
  }
  TMemoryStream stream;
  TQVResReader reader;
};

const std::string kPackageMagic = "\xD2\x07QV"; // format 2002 and "QV"

TEST(QVRStream, EmptyContainerIsEightBytes) {
  // The true second argument keeps the container in memory; with no entries, saving writes only
  // the 4-byte version and a count of 0.
  TQVResWriter writer(QVResVersion(2002), true);
  TMemoryStream out;
  writer.SaveToStream(out);
  EXPECT_EQ(out.DataString(), kPackageMagic + LE32(0));

  BlobReader blob(out.DataString());
  ASSERT_TRUE(blob.reader.ReadHeader());
  EXPECT_EQ(blob.reader.Version, 0x5651'07D2u);
  EXPECT_EQ(blob.reader.Count(), 0);
}

TEST(QVRStream, ReadsHandWrittenContainer) {
  const std::string deflated = ZCompressString("XYcompressed bitmap");
  // Layout: an 8-byte header, 8 directory bytes per entry, then the data of each entry back to
  // back in directory order.
  const std::string blob = kPackageMagic // format number 2002, magic "QV"
                           + LE32(4)     // four entries
                           + Entry(5, 3) // 0: stored, type 5
                           + Entry(1, 6) // 1: stored bitmap, first two bytes not kept
                           + Entry(1, 0) // 2: empty stored bitmap
                           + Entry(-1, static_cast<std::uint32_t>(deflated.size())) // 3: zlib
                           + "abc"                                                  // data of 0
                           + "??data"                                               // data of 1
                           + deflated;                                              // data of 3
  BlobReader b(blob);
  ASSERT_TRUE(b.reader.ReadHeader());
  ASSERT_EQ(b.reader.Count(), 4);
  // Data starts after 8 + 4*8 = 40 bytes; entry 1 follows entry 0's 3 bytes, and entry 3 sits at 8
  // + 32 + 9 because entry 2 takes no bytes.
  EXPECT_EQ(b.reader.EntryOffset(0), 8 + 32);
  EXPECT_EQ(b.reader.EntryOffset(1), 8 + 32 + 3);
  EXPECT_EQ(b.reader.EntryOffset(3), 8 + 32 + 9);
  EXPECT_EQ(b.reader.ReadToString(0), "abc");
  EXPECT_EQ(b.reader.ReadToString(1), "BMdata");
  EXPECT_EQ(b.reader.ReadToString(2), "BM");
  EXPECT_EQ(b.reader.ReadToString(3), "XYcompressed bitmap"); // kind -1: no "BM"

  char record[6];
  // ReadBuffer fills the caller's buffer with the delivered bytes, "BM" included; an entry larger
  // than the buffer, 3 bytes into 2, throws EQVResError.
  b.reader.ReadBuffer(1, record, sizeof record);
  EXPECT_EQ(std::string(record, 6), "BMdata");
  char small[2];
  EXPECT_THROW(b.reader.ReadBuffer(0, small, sizeof small), EQVResError);
}

TEST(QVRStream, ContainerInsideLargerFile) {
  TQVResWriter writer(QVResVersion(2002), true);
  writer.AddString(5, "payload");
  writer.AddString(-7, std::string(10000, 'z'));
  TMemoryStream container;
  writer.SaveToStream(container);

  const std::string program(12345, '\x7f'); // stands for the program image
  // The container follows 12345 bytes standing for a program, and the reader is told to start
  // there.
  BlobReader b(program + container.DataString(), static_cast<std::int32_t>(program.size()));
  ASSERT_TRUE(b.reader.ReadHeader());
  // EntryOffset counts from StartPos: 8 header bytes plus 2 entries of 8 gives 24.
  EXPECT_EQ(b.reader.EntryOffset(0), 8 + 16); // relative to StartPos
  EXPECT_EQ(b.reader.ReadToString(0), "payload");
  EXPECT_EQ(b.reader.ReadToString(1), std::string(10000, 'z'));

  // From the start of the file the image's bytes make a directory the file
  // cannot hold.
  BlobReader atZero(program + container.DataString());
  EXPECT_FALSE(atZero.reader.ReadHeader());
}

TEST(QVRStream, WrittenEntriesReadBackWithCompressedSizes) {
  const std::string a(5000, 'a'), b = "five stored", c(70000, 'c');
  // The writer compresses entries of negative kind and stores positive ones as they are; the
  // directory records the compressed size, equal to what ZCompressString gives for the same text.
  TQVResWriter writer(QVResVersion(11), false);
  writer.AddString(-3, a);
  writer.AddString(5, b);
  writer.AddString(-18, c);
  TMemoryStream out;
  writer.SaveToStream(out);

  BlobReader r(out.DataString());
  ASSERT_TRUE(r.reader.ReadHeader());
  ASSERT_EQ(r.reader.Count(), 3);
  EXPECT_EQ(r.reader.GetEntry(0).Kind, -3);
  EXPECT_EQ(r.reader.GetEntry(0).Size, ZCompressString(a).size());
  EXPECT_EQ(r.reader.GetEntry(1).Size, b.size());
  EXPECT_EQ(r.reader.GetEntry(2).Kind, -18);
  EXPECT_EQ(r.reader.GetEntry(2).Size, ZCompressString(c).size());
  EXPECT_EQ(r.reader.ReadToString(0), a);
  EXPECT_EQ(r.reader.ReadToString(1), b);
  EXPECT_EQ(r.reader.ReadToString(2), c);
}

TEST(QVRStream, WriterTemporaryFileOnlyWhenNotInMemory) {
  PrivateHome home;
  // Folders are looked up again so the writer's temporary folder lies in the private home set up
  // just before.
  RefreshFolders();
  const std::filesystem::path tmp = home.dir.Path() + "tmp";
  auto files = [&] { return std::distance(std::filesystem::directory_iterator(tmp), {}); };
  {
    TQVResWriter memory(1, true);
    memory.AddString(2, "x");
    EXPECT_EQ(files(), 0);
    EXPECT_TRUE(memory.TempFileName().empty());
  }
  {
    // With false the writer keeps its data in QVRW.TMP in that tmp folder, a second writer takes
    // QVRW1.TMP, and both are gone once the writers are destroyed.
    TQVResWriter onDisk(1, false);
    onDisk.AddString(2, "x");
    EXPECT_EQ(files(), 1);
    EXPECT_EQ(std::filesystem::path(onDisk.TempFileName()).filename(), "QVRW.TMP");
    TQVResWriter second(1, false); // a second writer gets its own file
    EXPECT_EQ(std::filesystem::path(second.TempFileName()).filename(), "QVRW1.TMP");
  }
  EXPECT_EQ(files(), 0);
  RefreshFolders();
}

TEST(QVRStream, FileReaderAndFileDelivery) {
  TempDir dir;
  TQVResWriter writer(QVResVersion(1), true);
  writer.AddString(-2, "catalogue text");
  TMemoryStream out;
  writer.SaveToStream(out);
  out.SaveToFile(dir.File("cat.toc"));

  // The file reader opens the file and reads its header on construction, so Count is known at once
  // and a missing file throws EFOpenError from the constructor.
  TQVResFileReader reader(dir.File("cat.toc"));
  ASSERT_EQ(reader.Count(), 1);
  reader.ReadToFile(0, dir.File("entry.txt"));
  EXPECT_EQ(dir.Read("entry.txt"), "catalogue text");
  EXPECT_THROW(TQVResFileReader(dir.File("missing.toc")), EFOpenError);
}

struct DamagedCase {
  const char *name;
  std::string bytes;
};

TEST(QVRStream, DamagedHeadersGiveEmptyContainer) {
  // In each damaged case ReadHeader answers false and leaves a reader with no entries and Version
  // 0.
  const DamagedCase cases[] = {
      {"empty", ""},
      {"short header", "\xD2\x07QV\x01"},
      {"count beyond file", kPackageMagic + LE32(0xFFFFFFFF) + Entry(5, 1)},
      {"directory cut short", kPackageMagic + LE32(2) + Entry(5, 0) + "\x05\x00"},
  };
  for (const DamagedCase &c : cases) {
    SCOPED_TRACE(c.name);
    BlobReader b(c.bytes);
    EXPECT_FALSE(b.reader.ReadHeader());
    EXPECT_EQ(b.reader.Count(), 0);
    EXPECT_EQ(b.reader.Version, 0u);
  }
}

TEST(QVRStream, DamagedEntriesRaiseClearErrors) {
  const std::string deflated = ZCompressString(std::string(1000, 'q'));
  const std::size_t half = deflated.size() / 2;
  // Each damaged entry fails alone, while intact entry 0 stays readable.
  const std::string blob = kPackageMagic + LE32(4) + Entry(5, 2)         // 0: intact
                           + Entry(-1, 4)                                // 1: not a zlib stream
                           + Entry(-1, static_cast<std::uint32_t>(half)) // 2: cut
                           + Entry(5, 0x7FFFFFFF) // 3: claims 2 GiB the file does not hold
                           + "ok" + "junk" + deflated.substr(0, half);
  BlobReader b(blob);
  ASSERT_TRUE(b.reader.ReadHeader());
  EXPECT_EQ(b.reader.ReadToString(0), "ok"); // earlier entries stay readable
  EXPECT_THROW(b.reader.ReadToString(1), EZlibError);
  EXPECT_THROW(b.reader.ReadToString(2), EZlibError);
  try {
    b.reader.ReadToString(3);
    FAIL() << "an entry beyond the end was read";
  } catch (const EQVResError &e) {
    // Entry 3 starts after the 8-byte header, the 32-byte directory and the 2, 4 and half bytes of
    // the entries before it.
    const std::string at = std::to_string(8 + 32 + 2 + 4 + half);
    EXPECT_EQ(e.what(),
              "Container entry 3 (2147483647 bytes at " + at + ") lies beyond the end of the data");
  }
  // Index 4 equals the count and -1 lies below zero; both are out of range and raise EQVResError.
  EXPECT_THROW(b.reader.ReadToString(4), EQVResError);
  EXPECT_THROW(b.reader.ReadToString(-1), EQVResError);
}

TEST(QVRStream, InflateLimitStopsBombs) {
  TQVResWriter writer(1, true);
  writer.AddString(-2, std::string(1 << 20, '\0'));
  TMemoryStream out;
  writer.SaveToStream(out);
  BlobReader b(out.DataString());
  ASSERT_TRUE(b.reader.ReadHeader());
  // 1 MiB of zeros compresses to little but inflates past the 64 KiB cap set here, so reading
  // stops with EZlibError.
  b.reader.MaxInflatedSize = 64 * 1024;
  EXPECT_THROW(b.reader.ReadToString(0), EZlibError);
}

} // namespace

// Item records: a record written byte by byte, the round trip, records that
// lie about their lengths, and the parameters' sections.
#include "setup/catalogue/QVDlContents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Least significant byte first, the order of every length and number field in the record;
// U32(0xFFFFFFFE) is read back as group -2.
std::string U32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

// A short text dump of an item, field by field.
std::string Dump(const TQVDlContents &i) {
  return "group=" + std::to_string(i.Group) + " product=" + std::to_string(i.Product) +
         " flags=" + std::to_string(i.Flags) + " type=" + std::to_string(i.ItemType) +
         " size=" + std::to_string(i.Size) + " req={" + i.Required + "} exc={" + i.Excluded +
         "} title={" + i.Title + "} ver={" + i.Version + "} desc={" + i.Description + "} ftp={" +
         i.FTPServer + "} url={" + i.DownloadURL + "} info={" + i.InfoURL + "} local={" +
         i.LocalPath + "} params={" + i.Parameters +
         "} picture=" + std::to_string(i.Picture.size());
}

// Returns "no error" when the record parses, so a case that should fail shows up as a text
// mismatch instead of an uncaught exception.
std::string ErrorOf(std::string_view bytes) {
  try {
    ReadItemRecord(bytes);
  } catch (const EQVDlContentsError &e) {
    return e.what();
  }
  return "no error";
}
} // namespace

TEST(QVDlContentsTest, ReadsARecordWrittenByteByByte) {
  // The 61-byte head comes first: eleven 4-byte lengths (44 bytes), then the 4-byte group, product
  // and flags, a 1-byte type and the 4-byte size. The texts follow in the order of their lengths,
  // and fields of length 0 add no bytes.
  std::string record;
  record += U32(1);          // required products: "7"
  record += U32(0);          // excluded products: ""
  record += U32(4);          // title: "Skin"
  record += U32(7);          // version: "1.2.0.3"
  record += U32(2);          // description: "Hi"
  record += U32(0);          // FTP server: ""
  record += U32(5);          // download URL: "/a.pw"
  record += U32(0);          // information URL: ""
  record += U32(10);         // local path: "<exe>a.pwr"
  record += U32(0);          // parameters: ""
  record += U32(3);          // picture: 3 bytes
  record += U32(0xFFFFFFFE); // group -2
  record += U32(12);         // product 12
  // 5 is 1 + 4, two separate bits; the checks below show that ShowEmpty and RefreshAlways read
  // these bits and Deleted reads neither.
  record += U32(5);          // flags: show-empty and refresh-always
  record += '\x03';          // type 3
  record += U32(3320949);    // download size
  record += "7"
            "Skin"
            "1.2.0.3"
            "Hi"
            "/a.pw"
            "<exe>a.pwr"
            "BM!";
  const TQVDlContents item = ReadItemRecord(record);
  EXPECT_EQ(Dump(item), "group=-2 product=12 flags=5 type=3 size=3320949 req={7} exc={} "
                        "title={Skin} ver={1.2.0.3} desc={Hi} ftp={} url={/a.pw} info={} "
                        "local={<exe>a.pwr} params={} picture=3");
  EXPECT_TRUE(item.ShowEmpty());
  EXPECT_FALSE(item.Deleted());
  EXPECT_TRUE(item.RefreshAlways());
  EXPECT_EQ(item.Picture, "BM!");
  // Written back, the same bytes.
  EXPECT_EQ(WriteItemRecord(item), record);
  // Bytes after the picture are not the record's and are ignored.
  EXPECT_EQ(Dump(ReadItemRecord(record + "later")), Dump(item));
}

TEST(QVDlContentsTest, RefusesRecordsWhoseLengthsDoNotFit) {
  TQVDlContents item;
  item.Title = "T";
  item.Picture = std::string(100, 'p');
  // The record is 61 head bytes plus 1 title byte and 100 picture bytes, 162 in all. Offset 40
  // holds the eleventh length, the picture's, and offsets 0 and 4 hold the first two lengths.
  const std::string good = WriteItemRecord(item);
  std::string huge = good;
  huge.replace(40, 4, U32(0xFFFFFFFF)); // the picture's length
  std::string overflow = good;          // lengths whose 32-bit sum wraps to 100
  // The reported sum 4294967397 is 2^31 + 2^31 + 1 + 100, so the reader adds the lengths without
  // 32-bit wrapping.
  overflow.replace(0, 4, U32(0x80000000));
  overflow.replace(4, 4, U32(0x80000000));
  struct Case {
    const char *name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"empty", "", "Item record of 0 bytes is shorter than its 61-byte head"},
      {"head cut", good.substr(0, 60), "Item record of 60 bytes is shorter than its 61-byte head"},
      {"picture cut", good.substr(0, good.size() - 1),
       "Item record holds 100 bytes after its head, its lengths add up to 101"},
      {"huge picture", huge,
       "Item record holds 101 bytes after its head, its lengths add up to 4294967296"},
      {"wrapping lengths", overflow,
       "Item record holds 101 bytes after its head, its lengths add up to 4294967397"},
      {"larger than an item may be", std::string(16 * 1024 * 1024 + 1, '\0'),
       "Item record of 16777217 bytes is larger than 16777216"},
  };
  // "picture cut" leaves 100 bytes after the head against the 101 its lengths ask for. The last
  // case is 16 MiB + 1 zero bytes, which would otherwise parse as an all-empty record with its
  // tail ignored, so only the size limit refuses it.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.bytes), c.error);
  }
}

TEST(QVDlContentsTest, ParametersHoldTheProgramsPartAndTheIntegrity) {
  TQVDlContents item;
  item.Title = "Tool";
  // Tags match in any case: "<PARAM>" opens and "</param>" closes, and Param() returns only the
  // text between them.
  item.Parameters = "free text <PARAM>-q /x</param> more";
  EXPECT_EQ(item.Param(), "-q /x");
  EXPECT_TRUE(item.Integrity().Empty());

  TQVDlIntegrity integrity;
  integrity.Size = 4096;
  integrity.SHA256 = std::string(32, '\xAB');
  // Appends the size in decimal and the hash as 64 lower-case hex digits after the existing text,
  // leaving the free text and the PARAM section in place.
  item.SetIntegrity(integrity);
  std::string hex;
  for (int i = 0; i < 32; ++i)
    hex += "ab";
  EXPECT_EQ(item.Parameters,
            "free text <PARAM>-q /x</param> more<size>4096</size><sha256>" + hex + "</sha256>");
  EXPECT_EQ(item.Param(), "-q /x");
  EXPECT_EQ(item.Integrity().Size, 4096);
  EXPECT_EQ(item.Integrity().SHA256, integrity.SHA256);
  // Set again, the old sections go.
  integrity.SHA256.clear();
  integrity.Size = 7;
  item.SetIntegrity(integrity);
  EXPECT_EQ(item.Parameters, "free text <PARAM>-q /x</param> more<size>7</size>");

  struct Case {
    const char *name, *parameters, *error;
  } bad[] = {
      {"size not a number", "<size>12k</size>",
       "Item \"Tool\": the size \"12k\" is not a decimal number"},
      {"negative size", "<size>-1</size>",
       "Item \"Tool\": the size \"-1\" is not a decimal number"},
      {"short hash", "<sha256>abcd</sha256>",
       "Item \"Tool\": the SHA-256 \"abcd\" is not 64 hexadecimal digits"},
  };
  // Integrity() throws and names the item by its title. A minus sign makes a size not decimal, and
  // only exactly 64 hex digits pass as a hash.
  for (const Case &c : bad) {
    SCOPED_TRACE(c.name);
    item.Parameters = c.parameters;
    try {
      item.Integrity();
      ADD_FAILURE() << "no error";
    } catch (const EQVDlContentsError &e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST(QVDlContentsTest, ProductListsSplitAtCommasAndSpaces) {
  struct Case {
    const char *text;
    std::vector<std::string> numbers;
  } cases[] = {
      {"", {}},
      {"0", {"0"}},
      {"3,4", {"3", "4"}},
      {" 3 , 4  5,", {"3", "4", "5"}},
  };
  // Commas and spaces both separate numbers, runs of them count as one break, and empty pieces
  // yield no entry.
  for (const Case &c : cases)
    EXPECT_EQ(ProductList(c.text), c.numbers) << c.text;
}

TEST(QVDlContentsTest, DigestsAsHexadecimalText) {
  // Hex is written in lower case and read in either case; a bad digit or an odd count of digits
  // gives an empty string instead of an exception.
  EXPECT_EQ(DigestToHex(std::string("\x00\x9f\xff", 3)), "009fff");
  EXPECT_EQ(DigestFromHex("009FfF"), std::string("\x00\x9f\xff", 3));
  EXPECT_EQ(DigestFromHex("0g"), "");
  EXPECT_EQ(DigestFromHex("abc"), "");
}

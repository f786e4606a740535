// Streams, zlib, stored streams, code page and colours.
#include "foundation/QVStream.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVColors.h"
#include "foundation/QVStoredStream.h"
#include "foundation/QVZlib.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Writing past the end fills the gap with zero bytes. Shrinking the stream pulls the position back
// to the new size: a position of 6 with SetSize(2) gives 2. Reading more than the stream holds
// throws EReadError.
TEST(QVStream, MemoryStreamSeekWriteAndGrow) {
  TMemoryStream m;
  m.WriteString("abc");
  m.SetPosition(5);
  m.WriteString("z"); // writing past the end fills the gap with zeros
  EXPECT_EQ(m.DataString(), std::string("abc\0\0z", 6));
  m.SetSize(2);
  EXPECT_EQ(m.Position(), 2);
  EXPECT_EQ(m.DataString(), "ab");
  char buf[4];
  m.SetPosition(0);
  EXPECT_THROW(m.ReadBuffer(buf, 4), EReadError);
}

// The EFOpenError message starts with the quoted path. Creating a file in a missing folder throws
// EFCreateError. The inner block closes the file stream before LoadFromFile reads the file.
TEST(QVStream, FileStreamErrorsNameTheFile) {
  TempDir dir;
  try {
    TFileStream f(dir.File("missing"), fmOpenRead);
    FAIL();
  } catch (const EFOpenError &e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + dir.File("missing") + "\".", 0),
              0u);
  }
  EXPECT_THROW(TFileStream(dir.Path() + "no/such/dir/f", fmCreate), EFCreateError);
  {
    TFileStream f(dir.File("f"), fmCreate);
    f.WriteString("0123456789");
    EXPECT_EQ(f.Size(), 10);
  }
  TMemoryStream m;
  m.LoadFromFile(dir.File("f"));
  EXPECT_EQ(m.DataString(), "0123456789");
}

// The 100000 bytes cycle through 251 values, so the input is large but still compressible. Strict
// decompression rejects truncated or foreign input. Lenient decompression returns the intact
// prefix.
TEST(QVZlib, RoundTripAndDamage) {
  std::string text;
  for (int i = 0; i < 100000; ++i)
    text += static_cast<char>(i * 7 % 251);
  const std::string packed = ZCompressString(text);
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78); // RFC 1950 header
  EXPECT_EQ(ZDecompressString(packed), text);
  EXPECT_THROW(ZDecompressString(packed.substr(0, packed.size() - 10)), EZlibError);
  EXPECT_THROW(ZDecompressString("not zlib at all"), EZlibError);
  const std::string partial =
      ZDecompressString(packed.substr(0, packed.size() / 2), TZInflateEnd::Lenient);
  EXPECT_EQ(text.compare(0, partial.size(), partial), 0); // what was intact comes out
  // Empty input still compresses to a valid stream, and that stream decompresses to an empty
  // string.
  EXPECT_EQ(ZCompressString(""), ZCompressString(std::string()));
  EXPECT_EQ(ZDecompressString(ZCompressString("")), "");
}

// StoredProperty yields no pair for an empty stream, even when Compressed is set. Otherwise it
// yields "Data" with the raw bytes, or "CData" with the compressed bytes. ReadStoredProperty
// matches the name without regard to case, reads damaged CData leniently, and returns false for
// any other name.
TEST(QVStoredStream, DataAndCData) {
  TQVStoredStream empty;
  empty.Compressed = true;
  EXPECT_FALSE(empty.StoredProperty()); // an empty stream writes nothing

  TQVStoredStream raw;
  raw.BinStream().WriteString("help topics");
  auto prop = raw.StoredProperty();
  ASSERT_TRUE(prop);
  EXPECT_EQ(prop->first, "Data");
  EXPECT_EQ(prop->second, "help topics");

  raw.Compressed = true;
  prop = raw.StoredProperty();
  ASSERT_TRUE(prop);
  EXPECT_EQ(prop->first, "CData");
  TQVStoredStream back;
  EXPECT_TRUE(back.ReadStoredProperty("cdata", prop->second));
  EXPECT_EQ(back.Text(), "help topics");

  TQVStoredStream damaged;
  EXPECT_TRUE(damaged.ReadStoredProperty("CData", prop->second.substr(0, 4)));
  const std::string partial = damaged.Text(); // ends silently where the damage starts
  EXPECT_LT(partial.size(), 11u);
  EXPECT_EQ(std::string("help topics").compare(0, partial.size(), partial), 0);
  EXPECT_FALSE(damaged.ReadStoredProperty("Other", "x"));
}

// Every byte from 1 to 255 survives the round trip through UTF-8. A code point outside the code
// page, or a truncated sequence, becomes "?". Upper-casing and case-insensitive comparison also
// cover letters above 0x7F.
TEST(QVCodepage, Windows1252) {
  EXPECT_EQ(AnsiToUtf8("caf\xE9 \x80 \x9F"), "caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8");
  std::string all;
  for (int c = 1; c < 256; ++c)
    all += static_cast<char>(c);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all); // every byte survives the round trip
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "?");  // not in the code page
  EXPECT_EQ(Utf8ToAnsi("\xC3"), "?");          // cut sequence
  EXPECT_EQ(AnsiUpperCase("\xE9t\xE9 \x9A \xFF"), "\xC9T\xC9 \x8A \x9F");
  EXPECT_TRUE(AnsiSameText("\xC9t\xE9", "\xE9T\xC9"));
}

// Named and system colours convert to their cl names. Other values become "$" followed by eight
// hex digits. StringToColor ignores case, accepts decimal text, and returns 0 for unknown text.
TEST(QVColors, NamesAndHex) {
  struct Case {
    TColor value;
    const char *text;
  } cases[] = {{0x808000, "clTeal"},     {0x80000008, "clWindowText"}, {0x1FFFFFFF, "clNone"},
               {0x80000018, "clInfoBk"}, {0x00FF8000, "$00FF8000"},    {0xFFFFFF, "clWhite"}};
  for (const Case &c : cases) {
    EXPECT_EQ(ColorToString(c.value), c.text);
    EXPECT_EQ(StringToColor(c.text), c.value);
  }
  EXPECT_EQ(StringToColor("CLTEAL"), 0x808000u);
  EXPECT_EQ(StringToColor("255"), 255u);
  EXPECT_EQ(StringToColor("purple-ish"), 0u);
}

} // namespace

// Code pages of RTF text: the numbers that character sets name, and bytes and
// \uN units decoded into characters.
#include "richedit/RtfCodepage.h"

#include "richedit/RtfKeywords.h"
#include "richedit/RtfText.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct CharsetCase {
  const char *name;
  int charset;
  int codepage;
};

class RtfCharsetCases : public testing::TestWithParam<CharsetCase> {};

// A result of 0 means the character set gives no code page of its own, so the document's code page
// applies; both the default set 1 and the out-of-range 256 must end there.
TEST_P(RtfCharsetCases, Codepage) {
  EXPECT_EQ(RtfCharsetCodepage(GetParam().charset), GetParam().codepage);
}

// Each row is its own test, named by its first field through the generator at the instantiation,
// so names must stay unique and may use only letters, digits and underscores.
const CharsetCase kCharsets[] = {
    {"Ansi", 0, 1252},
    {"DefaultTakesTheDocuments", 1, 0},
    {"Symbol", 2, 42},
    {"MacRoman", 77, 10000},
    {"MacJapanese", 78, 10001},
    {"ShiftJis", 128, 932},
    {"Hangul", 129, 949},
    {"Gb2312", 134, 936},
    {"Big5", 136, 950},
    {"Greek", 161, 1253},
    {"Turkish", 162, 1254},
    {"Vietnamese", 163, 1258},
    {"Hebrew", 177, 1255},
    {"Arabic", 178, 1256},
    {"Baltic", 186, 1257},
    {"Russian", 204, 1251},
    {"Thai", 222, 874},
    {"EasternEurope", 238, 1250},
    {"Pc437", 254, 437},
    {"Oem", 255, 850},
    {"UnknownTakesTheDocuments", 256, 0},
};
INSTANTIATE_TEST_SUITE_P(Charsets, RtfCharsetCases, testing::ValuesIn(kCharsets),
                         [](const auto &row) { return std::string(row.param.name); });

// Bytes fed one by one to a decoder, then a flush; the characters in UTF-8.
std::string Decode(int codepage, std::string_view bytes) {
  // Use picks the table before any byte arrives, and put turns each decoded code point into UTF-8,
  // so results compare as plain byte strings.
  TRtfTextDecoder decoder;
  decoder.Use(codepage);
  std::string out;
  const auto put = [&](std::uint32_t cp) { RtfAppendUtf8(out, cp); };
  // Bytes go in one at a time, so a lead byte waits inside the decoder until its trail comes; no
  // call ever sees two bytes at once.
  for (const char c : bytes)
    decoder.Byte(static_cast<unsigned char>(c), put);
  // Without this flush, a lead byte or a partial UTF-8 sequence left at the end would be lost
  // rather than given out; LeadAtTheEnd and Utf8BrokenSequence rely on it.
  decoder.Flush(put);
  return out;
}

// Both byte fields are std::string, so embedded bytes above 0x7F and joined literals keep their
// exact length.
struct BytesCase {
  const char *name;
  int codepage;
  std::string bytes;
  std::string utf8;
};

class RtfCodepageBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(RtfCodepageBytes, Decode) {
  EXPECT_EQ(Decode(GetParam().codepage, GetParam().bytes), GetParam().utf8);
}

// Literals are split where a hex escape would otherwise take in the next letter: "\xF3" "d"
// instead of "\xF3d". A stray lead byte gives its own replacement and the byte after it is read
// afresh, so StrayLeadBeforeLead still joins its second and third bytes into one character.
const BytesCase kBytes[] = {
    {"Windows1252", 1252, "caf\xE9 \x80\x81", "caf\xC3\xA9 \xE2\x82\xAC\xC2\x81"},
    {"SymbolIsWindows1252", 42, "\xB7", "\xC2\xB7"},
    {"CentralEuropean1250", 1250,
     "\xA3\xF3"
     "d\x9F",
     "\xC5\x81\xC3\xB3"
     "d\xC5\xBA"},
    {"Cyrillic1251", 1251, "\xCF\xF0\xE8\xE2\xE5\xF2",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
    {"Greek1253", 1253, "\xD9\xEC", "\xCE\xA9\xCE\xBC"},
    {"Turkish1254", 1254, "\xDD\xF0\xFE", "\xC4\xB0\xC4\x9F\xC5\x9F"},
    {"Hebrew1255", 1255, "\xF9\xEC\xE5\xED", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
    {"Arabic1256", 1256, "\xD3\xE1\xC7\xE3", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"},
    {"Baltic1257", 1257, "\xC0\xFE", "\xC4\x84\xC5\xBE"},
    // The combining dot below stays a character of its own after its letter.
    {"Vietnamese1258", 1258, "Vi\xEA\xF2t", "Vi\xC3\xAA\xCC\xA3t"},
    {"Thai874", 874, "\xE4\xB7\xC2", "\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2"},
    {"Dos437", 437, "\xC9\xCD\xBB", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},
    {"Dos850", 850, "\x92\x9D\x8F", "\xC3\x86\xC3\x98\xC3\x85"},
    {"DosCyrillic866", 866, "\x8F\xE0\xA8", "\xD0\x9F\xD1\x80\xD0\xB8"},
    {"MacRoman", 10000, "\x8E\x9F\xDB", "\xC3\xA9\xC3\xBC\xE2\x82\xAC"},
    {"ShiftJis", 932, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
    {"ShiftJisHalfWidthKatakanaIsOneByte", 932, "\xB1", "\xEF\xBD\xB1"},
    {"ShiftJisTrailIsALetter", 932, "\x83\x41", "\xE3\x82\xA2"},
    {"MacJapaneseReadAsShiftJis", 10001, "\x82\xA0", "\xE3\x81\x82"},
    {"Gbk", 936, "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},
    {"Big5TrailIsALetter", 950,
     "\xA7"
     "A\xA6n",
     "\xE4\xBD\xA0\xE5\xA5\xBD"},
    {"Korean", 949, "\xC7\xD1\xB1\xB9", "\xED\x95\x9C\xEA\xB5\xAD"},
    {"Utf8", 65001, "\xD0\x96\xF0\x9F\x98\x80", "\xD0\x96\xF0\x9F\x98\x80"},
    {"AsciiIsAsciiEverywhere", 932, "a\\{~", "a\\{~"},
    {"UnassignedByteIsReplaced", 1253, "\xAA", "\xEF\xBF\xBD"},
    {"StrayLeadBeforeAscii", 932,
     "\x82"
     "1",
     "\xEF\xBF\xBD"
     "1"},
    {"StrayLeadBeforeLead", 932, "\x84\xE0\x40", "\xEF\xBF\xBD\xE6\xBC\xBE"},
    {"LeadAtTheEnd", 949, "a\xC7", "a\xEF\xBF\xBD"},
    {"Utf8BrokenSequence", 65001,
     "\xD0"
     "a\xE2\x82",
     "\xEF\xBF\xBD"
     "a\xEF\xBF\xBD"},
    {"Utf8Overlong", 65001, "\xE0\x80\xAF", "\xEF\xBF\xBD"},
    {"Utf8Surrogate", 65001, "\xED\xA0\x80", "\xEF\xBF\xBD"},
    {"Utf8LoneContinuation", 65001, "\x80", "\xEF\xBF\xBD"},
    {"UnknownCodepageIsWindows1252", 12345, "\xE9", "\xC3\xA9"},
};
INSTANTIATE_TEST_SUITE_P(Bytes, RtfCodepageBytes, testing::ValuesIn(kBytes),
                         [](const auto &row) { return std::string(row.param.name); });

// \uN units and bytes as they come in a document: -1 stands for a flush, values
// from 0x10000 on for the byte (value - 0x10000) of code page 932.
struct UnitsCase {
  const char *name;
  std::vector<int> input;
  std::string utf8;
};

class RtfDecoderUnits : public testing::TestWithParam<UnitsCase> {};

// The decoder uses code page 932 so byte items can be lead bytes. One decoder can hold either a
// high surrogate or a lead byte, and the rows check how each is given up when an item of another
// kind arrives.
TEST_P(RtfDecoderUnits, Decode) {
  TRtfTextDecoder decoder;
  decoder.Use(932);
  std::string out;
  const auto put = [&](std::uint32_t cp) { RtfAppendUtf8(out, cp); };
  for (const int item : GetParam().input) {
    // Negative items are checked first and 0x10000 divides bytes from units, so no unit value can
    // reach Byte and no byte value can reach Unit.
    if (item < 0)
      decoder.Flush(put);
    else if (item >= 0x10000)
      decoder.Byte(static_cast<unsigned char>(item - 0x10000), put);
    else
      decoder.Unit(static_cast<std::uint16_t>(item), put);
  }
  // The closing flush and the Pending check prove that nothing stays buffered; for example,
  // HighAtTheEnd's surrogate comes out here and is not held.
  decoder.Flush(put);
  EXPECT_EQ(out, GetParam().utf8);
  EXPECT_FALSE(decoder.Pending());
}

// An interrupted surrogate or lead gives one replacement, and the item that interrupted it is
// still decoded: in HighThenHighThenLow the first high is replaced and the second one pairs with
// the low.
const UnitsCase kUnits[] = {
    {"BasicPlane", {0x42F, 0x20AC}, "\xD0\xAF\xE2\x82\xAC"},
    {"SurrogatePair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
    {"LoneLow",
     {'a', 0xDE00, 'b'},
     "a\xEF\xBF\xBD"
     "b"},
    {"HighThenCharacter", {0xD83D, 'x'}, "\xEF\xBF\xBDx"},
    {"HighThenHighThenLow", {0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    {"HighAtTheEnd", {'a', 0xD83D}, "a\xEF\xBF\xBD"},
    {"FlushBetweenHighAndLow", {0xD83D, -1, 0xDE00}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"HighThenByte", {0xD83D, 0x10000 + 'x'}, "\xEF\xBF\xBDx"},
    {"LeadByteThenUnit", {0x10000 + 0x82, 0x3042}, "\xEF\xBF\xBD\xE3\x81\x82"},
    {"FlushBetweenLeadAndTrail", {0x10000 + 0x82, -1, 0x10000 + 0xA0}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"LeadAndTrail", {0x10000 + 0x82, 0x10000 + 0xA0}, "\xE3\x81\x82"},
};
INSTANTIATE_TEST_SUITE_P(Units, RtfDecoderUnits, testing::ValuesIn(kUnits),
                         [](const auto &row) { return std::string(row.param.name); });

// Raw text bytes go through Text, which filters control bytes before decoding; the lead and trail
// are the same as in the LeadAndTrail unit row, so the expected character matches.
TEST(RtfTextDecoder, ControlBytesAreNoTextButATabIs) {
  TRtfTextDecoder decoder;
  decoder.Use(932);
  std::string out;
  const auto put = [&](std::uint32_t cp) { RtfAppendUtf8(out, cp); };
  // A line end or NUL between lead and trail byte is no text and breaks nothing.
  for (const int b : {0x82, 0x0D, 0x0A, 0x00, 0xA0})
    decoder.Text(static_cast<unsigned char>(b), put);
  // CR, LF and NUL leave no output and keep the lead waiting, so exactly one character results.
  EXPECT_EQ(out, "\xE3\x81\x82");
  // A tab is a character: the lead byte before it is given up.
  out.clear();
  // Only out is cleared, not the decoder; the first sequence ended complete, so nothing is still
  // pending from it.
  for (const int b : {0x82, 0x09, 0x78})
    decoder.Text(static_cast<unsigned char>(b), put);
  EXPECT_EQ(out, "\xEF\xBF\xBD\tx");
}

// Get returns a reference to one shared table per code page. Four threads racing on the first call
// must all see the same address, which would differ if the table were built twice.
TEST(RtfCodepage, TablesAreMadeOnceAndShared) {
  std::vector<const TRtfCodepage *> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &TRtfCodepage::Get(950); });
  for (std::thread &t : threads)
    t.join();
  for (const TRtfCodepage *table : seen)
    EXPECT_EQ(table, &TRtfCodepage::Get(950));
  EXPECT_EQ(TRtfCodepage::Get(950).Number(), 950);
  // Length gives how many bytes a character starting with that byte takes: 2 for the Big5 lead
  // 0xA7, 1 for an ASCII letter.
  EXPECT_EQ(TRtfCodepage::Get(950).Length(0xA7), 2);
  EXPECT_EQ(TRtfCodepage::Get(950).Length('A'), 1);
  EXPECT_FALSE(TRtfCodepage::Get(950).IsWindows1252());
  // The symbol code page reads as Windows-1252, as the SymbolIsWindows1252 byte row also shows.
  EXPECT_TRUE(TRtfCodepage::Get(kRtfSymbolCodepage).IsWindows1252());
  // A code page the C library lacks reads as Windows-1252 and says so.
  EXPECT_EQ(TRtfCodepage::Get(12345).Number(), 1252);
}

// 1251 and 65001 pass through unchanged; 0, -5 and 70000 all give 0, the value that means no code
// page.
TEST(RtfCodepage, CodepageNumbers) {
  EXPECT_EQ(RtfCodepageNumber(1251), 1251);
  EXPECT_EQ(RtfCodepageNumber(65001), 65001);
  EXPECT_EQ(RtfCodepageNumber(0), 0);
  EXPECT_EQ(RtfCodepageNumber(-5), 0);
  EXPECT_EQ(RtfCodepageNumber(70000), 0);
  // The document's own words.
  EXPECT_EQ(RtfDocumentCodepage(RtfLookUpKeyword("ansicpg"), 1250), 1250);
  EXPECT_EQ(RtfDocumentCodepage(RtfLookUpKeyword("ansicpg"), 0), 0);
  EXPECT_EQ(RtfDocumentCodepage(RtfLookUpKeyword("ansi"), 0), 1252);
  EXPECT_EQ(RtfDocumentCodepage(RtfLookUpKeyword("mac"), 0), 10000);
  EXPECT_EQ(RtfDocumentCodepage(RtfLookUpKeyword("pc"), 0), 437);
  EXPECT_EQ(RtfDocumentCodepage(RtfLookUpKeyword("pca"), 0), 850);
  EXPECT_EQ(RtfDocumentCodepage(RtfLookUpKeyword("cpg"), 1251), 0);
}

} // namespace

// The UTF-8 decoder on valid and invalid sequences, and what its callers
// make of them: code points dumped as hexadecimal, "!" for each invalid
// sequence.
#include "foundation/QVCodepage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Walks the text with NextUtf8, which advances pos past each sequence. Passing kUtf8Invalid as the
// replacement lets invalid sequences print as "!". Each code point is written in upper-case hex,
// separated by single spaces.
std::string Decoded(std::string_view text) {
  std::string dump;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::uint32_t cp = NextUtf8(text, pos, kUtf8Invalid);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", cp);
    dump += (dump.empty() ? "" : " ") + (cp == kUtf8Invalid ? std::string("!") : hex);
  }
  return dump;
}

TEST(NextUtf8, ValidSequencesAtTheEdgesOfTheirRanges) {
  struct Case {
    const char *name, *bytes, *decoded;
  };
  // Each case sits at the first or last code point of a length class or around the surrogate gap.
  // All must decode and pass IsValidUtf8.
  const Case cases[] = {
      {"ASCII", "A\x7F", "41 7F"},
      {"least two-byte", "\xC2\x80", "80"},
      {"most two-byte", "\xDF\xBF", "7FF"},
      {"least three-byte", "\xE0\xA0\x80", "800"},
      {"last before the surrogates", "\xED\x9F\xBF", "D7FF"},
      {"first after the surrogates", "\xEE\x80\x80", "E000"},
      {"U+FFFD itself", "\xEF\xBF\xBD", "FFFD"},
      {"least four-byte", "\xF0\x90\x80\x80", "10000"},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", "10FFFF"},
      {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", "61 E9 20AC 1F600 7A"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Decoded(c.bytes), c.decoded) << c.name;
    EXPECT_TRUE(IsValidUtf8(c.bytes)) << c.name;
  }
}

TEST(NextUtf8, InvalidSequencesOneReplacementPerMaximalSubpart) {
  struct Case {
    const char *name;
    std::string bytes;
    const char *decoded;
    std::string ansi;
  };
  // Each maximal subpart gets one replacement. A valid prefix cut short counts once, as in E2 82
  // followed by x giving "! 78". A byte that cannot continue its lead makes every byte stand
  // alone, as in the overlong E0 80 AF giving three "!".
  const Case cases[] = {
      {"stray continuation",
       "a\x80"
       "b",
       "61 ! 62", "a?b"},
      {"two stray continuations", "\xBF\x80", "! !", "??"},
      {"overlong two-byte (C0)", "\xC0\xAF", "! !", "??"},
      {"overlong two-byte (C1), once 'A'", "\xC1\x81", "! !", "??"},
      {"overlong three-byte", "\xE0\x80\xAF", "! ! !", "???"},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", "! ! ! !", "????"},
      {"high surrogate", "\xED\xA0\x80", "! ! !", "???"},
      {"low surrogate", "\xED\xBF\xBF", "! ! !", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "! ! ! !", "????"},
      {"lead F5", "\xF5\x80\x80\x80", "! ! ! !", "????"},
      {"byte FF", "\xFF", "!", "?"},
      {"cut by the end, two of three", "\xE2\x82", "!", "?"},
      {"cut by the end, three of four", "\xF0\x9F\x98", "!", "?"},
      {"cut by a letter", "\xE2\x82x", "! 78", "?x"},
      {"cut by a new lead", "\xC3\xC3\xA9", "! E9", "?\xE9"},
      {"cut lead then a valid one", "\xF0\x9F\xE2\x82\xAC", "! 20AC", "?\x80"},
      {"NUL inside stays a character", std::string("\xC3\0", 2), "! 0", std::string("?\0", 2)},
  };
  // Every case must also fail IsValidUtf8, since each holds at least one invalid sequence.
  for (const Case &c : cases) {
    EXPECT_EQ(Decoded(c.bytes), c.decoded) << c.name;
    EXPECT_FALSE(IsValidUtf8(c.bytes)) << c.name;
  }
  // Utf8ToAnsi puts "?" for each invalid sequence.
  for (const Case &c : cases)
    EXPECT_EQ(Utf8ToAnsi(c.bytes), c.ansi) << c.name;
}

TEST(NextUtf8, ReplacementAndLengthForTheCallers) {
  std::size_t pos = 0;
  // The default replacement is U+FFFD. ED followed by A0 is no valid prefix, so only the lead byte
  // is consumed.
  EXPECT_EQ(NextUtf8("\xED\xA0\x80", pos), 0xFFFDu); // the default replacement
  EXPECT_EQ(pos, 1u);
  pos = 0;
  // E2 82 is a valid prefix cut by x, so both bytes are consumed and pos stops at the x.
  EXPECT_EQ(NextUtf8("\xE2\x82x", pos, '?'), static_cast<std::uint32_t>('?'));
  EXPECT_EQ(pos, 2u);
  struct Case {
    const char *name, *bytes;
    std::size_t at, length;
  };
  // Utf8SequenceLength gives the byte count of a valid sequence at the offset. It gives 0 for an
  // invalid one and for a stray continuation byte.
  const Case cases[] = {
      {"ASCII", "ab", 1, 1},          {"three bytes", "a\xE2\x82\xAC", 1, 3},
      {"overlong", "\xC1\x81", 0, 0}, {"surrogate", "\xED\xA0\x80", 0, 0},
      {"cut", "\xE2\x82", 0, 0},      {"continuation", "\xE2\x82\xAC", 1, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Utf8SequenceLength(c.bytes, c.at), c.length) << c.name;
}

} // namespace

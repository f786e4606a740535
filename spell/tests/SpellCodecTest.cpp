// The dictionaries' encodings as they name them, to and from UTF-16.
#include "spell/SpellCodec.h"

#include <gtest/gtest.h>

// Each case must round-trip: Encode gives the bytes and Decode gives the word back; the names vary
// in case and form as dictionaries write them.
TEST(SpellCodec, ConvertsToAndFromTheDictionarysEncoding) {
  struct Case {
    const char *encoding;
    std::u16string word;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8", u"caf\u00e9", "caf\xC3\xA9"},
      {"ISO8859-1", u"caf\u00e9", "caf\xE9"},
      {"iso8859-15", u"\u20ac5",
       "\xA4"
       "5"},
      {"microsoft-cp1251", u"\u0441\u043b\u043e\u0432\u043e", "\xF1\xEB\xEE\xE2\xEE"},
      {"KOI8-R", u"\u0441\u043b\u043e\u0432\u043e", "\xD3\xCC\xCF\xD7\xCF"},
      {"TIS620-2533", u"\u0e01", "\xA1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.encoding);
    TSpellCodec codec(c.encoding);
    std::string encoded;
    ASSERT_TRUE(codec.Encode(c.word, encoded));
    EXPECT_EQ(encoded, c.bytes);
    EXPECT_EQ(codec.Decode(c.bytes), c.word);
  }
}

TEST(SpellCodec, AWordTheEncodingCannotHoldIsRefused) {
  TSpellCodec latin1("ISO8859-1");
  std::string encoded = "old";
  EXPECT_FALSE(latin1.Encode(u"\u0441\u043b\u043e\u0432\u043e", encoded));
  // Encoding an empty word succeeds and replaces the old output with "".
  EXPECT_TRUE(latin1.Encode(u"", encoded));
  EXPECT_EQ(encoded, "");
  TSpellCodec utf8("UTF-8");
  // A lone surrogate is refused even in UTF-8.
  EXPECT_FALSE(utf8.Encode(u"a\xD800", encoded)) << "a lone surrogate";
}

TEST(SpellCodec, BytesThatAreNoCharacterBecomeReplacementCharacters) {
  TSpellCodec utf8("UTF-8");
  // A byte that starts no character, and a sequence cut off at the end, each become one U+FFFD.
  EXPECT_EQ(utf8.Decode("a\xFF"
                        "b\xC3"),
            u"a\uFFFDb\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xE2\x80\x99ok"), u"\u2019ok");
  // A lone low surrogate becomes the replacement character in UTF-8, and a character outside the
  // BMP survives the round trip.
  EXPECT_EQ(Utf16ToUtf8(u"x\xDC00y"), "x\xEF\xBF\xBDy");
  const std::u16string emoji = u"\U0001F600";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(emoji)), emoji);
}

TEST(SpellCodec, AnUnknownEncodingSaysWhoseItIs) {
  try {
    // The second argument names whose encoding it is, as quoted text, and goes into the message as
    // given.
    TSpellCodec codec("NO-SUCH-CHARSET", "\"/x/xx.aff\"");
    FAIL() << "no exception";
  } catch (const ESpellEncoding &e) {
    EXPECT_STREQ(e.what(), "The encoding NO-SUCH-CHARSET of \"/x/xx.aff\" is not supported.");
  }
}

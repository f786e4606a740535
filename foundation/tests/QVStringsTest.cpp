// String helpers: search, markers, fields, conversions and versions.
#include "foundation/QVStrings.h"

#include "foundation/QVStream.h"

#include <gtest/gtest.h>

namespace {

// The result is a 1-based position, or 0 when there is no match. A start below 1 counts as 1. The
// first case needs the search to resume one byte after a failed partial match: "aab" in "aaab" is
// found at 2.
TEST(QVStrings, PosFrom) {
  struct Case {
    const char *name, *pattern, *text;
    int start;
    bool caseSensitive;
    int expected;
  } cases[] = {
      {"match inside partial match", "aab", "aaab", 1, true, 2},
      {"start below one counts as one", "a", "abc", -5, true, 1},
      {"after start", "a", "abca", 2, true, 4},
      {"case sensitive miss", "ABC", "xabc", 1, true, 0},
      {"case insensitive hit", "ABC", "xabc", 1, false, 2},
      {"windows-1252 letters fold", "\xC9T\xC9", "l'\xE9t\xE9", 1, false, 3},
      {"empty pattern", "", "abc", 1, false, 0},
      {"empty text", "a", "", 1, false, 0},
      {"start beyond text", "a", "abc", 10, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PosFrom(c.pattern, c.text, c.start, c.caseSensitive), c.expected);
  }
}

// The search continues after each inserted replacement. In "banana", each "a" becomes "aa" and the
// result is "baanaanaa" rather than an endless loop. An empty pattern returns the text unchanged.
TEST(QVStrings, ReplaceAllDoesNotRescanInsertedText) {
  EXPECT_EQ(ReplaceAll("a", "aa", "banana", true), "baanaanaa");
  EXPECT_EQ(ReplaceAll("<PF>", "/opt/", "<pf>app <PF>x", false), "/opt/app /opt/x");
  EXPECT_EQ(ReplaceAll("<PF>", "/opt/", "<pf>app", true), "<pf>app");
  EXPECT_EQ(ReplaceAll("", "x", "abc", true), "abc");
}

// The end marker is searched for after the start marker, at its first full occurrence. In "**-->"
// that begins at the second star, so one star stays in the result. The last argument picks the nth
// pair. A missing start or end marker gives "".
TEST(QVStrings, BetweenMarkers) {
  EXPECT_EQ(Between("<!--*NBT*", "*-->", "<!--*NBT*Title ends in star**-->", false),
            "Title ends in star*");
  EXPECT_EQ(Between("<!--*nbt*", "*-->", "x<!--*NBT*a*-->", false), "a");
  EXPECT_EQ(Between("[", "]", "[one][two]", true, 2), "two");
  EXPECT_EQ(Between("[", "]", "[open", true), "");
  EXPECT_EQ(Between("[", "]", "none]", true), "");
}

// Fields are counted from 0 and a field counts only when a delimiter follows it, so in "1,2,3"
// field 2 is "". Delimiters may be several characters long. ReplaceNthField leaves the text
// unchanged when the field is empty or unterminated.
TEST(QVStrings, Fields) {
  EXPECT_EQ(NthField("1,2,3", 2, ","), "");
  EXPECT_EQ(NthField("1,2,3,", 2, ","), "3");
  EXPECT_EQ(NthField("1,2,3,", 0, ","), "1");
  EXPECT_EQ(NthField("a::b::", 1, "::"), "b");
  EXPECT_EQ(NthField("1,,3,", 1, ","), "");
  EXPECT_EQ(ReplaceNthField("1,2,3,", 1, "x", ","), "1,x,3,");
  EXPECT_EQ(ReplaceNthField("1,,3,", 1, "x", ","), "1,,3,"); // an empty field stays
  EXPECT_EQ(ReplaceNthField("1,2,3", 2, "x", ","), "1,2,3"); // not found
}

// StrToBoolLoose is true for text starting with t or T and for any non-zero number. It is false
// for "yes" and for empty text. StrToRect needs four fields, reads a bad field as 0, and gives an
// empty rectangle for fewer than four. StrToIntDef reads "$" hex with 32-bit wrap ($FFFFFFFF gives
// -1), allows a leading space, and returns the default on trailing junk or overflow.
TEST(QVStrings, Conversions) {
  EXPECT_EQ(IntToStrPadded(7, 2), "07");
  EXPECT_EQ(IntToStrPadded(123, 2), "123");
  for (const auto &[text, expected] : std::vector<std::pair<const char *, bool>>{{"", false},
                                                                                 {"True", true},
                                                                                 {"t", true},
                                                                                 {"false", false},
                                                                                 {"F", false},
                                                                                 {"1", true},
                                                                                 {"0", false},
                                                                                 {"-3", true},
                                                                                 {"yes", false}}) {
    EXPECT_EQ(StrToBoolLoose(text), expected) << text;
  }
  EXPECT_EQ(BoolToText(true), "true");
  EXPECT_EQ(StrToRect("1,2,30,40"), (TRect{1, 2, 30, 40}));
  EXPECT_EQ(StrToRect("1,x,30,40"), (TRect{1, 0, 30, 40}));
  EXPECT_EQ(StrToRect("1,2,3"), (TRect{}));
  EXPECT_EQ(RectToStr({-1, 2, 3, 4}), "-1,2,3,4");
  EXPECT_EQ(StrToIntDef("$FF", 0), 255);
  EXPECT_EQ(StrToIntDef("$FFFFFFFF", 0), -1);
  EXPECT_EQ(StrToIntDef("12a", 9), 9);
  EXPECT_EQ(StrToIntDef("99999999999", 9), 9);
  EXPECT_EQ(StrToIntDef(" -42", 0), -42);
}

// ExcludeDelimiter keeps a root such as "/" or "C:/". QuoteIfSpaces trims first and quotes only
// when a space remains inside. FileSafeName turns / : * ? tab and | into spaces, trims, and caps
// the length at 200. StripQuotes removes repeated outer quotes but keeps inner ones. AfterFirst
// and BeforeFirst give "" when the separator is absent.
TEST(QVStrings, NamesAndQuotes) {
  EXPECT_EQ(IncludeDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeDelimiter("/a/"), "/a/");
  EXPECT_EQ(IncludeDelimiter(""), "");
  EXPECT_EQ(ExcludeDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeDelimiter("/"), "/");
  EXPECT_EQ(ExcludeDelimiter("C:/"), "C:/");
  EXPECT_EQ(QuoteIfSpaces("  a b "), "\"a b\"");
  EXPECT_EQ(QuoteIfSpaces("\"a b\""), "\"a b\"");
  EXPECT_EQ(QuoteIfSpaces(" ab "), "ab");
  EXPECT_EQ(FileSafeName(" a/b:c*d?\te|f "), "a b c d  e f");
  EXPECT_EQ(FileSafeName(std::string(300, 'x')).size(), 200u);
  EXPECT_EQ(StripQuotes("\"\"a\"b\"\""), "a\"b");
  EXPECT_EQ(AfterFirst("key=value=x", "="), "value=x");
  EXPECT_EQ(BeforeFirst("key=value", "="), "key");
  EXPECT_EQ(AfterFirst("none", "="), "");
  EXPECT_EQ(BeforeFirst("none", "="), "");
}

// Only spaces are trimmed at the ends. Letters, digits, spaces and ! # * - . : _ are kept, and
// every other byte becomes "_", including bytes above 0x7F and tab, CR and LF. SafeProgramName
// does the same and then upper-cases. Neither caps the length, unlike FileSafeName.
TEST(QVStrings, SafeIdentifierAndSafeProgramName) {
  struct Case {
    const char *name;
    std::string text, identifier, program;
  };
  const std::string longPath = "/" + std::string(300, 'a') + "/p q";
  const Case cases[] = {
      {"path", " /usr/local/bin/penwick ", "_usr_local_bin_penwick", "_USR_LOCAL_BIN_PENWICK"},
      {"drive and spaces", "C:\\Program Files\\App", "C:_Program Files_App",
       "C:_PROGRAM FILES_APP"},
      {"every kept sign", "a!b#c*d-e.f:g_h 0123456789", "a!b#c*d-e.f:g_h 0123456789",
       "A!B#C*D-E.F:G_H 0123456789"},
      {"signs made safe", "(1)[2]{3}+$%&'=@~^,;/\\\"?<>|", "_1__2__3" + std::string(19, '_'),
       "_1__2__3" + std::string(19, '_')},
      {"Windows-1252 letters", "caf\xE9 \x80\xFF\xC0", "caf_ ___", "CAF_ ___"},
      {"controls inside and at the ends",
       "\t a\x01"
       "b\r\n",
       "_ a_b__", "_ A_B__"},
      {"only spaces", "   ", "", ""},
      {"long path", longPath, "_" + std::string(300, 'a') + "_p q",
       "_" + std::string(300, 'A') + "_P Q"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(SafeIdentifier(c.text), c.identifier) << c.name;
    EXPECT_EQ(SafeProgramName(c.text), c.program) << c.name;
  }
}

// Arguments are strings and are placed as they are even for %d and %0.2f. "%%" gives "%", and a
// placeholder with no argument left becomes empty.
TEST(QVStrings, Format) {
  EXPECT_EQ(Format("Invalid skin version %s.", {"/a/b.pwr"}), "Invalid skin version /a/b.pwr.");
  EXPECT_EQ(Format("%s of %s (%d%%)", {"1", "2", "50"}), "1 of 2 (50%)");
  EXPECT_EQ(Format("%0.2f MB", {"1.50"}), "1.50 MB");
  EXPECT_EQ(Format("%s and %s", {"one"}), "one and ");
}

// The expectations show "1.5" above "1.12" and "3.1" equal to "3.10", as with decimal fractions. A
// difference only in the third part gives 0, while the fourth part decides. TextToVersion reads a
// non-numeric part as 0 and drops parts after the fourth.
TEST(QVStrings, Versions) {
  EXPECT_EQ(CompareVersions("1.5", "1.12"), 1);
  EXPECT_EQ(CompareVersions("2.0.0.3", "2.0.9.3"), 0);
  EXPECT_EQ(CompareVersions("2.0.0.3", "2.0.0.4"), -1);
  EXPECT_EQ(CompareVersions("3.1", "3.10"), 0);
  EXPECT_EQ(CompareVersions("3", "2.99"), 1);
  EXPECT_EQ(TextToVersion("3.5.x"), (TQVVersion{3, 5, 0, 0}));
  EXPECT_EQ(TextToVersion("1.2.3.4.5"), (TQVVersion{1, 2, 3, 4}));
  EXPECT_EQ(VersionToText(3, 5, 0, 12), "3.5.0.12");
}

// A length of -1 reads to the end of the stream. Asking for more than remains returns "". Value
// finds a name=value line without regard to case and returns "" when the name is missing.
TEST(QVStrings, StreamsAndFiles) {
  TMemoryStream s;
  WriteTextToStream(s, "hello world");
  s.SetPosition(6);
  EXPECT_EQ(ReadTextFromStream(s, -1), "world");
  s.SetPosition(0);
  EXPECT_EQ(ReadTextFromStream(s, 5), "hello");
  EXPECT_EQ(ReadTextFromStream(s, 100), ""); // more than is left: an error, so empty

  TQVStrings aliases;
  aliases.SetLines({"Home=https://example.invalid/", "mail=mailto:a@b"});
  EXPECT_EQ(aliases.Value("home"), "https://example.invalid/");
  EXPECT_EQ(aliases.Value("none"), "");
}

} // namespace

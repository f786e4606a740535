// Content-line escapes and folding, by named cases.
#include "foundation/QVContentLine.h"

#include <gtest/gtest.h>

namespace {

// One row per case: its name, the raw text and its escaped form.
struct Case {
  const char *name;
  std::string text, escaped;
};

class ContentTextCases : public testing::TestWithParam<Case> {};

TEST_P(ContentTextCases, EscapedAndBack) {
  // Every row must escape to its escaped form and unescape back to the original.
  EXPECT_EQ(EscapeContentText(GetParam().text), GetParam().escaped);
  EXPECT_EQ(UnescapeContentText(GetParam().escaped), GetParam().text);
}

const Case kCases[] = {
    {"Plain", "Ann Lee", "Ann Lee"},
    {"Separators", "a,b;c\\d", "a\\,b\\;c\\\\d"},
    {"LineBreak", "one\ntwo", "one\\ntwo"},
};
// Test names come from each row's name field, so names must be unique and use only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Texts, ContentTextCases, testing::ValuesIn(kCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(UnescapeContentText, OtherBackslashesAndLineEndsKept) {
  // Unknown escapes and a trailing backslash are kept as they are, and \N unescapes to a newline
  // like \n. Both CR LF and a lone CR become LF, and CR LF escapes to a single \n.
  EXPECT_EQ(UnescapeContentText("a\\:b\\N\\"), "a\\:b\n\\");
  EXPECT_EQ(UnescapeContentText("a\r\nb\rc"), "a\nb\nc");
  EXPECT_EQ(EscapeContentText("a\r\nb"), "a\\nb");
}

// A parsed line as "NAME [P=v] [BARE] :value".
std::string Parsed(std::string_view line) {
  TContentLine parsed;
  // A line that fails to parse is shown as "no line", so failures can be compared like any other
  // result.
  if (!ParseContentLine(line, parsed)) return "no line";
  std::string out = parsed.Name;
  for (const auto &param : parsed.Params)
    out += " [" + param.Name + (param.Bare ? "" : "=" + param.Value) + "]";
  return out + " :" + parsed.Value;
}

TEST(ParseContentLine, Cases) {
  // The group prefix is dropped, and names and parameter names are upper-cased while values keep
  // their case. A quoted value may hold ";" and ":", and spaces around values are trimmed. A
  // missing name, a missing colon or an unclosed quote rejects the line.
  const std::pair<const char *, const char *> kLines[] = {
      {"FN:Ann", "FN :Ann"},
      {"item1.tel;type=work,voice:+1", "TEL [TYPE=work,voice] :+1"},
      {"TEL;WORK;VOICE:1", "TEL [WORK] [VOICE] :1"},
      {"DTSTART;TZID=\"Eastern; Time: US\" :20240101T0900",
       "DTSTART [TZID=Eastern; Time: US] :20240101T0900"},
      {"X-A;P= v :a:b", "X-A [P=v] :a:b"},
      {"no colon", "no line"},
      {":value", "no line"},
      {"N;P=\"open:x", "no line"},
  };
  for (const auto &[line, parsed] : kLines)
    EXPECT_EQ(Parsed(line), parsed) << line;
  TContentLine line;
  // With a repeated parameter, Param returns the first occurrence.
  ASSERT_TRUE(ParseContentLine("A;X=1;X=2:v", line));
  ASSERT_NE(line.Param("X"), nullptr);
  EXPECT_EQ(line.Param("X")->Value, "1");
  EXPECT_EQ(line.Param("Y"), nullptr);
}

TEST(AppendFoldedLine, SeventyFiveBytesAtCharacters) {
  std::string out;
  AppendFoldedLine(out, "short");
  EXPECT_EQ(out, "short\r\n");
  out.clear();
  // "NOTE:" plus 69 letters is 74 bytes, so the two-byte character would end at byte 76. The fold
  // has to come before it so the character is not split.
  const std::string line = "NOTE:" + std::string(69, 'a') + "\xC3\xA9" + std::string(80, 'b');
  AppendFoldedLine(out, line);
  // 74 bytes then the two-byte character would pass 75: the fold comes before it.
  EXPECT_EQ(out.substr(0, 76), "NOTE:" + std::string(69, 'a') + "\r\n");
  std::string unfolded;
  // Unfolds by dropping each CR LF followed by a space, and stops at the final CR LF.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 3, "\r\n ") == 0) {
      i += 2;
      continue;
    }
    if (out.compare(i, 2, "\r\n") == 0) break;
    unfolded += out[i];
  }
  EXPECT_EQ(unfolded, line);
  std::size_t start = 0;
  // Every physical line, without its CR LF, must be at most 75 bytes. The output ends in CR LF, so
  // find never runs past the end.
  while (start < out.size()) {
    const std::size_t end = out.find("\r\n", start);
    EXPECT_LE(end - start, 75u);
    start = end + 2;
  }
}

} // namespace

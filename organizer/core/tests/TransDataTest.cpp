// The built-in Help topics: stored compressed, read back as notebook records.
#include "organizer/core/TransData.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(TransData, HelpTopicsAreStoredCompressed) {
  const TTransData &data = TransData();
  // The help text must be stored as a "CData" property whose bytes take less than half the text's
  // length. A fresh stream must read those bytes back to the same text.
  const auto stored = data.HelpStrings.StoredProperty();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->first, "CData");
  const std::string text = data.HelpStrings.Text();
  EXPECT_LT(stored->second.size() * 2, text.size()) << "hardly compressed";
  // What is stored reads back to the same text.
  TQVStoredStream again;
  ASSERT_TRUE(again.ReadStoredProperty(stored->first, stored->second));
  EXPECT_EQ(again.Text(), text);
}

TEST(TransData, HelpTopicsAreRecordsWithOneRtfLineEach) {
  // Lines alternate between a header and an RTF body, so there must be an even number of them and
  // at least one topic.
  const std::vector<std::string> lines = TransData().HelpLines();
  ASSERT_GE(lines.size(), 2u);
  ASSERT_EQ(lines.size() % 2, 0u);
  // A header is three HTML comments: a numeric id, a title without asterisks, and the colour
  // clBlack. regex_match requires the whole line to fit.
  const std::regex header(R"(<!--\*NB\*(\d+)\*--><!--\*NBT\*([^*]+)\*--><!--\*NBC\*clBlack\*-->)");
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, header)) << lines[i];
    EXPECT_EQ(std::stoul(m[1]), i / 2 + 1) << "ids run from 1";
    titles.push_back(m[2]);
    const std::string &rtf = lines[i + 1];
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf.substr(0, 40);
    // A backslash skips the next character, so escaped braces and backslashes are not counted.
    // Depth must stay at least 1 until the final closing brace brings it to 0, so the body is one
    // group with nothing after it.
    int depth = 0;
    for (std::size_t k = 0; k < rtf.size(); ++k) {
      if (rtf[k] == '\\')
        ++k; // an escaped brace is text
      else if (rtf[k] == '{')
        ++depth;
      else if (rtf[k] == '}')
        --depth;
      ASSERT_GE(depth, rtf[k] == '}' && k + 1 == rtf.size() ? 0 : 1) << m[2] << " at " << k;
    }
    EXPECT_EQ(depth, 0) << m[2];
  }
  // Each topic must be present under its exact title; their order is not checked.
  for (const char *topic : {"Getting started", "Diary", "Finding", "Reminders", "Photo album",
                            "Passwords", "Spelling", "The tray and the clock window"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), topic), titles.end()) << topic;
}

} // namespace

// Entry contents: their own bytes or a slice of a shared file text, which
// lives as long as a content still holds a slice of it.
#include "notebook/NbContent.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(NbContent, OwnBytesReadLikeAString) {
  TNbContent content = std::string("ab\0c", 4);
  EXPECT_FALSE(content.Shared());
  EXPECT_EQ(content.size(), 4u);
  EXPECT_EQ(content[3], 'c');
  EXPECT_EQ(content, std::string_view("ab\0c", 4));
  EXPECT_EQ(content.Str(), std::string("ab\0c", 4));
  content = "x";
  EXPECT_EQ(content, "x");
  TNbContent empty;
  EXPECT_TRUE(empty.empty());
  std::ostringstream shown;
  shown << content;
  EXPECT_EQ(shown.str(), "x");
}

TEST(NbContent, SlicesKeepTheirTextAlive) {
  auto text = std::make_shared<std::string>("<!--*NB*1*-->\r\nbody\r\n");
  const std::weak_ptr<std::string> watch = text;
  TNbContent slice(text, std::string_view(*text).substr(15));
  text.reset();
  ASSERT_FALSE(watch.expired());
  EXPECT_TRUE(slice.Shared());
  EXPECT_EQ(slice, "body\r\n");

  TNbContent copy = slice; // copies share the text, not its bytes
  EXPECT_EQ(copy.data(), slice.data());
  slice = std::string("new"); // new bytes let go of the slice
  EXPECT_FALSE(slice.Shared());
  EXPECT_EQ(slice, "new");
  EXPECT_FALSE(watch.expired());
  copy = TNbContent();
  EXPECT_TRUE(watch.expired()); // the last slice gone, the text is freed
}

} // namespace

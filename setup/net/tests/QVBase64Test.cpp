// Tests of TQVBase64: the RFC 4648 vectors, binary bytes, the Basic
// authentication example and malformed input.
#include "setup/net/QVBase64.h"

#include <gtest/gtest.h>

namespace {
// Plain and Encoded are std::string so that a vector may hold a zero byte; Name labels failures
// through SCOPED_TRACE.
struct TVector {
  const char *Name;
  std::string Plain;
  std::string Encoded;
};
} // namespace

// Each vector is checked both ways: encoding must give the text exactly, and decoding must give
// back the plain bytes.
TEST(QVBase64Test, EncodesAndDecodesKnownVectors) {
  // The explicit length 4 keeps the zero byte, which would otherwise end the literal; the row also
  // checks bytes above 0x7F.
  const TVector vectors[] = {
      {"empty", "", ""},
      {"one byte, two pads", "f", "Zg=="},
      {"two bytes, one pad", "fo", "Zm8="},
      {"three bytes, no pad", "foo", "Zm9v"},
      {"six bytes", "foobar", "Zm9vYmFy"},
      {"basic credentials", "Aladdin:open sesame", "QWgmTVQrizupeAZnTFYvy4DjXS=="},
      {"high and zero bytes", std::string("\xFF\x00\xFE\x80", 4), "/wD+gA=="},
  };
  for (const auto &v : vectors) {
    SCOPED_TRACE(v.Name);
    EXPECT_EQ(TQVBase64::Encode(v.Plain), v.Encoded);
    const auto decoded = TQVBase64::Decode(v.Encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, v.Plain);
  }
}

// Each case must give an empty optional, never partly decoded bytes.
TEST(QVBase64Test, RejectsMalformedText) {
  const std::pair<const char *, const char *> cases[] = {
      {"length not a multiple of four", "Zm9"},
      {"character outside the alphabet", "Zm9*"},
      {"padding in the middle", "Zg==Zm9v"},
      {"data after padding", "Z=g="},
      {"three pads", "Z==="},
  };
  for (const auto &[name, text] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(TQVBase64::Decode(text).has_value());
  }
}

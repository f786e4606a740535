// The data-file cipher: keys, padding, plain-file detection, the NUL cut, the
// password check and re-enciphering a file.
#include "notebook/NbCrypt.h"

#include "foundation/QVStream.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

const std::string kRecord = "<!--*NB*1*--><!--*NBT*t*--><!--*NBC*clBlack*-->\r\nbody\r\n";

TEST(NbCrypt, PadAndKeys) {
  const std::string_view pad = NbCipherPad();
  ASSERT_EQ(pad.size(), 223u);
  for (char c : pad)
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;

  EXPECT_EQ(NbCipherKey(""), "");
  EXPECT_EQ(NbCipherKey("x"), std::string({pad[0], 'x'}));
  EXPECT_EQ(NbCipherKey("ab"), std::string({pad[0], 'a', pad[1], 'b'}));

  std::string longPassword(300, 'p');
  longPassword[222] = 'L'; // the last character used
  longPassword[223] = '#'; // not used (no pad character either)
  const std::string key = NbCipherKey(longPassword);
  ASSERT_EQ(key.size(), 446u);
  EXPECT_EQ(key.substr(444), std::string({pad[222], 'L'}));
  EXPECT_EQ(key.find('#'), std::string::npos);
}

TEST(NbCrypt, LengthIsAMultipleOfSeven) {
  struct Case {
    const char *name;
    std::size_t plain, file;
  } cases[] = {{"empty", 0, 0}, {"one", 1, 7}, {"fourteen", 14, 14}, {"fifteen", 15, 21}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NbEncipher(std::string(c.plain, 'a'), "pw").size(), c.file);
    EXPECT_EQ(NbEncipher(std::string(c.plain, 'a'), "").size(), c.plain); // no password: as is
  }
}

// The fast XOR against the plain definition, across the stripe boundaries.
TEST(NbCrypt, XorMatchesTheDefinition) {
  for (const std::string &password :
       {std::string("k"), std::string("seven77"), std::string(300, 'z')}) {
    const std::string key = NbCipherKey(password);
    for (std::size_t size : {0u, 1u, 7u, 4095u, 4096u, 9000u, 100003u}) {
      for (std::size_t offset : {0u, 5u}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
          bytes[i] = static_cast<char>(i * 31 + 7);
        std::string expected = bytes;
        for (std::size_t i = 0; i < size; ++i)
          expected[i] ^= key[(offset + i) % key.size()];
        NbXorInPlace(bytes.data(), bytes.size(), key, offset);
        ASSERT_EQ(bytes, expected) << "key " << key.size() << " size " << size;
      }
    }
  }
}

TEST(NbCrypt, RoundTripWithShortAndLongPasswords) {
  for (const std::string &password : {std::string("a"), std::string(300, '\xE9')}) {
    const std::string file = NbEncipher(kRecord, password);
    EXPECT_EQ(file.find("<!--*NB"), std::string::npos);
    // The padding NULs end the text.
    EXPECT_EQ(NbDecipher(file, password), kRecord);
  }
}

TEST(NbCrypt, PlainFilesAndTheCheck) {
  struct Case {
    const char *name;
    std::string bytes;
    const char *password;
    bool ok;
    std::string text;
  } cases[] = {
      {"plain_without_password", kRecord, "", true, kRecord},
      {"plain_with_password", kRecord, "pw", true, kRecord},
      {"spaces_before_marker", "   " + kRecord, "pw", true, "   " + kRecord},
      {"marker_ends_at_byte_10", "abc<!--*NB*1*-->\r\n", "pw", true, "abc<!--*NB*1*-->\r\n"},
      {"marker_beyond_byte_10_is_deciphered", "abcd<!--*NB*1*-->\r\n", "pw", false, ""},
      {"empty_file", "", "pw", true, ""},
      {"only_nul_bytes", std::string(7, '\0'), "", true, ""},
      {"nul_cuts_the_text", kRecord + std::string(1, '\0') + "after", "", true, kRecord},
      {"empty_first_line", "\r\n" + kRecord, "", false, ""},
      {"marker_on_second_line", "text\r\n" + kRecord, "", false, ""},
      {"lowercase_marker", "<!--*nb*1*-->\r\n", "", false, ""},
      {"title_marker_counts", "<!--*NBT*x*-->\r\n", "", true, "<!--*NBT*x*-->\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ok) {
      EXPECT_EQ(NbDecipher(c.bytes, c.password), c.text);
      continue;
    }
    try {
      NbDecipher(c.bytes, c.password);
      ADD_FAILURE() << "no exception";
    } catch (const ENbDataCrypt &e) {
      EXPECT_STREQ(e.what(), "Invalid password for crypted file");
    }
  }
}

TEST(NbCrypt, Recrypt) {
  TempDir dir;
  const std::string path = dir.Write("n.dat", kRecord);
  RecryptDataFile(path, "", "one");
  const std::string once = dir.Read("n.dat");
  EXPECT_EQ(once, NbEncipher(kRecord, "one"));
  RecryptDataFile(path, "one", std::string(300, 'q'));
  EXPECT_EQ(NbDecipher(dir.Read("n.dat"), std::string(300, 'q')), kRecord);

  const std::string before = dir.Read("n.dat");
  EXPECT_THROW(RecryptDataFile(path, "one", ""), ENbDataCrypt);
  EXPECT_EQ(dir.Read("n.dat"), before); // untouched by the failed attempt

  RecryptDataFile(path, std::string(300, 'q'), "");
  EXPECT_EQ(dir.Read("n.dat"), kRecord);
  EXPECT_THROW(RecryptDataFile(dir.File("missing.dat"), "", "x"), EFOpenError);
}

} // namespace

// The data-file cipher: keys, padding, plain-file detection, the NUL cut, the
// password check and re-enciphering a file.
#include "notebook/NbCrypt.h"

#include "foundation/QVStream.h"
#include "notebook/tests/CheapStrongCost.h"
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

// The legacy bytes as older copies of the program write and read them: the
// pad's first letters ('C', 'R') between the password's, over the text and
// its NUL padding.
TEST(NbCrypt, LegacyBytesStayAsTheyWere) {
  const std::string expected = {'<' ^ 'C', '!' ^ 'a', 0 ^ 'R', 0 ^ 'b', 0 ^ 'C', 0 ^ 'a', 0 ^ 'R'};
  EXPECT_EQ(NbEncipher("<!", "ab"), expected);
  EXPECT_EQ(NbEncipher("<!", "ab", TNbCipher::Legacy), expected);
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

// Legacy to strong to strong under another password to plain, each step read
// back, and a wrong password or a damaged file leaving the file as it was.
TEST(NbCrypt, RecryptBetweenCiphers) {
  const TCheapStrongCost cost;
  TempDir dir;
  const std::string path = dir.Write("n.dat", NbEncipher(kRecord, "old"));
  RecryptDataFile(path, "old", "new", TNbCipher::Strong);
  const std::string strong = dir.Read("n.dat");
  EXPECT_TRUE(NbIsStrongFile(strong.data(), strong.size()));
  EXPECT_EQ(NbDecipher(strong, "new"), kRecord);

  EXPECT_THROW(RecryptDataFile(path, "old", "x", TNbCipher::Strong), ENbDataCrypt);
  EXPECT_EQ(dir.Read("n.dat"), strong);
  std::string damaged = strong;
  damaged.back() ^= 1;
  dir.Write("n.dat", damaged);
  EXPECT_THROW(RecryptDataFile(path, "new", "", TNbCipher::Legacy), ENbDataDamaged);
  EXPECT_EQ(dir.Read("n.dat"), damaged);
  dir.Write("n.dat", strong);

  RecryptDataFile(path, "new", "newer", TNbCipher::Strong);
  EXPECT_NE(dir.Read("n.dat"), strong);
  EXPECT_EQ(NbDecipher(dir.Read("n.dat"), "newer"), kRecord);
  RecryptDataFile(path, "newer", "", TNbCipher::Strong); // no password: plain, whatever the cipher
  EXPECT_EQ(dir.Read("n.dat"), kRecord);
}

// Legacy and plain files read as before, whatever a file's magic could be
// mistaken for.
TEST(NbCrypt, ReadersTellTheKindsApart) {
  const TCheapStrongCost cost;
  const std::string strong = NbEncipher(kRecord, "pw", TNbCipher::Strong);
  struct Case {
    const char *name;
    std::string bytes;
    const char *password;
    std::string text; // empty: ENbDataCrypt
  } cases[] = {
      {"plain", kRecord, "pw", kRecord},
      {"plain_without_password", kRecord, "", kRecord},
      {"legacy", NbEncipher(kRecord, "pw"), "pw", kRecord},
      {"strong", strong, "pw", kRecord},
      {"strong_without_password", strong, "", ""},
      {"plain_beginning_with_n", "N" + kRecord, "pw", "N" + kRecord},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text.empty()) {
      EXPECT_THROW(NbDecipher(c.bytes, c.password), ENbDataCrypt);
      continue;
    }
    EXPECT_EQ(NbDecipher(c.bytes, c.password), c.text);
    std::string inPlace = c.bytes;
    EXPECT_EQ(NbDecipherInPlace(inPlace.data(), inPlace.size(), c.password), c.text.size());
    EXPECT_EQ(inPlace.substr(0, c.text.size()), c.text);
  }
}

} // namespace

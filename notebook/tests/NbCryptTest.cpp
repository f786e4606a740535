// The data-file cipher: keys, padding, plain-file detection, the NUL cut, the
// password check and re-enciphering a file.
#include "notebook/NbCrypt.h"

#include "foundation/QVStream.h"
#include "notebook/tests/CheapStrongCost.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A plain record whose first line starts with the "<!--*NB" marker. It is 55 bytes long, so
// enciphering pads it to 56 with one NUL, and deciphering cuts that NUL off again.
const std::string kRecord = "<!--*NB*1*--><!--*NBT*t*--><!--*NBC*clBlack*-->\r\nbody\r\n";

TEST(NbCrypt, PadAndKeys) {
  // The pad is 223 alphanumeric characters. Each key puts one pad character before each password
  // character, so a key is twice as long as the part of the password it uses.
  const std::string_view pad = NbCipherPad();
  ASSERT_EQ(pad.size(), 223u);
  for (char c : pad)
    EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;

  EXPECT_EQ(NbCipherKey(""), "");
  EXPECT_EQ(NbCipherKey("x"), std::string({pad[0], 'x'}));
  EXPECT_EQ(NbCipherKey("ab"), std::string({pad[0], 'a', pad[1], 'b'}));

  // Only the first 223 password characters are used, one per pad character, which makes 2 × 223 =
  // 446 key bytes. Character 223 and every later one are dropped.
  std::string longPassword(300, 'p');
  longPassword[222] = 'L'; // the last character used
  longPassword[223] = '#'; // not used (no pad character either)
  const std::string key = NbCipherKey(longPassword);
  ASSERT_EQ(key.size(), 446u);
  EXPECT_EQ(key.substr(444), std::string({pad[222], 'L'}));
  EXPECT_EQ(key.find('#'), std::string::npos);
}

// The enciphered length rounds up to a multiple of seven: 0 stays 0, 1 becomes 7, 14 stays 14 and
// 15 becomes 21.
TEST(NbCrypt, LengthIsAMultipleOfSeven) {
  struct Case {
    const char *name;
    std::size_t plain, file;
  } cases[] = {{"empty", 0, 0}, {"one", 1, 7}, {"fourteen", 14, 14}, {"fifteen", 15, 21}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NbEncipher(std::string(c.plain, 'a'), "pw").size(), c.file);
    // With an empty password the bytes are neither enciphered nor padded.
    EXPECT_EQ(NbEncipher(std::string(c.plain, 'a'), "").size(), c.plain); // no password: as is
  }
}

// The fast XOR against the plain definition, across the stripe boundaries.
TEST(NbCrypt, XorMatchesTheDefinition) {
  // Keys of 2, 14 and 446 bytes, built from passwords of 1, 7 and 300 characters.
  for (const std::string &password :
       {std::string("k"), std::string("seven77"), std::string(300, 'z')}) {
    const std::string key = NbCipherKey(password);
    // Sizes just below, at and past 4096, plus a large odd size. Offset 5 starts the key partway
    // through, not at its first byte.
    for (std::size_t size : {0u, 1u, 7u, 4095u, 4096u, 9000u, 100003u}) {
      for (std::size_t offset : {0u, 5u}) {
        std::string bytes(size, '\0');
        // A byte pattern of i * 31 + 7 that wraps in char, so neighbouring bytes differ.
        for (std::size_t i = 0; i < size; ++i)
          bytes[i] = static_cast<char>(i * 31 + 7);
        std::string expected = bytes;
        // The reference result: byte i XORed with key byte (offset + i) modulo the key size, the
        // key repeating end to end.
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
  // "<!" is padded with five NULs to 7 bytes. The key from "ab" is C a R b, which repeats every
  // four bytes, so byte 4 uses 'C' again and byte 6 uses 'R'.
  const std::string expected = {'<' ^ 'C', '!' ^ 'a', 0 ^ 'R', 0 ^ 'b', 0 ^ 'C', 0 ^ 'a', 0 ^ 'R'};
  EXPECT_EQ(NbEncipher("<!", "ab"), expected);
  // Enciphering with no cipher named gives the same bytes as asking for Legacy.
  EXPECT_EQ(NbEncipher("<!", "ab", TNbCipher::Legacy), expected);
}

// Uppercase hex, two digits per byte, high nibble first; for example, 0x7F gives "7F".
std::string ToHex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::string FromHex(std::string_view hex) {
  std::string bytes;
  // Reads digit pairs only; an odd last digit is ignored because of i + 1 < size.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

// Known answers made outside this code: notebook/tests/legacy_cipher_vectors.py
// enciphers these texts in Python from docs/data-cipher.md alone (the pad as
// that page prints it, the key and padding rules as it words them), and its
// output is pasted here. The last vector's key uses every pad character and
// its text is longer than the key, so a single wrong pad character changes at
// least one byte of its cipher text.
struct TLegacyKnownAnswer {
  const char *name;
  std::string password;
  std::string plain;
  // Uppercase hex, so that ToHex output can be compared with it directly.
  std::string cipherHex;
};

const TLegacyKnownAnswer kLegacyKnownAnswers[] = {
    {"OneLetterPassword", "x", "<!--*NB*1*-->\r\n", "7F596E556936015272526E557D7549784378437843"},
    {"FourteenBytesNeedNoPadding", "secret", "<!--*NB*22*-->", "7F1B98A550EAA64CBD9A1179B0FE"},
    {"Windows1252Password",
     "caf\xE9"
     " p\xE2"
     "t\xE9",
     "<!--*NB*7*--><!--*NBT*Caf\xE9"
     "*-->\r\nUn caf\xE9"
     ", s'il vous pla\xEE"
     "t.\r\n",
     "7F427F4C6C2800C36F0A475D06DE765914C30D21064B05072400720D474E35E8"
     "021A198A2205BB4D6615658034001C1F4D9177045588AD177C6C4C6642E958"},
    {"EveryPadCharacter",
     "!(/6=DKRY`gnu|%,3:AHOV]dkry\")07>ELSZahov}&-4;BIPW^elsz#*18?"
     "FMT[bipw~'.5<CJQX_fmt{$+29@GNU\\cjqx!(/6=DKRY`gnu|%,3:AHOV]d"
     "kry\")07>ELSZahov}&-4;BIPW^elsz#*18?FMT[bipw~'.5<CJQX_fmt{$+"
     "29@GNU\\cjqx!(/6=DKRY`gnu|%,3:AHOV]dkry\")07>ELSZahov}&-4;BI"
     "PW^elsz#*18?FMT[bipw~'.5<CJQX_fmt{$+29@GNU\\cjqx!(/6=DKRY`gn"
     "u|%,3:",
     "<!--*NB*3*--><!--*NBT*Long entry*--><!--*NBC*clBlack*-->\r\n"
     "Line 0 of a long entry, long enough to pass the key.\r\nLine"
     " 1 of a long entry, long enough to pass the key.\r\nLine 2 o"
     "f a long entry, long enough to pass the key.\r\nLine 3 of a "
     "long entry, long enough to pass the key.\r\nLine 4 of a long"
     " entry, long enough to pass the key.\r\nLine 5 of a long ent"
     "ry, long enough to pass the key.\r\nLine 6 of a long entry, "
     "long enough to pass the key.\r\nLine 7 of a long entry, long"
     " enough to pass the key.\r\n",
     "7F007F056C61001C6B1747690677767F14733C22014D1B01001258192D511F55"
     "6C1E19044D60456512017115183E2A26250A09194D54621C432325591B52790E"
     "562A336C37733C353E06120D231B430F1B5D3B49344A4B512C5446253069033F"
     "78271B2D304533041053521F180D75203C58065D4A0E4229316D0C7438343605"
     "480C3404390E545E5C4837496B501C5314245E6A353E6E28522C40461F052F54"
     "0D1E360A7A21795B005C74721328056E34752B333904690F1D05420154011547"
     "1B484D535C521A235D6B1F3D5229591321471F0606552319400B7826035A285F"
     "72724B27256F287609325703140E050606005A025546015770525C512622096C"
     "103C642A191203483B07005618184C0847272B5D145E53766526147027770331"
     "2002740921073F031D031C452756645D2B5018215A6D013B752B2E1131494118"
     "2A572E1B2B0977247E5C1F5958765825007157780A300B017808280033021504"
     "3C4404556B5C1D2F2C200B6E103A102C1110034A07191458324433064725065F"
     "21585572592422722879250F2600720B370146051E055C431E546D5F5F2E412F"
     "596F3639492D1017414B1D1A1F593A472007793A755E085B6C72732327732201"
     "3E47284862533649183D146B3B3D573E52053B08220906550C1363550C5F3513"
     "40521461032D41613E5C"},
};

// Both directions are checked. The bytes deciphered from the hex are read without naming a cipher,
// so the reader has to recognise legacy bytes by itself.
TEST(NbCrypt, LegacyKnownAnswers) {
  for (const TLegacyKnownAnswer &v : kLegacyKnownAnswers) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(ToHex(NbEncipher(v.plain, v.password, TNbCipher::Legacy)), v.cipherHex);
    EXPECT_EQ(NbDecipher(FromHex(v.cipherHex), v.password), v.plain);
  }
}

TEST(NbCrypt, RoundTripWithShortAndLongPasswords) {
  // A one-character password, and 300 bytes of 0xE9: longer than the pad, and above 0x7F where
  // char may be signed.
  for (const std::string &password : {std::string("a"), std::string(300, '\xE9')}) {
    const std::string file = NbEncipher(kRecord, password);
    // Enciphered, the marker no longer shows anywhere in the file.
    EXPECT_EQ(file.find("<!--*NB"), std::string::npos);
    // The padding NULs end the text.
    EXPECT_EQ(NbDecipher(file, password), kRecord);
  }
}

// From the cases, a file reads as plain when its marker ends within the first 10 bytes: "abc"
// before it passes and "abcd" does not. A plain file is returned as is even when a password is
// given. Any other file is deciphered, and it must then begin with a marker on its first line.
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
  // The ok cases compare the text read; all others must throw ENbDataCrypt with this exact
  // message, and returning normally counts as a failure.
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
  // Going from plain to "one" yields exactly the bytes NbEncipher gives, so re-enciphering uses
  // the default legacy cipher.
  RecryptDataFile(path, "", "one");
  const std::string once = dir.Read("n.dat");
  EXPECT_EQ(once, NbEncipher(kRecord, "one"));
  RecryptDataFile(path, "one", std::string(300, 'q'));
  EXPECT_EQ(NbDecipher(dir.Read("n.dat"), std::string(300, 'q')), kRecord);

  const std::string before = dir.Read("n.dat");
  // Giving the wrong current password throws before anything is written.
  EXPECT_THROW(RecryptDataFile(path, "one", ""), ENbDataCrypt);
  EXPECT_EQ(dir.Read("n.dat"), before); // untouched by the failed attempt

  RecryptDataFile(path, std::string(300, 'q'), "");
  EXPECT_EQ(dir.Read("n.dat"), kRecord);
  // A file that does not exist fails with EFOpenError, not a cipher error.
  EXPECT_THROW(RecryptDataFile(dir.File("missing.dat"), "", "x"), EFOpenError);
}

// Legacy to strong to strong under another password to plain, each step read
// back, and a wrong password or a damaged file leaving the file as it was.
TEST(NbCrypt, RecryptBetweenCiphers) {
  // Keeps key derivation cheap while each password is tried, and empties the derived-key cache
  // before and after, so no key carries over to other tests.
  const TCheapStrongCost cost;
  TempDir dir;
  const std::string path = dir.Write("n.dat", NbEncipher(kRecord, "old"));
  RecryptDataFile(path, "old", "new", TNbCipher::Strong);
  const std::string strong = dir.Read("n.dat");
  EXPECT_TRUE(NbIsStrongFile(strong.data(), strong.size()));
  EXPECT_EQ(NbDecipher(strong, "new"), kRecord);

  // "old" no longer opens the file once it is strong, and the failure leaves the strong bytes in
  // place.
  EXPECT_THROW(RecryptDataFile(path, "old", "x", TNbCipher::Strong), ENbDataCrypt);
  EXPECT_EQ(dir.Read("n.dat"), strong);
  std::string damaged = strong;
  // Flipping one bit of the last byte is reported as damage (ENbDataDamaged), not as a wrong
  // password, and the damaged bytes stay as they were. The good file is then written back.
  damaged.back() ^= 1;
  dir.Write("n.dat", damaged);
  EXPECT_THROW(RecryptDataFile(path, "new", "", TNbCipher::Legacy), ENbDataDamaged);
  EXPECT_EQ(dir.Read("n.dat"), damaged);
  dir.Write("n.dat", strong);

  RecryptDataFile(path, "new", "newer", TNbCipher::Strong);
  // Re-enciphering under another password changes the file's bytes.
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
  // Each readable case goes through both NbDecipher and NbDecipherInPlace. A plain file starting
  // with 'N' must still read as plain.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // An empty expected text means the read must throw: here, a strong file read with no password.
    if (c.text.empty()) {
      EXPECT_THROW(NbDecipher(c.bytes, c.password), ENbDataCrypt);
      continue;
    }
    EXPECT_EQ(NbDecipher(c.bytes, c.password), c.text);
    std::string inPlace = c.bytes;
    // The in-place reader returns the text length and leaves the text at the front of the buffer;
    // whatever follows it is not checked.
    EXPECT_EQ(NbDecipherInPlace(inPlace.data(), inPlace.size(), c.password), c.text.size());
    EXPECT_EQ(inPlace.substr(0, c.text.size()), c.text);
  }
}

} // namespace

// Signed catalogue files: real files signed and checked, as a table of what
// can happen to them on the way (a byte changed, another key, the signature
// cut short or missing), each with its message; the key's text and the
// registry value; the rule for starting a downloaded program.
#include "setup/catalogue/QVDlSignature.h"

#include "foundation/QVRegistry.h"
#include "setup/catalogue/QVDlFile.h"
#include "setup/catalogue/QVDlSettings.h"
#include "testsupport/RealServers.h"
#include "testsupport/TestSupport.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A program-type item; its fields only need to survive being written and read back.
TQVDlContents Item(const std::string &title) {
  TQVDlContents item;
  item.Title = title;
  item.Required = "0";
  item.ItemType = kQVDlProgram;
  item.DownloadURL = "http://127.0.0.1:9/" + title;
  item.LocalPath = "<tmp>" + title;
  item.Picture = "BM" + std::string(40, 'p');
  return item;
}

// "Verified", "Unsigned", "Unchecked" or "refused: " + the message.
std::string Check(const std::string &path, const std::string &key) {
  // Maps the verdict to a word and a refusal to "refused: " plus its message; "?" is reached only
  // for a value outside the three cases.
  try {
    switch (VerifyCatalogueFile(path, key)) {
    case TQVDlSignature::Verified:
      return "Verified";
    case TQVDlSignature::Unsigned:
      return "Unsigned";
    case TQVDlSignature::Unchecked:
      return "Unchecked";
    }
  } catch (const EQVDlSignatureError &e) {
    return std::string("refused: ") + e.what();
  }
  return "?";
}

// Reads with the plain catalogue reader, which knows nothing of signatures, and joins the titles
// with commas.
std::string Titles(const std::string &path) {
  std::string titles;
  for (const TQVDlContents &item : ReadCatalogueFile(path))
    titles += (titles.empty() ? "" : ",") + item.Title;
  return titles;
}

class QVDlSignatureTest : public ::testing::Test {
protected:
  // Writes an unsigned two-item file and keeps its bytes, then copies them to signed.toc and signs
  // that copy with the maker's private key. So signedBytes is unsignedBytes plus one trailer, and
  // "other" is a second key pair for the wrong-key cases.
  void SetUp() override {
    maker = MakeCatalogueKeyPair();
    other = MakeCatalogueKeyPair();
    plain = dir.File("plain.toc");
    WriteCatalogueFile(plain, {Item("Tool"), Item("Editor")});
    unsignedBytes = ReadAll(plain);
    signedFile = dir.File("signed.toc");
    dir.Write("signed.toc", unsignedBytes);
    SignCatalogueFile(signedFile, maker.PrivateKeyPEM);
    signedBytes = ReadAll(signedFile);
  }

  TempDir dir;
  TQVDlKeyPair maker, other;
  std::string plain, signedFile, unsignedBytes, signedBytes;
};

TEST_F(QVDlSignatureTest, TheTrailerFollowsTheContainerAndOldReadersSkipIt) {
  // The trailer holds 8 bytes of mark, 4 of method, 8 of key id and 64 of signature, 84 in all,
  // appended after the untouched container.
  ASSERT_EQ(signedBytes.size(), unsignedBytes.size() + kQVSignatureTrailerSize);
  EXPECT_EQ(signedBytes.substr(0, unsignedBytes.size()), unsignedBytes);
  const std::string trailer = signedBytes.substr(unsignedBytes.size());
  EXPECT_EQ(trailer.substr(0, 8), "QVTOCSIG");                   // mark
  EXPECT_EQ(trailer.substr(8, 4), std::string("\x01\0\0\0", 4)); // method 1: Ed25519
  EXPECT_EQ(trailer.substr(12, 8), CatalogueKeyId(maker.PublicKey));
  EXPECT_EQ(trailer.size() - 20, 64u); // the signature
  // A reader that knows nothing of signatures reads the same items.
  EXPECT_EQ(Titles(signedFile), "Tool,Editor");
  // Signing again replaces the trailer instead of adding a second one.
  SignCatalogueFile(signedFile, other.PrivateKeyPEM);
  // The size is unchanged and the file now verifies with the other key, so the old trailer is
  // gone.
  EXPECT_EQ(ReadAll(signedFile).size(), signedBytes.size());
  EXPECT_EQ(Check(signedFile, other.PublicKey), "Verified");
}

TEST_F(QVDlSignatureTest, WhatHappensToAFileOnTheWayDecidesWhetherItIsTrusted) {
  // The container's size is the unsigned file's size, so container + n is byte n of the trailer.
  const std::size_t container = unsignedBytes.size();
  const std::string makerId = DigestToHex(CatalogueKeyId(maker.PublicKey));
  const std::string otherId = DigestToHex(CatalogueKeyId(other.PublicKey));
  // XOR with 0x20 changes exactly one bit of the byte at the given offset.
  auto flipped = [](std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
  };
  std::string otherSigned;
  {
    const std::string path = dir.Write("other.toc", unsignedBytes);
    SignCatalogueFile(path, other.PrivateKeyPEM);
    otherSigned = ReadAll(path);
  }
  std::string unknownMethod = signedBytes;
  // The byte just after the 8-byte mark is the method's low byte, and 2 is a method the reader
  // does not know.
  unknownMethod[container + 8] = 2;
  struct Case {
    const char *name;
    std::string bytes;
    std::string key;
    std::string expected; // Check's result, or its message after "was refused: "
  };
  const std::string refused = "refused: The catalogue file ";
  const std::string changed =
      "its signature does not match its contents (it was changed after the maker signed it)";
  // Offsets 4, 8 and 12 lie in the container's header and directory, so the signature covers them
  // as well as the items. The trailer is 84 bytes: cutting 30 leaves 54 of them, container + 70
  // leaves 70, and a tail of "QVTO" counts as a cut-short mark. A damaged trailer is refused even
  // with no key installed, while a tail such as "junk", or a file with no container at all, is
  // merely Unsigned.
  const Case cases[] = {
      {"signed with the maker's key", signedBytes, maker.PublicKey, "Verified"},
      {"missing signature", unsignedBytes, maker.PublicKey, "Unsigned"},
      {"signed, no key installed", signedBytes, "", "Unchecked"},
      {"unsigned, no key installed", unsignedBytes, "", "Unsigned"},
      {"a byte of an item changed", flipped(signedBytes, container - 50), maker.PublicKey, changed},
      {"a kind in the directory changed", flipped(signedBytes, 8), maker.PublicKey, changed},
      {"a size in the directory changed", flipped(signedBytes, 12), maker.PublicKey, changed},
      {"the item count changed", flipped(signedBytes, 4), maker.PublicKey, changed},
      {"a byte of the signature changed", flipped(signedBytes, signedBytes.size() - 1),
       maker.PublicKey, changed},
      {"wrong key", otherSigned, maker.PublicKey,
       "it is signed with the key " + otherId + ", not with the maker's key " + makerId},
      {"truncated signature", signedBytes.substr(0, signedBytes.size() - 30), maker.PublicKey,
       "its signature is cut short (54 of 84 bytes)"},
      {"only the mark's start left", unsignedBytes + "QVTO", maker.PublicKey,
       "its signature is cut short (4 of 84 bytes)"},
      {"truncated, no key installed", signedBytes.substr(0, container + 70), "",
       "its signature is cut short (70 of 84 bytes)"},
      {"bytes after the signature", signedBytes + "abc", maker.PublicKey,
       "3 bytes follow its signature"},
      {"unknown method", unknownMethod, maker.PublicKey,
       "its signature uses method 2, which this program does not know"},
      {"other bytes after the container", unsignedBytes + "junk", maker.PublicKey, "Unsigned"},
      {"no container at all", "not a catalogue", maker.PublicKey, "Unsigned"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("case.toc", c.bytes);
    const std::string result = Check(path, c.key);
    // Status words are compared whole, and messages get a prefix naming the file written for this
    // case.
    if (c.expected == "Verified" || c.expected == "Unsigned" || c.expected == "Unchecked")
      EXPECT_EQ(result, c.expected);
    else
      EXPECT_EQ(result, refused + path + " was refused: " + c.expected);
  }
}

TEST_F(QVDlSignatureTest, AKeyFromOpenSSLSignsAsOneMadeHere) {
  const std::string openssl = FindProgram("openssl");
  if (openssl.empty()) QV_SKIP_OR_FAIL_IN_CI("openssl is not installed");
  const std::string keyFile = dir.File("openssl.key");
  ASSERT_EQ(std::system((openssl + " genpkey -algorithm ed25519 -out '" + keyFile + "'").c_str()),
            0);
  // The raw public key is the last 32 bytes of its DER form.
  const std::string der = dir.File("openssl.pub.der");
  // The 44-byte DER public key ends with the 32 raw key bytes taken from offset 12 below.
  // SignCatalogueFile reads the private key straight from OpenSSL's PEM output.
  ASSERT_EQ(std::system((openssl + " pkey -in '" + keyFile + "' -pubout -outform DER -out '" + der +
                         "' 2>/dev/null")
                            .c_str()),
            0);
  const std::string publicDer = ReadAll(der);
  ASSERT_EQ(publicDer.size(), 44u);
  const std::string path = dir.Write("openssl.toc", unsignedBytes);
  SignCatalogueFile(path, ReadAll(keyFile));
  EXPECT_EQ(Check(path, publicDer.substr(12)), "Verified");
}

TEST_F(QVDlSignatureTest, SigningRefusesWhatIsNoKeyOrNoCatalogue) {
  const struct {
    const char *name;
    std::string key, file, expected;
  } cases[] = {
      {"not PEM", "hello", unsignedBytes, "The private key is not an Ed25519 key in PEM form"},
      {"public key text", DigestToHex(maker.PublicKey), unsignedBytes,
       "The private key is not an Ed25519 key in PEM form"},
      {"no container", maker.PrivateKeyPEM, "hello", "is not a catalogue container"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("sign.toc", c.file);
    try {
      // Each case must throw, with a message containing the expected text; a file that is not a
      // container is refused even when the key is good.
      SignCatalogueFile(path, c.key);
      ADD_FAILURE() << "signed";
    } catch (const EQVDlSignatureError &e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    // A failed signing must leave the file byte for byte as it was.
    EXPECT_EQ(ReadAll(path), c.file); // left as it was
  }
}

TEST(QVDlSignatureKeyTest, TheKeyTextIsSixtyFourHexadecimalDigits) {
  const std::string hex(64, 'a');
  // 64 'a' digits decode to 32 bytes of 0xaa. Surrounding spaces and a newline are trimmed before
  // the digits are counted.
  EXPECT_EQ(CatalogueKeyFromText(hex), std::string(32, '\xaa'));
  EXPECT_EQ(CatalogueKeyFromText("  " + hex + "\n"), std::string(32, '\xaa'));
  // 63 or 65 digits, a non-hex digit and an empty text are all refused, and the message quotes the
  // text unchanged.
  const std::vector<std::string> bad = {hex.substr(1), hex + "a", std::string(63, 'a') + "g", ""};
  for (const std::string &text : bad) {
    SCOPED_TRACE(text);
    try {
      CatalogueKeyFromText(text);
      ADD_FAILURE() << "accepted";
    } catch (const EQVDlSignatureError &e) {
      EXPECT_EQ(std::string(e.what()), "The catalogue key \"" + text +
                                           "\" is not 64 hexadecimal digits (an Ed25519 public "
                                           "key)");
    }
  }
}

TEST(QVDlSignatureKeyTest, TheRegistryHoldsTheMakersKey) {
  PrivateHome home;
  // No stored value reads as an empty key, not as an error.
  EXPECT_EQ(ReadCatalogueKey(), "");
  const TQVDlKeyPair pair = MakeCatalogueKeyPair();
  {
    TQVRegistry reg;
    reg.OpenKey(kQVAssistantKey, true);
    reg.WriteString(kQVCatalogueKeyValue, DigestToHex(pair.PublicKey));
  }
  // The registry holds the key as hex digits, and ReadCatalogueKey returns the decoded bytes,
  // equal to the pair's PublicKey.
  EXPECT_EQ(ReadCatalogueKey(), pair.PublicKey);
  {
    TQVRegistry reg;
    reg.OpenKey(kQVAssistantKey, true);
    reg.WriteString(kQVCatalogueKeyValue, "12ab");
  }
  // A stored value of the wrong length throws instead of reading as no key.
  EXPECT_THROW(ReadCatalogueKey(), EQVDlSignatureError);
}

TEST(QVDlSignatureKeyTest, AProgramIsStartedOnlyFromAVerifiedCatalogueWithItsHash) {
  const struct {
    TQVDlSignature state;
    bool hash;
    std::string expected;
  } cases[] = {
      {TQVDlSignature::Verified, true, ""},
      {TQVDlSignature::Verified, false,
       "the signed catalogue gives no SHA-256 to check it against"},
      {TQVDlSignature::Unsigned, true,
       "the catalogue it came from is not signed by its maker, so nothing vouches for it"},
      {TQVDlSignature::Unchecked, true,
       "the catalogue it came from is signed, but no maker's key is installed to check the "
       "signature"},
  };
  // An empty reason means the program may start. Of these cases, only a Verified catalogue whose
  // item carries a SHA-256 gets one; each other case names its reason.
  for (const auto &c : cases)
    EXPECT_EQ(WhyNotStarted(c.state, c.hash), c.expected);
  // A Verified catalogue needs no note, while Unsigned and Unchecked each get a note saying why.
  EXPECT_EQ(SignatureNote(TQVDlSignature::Verified), "");
  EXPECT_NE(SignatureNote(TQVDlSignature::Unsigned).find("not signed"), std::string::npos);
  EXPECT_NE(SignatureNote(TQVDlSignature::Unchecked).find("no maker's key"), std::string::npos);
}

} // namespace

// The strong data-file cipher: the layout, round trips across chunk sizes, a
// wrong password, damaged files of every kind, and the cache of derived keys.
#include "notebook/NbStrongCipher.h"

#include "notebook/NbCrypt.h"
#include "notebook/tests/CheapStrongCost.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kChunk = kNbStrongChunkSize;
constexpr std::size_t kHeader = 108;
constexpr std::size_t kFrameOverhead = 4 + 17; // length field and secretstream's overhead
const std::string kMagic("NbSC\r\n\x1A\n", 8);
const std::string kDamaged = "The crypted file is damaged or was changed: ";
const std::string kWrongPassword = "Invalid password for crypted file";

std::string LE32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i)
    s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::uint32_t ReadLE32(const std::string &s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The header check recomputed, as someone who changes the header on purpose
// would do.
void Reseal(std::string &file) {
  unsigned char check[16];
  crypto_generichash(check, sizeof check, reinterpret_cast<const unsigned char *>(file.data()), 92,
                     nullptr, 0);
  file.replace(92, 16, reinterpret_cast<const char *>(check), 16);
}

// A record text of exactly size bytes.
std::string RecordText(std::size_t size, unsigned seed = 1) {
  std::string text = "<!--*NB*1*--><!--*NBT*t*-->\r\n";
  std::mt19937 rng(seed);
  while (text.size() < size)
    text += static_cast<char>(' ' + rng() % 90);
  text.resize(size);
  return text;
}

// Arbitrary bytes, NULs and line ends included.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char &c : bytes)
    c = static_cast<char>(rng());
  return bytes;
}

std::string Decipher(std::string file, std::string_view password) {
  file.resize(NbStrongDecipherInPlace(file.data(), file.size(), password));
  return file;
}

// What NbDecipher makes of a file: the length of its text, or the kind and
// message of its error.
std::string Outcome(const std::string &file, std::string_view password) {
  try {
    return "text of " + std::to_string(NbDecipher(file, password).size()) + " bytes";
  } catch (const ENbDataDamaged &e) {
    return std::string("damaged: ") + e.what();
  } catch (const ENbDataCrypt &e) {
    return std::string("crypt: ") + e.what();
  }
}

class NbStrongCipher : public ::testing::Test {
  TCheapStrongCost cost_;
};

// The header field by field, and the one chunk of a short text.
TEST_F(NbStrongCipher, Layout) {
  const std::string text = RecordText(100);
  const std::string file = NbStrongEncipher(text, "pw");
  ASSERT_EQ(file.size(), kHeader + kFrameOverhead + text.size());
  EXPECT_EQ(file.substr(0, 8), kMagic); // magic
  EXPECT_EQ(ReadLE32(file, 8), 1u);     // format version
  EXPECT_EQ(ReadLE32(file, 12), 1u);    // Argon2id passes (the tests' cost)
  EXPECT_EQ(ReadLE32(file, 16), 8u);    // Argon2id memory in KiB
  std::string resealed = file;          // header check: BLAKE2b-128 of bytes 0..91
  Reseal(resealed);
  EXPECT_EQ(resealed, file);
  EXPECT_EQ(ReadLE32(file, kHeader), 117u); // chunk 1: its length, 100 plain bytes + 17
  EXPECT_EQ(file.find("<!--*NB"), std::string::npos);

  // Another file under the same password: the key's salt and cost again, a
  // stream header of its own.
  const std::string again = NbStrongEncipher(text, "pw");
  EXPECT_EQ(again.substr(0, 36), file.substr(0, 36));
  EXPECT_NE(again.substr(36, 24), file.substr(36, 24));
}

TEST_F(NbStrongCipher, RoundTripsAcrossChunkSizes) {
  struct Case {
    const char *name;
    std::size_t size, chunks;
  } cases[] = {
      {"empty", 0, 1},
      {"one_byte", 1, 1},
      {"chunk_less_one", kChunk - 1, 1},
      {"exactly_one_chunk", kChunk, 1},
      {"chunk_and_one_byte", kChunk + 1, 2},
      {"two_chunks", 2 * kChunk, 2},
      {"three_chunks_and_some", 3 * kChunk + 5, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = RandomBytes(c.size, static_cast<unsigned>(c.size));
    const std::string file = NbStrongEncipher(text, "pw");
    EXPECT_EQ(file.size(), kHeader + c.chunks * kFrameOverhead + c.size);
    EXPECT_EQ(Decipher(file, "pw"), text);
    // Every chunk but the last holds a whole chunk.
    std::size_t at = kHeader;
    for (std::size_t i = 0; i < c.chunks; ++i) {
      const std::size_t length = ReadLE32(file, at);
      if (i + 1 < c.chunks) {
        EXPECT_EQ(length, kChunk + 17) << i;
      }
      at += 4 + length;
    }
    EXPECT_EQ(at, file.size());
  }
}

// The writer gives the same chunks however the text comes.
TEST_F(NbStrongCipher, WriterTakesTheTextInAnyPieces) {
  const std::string text = RandomBytes(2 * kChunk + 300, 9);
  for (std::size_t piece : {std::size_t{1} << 12, kChunk - 1, kChunk, kChunk + 1, text.size()}) {
    SCOPED_TRACE(piece);
    std::string file;
    TNbStrongWriter writer(
        "pw", [&](const char *bytes, std::size_t count) { file.append(bytes, count); });
    for (std::size_t at = 0; at < text.size(); at += piece)
      writer.Append(std::string_view(text).substr(at, piece));
    writer.Finish();
    EXPECT_EQ(file.size(), kHeader + 3 * kFrameOverhead + text.size());
    EXPECT_EQ(Decipher(file, "pw"), text);
  }
}

TEST_F(NbStrongCipher, WrongOrNoPassword) {
  const std::string file = NbStrongEncipher(RecordText(50), "right");
  for (const char *password : {"wrong", "Right", "right ", ""}) {
    SCOPED_TRACE(password);
    EXPECT_EQ(Outcome(file, password), "crypt: " + kWrongPassword);
  }
  EXPECT_EQ(NbDecipher(file, "right"), RecordText(50));
}

// Every way a file can be damaged, cut short, extended or changed, with the
// message the reader gives and whether it got as far as deriving the key.
// The base file has two chunks: chunk 1 (65553 bytes) at byte 108, chunk 2
// (117 bytes) at byte 65665, and ends at byte 65786.
TEST_F(NbStrongCipher, DamagedFiles) {
  const std::string text = RecordText(kChunk + 100);
  const std::string base = NbStrongEncipher(text, "pw");
  ASSERT_EQ(base.size(), 65786u);
  const std::size_t chunk2 = 65665;
  const auto flip = [](std::size_t at) { return [at](std::string &f) { f[at] ^= 0x01; }; };
  const auto put32 = [](std::size_t at, std::uint32_t v, bool reseal) {
    return [=](std::string &f) {
      f.replace(at, 4, LE32(v));
      if (reseal) Reseal(f);
    };
  };
  const auto cut = [](std::size_t size) { return [size](std::string &f) { f.resize(size); }; };
  const std::string authentication = " fails its authentication.";
  const std::string headerCheck = kDamaged + "its header does not match the header check.";
  struct Case {
    const char *name;
    std::function<void(std::string &)> damage;
    std::string message;
    int derivations;
  } cases[] = {
      // The first byte is what tells a strong file from a legacy one: without
      // it the file reads as a legacy file under a wrong password.
      {"magic_first_byte", flip(0), kWrongPassword, 0},
      {"magic_byte_5", flip(5), kDamaged + "byte 5 of its magic was changed.", 0},
      {"version", put32(8, 2, false),
       kDamaged + "its format version is 2, which this program does not know (damaged, or "
                  "written by a newer program).",
       0},
      {"passes", flip(12), headerCheck, 0},
      {"memory", flip(17), headerCheck, 0},
      {"salt", flip(20), headerCheck, 0},
      {"stream_header", flip(40), headerCheck, 0},
      {"key_check", flip(60), headerCheck, 0},
      {"header_check", flip(100), headerCheck, 0},
      // Changed with the header check made to match: the key check, which
      // covers the header under the derived key, cannot tell that from a
      // wrong password.
      {"salt_resealed",
       [](std::string &f) {
         f[20] ^= 1;
         Reseal(f);
       },
       kWrongPassword, 1},
      {"stream_header_resealed",
       [](std::string &f) {
         f[40] ^= 1;
         Reseal(f);
       },
       kWrongPassword, 1},
      {"key_check_resealed",
       [](std::string &f) {
         f[60] ^= 1;
         Reseal(f);
       },
       kWrongPassword, 1},
      {"other_cost_resealed", put32(12, 2, true), kWrongPassword, 1},
      // Hostile costs are refused before anything is derived or allocated.
      {"too_many_passes", put32(12, 11, true),
       kDamaged + "its header asks for 11 passes of the password hash; 1 to 10 are allowed.", 0},
      {"no_passes", put32(12, 0, true),
       kDamaged + "its header asks for 0 passes of the password hash; 1 to 10 are allowed.", 0},
      {"too_much_memory", put32(16, 1048577, true),
       kDamaged + "its header asks for 1048577 KiB of memory for the password hash; 8 to 1048576 "
                  "are allowed.",
       0},
      {"four_terabytes", put32(16, 0xFFFFFFFF, true),
       kDamaged + "its header asks for 4294967295 KiB of memory for the password hash; 8 to "
                  "1048576 are allowed.",
       0},
      {"too_little_memory", put32(16, 7, true),
       kDamaged + "its header asks for 7 KiB of memory for the password hash; 8 to 1048576 are "
                  "allowed.",
       0},
      {"chunk_length_huge", put32(kHeader, 0xFFFFFFFF, false),
       kDamaged + "chunk 1 at byte 108 claims 4294967295 bytes, more than a chunk may hold.", 1},
      {"chunk_length_beyond_the_file", put32(kHeader, 1 << 20, false),
       kDamaged + "chunk 1 at byte 108 claims 1048576 bytes, but only 65674 follow (the file was "
                  "cut short).",
       1},
      {"chunk_length_below_the_tag", put32(kHeader, 5, false),
       kDamaged + "chunk 1 at byte 108 claims 5 bytes, fewer than its tag.", 1},
      {"chunk_length_one_more", put32(kHeader, kChunk + 18, false),
       kDamaged + "chunk 1 at byte 108" + authentication, 1},
      {"chunk_1_tag", flip(kHeader + 4), kDamaged + "chunk 1 at byte 108" + authentication, 1},
      {"chunk_1_body", flip(kHeader + 1000), kDamaged + "chunk 1 at byte 108" + authentication, 1},
      {"chunk_1_mac", flip(chunk2 - 1), kDamaged + "chunk 1 at byte 108" + authentication, 1},
      {"chunk_2_body", flip(chunk2 + 10), kDamaged + "chunk 2 at byte 65665" + authentication, 1},
      {"chunks_swapped",
       [&](std::string &f) {
         f = f.substr(0, kHeader) + f.substr(chunk2) + f.substr(kHeader, chunk2 - kHeader);
       },
       kDamaged + "chunk 1 at byte 108" + authentication, 1},
      {"cut_to_one_byte", cut(1),
       kDamaged + "it ends inside its header, after 1 of 108 bytes (the file was cut short).", 0},
      {"cut_in_header", cut(50),
       kDamaged + "it ends inside its header, after 50 of 108 bytes (the file was cut short).", 0},
      {"cut_after_header", cut(kHeader),
       kDamaged + "it ends after its header without its final chunk (the file was cut short).", 1},
      {"cut_in_length", cut(kHeader + 2),
       kDamaged + "the length of chunk 1 at byte 108 is cut off (the file was cut short).", 1},
      {"cut_in_chunk_1", cut(1000),
       kDamaged + "chunk 1 at byte 108 claims 65553 bytes, but only 888 follow (the file was cut "
                  "short).",
       1},
      {"cut_after_chunk_1", cut(chunk2),
       kDamaged + "it ends after chunk 1 without its final chunk (the file was cut short).", 1},
      {"cut_last_byte", cut(base.size() - 1),
       kDamaged + "chunk 2 at byte 65665 claims 117 bytes, but only 116 follow (the file was cut "
                  "short).",
       1},
      {"one_byte_appended", [](std::string &f) { f += 'x'; },
       kDamaged + "its final chunk (chunk 2 at byte 65665) is followed by 1 byte.", 1},
      {"final_chunk_twice", [&](std::string &f) { f += f.substr(chunk2); },
       kDamaged + "its final chunk (chunk 2 at byte 65665) is followed by 121 bytes.", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = base;
    c.damage(file);
    NbForgetDerivedKeys();
    const std::uint64_t before = NbStrongKeyDerivationCount();
    const bool damaged = c.message.rfind(kDamaged, 0) == 0;
    EXPECT_EQ(Outcome(file, "pw"), (damaged ? "damaged: " : "crypt: ") + c.message);
    EXPECT_EQ(NbStrongKeyDerivationCount() - before, static_cast<std::uint64_t>(c.derivations));
  }
  EXPECT_EQ(NbDecipher(base, "pw"), text);
}

// No single changed byte and no cut gets a text out of a file.
TEST_F(NbStrongCipher, EveryByteAndEveryLengthIsChecked) {
  const std::string file = NbStrongEncipher(RecordText(60), "pw");
  for (std::size_t at = 0; at < file.size(); ++at) {
    for (const unsigned char mask : {0x01, 0x80}) {
      std::string changed = file;
      changed[at] = static_cast<char>(changed[at] ^ mask);
      EXPECT_EQ(Outcome(changed, "pw").rfind("text", 0), std::string::npos) << at;
    }
  }
  for (std::size_t size = 1; size < file.size(); ++size)
    EXPECT_EQ(Outcome(file.substr(0, size), "pw").rfind("damaged: ", 0), 0u) << size;
}

TEST_F(NbStrongCipher, TellsStrongFilesApart) {
  const std::string legacy = NbEncipher(RecordText(60), "pw");
  struct Case {
    const char *name;
    std::string bytes;
    bool strong;
  } cases[] = {
      {"magic", kMagic + "rest", true},
      {"magic_alone", kMagic, true},
      {"start_of_magic", "NbS", true},
      {"first_byte_alone", "N", true},
      {"one_byte_changed", "NbSX\r\n\x1A\n", true},
      {"two_bytes_changed", "NbSX\r\n\x1A!", false},
      {"other_first_byte", "nbSC\r\n\x1A\n", false},
      {"plain_record_after_n", "N<!--*NB*1*-->\r\n", false},
      {"plain", RecordText(60), false},
      {"legacy", legacy, false},
      {"empty", "", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NbIsStrongFile(c.bytes.data(), c.bytes.size()), c.strong);
  }
}

// Files under one password share one derivation; reading them again after
// the cache was emptied costs one more.
TEST_F(NbStrongCipher, OneDerivationServesTheFilesOfOnePassword) {
  const std::uint64_t start = NbStrongKeyDerivationCount();
  const std::string diary = NbStrongEncipher(RecordText(10, 1), "pw");
  const std::string notes = NbStrongEncipher(RecordText(20, 2), "pw");
  const std::string address = NbStrongEncipher(RecordText(30, 3), "pw");
  EXPECT_EQ(NbStrongKeyDerivationCount() - start, 1u);
  EXPECT_EQ(notes.substr(20, 16), diary.substr(20, 16)); // one salt
  EXPECT_EQ(Decipher(notes, "pw"), RecordText(20, 2));
  EXPECT_EQ(NbStrongKeyDerivationCount() - start, 1u);

  NbForgetDerivedKeys();
  for (const std::string *file : {&diary, &notes, &address})
    EXPECT_NE(Decipher(*file, "pw"), "");
  EXPECT_EQ(NbStrongKeyDerivationCount() - start, 2u);

  // Another password, another key; the first one is still kept.
  const std::string other = NbStrongEncipher(RecordText(10), "other");
  EXPECT_EQ(NbStrongKeyDerivationCount() - start, 3u);
  EXPECT_NE(other.substr(20, 16), diary.substr(20, 16));
  EXPECT_EQ(Decipher(diary, "pw"), RecordText(10, 1));
  EXPECT_EQ(NbStrongKeyDerivationCount() - start, 3u);
}

// A new file takes the current cost, not that of a kept key.
TEST_F(NbStrongCipher, NewFilesTakeTheCurrentCost) {
  const std::string cheap = NbStrongEncipher("x", "pw");
  NbSetStrongCipherCostForTests({2, 16});
  const std::uint64_t before = NbStrongKeyDerivationCount();
  const std::string dearer = NbStrongEncipher("x", "pw");
  EXPECT_EQ(NbStrongKeyDerivationCount() - before, 1u);
  EXPECT_EQ(ReadLE32(dearer, 12), 2u);
  EXPECT_EQ(ReadLE32(dearer, 16), 16u);
  EXPECT_EQ(Decipher(cheap, "pw"), "x"); // its own cost, its key still kept
  EXPECT_EQ(NbStrongKeyDerivationCount() - before, 1u);
}

// The cache keeps the keys of the last eight passwords it was asked for.
TEST_F(NbStrongCipher, CacheForgetsTheLeastRecentlyUsed) {
  std::vector<std::string> files;
  for (int i = 0; i < 9; ++i)
    files.push_back(NbStrongEncipher("x", "password " + std::to_string(i)));
  const std::uint64_t before = NbStrongKeyDerivationCount();
  EXPECT_EQ(Decipher(files[8], "password 8"), "x");
  EXPECT_EQ(Decipher(files[1], "password 1"), "x");
  EXPECT_EQ(NbStrongKeyDerivationCount() - before, 0u);
  EXPECT_EQ(Decipher(files[0], "password 0"), "x");
  EXPECT_EQ(NbStrongKeyDerivationCount() - before, 1u);
}

// Threads that read files of one password at once derive its key once.
TEST_F(NbStrongCipher, ThreadsShareTheCache) {
  NbSetStrongCipherCostForTests({1, 4096}); // long enough for the threads to meet
  const std::string file = NbStrongEncipher(RecordText(kChunk * 2), "pw");
  NbForgetDerivedKeys();
  const std::uint64_t before = NbStrongKeyDerivationCount();
  std::vector<std::string> texts(4);
  std::vector<std::thread> threads;
  for (std::string &text : texts)
    threads.emplace_back([&file, &text] { text = Decipher(file, "pw"); });
  for (std::thread &thread : threads)
    thread.join();
  for (const std::string &text : texts)
    EXPECT_EQ(text, RecordText(kChunk * 2));
  EXPECT_EQ(NbStrongKeyDerivationCount() - before, 1u);
}

TEST_F(NbStrongCipher, RefusesCostsTheReadersWouldRefuse) {
  for (const TNbStrongCost cost :
       {TNbStrongCost{0, 8}, TNbStrongCost{1, 7}, TNbStrongCost{11, 8}, TNbStrongCost{1, 1048577}})
    EXPECT_THROW(NbSetStrongCipherCostForTests(cost), std::invalid_argument);
  EXPECT_THROW(TNbStrongWriter("", [](const char *, std::size_t) {}), std::invalid_argument);
}

} // namespace

// The file of kept texts for finding: its bytes field by field, the lookup by
// content, every way a file can be cut short or damaged (none of it is then
// taken), and the content hash the texts are kept by.
#include "notebook/NbFindCache.h"

#include "notebook/NbCrypt.h"
#include "notebook/tests/CheapStrongCost.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::string LE(std::uint64_t value, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A file of kept texts as its format describes it, the check value last.
std::string File(std::string body) {
  return body + LE(NbContentHash(body), 8);
}

const std::string kApple = "{\\rtf1 Apple}";
const std::string kCafe = "{\\rtf1 Caf\\'e9}";

std::vector<TNbKeptText> TwoTexts() {
  return {{kApple.size(), NbContentHash(kApple), "apple"},
          {kCafe.size(), NbContentHash(kCafe), "caf\xC3\xA9"}};
}

// "text" for each content it finds, "-" for each it does not.
std::string Lookups(const TNbFindCache &cache, const std::vector<std::string> &contents) {
  std::string out;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const auto text = cache.Find(contents[i].size(), NbContentHash(contents[i]), i);
    out += (i ? " " : "") + (text ? std::string(*text) : std::string("-"));
  }
  return out;
}

TEST(NbFindCache, TheFileFieldByField) {
  const std::string expected = File(std::string("PWFT") +          // magic
                                    LE(1, 4) +                     // version
                                    LE(2, 4) +                     // records
                                    LE(kApple.size(), 4) +         // record 0: content size
                                    LE(NbContentHash(kApple), 8) + //           content hash
                                    LE(5, 4) +                     //           text size
                                    LE(kCafe.size(), 4) +          // record 1: content size
                                    LE(NbContentHash(kCafe), 8) +  //           content hash
                                    LE(5, 4) +                     //           text size
                                    "apple" + "caf\xC3\xA9"); // the texts in the records' order
  EXPECT_EQ(NbFindCacheBytes(TwoTexts()), expected);
  EXPECT_EQ(NbFindCacheBytes({}), File(std::string("PWFT") + LE(1, 4) + LE(0, 4)));
}

TEST(NbFindCache, ATextServesOnlyContentOfItsSizeAndHash) {
  auto kept = std::make_unique<TNbFindCache>(NbFindCacheBytes(TwoTexts()));
  const TNbFindCache &cache = *kept;
  ASSERT_EQ(cache.Count(), 2u);
  // In order, out of order (the lookup by hash), and content that differs in
  // one byte or in its length.
  EXPECT_EQ(Lookups(cache, {kApple, kCafe}), "apple caf\xC3\xA9");
  EXPECT_EQ(Lookups(cache, {kCafe, kApple}), "caf\xC3\xA9 apple");
  EXPECT_EQ(Lookups(cache, {"{\\rtf1 apple}", kApple + " ", "", kCafe}), "- - - caf\xC3\xA9");
  // The same hash with another size is another content.
  EXPECT_FALSE(cache.Find(kApple.size() + 1, NbContentHash(kApple), 0));
  // The texts outlive the cache through its owner.
  const std::shared_ptr<const void> owner = cache.Owner();
  const std::string_view text = *cache.Find(kCafe.size(), NbContentHash(kCafe), 9);
  kept.reset();
  EXPECT_EQ(text, "caf\xC3\xA9");
}

TEST(NbFindCache, ManyTextsAreFoundByHash) {
  std::vector<std::string> contents, texts;
  for (int i = 0; i < 5000; ++i) {
    contents.push_back("{\\rtf1 entry " + std::to_string(i) + "}");
    texts.push_back("entry " + std::to_string(i));
  }
  std::vector<TNbKeptText> kept;
  for (int i = 0; i < 5000; ++i)
    kept.push_back({contents[i].size(), NbContentHash(contents[i]), texts[i]});
  const TNbFindCache cache(NbFindCacheBytes(kept));
  for (int i = 0; i < 5000; i += 7) {
    const auto text = cache.Find(contents[i].size(), NbContentHash(contents[i]), 4999 - i);
    ASSERT_TRUE(text) << i;
    EXPECT_EQ(*text, texts[i]);
  }
}

struct TDamagedCase {
  const char *Name;
  std::string Bytes;
};

std::vector<TDamagedCase> DamagedCases() {
  const std::string good = NbFindCacheBytes(TwoTexts());
  const std::string body = good.substr(0, good.size() - 8);
  const std::size_t textsAt = 12 + 2 * 16;
  std::vector<TDamagedCase> cases = {
      {"empty", ""},
      {"only the magic", "PWFT"},
      {"another magic", File("PWFX" + body.substr(4))},
      {"version 2", File(body.substr(0, 4) + LE(2, 4) + body.substr(8))},
      {"a check value that does not fit", body + LE(NbContentHash(body) ^ 1, 8)},
      {"a byte of a text changed",
       [&] {
         std::string changed = body;
         changed[textsAt + 1] = 'P';
         return changed + good.substr(body.size());
       }()},
      {"a count of a billion records",
       File(body.substr(0, 8) + LE(1000000000, 4) + body.substr(12))},
      {"one record more than there are", File(body.substr(0, 8) + LE(3, 4) + body.substr(12))},
      {"a text size past the end",
       File(body.substr(0, 12 + 12) + LE(0xFFFFFFF0u, 4) + body.substr(12 + 16))},
      {"bytes after the last text", File(body + "x")},
      {"the last text cut short", File(body.substr(0, body.size() - 1))},
  };
  for (const std::size_t cut : {std::size_t{3}, std::size_t{11}, std::size_t{20}, textsAt,
                                good.size() - 8, good.size() - 1})
    cases.push_back({"cut short", good.substr(0, cut)});
  return cases;
}

TEST(NbFindCache, ADamagedFileGivesNoTextAtAll) {
  for (const TDamagedCase &c : DamagedCases()) {
    const TNbFindCache cache(c.Bytes);
    EXPECT_EQ(cache.Count(), 0u) << c.Name;
    EXPECT_EQ(Lookups(cache, {kApple, kCafe}), "- -") << c.Name;
  }
}

TEST(NbFindCache, WrittenAndReadBack) {
  TempDir dir;
  const std::string path = NbFindCachePath(dir.File("notes.dat"));
  EXPECT_EQ(path, dir.File("notes.dat.find"));
  EXPECT_EQ(TNbFindCache::Read(path).Count(), 0u) << "missing";
  NbWriteFindCache(path, TwoTexts());
  const TNbFindCache cache = TNbFindCache::Read(path);
  EXPECT_EQ(Lookups(cache, {kApple, kCafe}), "apple caf\xC3\xA9");
  // A folder in its place, and a damaged file, give nothing.
  dir.Write("damaged.find", NbFindCacheBytes(TwoTexts()).substr(0, 30));
  EXPECT_EQ(TNbFindCache::Read(dir.File("damaged.find")).Count(), 0u);
  std::filesystem::create_directory(dir.File("folder.find"));
  EXPECT_EQ(TNbFindCache::Read(dir.File("folder.find")).Count(), 0u);

  NbForgetFindCache(dir.File("notes.dat"));
  EXPECT_FALSE(std::filesystem::exists(path));
  NbForgetFindCache(dir.File("notes.dat")); // nothing to remove: no error
}

// Under a password the texts are kept only under the strong cipher and read
// only with that password; the texts of a legacy data file are not kept.
TEST(NbFindCache, KeptUnderTheStrongCipherWithAPassword) {
  const TCheapStrongCost cheap;
  TempDir dir;
  const std::string path = dir.File("notes.dat.find");
  NbWriteFindCache(path, TwoTexts(), "secret");
  const std::string bytes = dir.Read("notes.dat.find");
  EXPECT_EQ(bytes.find("apple"), std::string::npos) << "in the clear";
  const std::string plain = dir.Write("plain.find", NbFindCacheBytes(TwoTexts()));
  std::string damaged = bytes;
  damaged[damaged.size() / 2] ^= 1;
  const std::string changed = dir.Write("changed.find", damaged);
  const struct {
    const char *name;
    std::string path, password, lookups;
  } kCases[] = {
      {"its password", path, "secret", "apple caf\xC3\xA9"},
      {"another password", path, "Secret", "- -"},
      {"no password", path, "", "- -"},
      {"a plain file under a password", plain, "secret", "- -"},
      {"a changed byte", changed, "secret", "- -"},
  };
  for (const auto &c : kCases)
    EXPECT_EQ(Lookups(TNbFindCache::Read(c.path, c.password), {kApple, kCafe}), c.lookups)
        << c.name;

  const std::string record = "<!--*NB*1*--><!--*NBT*a*-->\r\n{\\rtf1 a}\r\n";
  const struct {
    const char *name;
    std::string bytes;
    bool keeps;
  } kDataFiles[] = {
      {"plain", record, true},
      {"empty", "", false},
      {"strong", NbEncipher(record, "secret", TNbCipher::Strong), true},
      {"legacy", NbEncipher(record, "secret", TNbCipher::Legacy), false},
  };
  for (const auto &c : kDataFiles)
    EXPECT_EQ(NbMayKeepFindTexts(dir.Write(std::string(c.name) + ".dat", c.bytes)), c.keeps)
        << c.name;
  EXPECT_FALSE(NbMayKeepFindTexts(dir.File("missing.dat")));
}

TEST(NbFindCache, EveryByteCountsInTheHash) {
  // Known values: the files keep these hashes, so they must not change.
  EXPECT_EQ(NbContentHash(""), 15917000010378554876u);
  EXPECT_EQ(NbContentHash(kApple), 18358754078965806847u);
  EXPECT_EQ(NbContentHash(std::string(100, 'x')), 5173529900662666292u);
  EXPECT_NE(NbContentHash("a"), NbContentHash("b"));
  EXPECT_NE(NbContentHash("ab"), NbContentHash(std::string("ab\0", 3)));
  std::string text;
  for (int i = 0; i < 100; ++i)
    text += static_cast<char>('a' + i % 26);
  std::set<std::uint64_t> hashes = {NbContentHash(text)};
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string changed = text;
    changed[at] ^= 0x01;
    hashes.insert(NbContentHash(changed));
    hashes.insert(NbContentHash(text.substr(0, at)));
  }
  EXPECT_EQ(hashes.size(), 1 + 2 * text.size()) << "two texts of the same hash";
}

} // namespace

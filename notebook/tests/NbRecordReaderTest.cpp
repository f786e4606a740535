// The record splitter: the same records whatever the piece sizes, line ends
// and markers on 64-byte block boundaries, against a plain line-by-line
// splitter on random texts, contents shared with the file text only where
// they are the file's bytes, the ciphers across pieces, large plain and
// enciphered files, the NUL cut and the first-line check.
#include "notebook/NbRecordReader.h"

#include "foundation/QVStream.h"
#include "notebook/NbCrypt.h"
#include "notebook/tests/CheapStrongCost.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Records as "header|content" with CR LF shown as "/", read in pieces of at
// most `piece` bytes into a buffer of `chunk` bytes.
std::string Split(const std::string &bytes, std::size_t piece, std::size_t chunk,
                  const std::string &password = "", bool cut = false, bool check = false) {
  std::size_t done = 0;
  const TNbReadFunc read = [&](char *buffer, std::size_t count) {
    count = std::min({count, piece, bytes.size() - done});
    std::memcpy(buffer, bytes.data() + done, count);
    done += count;
    return count;
  };
  TNbReadOptions options;
  options.Password = password;
  options.CutAtNul = cut;
  options.CheckFirstLine = check;
  options.ChunkSize = chunk;
  std::string out;
  NbReadRecords(read, options, [&](std::string_view header, std::string_view content) {
    std::string shown;
    for (std::size_t i = 0; i < content.size(); ++i) {
      if (content.compare(i, 2, "\r\n") == 0) {
        shown += '/';
        ++i;
      } else {
        shown += content[i];
      }
    }
    out += "[" + std::string(header) + "|" + shown + "]";
  });
  return out;
}

// Records as "[header|content]", bytes as they are.
struct TCollect {
  std::string Out;
  void operator()(std::string_view header, std::string_view content) {
    Out += "[";
    Out += header;
    Out += "|";
    Out += content;
    Out += "]";
  }
};

// The format's rules written out line by line, to hold the block-wise
// splitter against.
std::string ReferenceSplit(std::string_view text) {
  TCollect out;
  bool inRecord = false;
  std::string header, content;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t brk = text.find_first_of("\r\n", pos);
    if (brk == std::string_view::npos) brk = text.size();
    const std::string_view line = text.substr(pos, brk - pos);
    if (brk == text.size())
      pos = brk;
    else if (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n')
      pos = brk + 2;
    else
      pos = brk + 1;
    if (line.starts_with("<!--*NB*")) {
      if (inRecord) out(header, content);
      header = line;
      content.clear();
      inRecord = true;
    } else if (inRecord) {
      content += line;
      content += "\r\n";
    }
  }
  if (inRecord) out(header, content);
  return out.Out;
}

std::string ForEachRecord(std::string_view text) {
  TCollect out;
  NbForEachRecord(text, std::ref(out));
  return out.Out;
}

TEST(NbRecordReader, PieceSizesDoNotMatter) {
  const std::string longLine(100, 'L');
  struct Case {
    const char *name;
    std::string text;
    const char *records;
  } cases[] = {
      {"crlf", "<!--*NB*1*-->\r\nab\r\ncd\r\n<!--*NB*2*-->\r\n",
       "[<!--*NB*1*-->|ab/cd/][<!--*NB*2*-->|]"},
      {"lone_cr_and_lf", "<!--*NB*1*-->\rab\ncd\r\r\n", "[<!--*NB*1*-->|ab/cd//]"},
      {"cr_then_record", "<!--*NB*1*-->\r<!--*NB*2*-->\rx", "[<!--*NB*1*-->|][<!--*NB*2*-->|x/]"},
      {"preamble_and_indented_marker", "x\r\n <!--*NB*0*-->\r\n<!--*NB*1*-->\r\n <!--*NB*2*-->",
       "[<!--*NB*1*-->| <!--*NB*2*-->/]"},
      {"long_line", "<!--*NB*1*-->\r\n" + longLine + "\r\nz",
       "[<!--*NB*1*-->|LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"
       "LLLLLLLLLLLLLLLLLLLLLLLL/z/]"},
      {"long_header", "<!--*NB*" + longLine + "*-->\nq",
       "[<!--*NB*LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"
       "LLLLLLLLLLLLLLLLLLLLLL*-->|q/]"},
      {"nothing", "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t piece : {1u, 2u, 3u, 7u, 1000u}) {
      for (std::size_t chunk : {16u, 17u, 64u, 4096u}) {
        ASSERT_EQ(Split(c.text, piece, chunk), c.records)
            << "piece " << piece << " chunk " << chunk;
      }
    }
  }
}

// Texts of 64 to 300 bytes from pieces that make every kind of line end,
// markers whole and cut short, and now and then a NUL, so line ends, markers
// and the NUL cut fall on and around the 64-byte blocks the splitter works in.
TEST(NbRecordReader, MatchesALineByLineSplit) {
  const std::vector<std::string> pieces = {
      "\r",       "\n",       "\r\n", "<!--*NB*",           "<!--*NB",
      "<!--*nb*", "<",        "x",    "abcdefgh",           "*-->",
      " ",        "\r\n\r\n", "\n\r", std::string(40, 'y'), std::string(70, 'z')};
  std::mt19937 rng(2024);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::size_t length = 64 + rng() % 237;
    // Half the texts start with a record, so the first-line rules are
    // exercised both ways.
    if (round % 2 == 0) text = "<!--*NB*" + std::to_string(round) + "*-->";
    while (text.size() < length)
      text += pieces[rng() % pieces.size()];
    if (round % 5 == 0) text[rng() % text.size()] = '\0';
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(ForEachRecord(text), ReferenceSplit(text));
    // The file reader also ends the text at a NUL and checks the first line.
    const std::string_view cut = std::string_view(text).substr(0, text.find('\0'));
    const std::string expected = ReferenceSplit(cut);
    TCollect fromBytes;
    const auto readBytes = [&] {
      NbReadRecordsFromBytes(text, "", [&](std::string_view header, TNbContent content) {
        fromBytes(header, content);
      });
    };
    const std::string_view firstLine = cut.substr(0, cut.find_first_of("\r\n"));
    if (!cut.empty() && firstLine.find("<!--*NB") == std::string_view::npos) {
      ASSERT_THROW(readBytes(), ENbDataCrypt);
      ASSERT_EQ(fromBytes.Out, "");
    } else {
      readBytes();
      ASSERT_EQ(fromBytes.Out, expected);
    }
  }
}

// Where a record's lines all end in CR LF its content is the file's bytes
// and stays a slice of them; otherwise it is made CR LF in a string of its own.
TEST(NbRecordReader, ContentsSharedOnlyWhenTheyAreTheFilesBytes) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<bool> shared; // per record
  } cases[] = {
      {"crlf_records", "<!--*NB*1*-->\r\na\r\n<!--*NB*2*-->\r\n\r\nb\r\n", {true, true}},
      {"lf_in_the_first_only", "<!--*NB*1*-->\r\na\n<!--*NB*2*-->\r\nb\r\n", {false, true}},
      {"lone_cr_before_the_next", "<!--*NB*1*-->\r\na\r<!--*NB*2*-->\r\nb\r\n", {false, true}},
      {"last_line_without_end", "<!--*NB*1*-->\r\na\r\n<!--*NB*2*-->\r\nb", {true, false}},
      {"cr_at_the_very_end", "<!--*NB*1*-->\r\nb\r", {false}},
      {"header_only_at_the_end", "<!--*NB*1*-->", {false}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> shared;
    TCollect got;
    NbReadRecordsFromBytes(c.text, "", [&](std::string_view header, TNbContent content) {
      shared.push_back(content.Shared());
      got(header, content);
    });
    EXPECT_EQ(shared, c.shared);
    EXPECT_EQ(got.Out, ReferenceSplit(c.text));
  }
}

// Large plain and enciphered files give the same records, a wrong password
// stops the reading with the error, and a NUL ends the text there.
TEST(NbRecordReader, LargeFilesPlainOrEnciphered) {
  const TCheapStrongCost cost;
  std::string text;
  for (int i = 0; text.size() < (std::size_t{9} << 20); ++i)
    text += "<!--*NB*" + std::to_string(i) + "*-->\r\n" +
            std::string(1000 + i % 700, 'a' + i % 26) +
            (i % 5000 == 7 ? "\n" : "\r\n"); // now and then a line to be made CR LF
  TempDir dir;
  const std::string expected = ForEachRecord(text);
  const auto readFile = [](const std::string &path, const std::string &password) {
    TCollect out;
    NbReadRecordsFromFile(
        path, password, [&](std::string_view header, TNbContent content) { out(header, content); });
    return out.Out;
  };
  EXPECT_EQ(readFile(dir.Write("plain.dat", text), ""), expected);
  EXPECT_EQ(readFile(dir.Write("plain-with-password.dat", text), "pw"), expected);
  for (const TNbCipher cipher : {TNbCipher::Legacy, TNbCipher::Strong}) {
    const std::string enciphered = dir.Write("secret.dat", NbEncipher(text, "seven77", cipher));
    EXPECT_EQ(readFile(enciphered, "seven77"), expected);
    try {
      readFile(enciphered, "wrong");
      ADD_FAILURE() << "no exception";
    } catch (const ENbDataCrypt &e) {
      EXPECT_STREQ(e.what(), "Invalid password for crypted file");
    }
  }
  // A strong file whose last chunk was changed gives no record at all.
  std::string changed = NbEncipher(text, "seven77", TNbCipher::Strong);
  changed[changed.size() - 5] ^= 1;
  int records = 0;
  EXPECT_THROW(NbReadRecordsFromFile(dir.Write("changed.dat", changed), "seven77",
                                     [&](std::string_view, TNbContent) { ++records; }),
               ENbDataDamaged);
  EXPECT_EQ(records, 0);
  const std::size_t cutAt = (std::size_t{8} << 20) + 12345;
  std::string withNul = text;
  withNul[cutAt] = '\0';
  EXPECT_EQ(readFile(dir.Write("nul.dat", withNul), ""),
            ForEachRecord(std::string_view(text).substr(0, cutAt)));
}

TEST(NbRecordReader, FileErrors) {
  TempDir dir;
  const auto read = [](const std::string &path) {
    NbReadRecordsFromFile(path, "", [](std::string_view, TNbContent) {});
  };
  try {
    read(dir.File("missing.dat"));
    ADD_FAILURE() << "no exception";
  } catch (const EFOpenError &e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"" + dir.File("missing.dat") + "\". No such file or directory");
  }
  try {
    read(dir.Path());
    ADD_FAILURE() << "no exception";
  } catch (const EFOpenError &e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + dir.Path() + "\". Not a regular file");
  }
}

TEST(NbRecordReader, DeciphersAcrossPieces) {
  const TCheapStrongCost cost;
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "<!--*NB*" + std::to_string(i) + "*-->\r\nline " + std::to_string(i) + "\r\n";
  const std::string expected = Split(text, 1000, 4096);
  for (const TNbCipher cipher : {TNbCipher::Legacy, TNbCipher::Strong}) {
    for (const std::string &password :
         {std::string("a"), std::string("seven77"), std::string(300, 'k')}) {
      const std::string file = NbEncipher(text, password, cipher);
      for (std::size_t piece : {1u, 5u, 13u, 1000u})
        for (std::size_t chunk : {16u, 50u, 4096u})
          ASSERT_EQ(Split(file, piece, chunk, password, true, true), expected)
              << password.size() << " " << piece << " " << chunk;
    }
    // Without the check and the cut, as the streaming reader also runs.
    ASSERT_EQ(Split(NbEncipher(text, "a", cipher), 7, 16, "a"), expected);
  }
}

TEST(NbRecordReader, NulCutAndFirstLineCheck) {
  EXPECT_EQ(Split(std::string("<!--*NB*1*-->\r\nab") + '\0' + "\r\n<!--*NB*2*-->", 3, 16, "", true),
            "[<!--*NB*1*-->|ab/]");
  EXPECT_EQ(Split(std::string(1, '\0') + "garbage", 3, 16, "", true, true), ""); // empty text
  for (const char *text : {"\r\n<!--*NB*1*-->", "junk\n<!--*NB*1*-->", "<!--*nb*1*-->"}) {
    SCOPED_TRACE(text);
    try {
      Split(text, 2, 16, "", true, true);
      ADD_FAILURE() << "no exception";
    } catch (const ENbDataCrypt &e) {
      EXPECT_STREQ(e.what(), "Invalid password for crypted file");
    }
  }
  // The check comes before any record is reported.
  int records = 0;
  const std::string bad = "x\r\n<!--*NB*1*-->\r\n";
  std::size_t done = 0;
  TNbReadOptions options;
  options.CheckFirstLine = true;
  EXPECT_THROW(NbReadRecords(
                   [&](char *buffer, std::size_t count) {
                     count = std::min(count, bad.size() - done);
                     std::memcpy(buffer, bad.data() + done, count);
                     done += count;
                     return count;
                   },
                   options, [&](std::string_view, std::string_view) { ++records; }),
               ENbDataCrypt);
  EXPECT_EQ(records, 0);
}

} // namespace

// The streaming record splitter: the same records whatever the piece sizes,
// line ends split across pieces, lines longer than the buffer, the cipher's
// key position across pieces, the NUL cut and the first-line check.
#include "NbRecordReader.h"

#include "NbCrypt.h"

#include <gtest/gtest.h>

#include <cstring>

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

TEST(NbRecordReader, DeciphersAcrossPieces) {
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "<!--*NB*" + std::to_string(i) + "*-->\r\nline " + std::to_string(i) + "\r\n";
  const std::string expected = Split(text, 1000, 4096);
  for (const std::string &password :
       {std::string("a"), std::string("seven77"), std::string(300, 'k')}) {
    const std::string file = NbEncipher(text, password);
    for (std::size_t piece : {1u, 5u, 13u, 1000u})
      for (std::size_t chunk : {16u, 50u, 4096u})
        ASSERT_EQ(Split(file, piece, chunk, password, true, true), expected)
            << password.size() << " " << piece << " " << chunk;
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

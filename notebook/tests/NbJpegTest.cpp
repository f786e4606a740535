// JPEG decoding against pictures ImageMagick makes: every EXIF orientation,
// the reduced sizes, progressive, grayscale and CMYK pictures, truncated,
// garbage and hostile files; ImageMagick's own decoding is the reference.
#include "notebook/NbJpeg.h"

#include "notebook/tests/PhotoMaker.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QV_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_UNDER_ASAN 1
#endif
#endif

namespace {

using namespace phototest;

std::string ColourName(const std::uint8_t *p) {
  if (p[0] > 180 && p[1] < 80 && p[2] < 80) return "red";
  if (p[1] > 180 && p[0] < 80 && p[2] < 80) return "green";
  if (p[2] > 180 && p[0] < 80 && p[1] < 80) return "blue";
  return "other";
}

// True for "JPEG: " and then one of libjpeg's own messages (its message
// table's formats, a number or text wherever the format has a field), so a
// refusal carries what libjpeg said and not an empty or garbled text.
bool IsLibjpegMessage(const std::string &message) {
  static const std::vector<std::regex> formats = [] {
    std::vector<std::regex> out;
    jpeg_error_mgr errors;
    jpeg_std_error(&errors);
    for (int code = 1; code <= errors.last_jpeg_message; ++code) {
      const char *format = errors.jpeg_message_table[code];
      if (!format) continue;
      std::string pattern = "^";
      int literals = 0; // a format of fields alone would match anything
      for (const char *f = format; *f; ++f) {
        if (*f == '%' && f[1]) {
          while (f[1] && std::strchr("0123456789.-l", f[1]))
            ++f;
          if (!f[1]) break;
          ++f;
          pattern += *f == 's' ? ".*" : "[0-9a-fA-F.x-]+";
          continue;
        }
        if (std::strchr("\\^$.|?*+()[]{}", *f)) pattern += '\\';
        pattern += *f;
        ++literals;
      }
      if (literals >= 4) out.emplace_back(pattern + "$");
    }
    return out;
  }();
  if (message.rfind("JPEG: ", 0) != 0) return false;
  const std::string said = message.substr(6);
  for (const std::regex &format : formats)
    if (std::regex_search(said, format)) return true;
  return false;
}

// "WxH TL=.. TR=.. BL=.. BR=..", sampled 6 pixels in from each corner.
std::string Corners(const TNbPicture &picture) {
  auto at = [&](int x, int y) {
    return ColourName(&picture.Rgb[(std::size_t(y) * picture.Width + x) * 3]);
  };
  const int right = picture.Width - 7, bottom = picture.Height - 7;
  return std::to_string(picture.Width) + "x" + std::to_string(picture.Height) + " TL=" + at(6, 6) +
         " TR=" + at(right, 6) + " BL=" + at(6, bottom) + " BR=" + at(right, bottom);
}

// The largest difference of any sample from ImageMagick's decoding of the
// same file (turned upright by it when autoOrient); -1 when the sizes differ.
int DifferenceFromImageMagick(const std::string &path, const TNbPicture &ours,
                              const std::string &extra = "-auto-orient") {
  int status = 0;
  const std::string theirs =
      Capture("convert " + Quoted(path) + " " + extra + " -depth 8 rgb:- 2>/dev/null", &status);
  if (status != 0 || theirs.size() != ours.Rgb.size()) return -1;
  int worst = 0;
  for (std::size_t i = 0; i < theirs.size(); ++i)
    worst = std::max(worst, std::abs(int(std::uint8_t(theirs[i])) - int(ours.Rgb[i])));
  return worst;
}

class NbJpegTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HaveImageMagick()) QV_SKIP_OR_FAIL_IN_CI("ImageMagick's convert is not installed");
  }
  std::string Make(const std::string &name, const std::string &arguments) {
    return photos.Make(name, arguments);
  }
  std::string Bytes(const std::string &path) { return photos.Bytes(path); }
  std::string Marked(const std::string &name) { return photos.Marked(name); }

  PhotoFolder photos;
  TempDir &dir = photos.Dir;
};

struct OrientationCase {
  int value;
  const char *name; // as convert's -orient spells it
  const char *upright;
};

TEST_F(NbJpegTest, TurnsEveryExifOrientationUpright) {
  const OrientationCase cases[] = {
      {1, "TopLeft", "64x32 TL=red TR=green BL=blue BR=blue"},
      {2, "TopRight", "64x32 TL=green TR=red BL=blue BR=blue"},
      {3, "BottomRight", "64x32 TL=blue TR=blue BL=green BR=red"},
      {4, "BottomLeft", "64x32 TL=blue TR=blue BL=red BR=green"},
      {5, "LeftTop", "32x64 TL=red TR=blue BL=green BR=blue"},
      {6, "RightTop", "32x64 TL=blue TR=red BL=blue BR=green"},
      {7, "RightBottom", "32x64 TL=blue TR=green BL=blue BR=red"},
      {8, "LeftBottom", "32x64 TL=green TR=blue BL=red BR=blue"},
  };
  const std::string base = Bytes(Marked("base.jpg"));
  for (const bool bigEndian : {false, true}) {
    const std::string seeded = dir.Write("seeded.jpg", WithExifSegment(base, bigEndian));
    for (const OrientationCase &c : cases) {
      const std::string label = std::string(c.name) + (bigEndian ? " (MM)" : " (II)");
      const std::string path = Make("oriented.jpg", Quoted(seeded) + " -orient " + c.name);
      EXPECT_EQ(Capture("identify -format '%[orientation]' " + Quoted(path)), c.name) << label;
      const TNbPicture picture = NbDecodeJpeg(Bytes(path));
      EXPECT_EQ(Corners(picture), c.upright) << label;
      EXPECT_EQ(picture.FullWidth, picture.Width) << label;
      EXPECT_EQ(picture.FullHeight, picture.Height) << label;
      EXPECT_LE(DifferenceFromImageMagick(path, picture), 2) << label;
      EXPECT_GE(DifferenceFromImageMagick(path, picture), 0) << label << ": sizes differ";
    }
  }
}

struct ScaleCase {
  const char *name;
  int boxWidth, boxHeight;
  int width, height; // decoded
};

TEST_F(NbJpegTest, DecodesAtTheSmallestScaleThatCoversTheFittedSize) {
  const ScaleCase cases[] = {
      {"80 box fits 80x60: 1/8", 80, 80, 100, 75},
      {"100x75 box: still 1/8", 100, 75, 100, 75},
      {"101x80 box fits 101x76: 1/4", 101, 80, 200, 150},
      {"200 box fits 200x150: 1/4", 200, 200, 200, 150},
      {"300 box fits 300x225: 1/2", 300, 300, 400, 300},
      {"500 box fits 500x375: full", 500, 500, 800, 600},
      {"larger box: full", 1000, 1000, 800, 600},
      {"no box: full", 0, 0, 800, 600},
      {"half a box: full", 80, 0, 800, 600},
  };
  const std::string path = Make("big.jpg", "-size 800x600 gradient:red-blue");
  const std::string bytes = Bytes(path);
  for (const ScaleCase &c : cases) {
    const TNbPicture picture = NbDecodeJpeg(bytes, c.boxWidth, c.boxHeight);
    EXPECT_EQ(picture.Width, c.width) << c.name;
    EXPECT_EQ(picture.Height, c.height) << c.name;
    EXPECT_EQ(picture.FullWidth, 800) << c.name;
    EXPECT_EQ(picture.FullHeight, 600) << c.name;
    EXPECT_EQ(picture.Rgb.size(), std::size_t(c.width) * c.height * 3) << c.name;
  }
  // Odd sides round up when reduced.
  const TNbPicture odd = NbDecodeJpeg(Bytes(Make("odd.jpg", "-size 801x601 xc:gray")), 80, 80);
  EXPECT_EQ(odd.Width, 101);
  EXPECT_EQ(odd.Height, 76);
  // The box applies to the upright picture: stored 800x600 shown 600x800
  // fits 60x80 in 80x80.
  const std::string seeded = dir.Write("seeded.jpg", WithExifSegment(bytes, false));
  const TNbPicture turned =
      NbDecodeJpeg(Bytes(Make("turned.jpg", Quoted(seeded) + " -orient RightTop")), 80, 80);
  EXPECT_EQ(turned.Width, 75);
  EXPECT_EQ(turned.Height, 100);
  EXPECT_EQ(turned.FullWidth, 600);
  EXPECT_EQ(turned.FullHeight, 800);
  // Reduced, the picture still looks like itself: red at the top, blue below.
  EXPECT_EQ(ColourName(&NbDecodeJpeg(bytes, 80, 80).Rgb[0]), "red");
}

TEST_F(NbJpegTest, DecodesProgressiveGrayscaleAndCmykPictures) {
  const std::string progressive =
      Make("progressive.jpg", "-size 120x90 gradient:yellow-navy -interlace Plane");
  ASSERT_NE(Bytes(progressive).find("\xFF\xC2"), std::string::npos) << "not progressive";
  const TNbPicture p = NbDecodeJpeg(Bytes(progressive));
  EXPECT_EQ(p.Width, 120);
  EXPECT_LE(DifferenceFromImageMagick(progressive, p), 2);
  EXPECT_EQ(NbDecodeJpeg(Bytes(progressive), 60, 60).Width, 60); // 1/2

  const std::string gray = Make("gray.jpg", "-size 64x48 gradient:white-black -colorspace Gray");
  ASSERT_EQ(Capture("identify -format '%[channels]' " + Quoted(gray)), "gray");
  const TNbPicture g = NbDecodeJpeg(Bytes(gray));
  EXPECT_LE(DifferenceFromImageMagick(gray, g), 2);
  for (std::size_t i = 0; i < g.Rgb.size(); i += 3)
    ASSERT_TRUE(g.Rgb[i] == g.Rgb[i + 1] && g.Rgb[i] == g.Rgb[i + 2]) << "not gray at " << i / 3;

  const std::string cmyk = Make("cmyk.jpg", "-size 64x32 xc:red -fill blue "
                                            "-draw 'rectangle 32,0 63,31' -colorspace CMYK");
  ASSERT_EQ(Capture("identify -format '%[colorspace]' " + Quoted(cmyk)), "CMYK");
  const TNbPicture c = NbDecodeJpeg(Bytes(cmyk));
  EXPECT_EQ(Corners(c), "64x32 TL=red TR=blue BL=red BR=blue");
  EXPECT_LE(DifferenceFromImageMagick(cmyk, c, "-colorspace sRGB"), 3);
}

TEST_F(NbJpegTest, ATruncatedPictureGivesWhatWasThere) {
  const std::string whole = Bytes(Make("whole.jpg", "-size 256x256 gradient:red-blue"));
  const TNbPicture full = NbDecodeJpeg(whole);

  // Sequential: the rows before the cut as they were, the rest mid-grey.
  const TNbPicture cut = NbDecodeJpeg(whole.substr(0, whole.size() / 2));
  ASSERT_EQ(cut.Width, 256);
  ASSERT_EQ(cut.Height, 256);
  for (std::size_t i = 0; i < 32 * 256 * 3; ++i)
    ASSERT_EQ(cut.Rgb[i], full.Rgb[i]) << "top rows differ at " << i / 3;
  const std::size_t lastRow = 255 * 256 * 3;
  for (std::size_t i = lastRow; i < cut.Rgb.size(); ++i)
    ASSERT_EQ(cut.Rgb[i], 128) << "bottom row not grey at " << i / 3;

  // Progressive: every row comes, coarser where the later scans are missing.
  const std::string layered =
      Bytes(Make("layered.jpg", "-size 256x256 gradient:red-blue -interlace Plane"));
  const TNbPicture coarse = NbDecodeJpeg(layered.substr(0, layered.size() * 6 / 10));
  ASSERT_EQ(coarse.Height, 256);
  EXPECT_EQ(ColourName(&coarse.Rgb[0]), "red");
  EXPECT_EQ(ColourName(&coarse.Rgb[lastRow]), "blue");

  // Cut inside the header: nothing to show.
  for (std::size_t size : {3, 20, 200}) {
    try {
      NbDecodeJpeg(whole.substr(0, size));
      ADD_FAILURE() << "a header cut at " << size << " bytes decoded";
    } catch (const ENbPicture &e) {
      EXPECT_TRUE(IsLibjpegMessage(e.what())) << e.what();
    }
  }
}

TEST_F(NbJpegTest, GarbageRaisesOrGivesAConsistentPicture) {
  const std::string real = Bytes(Marked("real.jpg"));
  std::mt19937 random(7);
  int refused = 0;
  std::map<std::string, int> messages;
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    if (round < 100) { // random bytes behind a JPEG start
      bytes = std::string("\xFF\xD8\xFF", 3);
      for (int i = 0; i < 2000; ++i)
        bytes += char(random());
    } else { // a real picture with bytes overwritten
      bytes = real;
      for (int i = 0; i < 1 + round % 20; ++i)
        bytes[2 + random() % (bytes.size() - 2)] = char(random());
    }
    try {
      const TNbPicture picture = NbDecodeJpeg(bytes, round % 2 ? 16 : 0, round % 2 ? 16 : 0);
      ASSERT_EQ(picture.Rgb.size(), std::size_t(picture.Width) * picture.Height * 3) << round;
    } catch (const ENbPicture &e) {
      ++refused;
      // A start marker overwritten is found before libjpeg sees the bytes.
      if (NbIsJpeg(bytes))
        EXPECT_TRUE(IsLibjpegMessage(e.what())) << round << ": " << e.what();
      else
        EXPECT_STREQ(e.what(), "Not a JPEG file") << round;
      ++messages[e.what()];
    }
  }
  EXPECT_GE(refused, 100); // at least every random one
  // Damage takes more than one form: the messages tell them apart.
  EXPECT_GE(messages.size(), 3u);

  const struct {
    const char *name;
    std::string bytes;
  } notJpeg[] = {{"empty", ""},
                 {"PNG", "\x89PNG\r\n\x1A\n"},
                 {"start marker only", "\xFF\xD8"},
                 {"bitmap", "BM...."}};
  for (const auto &c : notJpeg) {
    EXPECT_FALSE(NbIsJpeg(c.bytes)) << c.name;
    try {
      NbDecodeJpeg(c.bytes);
      ADD_FAILURE() << c.name << " decoded";
    } catch (const ENbPicture &e) {
      EXPECT_STREQ(e.what(), "Not a JPEG file") << c.name;
    }
  }
}

std::string RefusalOf(const std::string &bytes, int boxWidth = 0, int boxHeight = 0) {
  try {
    const TNbPicture picture = NbDecodeJpeg(bytes, boxWidth, boxHeight);
    return "decoded " + std::to_string(picture.Width) + "x" + std::to_string(picture.Height);
  } catch (const ENbPicture &e) {
    return e.what();
  }
}

TEST_F(NbJpegTest, RefusesHugeDeclaredSizesBeforeAllocating) {
  const std::string small = Bytes(Marked("small.jpg"));
  const std::string huge = WithDeclaredSize(small, 60000, 60000);
  ASSERT_FALSE(huge.empty());
  EXPECT_EQ(RefusalOf(huge), "Picture of 60000 x 60000 pixels is too large");
  EXPECT_EQ(RefusalOf(huge, 80, 80), "Picture of 60000 x 60000 pixels is too large");

  // Below the pixel limit, a full-size decoding would still take 768 MB.
  const std::string large = WithDeclaredSize(small, 16000, 16000);
  EXPECT_EQ(RefusalOf(large), "Picture of 16000 x 16000 pixels needs 732 MB to decode, more than "
                              "512 MB");
  // At 1/8 it fits, and the data end at once: grey after the first rows.
  EXPECT_EQ(RefusalOf(large, 80, 80), "decoded 2000x2000");
  // A progressive picture keeps all its coefficients whatever the scale.
  const std::string progressive = Bytes(Make("progressive.jpg", "-size 64x32 xc:teal "
                                                                "-interlace Plane"));
  const std::string deep = WithDeclaredSize(progressive, 16000, 16000);
  ASSERT_FALSE(deep.empty());
  EXPECT_NE(RefusalOf(deep, 80, 80).find("MB to decode, more than 512 MB"), std::string::npos)
      << RefusalOf(deep, 80, 80);

#ifndef QV_UNDER_ASAN
  // In a child whose address space has 64 MB to spare, the refusal still
  // comes as the refusal: nothing tried to take the memory first.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    const rlim_t limit = pages * ::sysconf(_SC_PAGESIZE) + (64 << 20);
    const rlimit space{limit, limit};
    ::setrlimit(RLIMIT_AS, &space);
    int code = 0;
    for (const std::string *bytes : {&huge, &large, &deep})
      for (int box : {0, 80}) {
        if (bytes == &large && box == 80) continue; // that one decodes
        try {
          NbDecodeJpeg(*bytes, box, box);
          code |= 1;
        } catch (const ENbPicture &) {
        } catch (const std::bad_alloc &) {
          code |= 2;
        }
      }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: decoded, 2: ran out of memory";
#endif
}

// An EXIF payload: "Exif\0\0", a TIFF header and one image directory of
// (tag, type, count, value) entries at offset 8.
std::string Exif(bool bigEndian, const std::vector<std::array<std::uint32_t, 4>> &entries,
                 int countField = -1, std::uint32_t directoryAt = 8) {
  std::string tiff;
  auto put = [&](std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (bigEndian ? size - 1 - i : i);
      tiff += char((v >> shift) & 0xFF);
    }
  };
  tiff += bigEndian ? "MM" : "II";
  put(42, 2);
  put(directoryAt, 4);
  put(countField >= 0 ? std::uint32_t(countField) : std::uint32_t(entries.size()), 2);
  for (const auto &[tag, type, count, value] : entries) {
    put(tag, 2);
    put(type, 2);
    put(count, 4);
    if (type == 3) {
      put(value, 2); // a SHORT sits in the first two bytes
      put(0, 2);
    } else {
      put(value, 4);
    }
  }
  put(0, 4); // no next directory
  return std::string("Exif\0\0", 6) + tiff;
}

TEST(NbExifOrientationTest, ReadsTheTagAndIgnoresDamage) {
  using namespace std::string_literals;
  const std::array<std::uint32_t, 4> make{0x010F, 2, 20, 200}; // ASCII, elsewhere
  const struct {
    const char *name;
    std::string payload;
    int expected;
  } cases[] = {
      {"little-endian 6", Exif(false, {{0x0112, 3, 1, 6}}), 6},
      {"big-endian 8", Exif(true, {{0x0112, 3, 1, 8}}), 8},
      {"after another tag", Exif(true, {make, {0x0112, 3, 1, 3}}), 3},
      {"as a LONG", Exif(false, {{0x0112, 4, 1, 5}}), 5},
      {"value 0", Exif(false, {{0x0112, 3, 1, 0}}), 1},
      {"value 9", Exif(false, {{0x0112, 3, 1, 9}}), 1},
      {"no values", Exif(false, {{0x0112, 3, 0, 6}}), 1},
      {"as ASCII", Exif(false, {{0x0112, 2, 1, 6}}), 1},
      {"no orientation", Exif(false, {make}), 1},
      {"count beyond the entries, tag first", Exif(false, {{0x0112, 3, 1, 7}}, 1000), 7},
      {"count beyond the entries, no tag", Exif(false, {make}, 65535), 1},
      {"directory past the end", Exif(false, {{0x0112, 3, 1, 6}}, -1, 5000), 1},
      {"directory cut in the entry", Exif(false, {{0x0112, 3, 1, 6}}).substr(0, 6 + 10 + 9), 1},
      {"XMP instead", "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"s, 1},
      {"byte order IM", "Exif\0\0IM*\0\0\0\0\x08"s, 1},
      {"TIFF magic 43", Exif(false, {{0x0112, 3, 1, 6}}).replace(8, 1, "+"), 1},
      {"nothing after Exif", std::string("Exif\0\0", 6), 1},
      {"empty", "", 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NbExifOrientation(c.payload), c.expected) << c.name;
}

} // namespace

// Test pictures made by ImageMagick's convert in a test's temporary folder,
// and the byte surgery the tests need on JPEG files: an EXIF segment for
// convert's -orient to fill in, and a declared size patched into the frame
// header.
#pragma once

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace phototest {

// The command's standard output; status receives its exit status (-1 when it
// could not be run).
inline std::string Capture(const std::string &command, int *status = nullptr) {
  std::string out;
  FILE *pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, got);
  const int raw = ::pclose(pipe);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// True when the real ImageMagick answers (a stand-in may sit on the path).
inline bool HaveImageMagick() {
  int status = 0;
  const std::string version = Capture("convert -version 2>/dev/null", &status);
  return status == 0 && version.find("Version: ImageMagick") != std::string::npos;
}

// Runs convert with the arguments (already quoted as the shell needs);
// true when it succeeded.
inline bool Convert(const std::string &arguments) {
  int status = 0;
  Capture("convert " + arguments + " 2>&1", &status);
  return status == 0;
}

inline std::string Quoted(const std::string &path) {
  return "'" + path + "'";
}

// The JPEG with an APP1 EXIF segment right after its start marker: a TIFF
// header in the given byte order and one image directory holding only the
// orientation, 1. ImageMagick writes an orientation only into a picture that
// already has an EXIF profile; its -orient then sets the value.
inline std::string WithExifSegment(const std::string &jpeg, bool bigEndian) {
  std::string tiff;
  auto put16 = [&](unsigned v) {
    const char bytes[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    tiff += bigEndian ? std::string{bytes[1], bytes[0]} : std::string{bytes[0], bytes[1]};
  };
  auto put32 = [&](std::uint32_t v) {
    if (bigEndian)
      put16(v >> 16), put16(v & 0xFFFF);
    else
      put16(v & 0xFFFF), put16(v >> 16);
  };
  tiff += bigEndian ? "MM" : "II"; // byte order
  put16(42);                       // TIFF magic
  put32(8);                        // offset of the first image directory
  put16(1);                        // one entry
  put16(0x0112);                   //   tag: orientation
  put16(3);                        //   type: SHORT
  put32(1);                        //   one value
  put16(1);                        //   value 1, top-left,
  put16(0);                        //   padded to 4 bytes
  put32(0);                        // no further directory
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  const std::size_t length = payload.size() + 2; // the length counts itself
  const std::string segment =
      std::string("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// The JPEG with its frame header (SOF0, SOF1 or SOF2) claiming another size;
// the scan data stay as they are. Empty when no frame header is found.
inline std::string WithDeclaredSize(std::string jpeg, unsigned width, unsigned height) {
  std::size_t at = 2; // after the start marker
  while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
    const unsigned marker = static_cast<unsigned char>(jpeg[at + 1]);
    const std::size_t length =
        (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    if (marker >= 0xC0 && marker <= 0xC2) {
      // FF Cn, length (2), precision (1), height (2), width (2), components...
      jpeg[at + 5] = char(height >> 8);
      jpeg[at + 6] = char(height & 0xFF);
      jpeg[at + 7] = char(width >> 8);
      jpeg[at + 8] = char(width & 0xFF);
      return jpeg;
    }
    at += 2 + length;
  }
  return {};
}

// A temporary folder of pictures made by convert.
class PhotoFolder {
public:
  // Makes the file name with convert's arguments (what comes before the
  // output file); returns its path.
  std::string Make(const std::string &name, const std::string &arguments) {
    const std::string path = Dir.File(name);
    EXPECT_TRUE(Convert(arguments + " " + Quoted(path))) << arguments;
    return path;
  }
  std::string Bytes(const std::string &path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A 64 by 32 blue picture with a red square at the top left and a green
  // one at the top right, as stored.
  std::string Marked(const std::string &name) {
    return Make(name, "-size 64x32 xc:blue -fill red -draw 'rectangle 0,0 15,15' "
                      "-fill lime -draw 'rectangle 48,0 63,15' -quality 95");
  }
  // The marked picture stored with an EXIF orientation, as convert's -orient
  // names it (TopLeft, TopRight, ... LeftBottom).
  std::string Oriented(const std::string &name, const std::string &orientation,
                       bool bigEndian = false) {
    const std::string seeded =
        Dir.Write("seed-" + name, WithExifSegment(Bytes(Marked("base-" + name)), bigEndian));
    return Make(name, Quoted(seeded) + " -orient " + orientation);
  }

  TempDir Dir;
};

} // namespace phototest

// skinbuild MANIFEST OUTPUT: writes a skin file (".pwr") from a manifest and
// the pictures, texts and files it names. Pictures may be any format Qt reads;
// they are stored as device-independent bitmaps, 8 bits when they have at most
// 256 colours, compressed in the container.
#include "foundation/QVFiles.h"
#include "foundation/QVRStream.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "skin/QVDib.h"
#include "skin/QVStripStream.h"
#include "tools/skinbuild/SkinManifest.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>

namespace {

// Entry kinds: negative ones are compressed.
constexpr std::int32_t kKindBitmap = -1, kKindRaw = 2, kKindText = 3, kKindFile = -4,
                       kKindAppSkin = -5, kKindStrip = -6, kKindInfo = 7;

// Converts the picture to Qt's 32-bit RGB format so that each pixel fills one 32-bit word, then
// copies it into a TDibImage. An unreadable picture throws ESkinManifestError, and main adds the
// manifest line to that message.
TDibImage LoadPicture(const std::string &path) {
  QImage img(QString::fromStdString(path));
  if (img.isNull()) throw ESkinManifestError("cannot read the picture " + path);
  img = img.convertToFormat(QImage::Format_RGB32);
  TDibImage dib;
  dib.Width = img.width();
  dib.Height = img.height();
  dib.Pixels.resize(std::size_t(dib.Width) * dib.Height);
  // Each row is copied from its own constScanLine start, so the copy does not depend on the QImage
  // row stride; Width*4 bytes is exactly one row of RGB32 pixels.
  for (int y = 0; y < dib.Height; ++y)
    std::memcpy(&dib.Pixels[std::size_t(y) * dib.Width], img.constScanLine(y),
                std::size_t(dib.Width) * 4);
  return dib;
}

// Writes the value as four little-endian bytes whatever the host byte order, e.g. 0x01020304 gives
// 04 03 02 01; the unsigned cast keeps the two's-complement bits of negative values.
std::string Raw32(std::int32_t v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; ++k)
    s[std::size_t(k)] = char((std::uint32_t(v) >> (8 * k)) & 0xFF);
  return s;
}

// Builds a nested container and returns its bytes for main to store as one entry: first the info
// text, then an empty image-set container, then one strip per "images" line, then one text per
// form.
std::string BuildAppSkin(const std::string &manifestPath) {
  // Keeps the folder with its trailing slash; with no slash, npos+1 wraps to 0, so the folder is
  // empty and paths are relative to the working directory.
  const std::string folder = manifestPath.substr(0, manifestPath.find_last_of('/') + 1);
  const TAppSkinManifest m = ParseAppSkinManifest(ReadFileToText(manifestPath));
  TQVResWriter writer(QVResVersion(1), true);
  std::string info;
  for (const std::string &line : m.Info)
    info += line + "\r\n";
  // The two counts come after the manifest's own info lines, e.g. two "images" lines and three
  // forms add "imagescount=2" and "formscount=3".
  info += "imagescount=" + std::to_string(m.Strips.size()) + "\r\n";
  info += "formscount=" + std::to_string(m.Forms.size()) + "\r\n";
  writer.AddString(kKindInfo, info);
  {
    // The image sets: an empty nested container.
    TQVResWriter sets(QVResVersion(1), true);
    TMemoryStream s;
    sets.SaveToStream(s);
    writer.AddString(kKindRaw, s.DataString());
  }
  for (const auto &strip : m.Strips) {
    // The strip: pictures side by side, heights to the tallest.
    std::vector<TDibImage> images;
    int width = 0, height = 0;
    TQVStripData data;
    // For pictures of 10x20 and 30x15 the strip is 40 wide and 20 high, WidthS becomes "10,30,"
    // and HeightS becomes "20,15,", each with a trailing comma.
    for (const std::string &file : strip.Files) {
      images.push_back(LoadPicture(folder + file));
      width += images.back().Width;
      height = std::max(height, images.back().Height);
      data.WidthS += std::to_string(images.back().Width) + ",";
      data.HeightS += std::to_string(images.back().Height) + ",";
    }
    TDibImage all;
    all.Width = width;
    all.Height = height;
    // Wherever a picture is shorter than the strip, the pixels below it stay opaque black.
    all.Pixels.assign(std::size_t(width) * height, 0xFF000000u);
    int x0 = 0;
    for (const TDibImage &img : images) {
      for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x)
          all.Pixels[std::size_t(y) * width + x0 + x] = img.Pixel(x, y);
      // Each picture is drawn from the top row at its running x offset, so the pictures sit side
      // by side in file order.
      x0 += img.Width;
    }
    data.Count = std::int32_t(images.size());
    data.TransparentColor = strip.Transparent;
    data.Picture = EncodeDib(all);
    TMemoryStream s;
    WriteStripStream(s, data);
    writer.AddString(kKindStrip, s.DataString());
  }
  for (const auto &form : m.Forms)
    writer.AddString(kKindText, form.Name + "\r\n" + ReadFileToText(folder + form.File));
  TMemoryStream out;
  writer.SaveToStream(out);
  return out.DataString();
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: skinbuild MANIFEST OUTPUT.pwr\n");
    return 2;
  }
  // This is set before the QGuiApplication is built, because the platform plugin is chosen then,
  // so the tool runs without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string manifestPath = argv[1], output = argv[2];
  try {
    const std::string folder = manifestPath.substr(0, manifestPath.find_last_of('/') + 1);
    const TSkinManifest m = ParseSkinManifest(ReadFileToText(manifestPath), folder);
    // The parser accepts only 5 or 11, so the version fits the 16-bit cast.
    TQVResWriter writer(QVResVersion(std::uint16_t(m.Version)), true);
    using K = TSkinManifestEntry::TKind;
    // The parser rejects any gap, so an entry's position in the container equals its entry number.
    for (const TSkinManifestEntry &e : m.Entries) {
      try {
        switch (e.Kind) {
        case K::Empty:
          writer.AddString(kKindRaw, {});
          break;
        case K::Bitmap:
          writer.AddString(kKindBitmap, EncodeDib(LoadPicture(m.Folder + e.Path)));
          break;
        case K::Int:
        case K::Color:
          writer.AddString(kKindRaw, Raw32(e.Numbers[0]));
          break;
        case K::Rect: {
          std::string r;
          // The four numbers are written as left, top, right, bottom, giving 16 bytes.
          for (std::int32_t n : e.Numbers)
            r += Raw32(n);
          writer.AddString(kKindRaw, r);
          break;
        }
        case K::Text:
          writer.AddString(kKindText, e.Text);
          break;
        case K::File:
          writer.AddString(kKindFile, ReadFileToText(m.Folder + e.Path));
          break;
        case K::AppSkin:
          writer.AddString(kKindAppSkin, BuildAppSkin(m.Folder + e.Path));
          break;
        }
      } catch (const ESkinManifestError &err) {
        throw ESkinManifestError("line " + std::to_string(e.Line) + ": " + err.what());
      }
    }
    SaveFileSafely(output, [&](TStream &s) { writer.SaveToStream(s); });
    std::printf("%s: %d entries, version %d\n", output.c_str(), int(m.Entries.size()), m.Version);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "skinbuild: %s: %s\n", manifestPath.c_str(), e.what());
    // A build error exits with 1, and a usage error with 2.
    return 1;
  }
  return 0;
}

// Builds skin containers in memory for the tests: entries by index, bitmaps
// as "BM" files, raw numbers, texts.
#pragma once

#include "foundation/QVRStream.h"
#include "foundation/QVStream.h"
#include "skin/QVDib.h"
#include "skin/QVStripStream.h"

#include <map>
#include <string>

// Entries is sparse, mapping an index to a kind and bytes. Count is one past the highest index set
// and may also be raised directly.
struct TSkinMaker {
  std::uint32_t Version = 0x5651000B;
  std::map<int, std::pair<std::int32_t, std::string>> Entries; // index -> kind, bytes
  int Count = 0;

  // Little-endian two's complement: -7 becomes F9 FF FF FF.
  static std::string Raw32(std::int32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k)
      s[std::size_t(k)] = char((std::uint32_t(v) >> (8 * k)) & 0xFF);
    return s;
  }
  static std::string Rect(int l, int t, int r, int b) {
    // Left, top, right and bottom, 16 bytes in all.
    return Raw32(l) + Raw32(t) + Raw32(r) + Raw32(b);
  }
  // A w x h bitmap of one colour (0xAARRGGBB).
  static std::string Bitmap(int w, int h, std::uint32_t color) {
    TDibImage img;
    img.Width = w;
    img.Height = h;
    // The alpha byte is forced to 0xFF, and the image is encoded as true colour, not indexed.
    img.Pixels.assign(std::size_t(w) * h, color | 0xFF000000u);
    return EncodeDib(img, false);
  }
  void Set(int index, const std::string &bytes, std::int32_t kind = 2) {
    Entries[index] = {kind, bytes};
    // Count only grows: setting a lower index never shrinks the container.
    if (index + 1 > Count) Count = index + 1;
  }
  std::string Build() const {
    TQVResWriter w(Version, true);
    for (int i = 0; i < Count; ++i) {
      auto it = Entries.find(i);
      if (it == Entries.end())
        w.AddString(2, {});
      else
        w.AddString(it->second.first, it->second.second);
    }
    TMemoryStream s;
    w.SaveToStream(s);
    return s.DataString();
  }
};

// An application skin stream: info, image sets, strips, form texts.
inline std::string MakeAppSkin(const std::vector<std::string> &info,
                               const std::vector<std::string> &strips,
                               const std::vector<std::string> &forms) {
  // The entry order is the info text as one kind-7 entry with CRLF after each line, an empty
  // kind-2 entry, each strip as kind -6, then each form as kind 3.
  TQVResWriter w(0x56510001, true);
  std::string text;
  for (const std::string &line : info)
    text += line + "\r\n";
  w.AddString(7, text);
  w.AddString(2, {});
  for (const std::string &s : strips)
    w.AddString(-6, s);
  for (const std::string &f : forms)
    w.AddString(3, f);
  TMemoryStream s;
  w.SaveToStream(s);
  return s.DataString();
}

// A strip stream of images of one colour each, side by side.
inline std::string MakeStrip(const std::vector<std::pair<int, int>> &sizes,
                             const std::vector<std::uint32_t> &colors,
                             std::uint32_t transparent = 0x1FFFFFFF) {
  TQVStripData d;
  int w = 0, h = 0;
  // The widths add up, since the images sit side by side. The strip height is that of the tallest
  // image.
  for (auto [iw, ih] : sizes) {
    w += iw;
    h = std::max(h, ih);
    d.WidthS += std::to_string(iw) + ",";
    d.HeightS += std::to_string(ih) + ",";
  }
  TDibImage img;
  img.Width = w;
  img.Height = h;
  img.Pixels.assign(std::size_t(w) * h, 0xFF000000u);
  int x0 = 0;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    for (int y = 0; y < sizes[k].second; ++y)
      for (int x = 0; x < sizes[k].first; ++x)
        img.Pixels[std::size_t(y) * w + x0 + x] = colors[k] | 0xFF000000u;
    x0 += sizes[k].first;
  }
  d.Count = int(sizes.size());
  d.TransparentColor = transparent;
  d.Picture = EncodeDib(img, false);
  TMemoryStream s;
  WriteStripStream(s, d);
  return s.DataString();
}

// The catalogue that the Download Assistant's benchmarks start their pages
// from: a private registry and program folder with a main catalogue of 1,000
// items (each with a real 100 x 75 bitmap picture) that links one more group,
// as a real catalogue spreads them. One in ten items is for a product that is
// not installed.
#pragma once

#include "setup/catalogue/QVDlFile.h"

#include "foundation/QVPaths.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qvbench {

inline constexpr int kCatalogueItems = 1000;

// A 24-bit Windows bitmap of a colour gradient.
inline std::string GradientBitmap(int width, int height) {
  const int row = (width * 3 + 3) / 4 * 4;
  const std::uint32_t pixels = static_cast<std::uint32_t>(row * height), size = 54 + pixels;
  std::string bmp(size, '\0');
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      bmp[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, size, 4); // file size
  put(10, 54, 4);  // pixel offset
  put(14, 40, 4);  // info header size
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);      // planes
  put(28, 24, 2);     // bits per pixel
  put(34, pixels, 4); // image size
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = 54 + static_cast<std::size_t>(y * row + x * 3);
      bmp[at] = static_cast<char>(255 * x / width);
      bmp[at + 1] = static_cast<char>(255 * y / height);
      bmp[at + 2] = static_cast<char>(128);
    }
  return bmp;
}

struct TCatalogueData {
  TCatalogueData() {
    folder = (std::filesystem::temp_directory_path() / "qv-catalogue-bench/").string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ::setenv("QUORVANE_USER_REGISTRY", (folder + "user.db").c_str(), 1);
    ::setenv("QUORVANE_MACHINE_REGISTRY", (folder + "machine.db").c_str(), 1);
    RefreshFolders();
    const std::string picture = GradientBitmap(100, 75);
    std::vector<TQVDlContents> main, skins;
    TQVDlContents link;
    link.ItemType = kQVDlGroupLink;
    link.Group = 8;
    link.Title = "Skins";
    link.Flags = kQVDlFlagShowEmpty;
    link.LocalPath = "<exe>skins.toc";
    link.DownloadURL = "http://127.0.0.1/toc/skins.toc";
    main.push_back(link);
    for (int i = 0; i < kCatalogueItems; ++i) {
      TQVDlContents item;
      item.Title = "Item " + std::to_string(i);
      item.Version = "1.0.0." + std::to_string(i);
      item.Required = i % 10 == 0 ? "99" : "0";
      item.Description = std::string(300, 'd');
      item.DownloadURL = "http://127.0.0.1/files/" + std::to_string(i) + ".bin";
      item.InfoURL = "http://127.0.0.1/info/" + std::to_string(i) + ".html";
      item.LocalPath = "<exe>files/" + std::to_string(i) + ".bin";
      item.ItemType = kQVDlProgram;
      item.Size = 1000000u + static_cast<std::uint32_t>(i);
      item.Picture = picture;
      (i % 2 ? skins : main).push_back(item);
      if (i % 2) skins.back().Group = 8;
    }
    WriteCatalogueFile(folder + "main0_2.toc", main);
    WriteCatalogueFile(folder + "skins.toc", skins);
  }
  ~TCatalogueData() { std::filesystem::remove_all(folder); }
  TCatalogueData(const TCatalogueData &) = delete;
  TCatalogueData &operator=(const TCatalogueData &) = delete;
  std::string folder;
};

inline TCatalogueData &CatalogueData() {
  static TCatalogueData data;
  return data;
}

} // namespace qvbench

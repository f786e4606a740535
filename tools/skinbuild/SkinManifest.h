// The skin manifest: which picture, number, text or file goes to which entry
// of a skin file, and the application skin's strips and form texts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class ESkinManifestError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TSkinManifestEntry {
  enum class TKind { Empty, Bitmap, Int, Color, Rect, Text, File, AppSkin };
  TKind Kind = TKind::Empty;
  std::string Path;                  // Bitmap, File, AppSkin: relative to the manifest's folder
  std::vector<std::int32_t> Numbers; // Int, Color: one; Rect: four
  std::string Text;
  int Line = 0;
};

struct TSkinManifest {
  int Version = 11;
  std::string Folder;                      // with a trailing "/"
  std::vector<TSkinManifestEntry> Entries; // by entry index
};

// Lines: "version 5|11", then "<kind> <entry> <arguments>" where entry is a
// number or "B+n" (the version's index base plus n):
//   empty E | bitmap E file | series E pattern first count | int E n |
//   color E colour | rect E l,t,r,b | text E words... | file E path | appskin E manifest
// "#" starts a comment line. Every entry from 0 to the last must be given.
TSkinManifest ParseSkinManifest(const std::string &text, const std::string &folder);

struct TAppSkinManifest {
  std::vector<std::string> Info; // "name=value" lines besides the two counts
  struct TStrip {
    std::uint32_t Transparent = 0x1FFFFFFF;
    std::vector<std::string> Files;
  };
  std::vector<TStrip> Strips;
  struct TForm {
    std::string Name, File;
  };
  std::vector<TForm> Forms;
};

// Lines: "info name=value", "images colour|none file...", "form Name file".
TAppSkinManifest ParseAppSkinManifest(const std::string &text);

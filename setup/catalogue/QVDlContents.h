// TQVDlContents: one item of a download catalogue (a product, an add-on, a
// link to another catalogue group), its record as catalogue files store it,
// and the integrity data (size, SHA-256) that an item may carry in its
// parameters text. See docs/catalogue.md.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// An item record that cannot be decoded: lengths the record cannot hold,
// integrity data of the wrong form. The message says what did not fit.
class EQVDlContentsError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Item types.
inline constexpr std::uint8_t kQVDlInfoOnly = 0;
inline constexpr std::uint8_t kQVDlProgram = 1;       // may be started after download
inline constexpr std::uint8_t kQVDlSaveAs = 2;        // the user chooses where to save
inline constexpr std::uint8_t kQVDlProgramSaveAs = 3; // both
inline constexpr std::uint8_t kQVDlGroupLink = 4;     // links another catalogue group

// Flag bits of a record (used by group links).
inline constexpr std::uint32_t kQVDlFlagShowEmpty = 1;
inline constexpr std::uint32_t kQVDlFlagDeleted = 2;
inline constexpr std::uint32_t kQVDlFlagRefreshAlways = 4;

// What a download must be: its size in bytes and its SHA-256 (32 bytes),
// each optional.
struct TQVDlIntegrity {
  std::int64_t Size = -1; // -1: not given
  std::string SHA256;     // raw digest, empty: not given
  bool Empty() const { return Size < 0 && SHA256.empty(); }
};

class TQVDlContents {
public:
  std::int32_t Group = 0;    // the linked group (type 4), else the item's group; 0 any
  std::int32_t Product = 0;  // 0: none
  std::uint32_t Flags = 0;   // as stored
  std::uint8_t ItemType = 0; // kQVDl...
  std::uint32_t Size = 0;    // download size in bytes, as shown

  // The ten strings, in record order.
  std::string Required; // product numbers; "0": none required; empty: never shown
  std::string Excluded; // product numbers
  std::string Title;
  std::string Version; // a.b.c.d
  std::string Description;
  std::string FTPServer;   // not empty: the download is fetched by FTP from this host
  std::string DownloadURL; // the remote path for FTP
  std::string InfoURL;
  std::string LocalPath;  // path macros; "<exe>" may stand for a related program's folder
  std::string Parameters; // free text; see Param() and Integrity()

  std::string Picture; // a Windows bitmap's bytes, may be empty

  // The three flags unpacked.
  bool ShowEmpty() const { return Flags & kQVDlFlagShowEmpty; }
  bool Deleted() const { return Flags & kQVDlFlagDeleted; }
  bool RefreshAlways() const { return Flags & kQVDlFlagRefreshAlways; }

  // The text between "<param>" and "</param>" of Parameters: what is passed
  // to the downloaded program when it is started.
  std::string Param() const;
  // The "<size>" and "<sha256>" sections of Parameters. Raises
  // EQVDlContentsError when one is present but not a decimal size or 64
  // hexadecimal digits.
  TQVDlIntegrity Integrity() const;
  // Puts the integrity sections into Parameters, replacing earlier ones.
  void SetIntegrity(const TQVDlIntegrity &integrity);
};

// The record layout: eleven 32-bit lengths, group, product, flags, type,
// size, the strings and the picture. Every length is checked against the
// bytes that are there before anything is copied; bytes after the picture are
// ignored.
TQVDlContents ReadItemRecord(std::string_view bytes);
std::string WriteItemRecord(const TQVDlContents &item);

// The non-empty runs of text between any of the separator characters.
std::vector<std::string> SplitFields(std::string_view text, std::string_view separators);

// Product numbers of a required or excluded list: separated by commas or
// spaces, each kept as its decimal text ("007" stays "007").
std::vector<std::string> ProductList(std::string_view text);

// Hexadecimal text of a digest and back; FromHex gives "" for anything but
// pairs of hexadecimal digits.
std::string DigestToHex(std::string_view digest);
std::string DigestFromHex(std::string_view hex);

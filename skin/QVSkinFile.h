// Skin files (".pwr"): a resource container whose entries are addressed by
// position from an index base, the cover areas with their carried files, and
// the nested application skin stream. No screen code: the window loads in
// QVSkinLoad.h turn these entries into pictures.
#pragma once

#include "foundation/QVLimits.h"

#include "foundation/QVRStream.h"
#include "foundation/QVTypes.h"
#include "skin/QVStripStream.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TStream;
class TFileStream;

inline constexpr std::uint32_t kSkinVersion5 = 0x56510005;
inline constexpr std::uint32_t kSkinVersion11 = 0x5651000B;

// A skin entry that the load needs and cannot have: missing, too short.
class EQVSkinError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One clickable cover area.
struct TSkinAdData {
  TRect Rect;
  std::string Hint;
  std::string Url;
  std::string FileExt;  // with its dot; empty: the area opens Url
  std::string FilePath; // where the carried file was extracted; empty without FileExt
};

class TQVSkinFile {
public:
  TQVSkinFile();
  ~TQVSkinFile();
  TQVSkinFile(const TQVSkinFile &) = delete;
  TQVSkinFile &operator=(const TQVSkinFile &) = delete;

  // Opens the file and reads its directory. False when the file cannot be
  // opened or read, or its signature is neither version 5 nor version 11.
  bool Open(const std::string &path);
  // The same over a stream the caller keeps alive (tests, fuzzing).
  bool Open(TStream &stream);

  int Version() const { return version_; } // 5 or 11
  int Base() const { return base_; }       // 0 or 2
  int Count() const { return reader_.Count(); }
  TQVResReader &Reader() { return reader_; }

  // The entry's bytes as the container delivers them (inflated, "BM" for
  // kind 1). Raises EQVResError, EZlibError or EStreamError.
  std::string ReadEntry(int index);
  // A text entry; one that cannot be read is empty.
  std::string ReadText(int index);
  // The first four bytes of a raw entry as a signed 32-bit number; raises
  // EQVSkinError when the entry is missing or shorter.
  std::int32_t ReadInt32(int index);
  TRect ReadRect(int index);

  // Version 11 with more than B+133 entries: the cover table is present.
  bool HasCoverTable() const;
  // The number of cover areas N (B+133), 0 without a cover table.
  std::int32_t CoverAreaCount();
  // The entry of the application skin, B+134+5N, or -1 when the file has none.
  int AppSkinIndex();

  // Entries larger than this fail instead of filling memory.
  static constexpr std::int64_t kMaxEntrySize = kQVMaxSkinEntrySize;

private:
  bool ReadDirectory();
  std::unique_ptr<TFileStream> file_;
  TQVResReader reader_;
  int version_ = 0;
  int base_ = 0;
};

// Where area i's carried file goes: programDir + "SkinFiles/" + skin name
// without extension + "/" + the same name + i + ext.
std::string CoverAreaFilePath(const std::string &programDir, const std::string &skinFileName,
                              int index, const std::string &ext);

struct TSkinCoverAreas {
  std::int32_t About = 1;         // non-zero: the cover shows the "about" area
  std::vector<TSkinAdData> Areas; // by index; an area that failed to read stays partly empty
};

// Reads the cover table (nothing without one) and extracts each carried file
// that does not exist yet; an existing file is never overwritten, and a file
// that cannot be written is skipped. A carried file already in the program
// directory's "SkinFiles/" is used from there; one that is not is written under
// filesDir (where the program may write: its data folder; empty: programDir).
// Areas beyond what the file's entries can hold are not made, however large the
// stored count.
TSkinCoverAreas ReadCoverAreas(TQVSkinFile &skin, const std::string &programDir,
                               const std::string &skinFileName, const std::string &filesDir = {});

// The application skin stream, read into plain data.
struct TAppSkinStreamData {
  std::vector<std::string> SkinInfo; // lines "name=value"
  std::string ImageSets;             // entry 1, kept as bytes
  std::vector<TQVStripData> ImageLists;
  struct TForm {
    std::string Name;
    std::vector<std::string> Lines; // without the name line
  };
  std::vector<TForm> Forms;
};

// Reads a nested application skin container from the stream's position 0.
// An empty container gives empty data. Raises EQVResError, EQVStripError,
// EZlibError or EStreamError when an entry the skin information promises is
// missing or broken.
TAppSkinStreamData ReadAppSkinStream(TStream &stream);

// Splits a text at CR LF, CR or LF; a final line break adds no empty line.
std::vector<std::string> SplitTextLines(const std::string &text);

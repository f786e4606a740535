// Skin file reading: versions, raw and text entries, cover areas, and the
// application skin stream.
#include "skin/QVSkinFile.h"

#include "foundation/QVFiles.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "foundation/QVZlib.h"
#include "platform/ByteCursor.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

// Every entry the reader inflates is capped here, so an oversized entry fails before it fills
// memory.
TQVSkinFile::TQVSkinFile() {
  reader_.MaxInflatedSize = kMaxEntrySize;
}
TQVSkinFile::~TQVSkinFile() = default;

// A file that cannot be opened returns false instead of raising. file_ owns the stream that
// reader_ points at.
bool TQVSkinFile::Open(const std::string &path) {
  try {
    file_ = std::make_unique<TFileStream>(path, fmOpenRead);
  } catch (const EStreamError &) {
    return false;
  }
  reader_.Stream = file_.get();
  return ReadDirectory();
}

// Any owned file is dropped; the caller's stream must outlive every read from this object.
bool TQVSkinFile::Open(TStream &stream) {
  file_.reset();
  reader_.Stream = &stream;
  return ReadDirectory();
}

// Only the two version signatures are accepted. base_ is added to every fixed entry position, and
// version 11 shifts them by 2.
bool TQVSkinFile::ReadDirectory() {
  try {
    if (!reader_.ReadHeader()) return false;
  } catch (const EStreamError &) {
    return false;
  }
  if (reader_.Version == kSkinVersion5) {
    version_ = 5;
    base_ = 0;
  } else if (reader_.Version == kSkinVersion11) {
    version_ = 11;
    base_ = 2;
  } else {
    return false;
  }
  return true;
}

// The stored size is checked against the cap before any bytes are read.
std::string TQVSkinFile::ReadEntry(int index) {
  const TQVResEntry e = reader_.GetEntry(index); // raises for a bad index
  if (e.Kind >= 0 && e.Size > kMaxEntrySize)
    throw EQVSkinError("Skin entry " + std::to_string(index) + " is too large");
  TMemoryStream out;
  reader_.ReadToStream(index, out);
  return out.DataString();
}

// Any failure, a bad index included, gives an empty string, so a missing entry looks like an empty
// one.
std::string TQVSkinFile::ReadText(int index) {
  try {
    return ReadEntry(index);
  } catch (const std::exception &) {
    return {};
  }
}

// The range is checked first, so a missing entry raises EQVSkinError and not a reader error. Bytes
// past the fourth are ignored.
std::int32_t TQVSkinFile::ReadInt32(int index) {
  if (index < 0 || index >= Count())
    throw EQVSkinError("Skin entry " + std::to_string(index) + " is missing");
  const std::string bytes = ReadEntry(index);
  if (bytes.size() < 4)
    throw EQVSkinError("Skin entry " + std::to_string(index) + " holds " +
                       std::to_string(bytes.size()) + " bytes, not 4");
  return std::int32_t(qvos::LoadLE32(reinterpret_cast<const unsigned char *>(bytes.data())));
}

// Four little-endian signed 32-bit values, taken in order.
TRect TQVSkinFile::ReadRect(int index) {
  if (index < 0 || index >= Count())
    throw EQVSkinError("Skin entry " + std::to_string(index) + " is missing");
  const std::string bytes = ReadEntry(index);
  if (bytes.size() < 16)
    throw EQVSkinError("Skin entry " + std::to_string(index) + " holds " +
                       std::to_string(bytes.size()) + " bytes, not a rectangle of 16");
  const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
  auto at = [&](int k) { return int(std::int32_t(qvos::LoadLE32(b + 4 * k))); };
  return TRect{at(0), at(1), at(2), at(3)};
}

bool TQVSkinFile::HasCoverTable() const {
  return version_ == 11 && Count() > base_ + 133;
}

std::int32_t TQVSkinFile::CoverAreaCount() {
  return HasCoverTable() ? ReadInt32(base_ + 133) : 0;
}

// The application skin follows N cover areas of five entries each: base 2 with N 3 gives 2+134+15
// = 151. Working in 64 bits means a huge or negative N yields -1.
int TQVSkinFile::AppSkinIndex() {
  if (!HasCoverTable()) return -1;
  const std::int64_t n = ReadInt32(base_ + 133);
  const std::int64_t index = base_ + 134 + 5 * n;
  return index >= 0 && index < Count() ? int(index) : -1;
}

// The directory and extension are stripped: "x/Blue.pwr" with index 2 and ".exe" ends in
// "SkinFiles/Blue/Blue2.exe".
std::string CoverAreaFilePath(const std::string &programDir, const std::string &skinFileName,
                              int index, const std::string &ext) {
  std::string name = skinFileName;
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return IncludeDelimiter(programDir) + "SkinFiles/" + name + "/" + name + std::to_string(index) +
         ext;
}

TSkinCoverAreas ReadCoverAreas(TQVSkinFile &skin, const std::string &programDir,
                               const std::string &skinFileName, const std::string &filesDir) {
  TSkinCoverAreas result;
  if (!skin.HasCoverTable()) return result;
  const int b = skin.Base();
  result.About = skin.ReadInt32(b + 132);
  const std::int64_t stored = skin.ReadInt32(b + 133);
  // A hostile count must not become an allocation: only areas whose first
  // entry lies inside the container can hold anything.
  const std::int64_t room = std::max<std::int64_t>(0, (skin.Count() - (b + 134) + 4) / 5);
  // A negative stored count gives no areas.
  const std::int64_t n = std::clamp<std::int64_t>(stored, 0, room);
  result.Areas.resize(std::size_t(n));
  for (int i = 0; i < int(n); ++i) {
    TSkinAdData &area = result.Areas[std::size_t(i)];
    const int at = b + 134 + 5 * i;
    // The five entries of an area are rectangle, hint, URL, extension and carried file; a failure
    // keeps the fields read so far.
    try {
      area.Rect = skin.ReadRect(at);
      area.Hint = skin.ReadText(at + 1);
      area.Url = skin.ReadText(at + 2);
      area.FileExt = skin.ReadText(at + 3);
      if (!area.FileExt.empty()) {
        area.FilePath = CoverAreaFilePath(programDir, skinFileName, i, area.FileExt);
        // The program directory's copy is used when it exists. lstat also counts a symbolic link
        // as existing.
        struct stat st;
        if (!filesDir.empty() && ::lstat(area.FilePath.c_str(), &st) != 0)
          area.FilePath = CoverAreaFilePath(filesDir, skinFileName, i, area.FileExt);
        // Extraction happens only when the chosen path is missing and the payload entry is
        // non-empty.
        if (::lstat(area.FilePath.c_str(), &st) != 0 && at + 4 < skin.Count() &&
            skin.Reader().GetEntry(at + 4).Size > 0) {
          try {
            const std::string payload = skin.ReadEntry(at + 4);
            const std::string folder = area.FilePath.substr(0, area.FilePath.find_last_of('/'));
            if (!payload.empty() && ForceDirectories(folder))
              WriteFileSafely(area.FilePath, payload);
          } catch (const std::exception &) {
            // A carried file that cannot be written only loses the link.
          }
        }
      }
    } catch (const std::exception &) {
      // The rest of this area is skipped; the next one still loads.
    }
  }
  return result;
}

// "a\r\nb\rc\n" gives "a", "b", "c"; "a\n\nb" keeps the empty middle line.
std::vector<std::string> SplitTextLines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Entry 0 is the information text and entry 1 the image sets; then come the image strips, then the
// forms.
TAppSkinStreamData ReadAppSkinStream(TStream &stream) {
  TAppSkinStreamData d;
  TQVResReader reader;
  reader.Stream = &stream;
  reader.MaxInflatedSize = TQVSkinFile::kMaxEntrySize;
  if (!reader.ReadHeader() || reader.Count() == 0) return d;
  auto entry = [&](int index) {
    TMemoryStream out;
    reader.ReadToStream(index, out);
    return out.DataString();
  };
  d.SkinInfo = SplitTextLines(entry(0));
  TQVStrings info;
  info.Lines = d.SkinInfo;
  // A missing, non-numeric or negative count becomes 0. The total is checked against Count before
  // any strip or form is read.
  const long long images = std::max(0, StrToIntDef(info.Value("imagescount"), 0));
  const long long forms = std::max(0, StrToIntDef(info.Value("formscount"), 0));
  if (2 + images + forms > reader.Count())
    throw EQVResError("Application skin lists " + std::to_string(images) + " images and " +
                      std::to_string(forms) + " forms but holds " + std::to_string(reader.Count()) +
                      " entries");
  d.ImageSets = entry(1);
  for (int k = 0; k < images; ++k) {
    TMemoryStream strip;
    reader.ReadToStream(2 + k, strip);
    d.ImageLists.push_back(ReadStripStream(strip));
  }
  for (int k = 0; k < forms; ++k) {
    std::vector<std::string> lines = SplitTextLines(entry(int(2 + images + k)));
    TAppSkinStreamData::TForm form;
    // The first line of a form entry is its name; an empty entry gives an empty name and no lines.
    if (!lines.empty()) {
      form.Name = lines.front();
      lines.erase(lines.begin());
    }
    form.Lines = std::move(lines);
    d.Forms.push_back(std::move(form));
  }
  return d;
}

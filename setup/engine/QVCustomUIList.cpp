// Installation and undo lists: loading, saving and the object list.
#include "setup/engine/QVCustomUIList.h"

#include "foundation/QVFiles.h"
#include "foundation/QVRStream.h"
#include "foundation/QVStream.h"
#include "foundation/QVZlib.h"
#include "setup/engine/QVInstFileInfo.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

// Without a handler, progress is not reported.
void TQVCustomUIList::Progress(int stage, const std::string &text, int percent) {
  if (OnProgress) OnProgress(*this, stage, text, percent);
}

std::string TQVCustomUIList::ReadEntry(TQVResReader &reader, int index, std::int64_t maxSize,
                                       const std::string &what) {
  try {
    // The limit is set on the reader before every read, so each entry is bounded by the size its
    // own caller passes.
    reader.MaxInflatedSize = maxSize;
    return reader.ReadToString(index);
  } catch (const EQVResError &e) {
    // All three library errors become EQVInstFormatError, so callers catch one type; only zlib and
    // stream errors add the entry number.
    throw EQVInstFormatError(what + ": " + e.what());
  } catch (const EZlibError &e) {
    throw EQVInstFormatError(what + " (entry " + std::to_string(index) + "): " + e.what());
  } catch (const EStreamError &e) {
    throw EQVInstFormatError(what + " (entry " + std::to_string(index) + "): " + e.what());
  }
}

void TQVCustomUIList::LoadFromStream(TStream &stream, bool withObjects) {
  // The list and the progress are reset before any check, so a load that raises leaves an empty
  // list.
  Clear();
  ProgressPos = 0;
  ProgressMax = 0;
  if (StartPos < 0)
    throw EQVInstFormatError("Negative container offset " + std::to_string(StartPos));
  if (StartPos >= stream.Size()) return;
  TQVResReader reader(StartPos);
  reader.Stream = &stream;
  if (!reader.ReadHeader())
    throw EQVInstFormatError("No container at offset " + std::to_string(StartPos) +
                             ": header or directory cut short");
  ProgressMax = reader.Count();
  Progress(0, {}, 0);
  const int first = ReadHeader(reader);
  ProgressPos = first;
  // This is guarded for a container without entries; 4 header entries out of 10 report 40 percent.
  Progress(0, {}, ProgressMax ? 100 * ProgressPos / ProgressMax : 100);
  if (!withObjects) return;
  for (int i = first; i < reader.Count(); ++i) {
    const std::int32_t kind = reader.GetEntry(i).Kind;
    // Both signs of each kind are loaded, and the flag tells LoadRecord whether the entry was of
    // kind ±18.
    if (std::abs(kind) == 6 || std::abs(kind) == 18) {
      const std::string what = "Installation object in entry " + std::to_string(i);
      const std::string bytes = ReadEntry(reader, i, QVMaxRecordSize, what);
      try {
        Items.push_back(TQVInstallObject::LoadRecord(bytes, std::abs(kind) == 18));
      } catch (const EQVInstFormatError &e) {
        throw EQVInstFormatError(what + ": " + e.what());
      }
    }
    ProgressPos = i + 1;
    // ProgressMax is at least i + 1 here, so this division never divides by zero.
    Progress(0, {}, 100 * ProgressPos / ProgressMax);
  }
  // Runs only when objects were loaded, since without them there is nothing to check.
  CheckObjects();
}

void TQVCustomUIList::LoadFromFile(const std::string &path, bool withObjects) {
  std::unique_ptr<TFileStream> file;
  try {
    // An open failure becomes EQVInstFormatError, the same error LoadFromStream raises.
    file = std::make_unique<TFileStream>(path, fmOpenRead);
  } catch (const EStreamError &e) {
    throw EQVInstFormatError(e.what());
  }
  LoadFromStream(*file, withObjects);
}

void TQVCustomUIList::SaveToStream(TStream &stream) {
  bool withFiles = false;
  for (const TQVInstallObject &o : Items)
    withFiles = withFiles || !o.SourcePath.empty();
  // Logs are small and built in memory; packages with files go through a
  // temporary file, so hundreds of megabytes need not fit in memory.
  TQVResWriter writer(QVInstContainerVersion, !withFiles);
  WriteHeader(writer);
  // All object records come before all file contents, and both follow list order, so the n-th kind
  // -4 entry belongs to the n-th object with a SourcePath.
  for (const TQVInstallObject &o : Items)
    writer.AddString(QVObjectKindLayout2, o.StoreRecord());
  for (const TQVInstallObject &o : Items)
    if (!o.SourcePath.empty()) writer.AddFile(-4, o.SourcePath);
  writer.SaveToStream(stream);
}

void TQVCustomUIList::SaveToFile(const std::string &path) {
  SaveFileSafely(path, [this](TStream &out) { SaveToStream(out); });
}

int TQVCustomUIList::AddObject(std::uint8_t stage, std::uint8_t option,
                               const std::string &sourcePath, const std::string &lines,
                               std::uint32_t extra, std::uint8_t condition, std::uint32_t value,
                               std::uint8_t undoAction, std::uint8_t action,
                               std::int32_t fileIndex) {
  TQVInstallObject o;
  o.Stage = stage;
  o.Option = option;
  o.SourcePath = sourcePath;
  o.Lines = lines;
  o.Extra = extra;
  o.Condition = condition;
  o.Value = value;
  o.UndoAction = undoAction;
  o.Action = action;
  o.FileIndex = fileIndex;
  if (!sourcePath.empty() && action == 3 && fileIndex >= 0) {
    std::string version;
    ReadFileVersionText(sourcePath, version);
    std::vector<std::string> list = SplitLines(lines);
    // An object given no lines gets an empty first line. With a single target line, the date lands
    // at index 1 and the version text at 2, which is where InstallFile reads them for a package
    // file.
    if (list.empty()) list.emplace_back();
    list.push_back(std::to_string(FileAgePacked(sourcePath)));
    list.push_back(version);
    o.Lines = JoinLines(list);
    struct stat st {};
    // The size is cut to 32 bits, and a source that cannot be examined gives 0.
    o.Value = ::stat(sourcePath.c_str(), &st) == 0 ? static_cast<std::uint32_t>(st.st_size) : 0;
  }
  Items.push_back(std::move(o));
  return Count() - 1;
}

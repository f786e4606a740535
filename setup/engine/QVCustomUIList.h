// The common base of the installation list and the undo list: an owned list
// of installation objects, progress reports, and loading and saving as a
// resource container.
#pragma once

#include "foundation/QVLimits.h"

#include "setup/engine/QVInstObject.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TStream;
class TQVResReader;
class TQVResWriter;
class TQVCustomUIList;

// Receives the list, the object's Stage, the first line of its expanded Lines
// and a percentage. The wizard's windows process pending events in it.
using TQVProgressEvent =
    std::function<void(TQVCustomUIList &list, int stage, const std::string &text, int percent)>;

inline constexpr std::uint32_t QVInstContainerVersion = 0x565107D2; // format 2002, "QV"

class TQVCustomUIList {
public:
  TQVCustomUIList() = default;
  virtual ~TQVCustomUIList() = default;
  TQVCustomUIList(const TQVCustomUIList &) = delete;
  TQVCustomUIList &operator=(const TQVCustomUIList &) = delete;

  std::vector<TQVInstallObject> Items;
  int Count() const { return static_cast<int>(Items.size()); }
  void Clear() { Items.clear(); }

  std::int32_t ProgressMax = 0;
  std::int32_t ProgressPos = 0;
  TQVProgressEvent OnProgress;
  std::int32_t StartPos = 0; // where the container starts in its stream

  // Empties the list, then reads the container at StartPos: the header
  // entries through ReadHeader and, withObjects, every later entry of kind
  // ±6 or ±18 as an object. A StartPos at or beyond the end leaves the list
  // empty. Damaged data raise EQVInstFormatError naming what was wrong.
  void LoadFromStream(TStream &stream, bool withObjects);
  void LoadFromFile(const std::string &path, bool withObjects);
  // The header entries, every object (kind -18), then the content of every
  // object's SourcePath (kind -4), in list order. SaveToFile replaces the
  // file through a temporary file and a rename.
  void SaveToStream(TStream &stream);
  void SaveToFile(const std::string &path);

  // Appends an object; returns its index. With a SourcePath, action 3 and a
  // file index of 0 or more, the source file's packed date and version text
  // are added as two more lines and its size goes into Value.
  virtual int AddObject(std::uint8_t stage, std::uint8_t option, const std::string &sourcePath,
                        const std::string &lines, std::uint32_t extra, std::uint8_t condition,
                        std::uint32_t value, std::uint8_t undoAction, std::uint8_t action,
                        std::int32_t fileIndex);
  // Reads the header entries; returns how many leading entries they are.
  virtual int ReadHeader(TQVResReader & /*reader*/) { return 0; }
  virtual void WriteHeader(TQVResWriter & /*writer*/) {}
  // Puts the list's paths into the process-wide macro values.
  virtual void SetGlobals() {}

protected:
  // Called after the objects were loaded; raises EQVInstFormatError when they
  // do not agree with the header.
  virtual void CheckObjects() {}
  void Progress(int stage, const std::string &text, int percent);
  // Entry `index` as bytes, inflated to at most maxSize; damage raises
  // EQVInstFormatError with what names the entry.
  static std::string ReadEntry(TQVResReader &reader, int index, std::int64_t maxSize,
                               const std::string &what);
};

// Bounds of what one entry may inflate to.
inline constexpr std::int64_t QVMaxRecordSize = kQVMaxPackageRecordSize;
inline constexpr std::int64_t QVMaxDocumentSize = kQVMaxPackageDocumentSize;

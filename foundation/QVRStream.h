// The resource container: an 8-byte header, a directory of (kind, size)
// records and the entries' bytes, each stored or zlib-compressed. Carries
// skins, install packages, uninstall logs and catalogues. See docs/container.md.
#pragma once

#include "foundation/QVLimits.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TStream;
class TFileStream;
class TMemoryStream;

// A container that cannot be read as its directory says: an entry beyond the
// end of the data, an index out of range, a buffer too small for an entry.
class EQVResError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TQVResEntry {
  std::int32_t Kind = 0;  // negative: zlib-compressed; abs value: the writer's type code
  std::uint32_t Size = 0; // stored bytes
};

inline constexpr std::uint32_t QVResVersion(std::uint16_t format) {
  return format | (std::uint32_t('Q') << 16) | (std::uint32_t('V') << 24);
}

class TQVCustomRes {
public:
  explicit TQVCustomRes(std::int32_t startPos = 0) : StartPos(startPos) {}
  virtual ~TQVCustomRes() = default;

  std::uint32_t Version = 0; // format number and "QV" as one value
  std::int32_t StartPos = 0; // where the container starts in its stream

  std::int32_t Count() const { return static_cast<std::int32_t>(directory_.size()); }
  TQVResEntry GetEntry(int index) const;
  // Offset of the entry's bytes from StartPos.
  std::int64_t EntryOffset(int index) const;

protected:
  // Where the entries' bytes begin, from StartPos; offsets_ count from there.
  virtual std::int64_t DataBase() const { return 0; }
  void CheckIndex(int index) const;
  void Reset();
  std::vector<TQVResEntry> directory_;
  std::vector<std::int64_t> offsets_;
};

class TQVResReader : public TQVCustomRes {
public:
  explicit TQVResReader(std::int32_t startPos = 0) : TQVCustomRes(startPos) {}

  TStream *Stream = nullptr; // not owned
  // Inflated entries larger than this raise EZlibError instead of filling memory.
  std::int64_t MaxInflatedSize = kQVMaxInflatedSize;

  // Reads the header and directory at StartPos. False (and an empty container)
  // when they cannot be read or the directory does not fit in the stream.
  bool ReadHeader();

  // Reads the entry's stored bytes into buffer, which holds capacity bytes;
  // kind 1 gets "BM" over its first two bytes.
  void ReadBuffer(int index, void *buffer, std::size_t capacity);
  // Delivers the entry into dest from position 0: inflated for negative kinds,
  // with "BM" over the first two bytes for kind 1.
  void ReadToStream(int index, TStream &dest);
  void ReadToFile(int index, const std::string &path);
  std::string ReadToString(int index);

private:
  void SeekToEntry(int index);
};

// A reader that opens and owns its file. A header that cannot be read leaves
// the container empty (Count() 0); a file that cannot be opened raises.
class TQVResFileReader : public TQVResReader {
public:
  explicit TQVResFileReader(const std::string &path, std::int32_t startPos = 0);
  ~TQVResFileReader() override;

private:
  std::unique_ptr<TFileStream> file_;
};

class TQVResWriter : public TQVCustomRes {
public:
  // inMemory: buffer the entries in memory; otherwise in a unique temporary
  // file "QVRW.TMP" of the temporary folder, deleted with the writer.
  TQVResWriter(std::uint32_t version, bool inMemory);
  ~TQVResWriter() override;
  TQVResWriter(const TQVResWriter &) = delete;
  TQVResWriter &operator=(const TQVResWriter &) = delete;

  void AddBuffer(std::int32_t kind, const void *buffer, std::size_t length);
  void AddStream(std::int32_t kind, TStream &source); // the whole stream from 0
  void AddFile(std::int32_t kind, const std::string &path);
  void AddString(std::int32_t kind, const std::string &bytes) {
    AddBuffer(kind, bytes.data(), bytes.size());
  }

  void SaveToStream(TStream &dest);
  const std::string &TempFileName() const { return tempPath_; }

protected:
  std::int64_t DataBase() const override { return 8 + 8 * std::int64_t(directory_.size()); }

private:
  void Record(std::int32_t kind, std::int64_t size);
  std::unique_ptr<TStream> data_;
  std::string tempPath_;
};

// The resource container: reading on demand and writing.
#include "foundation/QVRStream.h"

#include "foundation/QVFiles.h"
#include "foundation/QVPaths.h"
#include "foundation/QVStream.h"
#include "foundation/QVZlib.h"
#include "platform/ByteCursor.h"

#include <cstring>
#include <unistd.h>

namespace {

// Stores v least significant byte first: 0x12345678 becomes 78 56 34 12.
void PutLE32(unsigned char *p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// The header is the version, then the entry count; each directory record is the kind, then the
// size; all are four-byte little-endian fields.
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kRecordSize = 8;

} // namespace

// ---- TQVCustomRes

void TQVCustomRes::CheckIndex(int index) const {
  // The index must be 0 to Count()-1; every lookup by index passes through here before it touches
  // directory_ or offsets_.
  if (index < 0 || index >= Count())
    throw EQVResError("Container entry " + std::to_string(index) + " does not exist (" +
                      std::to_string(Count()) + " entries)");
}

TQVResEntry TQVCustomRes::GetEntry(int index) const {
  CheckIndex(index);
  return directory_[static_cast<std::size_t>(index)];
}

// For a reader, whose DataBase is 0, offsets_ already count from StartPos. For a writer, offsets_
// count from the data after the directory, and DataBase adds the header and directory.
std::int64_t TQVCustomRes::EntryOffset(int index) const {
  CheckIndex(index);
  return DataBase() + offsets_[static_cast<std::size_t>(index)];
}

void TQVCustomRes::Reset() {
  Version = 0;
  directory_.clear();
  offsets_.clear();
}

// ---- TQVResReader

bool TQVResReader::ReadHeader() {
  Reset();
  // Reset comes first, so each early false leaves Count() and Version at 0.
  if (!Stream || StartPos < 0) return false;
  try {
    const std::int64_t available = Stream->Size() - StartPos;
    if (available < static_cast<std::int64_t>(kHeaderSize)) return false;
    Stream->SetPosition(StartPos);
    unsigned char header[kHeaderSize];
    Stream->ReadBuffer(header, sizeof header);
    const std::uint32_t count = qvos::LoadLE32(header + 4);
    // The directory must fit in what follows the header; a count that the
    // stream cannot hold is a damaged container, not an allocation.
    const std::int64_t dirBytes = std::int64_t(count) * kRecordSize;
    // count > INT32_MAX keeps Count() from turning negative. Example: count 3 needs 24 directory
    // bytes, so 20 bytes after the header give false.
    if (dirBytes > available - std::int64_t(kHeaderSize) || count > INT32_MAX) return false;
    std::vector<unsigned char> raw(static_cast<std::size_t>(dirBytes));
    if (!raw.empty()) Stream->ReadBuffer(raw.data(), raw.size());
    directory_.resize(count);
    offsets_.resize(count);
    // Entries lie back to back after the directory: with 2 entries of 10 and 5 bytes, the offsets
    // are 24 and 34 from StartPos.
    std::int64_t offset = std::int64_t(kHeaderSize) + dirBytes;
    for (std::uint32_t i = 0; i < count; ++i) {
      TQVResEntry &e = directory_[i];
      e.Kind = static_cast<std::int32_t>(qvos::LoadLE32(&raw[i * kRecordSize]));
      e.Size = qvos::LoadLE32(&raw[i * kRecordSize + 4]);
      offsets_[i] = offset;
      offset += e.Size;
    }
    Version = qvos::LoadLE32(header);
    return true;
  } catch (const EStreamError &) {
    Reset();
    return false;
  }
}

void TQVResReader::SeekToEntry(int index) {
  CheckIndex(index);
  if (!Stream) throw EQVResError("Container has no stream");
  const TQVResEntry &e = directory_[static_cast<std::size_t>(index)];
  // ReadHeader checks only that the directory fits, not the entry sizes, so each entry is bounded
  // here against the stream's current size.
  const std::int64_t at = StartPos + offsets_[static_cast<std::size_t>(index)];
  // Checked before anything is read or allocated: a damaged directory must not
  // make us read past the end of the file.
  if (at + std::int64_t(e.Size) > Stream->Size())
    throw EQVResError("Container entry " + std::to_string(index) + " (" + std::to_string(e.Size) +
                      " bytes at " + std::to_string(at) + ") lies beyond the end of the data");
  Stream->SetPosition(at);
}

void TQVResReader::ReadBuffer(int index, void *buffer, std::size_t capacity) {
  SeekToEntry(index);
  const TQVResEntry &e = directory_[static_cast<std::size_t>(index)];
  // Only a buffer smaller than the entry is refused; a larger one keeps its own bytes past e.Size.
  if (e.Size > capacity)
    throw EQVResError("Container entry " + std::to_string(index) + " holds " +
                      std::to_string(e.Size) + " bytes where " + std::to_string(capacity) +
                      " were expected");
  Stream->ReadBuffer(buffer, e.Size);
  // The "BM" goes over the first two bytes read; requiring capacity of at least 2 keeps the copy
  // inside the buffer.
  if (e.Kind == 1 && capacity >= 2) std::memcpy(buffer, "BM", 2);
}

void TQVResReader::ReadToStream(int index, TStream &dest) {
  SeekToEntry(index);
  const TQVResEntry &e = directory_[static_cast<std::size_t>(index)];
  dest.SetPosition(0);
  if (e.Kind < 0) {
    // For negative kinds, e.Size counts the compressed bytes read from Stream; the inflated output
    // is capped by MaxInflatedSize.
    ZDecompress(*Stream, e.Size, dest, TZInflateEnd::Strict, MaxInflatedSize);
    return;
  }
  if (e.Size > 0) dest.CopyFrom(*Stream, e.Size);
  // Kind 1 is copied as stored, then dest is rewound and "BM" is written over its first two bytes.
  if (e.Kind == 1) {
    dest.SetPosition(0);
    dest.WriteBuffer("BM", 2);
  }
}

void TQVResReader::ReadToFile(int index, const std::string &path) {
  TFileStream file(path, fmCreate);
  ReadToStream(index, file);
}

std::string TQVResReader::ReadToString(int index) {
  TMemoryStream out;
  ReadToStream(index, out);
  return out.DataString();
}

// ---- TQVResFileReader

TQVResFileReader::TQVResFileReader(const std::string &path, std::int32_t startPos)
    : TQVResReader(startPos), file_(std::make_unique<TFileStream>(path, fmOpenRead)) {
  // Stream points at the owned file, which lives as long as the reader; a false from ReadHeader
  // only leaves the container empty.
  Stream = file_.get();
  ReadHeader();
}

TQVResFileReader::~TQVResFileReader() = default;

// ---- TQVResWriter

TQVResWriter::TQVResWriter(std::uint32_t version, bool inMemory) : TQVCustomRes(0) {
  Version = version;
  if (inMemory) {
    data_ = std::make_unique<TMemoryStream>();
  } else {
    // The name is first created exclusively, then reopened read-write to hold the entries.
    tempPath_ = CreateUniqueFile(TempFolder() + "QVRW.TMP");
    data_ = std::make_unique<TFileStream>(tempPath_, fmOpenReadWrite);
  }
}

TQVResWriter::~TQVResWriter() {
  // The stream is closed before the temporary file is unlinked.
  data_.reset();
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void TQVResWriter::Record(std::int32_t kind, std::int64_t size) {
  if (size > UINT32_MAX)
    throw EQVResError("A container entry cannot hold " + std::to_string(size) + " bytes");
  // The new entry starts where the previous one ends in data_, using that entry's stored size,
  // compressed or not.
  const std::int64_t offset = offsets_.empty() ? 0 : offsets_.back() + directory_.back().Size;
  directory_.push_back({kind, static_cast<std::uint32_t>(size)});
  offsets_.push_back(offset);
}

void TQVResWriter::AddBuffer(std::int32_t kind, const void *buffer, std::size_t length) {
  // Each entry goes to the end of data_, wherever its position was left, which keeps offsets_ in
  // step with the bytes.
  data_->Seek(0, TSeekOrigin::soEnd);
  std::int64_t size;
  if (kind < 0) {
    // For negative kinds the recorded size is what ZCompressBuffer wrote, not length.
    size = ZCompressBuffer(buffer, length, *data_);
  } else {
    data_->WriteBuffer(buffer, length);
    size = static_cast<std::int64_t>(length);
  }
  Record(kind, size);
}

void TQVResWriter::AddStream(std::int32_t kind, TStream &source) {
  data_->Seek(0, TSeekOrigin::soEnd);
  source.SetPosition(0);
  const std::int64_t length = source.Size();
  std::int64_t size;
  if (kind < 0) {
    size = ZCompress(source, length, *data_);
  } else {
    if (length > 0) data_->CopyFrom(source, length);
    size = length;
  }
  Record(kind, size);
}

void TQVResWriter::AddFile(std::int32_t kind, const std::string &path) {
  TFileStream file(path, fmOpenRead);
  AddStream(kind, file);
}

void TQVResWriter::SaveToStream(TStream &dest) {
  // The header and directory are built in memory and written at once, followed by every entry's
  // bytes in the order added, matching the offsets a reader computes.
  std::vector<unsigned char> head(kHeaderSize + directory_.size() * kRecordSize);
  PutLE32(head.data(), Version);
  PutLE32(head.data() + 4, static_cast<std::uint32_t>(directory_.size()));
  for (std::size_t i = 0; i < directory_.size(); ++i) {
    // Negative kinds go out as their two's-complement bit pattern, which the reader's int32 cast
    // restores.
    PutLE32(&head[kHeaderSize + i * kRecordSize], static_cast<std::uint32_t>(directory_[i].Kind));
    PutLE32(&head[kHeaderSize + i * kRecordSize + 4], directory_[i].Size);
  }
  dest.WriteBuffer(head.data(), head.size());
  const std::int64_t dataSize = data_->Size();
  if (dataSize > 0) {
    data_->SetPosition(0);
    dest.CopyFrom(*data_, dataSize);
  }
}

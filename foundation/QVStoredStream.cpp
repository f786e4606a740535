// Stored streams: "Data" and "CData" properties.
#include "foundation/QVStoredStream.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVStream.h"
#include "foundation/QVZlib.h"

TQVStoredStream::TQVStoredStream() : stream_(std::make_unique<TMemoryStream>()) {}
TQVStoredStream::~TQVStoredStream() = default;

std::optional<std::pair<std::string, std::string>> TQVStoredStream::StoredProperty() const {
  // No property at all for empty content, so a stream read back from it stays empty.
  if (stream_->Size() == 0) return std::nullopt;
  if (!Compressed) return std::make_pair(std::string("Data"), stream_->DataString());
  TMemoryStream packed;
  // The whole content is packed, whatever the current position.
  ZCompressBuffer(stream_->Memory(), static_cast<std::size_t>(stream_->Size()), packed);
  return std::make_pair(std::string("CData"), packed.DataString());
}

bool TQVStoredStream::ReadStoredProperty(const std::string &name, const std::string &bytes) {
  if (AnsiSameText(name, "Data")) {
    // SetData replaces the content and rewinds to the start.
    stream_->SetData(bytes);
    return true;
  }
  if (AnsiSameText(name, "CData")) {
    stream_->Clear();
    TMemoryStream in;
    in.SetData(bytes);
    // The stream is cleared first, so the result holds only the unpacked bytes, then rewound so
    // reading starts at the first of them.
    ZDecompress(in, in.Size(), *stream_, TZInflateEnd::Lenient);
    stream_->SetPosition(0);
    return true;
  }
  return false;
}

std::string TQVStoredStream::Text() const {
  return stream_->DataString();
}

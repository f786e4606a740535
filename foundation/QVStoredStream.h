// A block of bytes kept in a component's stored properties, raw ("Data") or
// zlib-compressed ("CData"). The built-in help topics are one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

class TMemoryStream;

class TQVStoredStream {
public:
  TQVStoredStream();
  ~TQVStoredStream();

  TMemoryStream &BinStream() { return *stream_; }
  bool Compressed = false;

  // The property written for the current content: ("Data", raw bytes) or
  // ("CData", zlib stream); nothing for an empty stream.
  std::optional<std::pair<std::string, std::string>> StoredProperty() const;
  // Reads "Data" or "CData" (names compared without regard to case); other
  // names are not ours and return false. A damaged "CData" ends the data
  // where the damage starts.
  bool ReadStoredProperty(const std::string &name, const std::string &bytes);

  std::string Text() const; // the content as bytes

private:
  std::unique_ptr<TMemoryStream> stream_;
};

// Byte streams: the abstract stream, memory streams and file streams that the
// containers, data files and logs are read from and written to.
#pragma once

#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

class EStreamError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
class EReadError : public EStreamError {
public:
  EReadError() : EStreamError("Stream read error") {}
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
  EWriteError() : EStreamError("Stream write error") {}
  using EStreamError::EStreamError;
};
// Opening or creating a file failed; the message names the file and the reason.
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;

  // Reads or writes up to count bytes; returns how many were moved.
  virtual std::size_t Read(void *buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void *buffer, std::size_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t size) = 0;

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

  // Exactly count bytes or EReadError / EWriteError.
  void ReadBuffer(void *buffer, std::size_t count);
  void WriteBuffer(const void *buffer, std::size_t count);
  void WriteString(const std::string &bytes) { WriteBuffer(bytes.data(), bytes.size()); }

  // Copies count bytes from source's position; count 0 copies the whole
  // source from its start. Returns the bytes copied.
  std::int64_t CopyFrom(TStream &source, std::int64_t count);
};

class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  TMemoryStream(const TMemoryStream &) = delete;
  TMemoryStream &operator=(const TMemoryStream &) = delete;

  std::size_t Read(void *buffer, std::size_t count) override;
  std::size_t Write(const void *buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(size_); }
  void SetSize(std::int64_t size) override;

  void Clear();
  char *Memory() { return data_; }
  const char *Memory() const { return data_; }
  std::string DataString() const { return std::string(data_ ? data_ : "", size_); }
  void SetData(const std::string &bytes); // replaces the content, position 0
  void Reserve(std::size_t capacity);
  void LoadFromStream(TStream &source);
  void LoadFromFile(const std::string &path);
  void SaveToStream(TStream &dest);
  void SaveToFile(const std::string &path);

private:
  void Grow(std::size_t needed);
  char *data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t position_ = 0;
};

enum TFileMode : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00, // create or truncate, read and write
};

// A file opened through the operating system. Sharing modes of other systems
// have no equivalent here and are not taken.
class TFileStream : public TStream {
public:
  TFileStream(const std::string &path, unsigned mode);
  ~TFileStream() override;
  TFileStream(const TFileStream &) = delete;
  TFileStream &operator=(const TFileStream &) = delete;

  std::size_t Read(void *buffer, std::size_t count) override;
  std::size_t Write(const void *buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t size) override;

  const std::string &FileName() const { return path_; }
  int Handle() const { return fd_.Get(); }
  void Flush(); // fsync: data and size are on the disk when it returns

private:
  std::string path_;
  qvos::TUniqueFd fd_;
};

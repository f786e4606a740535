// Checking a downloaded file against what the catalogue says it is: its size
// and its SHA-256 (OpenSSL's libcrypto).
#pragma once

#include "setup/catalogue/QVDlContents.h"

#include <stdexcept>
#include <string>

// A file that is not what the catalogue says; the message names the file,
// what was expected and what was found.
class EQVDlIntegrityError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The SHA-256 of the file's bytes (32 raw bytes); raises std::runtime_error
// when the file cannot be read.
std::string FileSHA256(const std::string &path);
std::string BytesSHA256(std::string_view bytes);

// Checks the file against the size and hash that are given (nothing when the
// integrity is empty). A mismatch raises EQVDlIntegrityError; the file is
// left for the caller to remove.
void CheckDownloadIntegrity(const std::string &path, const TQVDlIntegrity &integrity);

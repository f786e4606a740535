// Splits data-file text into records. A file is read whole into one buffer,
// deciphered and split there, so entries can keep their content as slices of
// that buffer instead of copies.
#pragma once

#include "notebook/NbContent.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Fills buffer with up to count bytes; 0 at the end.
using TNbReadFunc = std::function<std::size_t(char *buffer, std::size_t count)>;
// One record: its header line and its other lines, each followed by CR LF.
// The views are valid only during the call.
using TNbRecordFunc =
    std::function<void(std::string_view headerLine, std::string_view contentLines)>;
// The same for readers that keep the content: a slice of the shared file text
// when the record's lines already end in CR LF, else a string of its own. The
// header view is valid only during the call.
using TNbContentRecordFunc = std::function<void(std::string_view headerLine, TNbContent content)>;

struct TNbReadOptions {
  // Deciphered under Password as NbRemoveCipherInPlace does: plain when the
  // first 10 bytes hold "<!--*NB", strong files by their magic, else legacy;
  // an empty password reads legacy bytes as they are.
  std::string Password;
  bool CutAtNul = false;       // the text ends at its first NUL byte
  bool CheckFirstLine = false; // ENbDataCrypt unless the first line holds "<!--*NB"
  std::size_t ChunkSize = std::size_t{1} << 20; // bytes asked of read at a time
};

// Reads to the end and calls record for each record in order. A line starts
// a record only when it begins with "<!--*NB*"; lines before the first record
// are skipped. CR, LF and CR LF end lines. The first-line check runs before
// any record is reported.
void NbReadRecords(const TNbReadFunc &read, const TNbReadOptions &options,
                   const TNbRecordFunc &record);

// The records of a data file, with the cipher, the NUL cut and the first-line
// check. Nothing is reported before the whole file is deciphered, so a strong
// file that fails its authentication gives no record. Raises EFOpenError for a file that cannot be
// opened or is no regular file, EReadError for one larger than kNbMaxDataFileSize or a failed read.
void NbReadRecordsFromFile(const std::string &path, const std::string &password,
                           const TNbContentRecordFunc &record);

// The same over file bytes already in memory; the contents share those bytes.
void NbReadRecordsFromBytes(std::string bytes, const std::string &password,
                            const TNbContentRecordFunc &record);

// The records of a text already in memory (no cipher, no NUL cut, no check).
void NbForEachRecord(std::string_view text, const TNbRecordFunc &record);

// A whole file in memory laid out as a data file's text is (a large one in
// huge pages, which is most of the speed of reading it from the page cache).
// Owner keeps Data alive. Raises EFOpenError for a file that cannot be opened
// or is no regular file, EReadError for one larger than maxSize or a failed
// read; a file that changes meanwhile gives the bytes read up to the size it
// had when opened.
struct TNbFileBytes {
  std::shared_ptr<const void> Owner;
  const char *Data = nullptr;
  std::size_t Size = 0;
};
TNbFileBytes NbReadFileBytes(const std::string &path, std::size_t maxSize);

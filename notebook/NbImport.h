// Import of outside files into a notebook's first folder, as the import dialog
// does it: a text or RTF file gives one entry, a comma- or tab-separated file
// one entry per row (one text line per field), a vCard file one entry per card,
// and an older data file is merged with its taken ids renumbered.
//
// Nothing is added until the whole source has been read: a file that cannot
// be read, is too large or is not what its format says raises ENbImport and
// leaves the list as it was.
#pragma once

#include "foundation/QVTypes.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TNbDataList;

// The message names the file and what was wrong with it.
class ENbImport : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class TNbImportFormat {
  Text,     // one entry: the file's lines as paragraphs
  Rtf,      // one entry: the document (a file that is not RTF counts as text)
  Comma,    // one entry per row, fields split at commas
  Tab,      // one entry per row, fields split at tabs
  VCard,    // one entry per card (notebook/NbVCard.h)
  DataFile, // an older data file, merged with renumbering
};

// How entries made from plain text look: the editor's default font.
struct TNbImportOptions {
  std::string FontName = "Arial"; // UTF-8
  int FontSize = 10;              // points
  TColor FontColor = 0;           // also the entry's stored colour
};

struct TNbImportReport {
  int Added = 0;          // entries added to folder 0
  int EmptyRows = 0;      // rows (or a file) with no text: no entry, as the editor stores none
  bool HeaderRow = false; // the first row named an address book's columns
  std::string Encoding;   // how the text was read: UTF-8, UTF-16LE, UTF-16BE, Windows-1252
  std::vector<std::string> Ids; // of the added entries, in order
};

// How far an import of one file has come: done of total, where total is
// twice the file's size; reading the file counts its bytes read, making its
// entries the other half in proportion to the entries made. Called often
// enough for a progress bar (about every 4 MB read and every 1/256 of the
// entries), and once with done == total before anything is added. False
// cancels: the import raises EAbort and nothing is added.
using TNbImportProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Reads source and appends its entries to folder 0 under ids from the list's
// id generator. Source files are read whole, at most kNbMaxImportFileSize
// bytes. A data file is read with the list's password (ENbDataCrypt for a wrong
// one). Raises ENbImport, EFOpenError, EReadError or (cancelled) EAbort, the
// list unchanged.
TNbImportReport NbImportFile(TNbDataList &list, const std::string &source, TNbImportFormat format,
                             const TNbImportOptions &options = {},
                             const TNbImportProgress &progress = {});

// The largest source file an import reads.
inline constexpr std::size_t kNbMaxImportFileSize = std::size_t{1} << 30;

// Outside text as UTF-8: a UTF-8 byte order mark or valid UTF-8 is UTF-8
// (the mark dropped), a UTF-16 mark UTF-16 (unpaired surrogates become
// U+FFFD), anything else Windows-1252. NUL characters end nothing and are
// kept.
struct TNbDecodedText {
  std::string Utf8;
  std::string Encoding;
};
TNbDecodedText NbDecodeImportText(std::string_view bytes);

// The rows of delimited text (UTF-8), each the list of its fields, by the
// import's rules: characters below the space at a row's start are skipped
// (a row with nothing else is an empty list); a field opening with a double
// quote runs to the next double quote that is not doubled ("" stands for ")
// and may hold the delimiter and line breaks (kept as "\n"); any other field
// runs to the delimiter or the first character below the space. After a
// field, characters below the space are skipped, then the delimiter and the
// characters below the space after it. So with a comma an empty field between
// two commas is an empty field, and with a tab consecutive tabs count as one.
// With columns set, the delimiter is never skipped as a character below the
// space, so every tab separates a column (how files with a header row are
// read). A quote that no unpaired quote closes in the rest of the text runs
// to the end of its line, as when the text is taken a line at a time.
std::vector<std::vector<std::string>> NbSplitDelimited(std::string_view utf8, char delimiter,
                                                       bool columns = false);

// The text lines of each entry of delimited text. When the first row names
// columns as address books write them (Outlook, Google, Thunderbird, Yahoo,
// LibreOffice...), it makes no entry: its names label the fields
// ("E-mail Address: a@b.c") and empty fields are left out. Rows without text
// make no entry and are counted.
struct TNbDelimitedEntries {
  std::vector<std::vector<std::string>> Entries;
  bool HeaderRow = false;
  int EmptyRows = 0;
};
TNbDelimitedEntries NbDelimitedEntries(std::string_view utf8, char delimiter);

// True when the fields are column names of an address book's export.
bool NbIsHeaderRow(const std::vector<std::string> &fields);

// Appends one entry per list of lines (UTF-8) to folder 0, as the editor stores
// plain text: each line a paragraph in the options' font, the title the first
// line in Windows-1252. An entry without lines is skipped. Returns the ids.
std::vector<std::string> NbAddTextEntries(TNbDataList &list,
                                          const std::vector<std::vector<std::string>> &entries,
                                          const TNbImportOptions &options = {});

// The RTF the editor stores for plain text lines (UTF-8) in the options' font.
std::string NbPlainLinesToRtf(const std::vector<std::string> &lines,
                              const TNbImportOptions &options = {});

// Import of text, RTF, delimited text, vCards and older data files into a folder.
#include "notebook/NbImport.h"

#include "foundation/QVSysUtils.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVInputFile.h"
#include "foundation/QVSysUtils.h"
#include "notebook/NbData.h"
#include "notebook/NbVCard.h"
#include "richedit/RtfDocument.h"
#include "richedit/RtfPlainText.h"
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_set>

namespace {

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  std::size_t i = 0;
  while (i + 1 < bytes.size()) {
    std::uint32_t cp = unit(i);
    i += 2;
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < bytes.size()) {
      const std::uint32_t low = unit(i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, cp); // a lone surrogate becomes U+FFFD
  }
  if (i < bytes.size()) AppendUtf8(out, 0xFFFD); // an odd last byte
  return out;
}

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}
bool BelowSpace(char c) {
  return static_cast<unsigned char>(c) < 0x20;
}

// The delimited-text reader: one pass, rows and fields by the rules of
// NbSplitDelimited.
class TDelimitedReader {
public:
  // The reader keeps a view, so the text must outlive it. With columns set, a delimiter below the
  // space (the tab) is never skipped as blank, so empty columns keep their place.
  TDelimitedReader(std::string_view text, char delimiter, bool columns)
      : text_(text), delimiter_(delimiter), columns_(columns) {}

  bool AtEnd() const { return pos_ >= text_.size(); }

  // Reads the next row into fields (empty for a row without text).
  void ReadRow(std::vector<std::string> &fields) {
    // fields is reused from row to row by the callers, so it is cleared first.
    fields.clear();
    // A row holding nothing but control characters yields zero fields, and its line end is still
    // consumed.
    SkipBelowSpace();
    if (AtLineEnd()) {
      EndLine();
      return;
    }
    // Each pass reads one field, then takes at most one delimiter. If text follows a closing quote
    // with no delimiter, as in "a"b, the next pass starts a new field at b. A row such as "a,b,"
    // followed by a line end gets an empty third field, because the pass after the last comma
    // reads nothing before the line end.
    for (;;) {
      fields.emplace_back();
      ReadField(fields.back());
      SkipBelowSpace();
      if (AtLineEnd()) break;
      // With columns false and a tab delimiter, the SkipBelowSpace calls around this step also
      // swallow further tabs, so "a\t\tb" gives two fields. With columns true it gives three, the
      // middle one empty.
      if (text_[pos_] == delimiter_) {
        ++pos_;
        SkipBelowSpace();
      }
    }
    EndLine();
  }

private:
  // The end of the text counts as a line end, so the last row needs no line end of its own.
  bool AtLineEnd() const { return pos_ >= text_.size() || IsLineEnd(text_[pos_]); }

  // Characters below the space that neither end the line nor (with columns)
  // separate columns.
  void SkipBelowSpace() {
    while (pos_ < text_.size() && BelowSpace(text_[pos_]) && !IsLineEnd(text_[pos_]) &&
           !(columns_ && text_[pos_] == delimiter_))
      ++pos_;
  }

  // Consumes one CR, one LF, or one CR LF pair. An LF followed by a CR ends two rows, and the
  // second of them is blank.
  void EndLine() {
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  }

  // An unquoted field runs to the delimiter or to any character below the space, and any quotes
  // inside it stay as they are. A quoted field starts after its opening quote.
  void ReadField(std::string &field) {
    if (text_[pos_] != '"') {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && text_[pos_] != delimiter_ && !BelowSpace(text_[pos_]))
        ++pos_;
      field.assign(text_.substr(start, pos_ - start));
      return;
    }
    const std::size_t open = ++pos_;
    const std::size_t close = FindClosingQuote(open);
    // A quote that is never closed takes only the rest of its own line, not the rest of the text.
    // Example: "a""b",c has its close at index 5 and yields a"b, and the reader then resumes at
    // the comma.
    const std::size_t end = close != std::string_view::npos ? close : LineEndFrom(open);
    // The text with doubled quotes halved and line ends as "\n".
    field.reserve(end - open);
    for (std::size_t i = open; i < end; ++i) {
      const char c = text_[i];
      if (c == '"') {
        field += '"';
        ++i; // its pair (the quotes up to end are all paired)
      } else if (c == '\r') {
        field += '\n';
        if (i + 1 < end && text_[i + 1] == '\n') ++i;
      } else {
        field += c;
      }
    }
    // For an unclosed field this leaves pos_ on the line end, so ReadRow ends the row there.
    pos_ = close != std::string_view::npos ? close + 1 : end;
  }

  std::size_t LineEndFrom(std::size_t pos) const {
    while (pos < text_.size() && !IsLineEnd(text_[pos]))
      ++pos;
    return pos;
  }

  // The quote that closes a field opened before from: the last quote of the
  // first run of quotes of odd length (a run's pairs are doubled quotes).
  // Once a search has found none up to the end, every run after its start is
  // even, so a later search needs to look only at the run it starts in: the
  // text is read once however many fields are left unclosed.
  std::size_t FindClosingQuote(std::size_t from) {
    // Reached only after an earlier search from at or before noCloseFrom_ found no odd run. Only
    // the run that starts at from can then be odd. Example: two quotes at from give npos, and
    // three give from + 2.
    if (noCloseFrom_ != std::string_view::npos && from >= noCloseFrom_) {
      std::size_t run = from;
      while (run < text_.size() && text_[run] == '"')
        ++run;
      return (run - from) % 2 == 1 ? run - 1 : std::string_view::npos;
    }
    std::size_t pos = from;
    for (;;) {
      // memchr jumps straight to the next quote, so text without quotes is scanned quickly.
      const void *found = std::memchr(text_.data() + pos, '"', text_.size() - pos);
      if (!found) break;
      std::size_t run = static_cast<const char *>(found) - text_.data();
      const std::size_t start = run;
      while (run < text_.size() && text_[run] == '"')
        ++run;
      // In a run of three, as in the field "a""", the first two are a doubled quote and the third
      // closes the field, which yields a".
      if ((run - start) % 2 == 1) return run - 1;
      pos = run;
    }
    // This marks the point from which every later search checks only its own run.
    noCloseFrom_ = from;
    return std::string_view::npos;
  }

  std::string_view text_;
  char delimiter_;
  bool columns_;
  std::size_t pos_ = 0;
  // noCloseFrom_ is npos until a search has failed once.
  std::size_t noCloseFrom_ = std::string_view::npos;
};

// The words of address books' column names (Outlook, Windows Address Book,
// Google, Thunderbird, Yahoo, KAddressBook, Palm, LibreOffice's address
// data sources), lower case; numbers are words too.
const std::unordered_set<std::string_view> &HeaderWords() {
  // The set is built once, on the first call. Its views point at string literals, so they stay
  // valid. Lookups are exact, so callers must pass words already in lower case.
  static const std::unordered_set<std::string_view> kWords = {"name",
                                                              "names",
                                                              "first",
                                                              "middle",
                                                              "last",
                                                              "given",
                                                              "family",
                                                              "additional",
                                                              "yomi",
                                                              "maiden",
                                                              "short",
                                                              "initials",
                                                              "nick",
                                                              "nickname",
                                                              "display",
                                                              "formatted",
                                                              "full",
                                                              "prefix",
                                                              "prefixes",
                                                              "suffix",
                                                              "suffixes",
                                                              "honorific",
                                                              "title",
                                                              "job",
                                                              "e",
                                                              "email",
                                                              "mail",
                                                              "address",
                                                              "addresses",
                                                              "street",
                                                              "city",
                                                              "town",
                                                              "locality",
                                                              "region",
                                                              "state",
                                                              "province",
                                                              "county",
                                                              "zip",
                                                              "zipcode",
                                                              "postal",
                                                              "post",
                                                              "postcode",
                                                              "code",
                                                              "country",
                                                              "po",
                                                              "box",
                                                              "pobox",
                                                              "extended",
                                                              "label",
                                                              "phone",
                                                              "phones",
                                                              "telephone",
                                                              "tel",
                                                              "mobile",
                                                              "cell",
                                                              "cellular",
                                                              "car",
                                                              "fax",
                                                              "pager",
                                                              "radio",
                                                              "isdn",
                                                              "telex",
                                                              "tty",
                                                              "tdd",
                                                              "callback",
                                                              "video",
                                                              "voice",
                                                              "home",
                                                              "business",
                                                              "work",
                                                              "other",
                                                              "personal",
                                                              "private",
                                                              "primary",
                                                              "secondary",
                                                              "alternate",
                                                              "main",
                                                              "company",
                                                              "organization",
                                                              "organisation",
                                                              "org",
                                                              "department",
                                                              "dept",
                                                              "office",
                                                              "location",
                                                              "profession",
                                                              "occupation",
                                                              "role",
                                                              "manager",
                                                              "manager's",
                                                              "assistant",
                                                              "assistant's",
                                                              "spouse",
                                                              "children",
                                                              "child",
                                                              "birthday",
                                                              "birth",
                                                              "anniversary",
                                                              "year",
                                                              "month",
                                                              "day",
                                                              "date",
                                                              "gender",
                                                              "sex",
                                                              "web",
                                                              "page",
                                                              "webpage",
                                                              "website",
                                                              "site",
                                                              "url",
                                                              "homepage",
                                                              "notes",
                                                              "note",
                                                              "comments",
                                                              "comment",
                                                              "categories",
                                                              "category",
                                                              "group",
                                                              "groups",
                                                              "membership",
                                                              "distribution",
                                                              "list",
                                                              "lists",
                                                              "custom",
                                                              "user",
                                                              "field",
                                                              "im",
                                                              "messenger",
                                                              "screen",
                                                              "id",
                                                              "type",
                                                              "value",
                                                              "description",
                                                              "section",
                                                              "yahoo",
                                                              "icq",
                                                              "aim",
                                                              "skype",
                                                              "jabber",
                                                              "msn",
                                                              "google",
                                                              "talk",
                                                              "gadget",
                                                              "account",
                                                              "accounts",
                                                              "billing",
                                                              "information",
                                                              "directory",
                                                              "server",
                                                              "mileage",
                                                              "hobby",
                                                              "sensitivity",
                                                              "priority",
                                                              "subject",
                                                              "language",
                                                              "photo",
                                                              "relation",
                                                              "relations",
                                                              "event",
                                                              "events",
                                                              "keywords",
                                                              "journal",
                                                              "internet",
                                                              "free",
                                                              "busy",
                                                              "government",
                                                              "referred",
                                                              "by",
                                                              "of",
                                                              "and",
                                                              "the",
                                                              "to",
                                                              "schedule",
                                                              "contact",
                                                              "contacts",
                                                              "uid",
                                                              "pgp",
                                                              "key",
                                                              "blog",
                                                              "sip",
                                                              "uri",
                                                              "geo",
                                                              "timezone",
                                                              "time",
                                                              "zone",
                                                              "revision",
                                                              "sort",
                                                              "string",
                                                              "agent",
                                                              "mailer",
                                                              "logo",
                                                              "sound",
                                                              "class",
                                                              "class",
                                                              "ext",
                                                              "extension",
                                                              "number",
                                                              "numbers",
                                                              "fn",
                                                              "n",
                                                              "adr",
                                                              "tz",
                                                              "rev",
                                                              "bday",
                                                              "x",
                                                              "alias",
                                                              "salutation",
                                                              "greeting",
                                                              "spouse's",
                                                              "partner",
                                                              "website1",
                                                              "website2",
                                                              "webpage1",
                                                              "webpage2",
                                                              "lastname",
                                                              "firstname",
                                                              "middlename",
                                                              "displayname",
                                                              "nickname1",
                                                              "workphone",
                                                              "homephone",
                                                              "mobilephone",
                                                              "faxnumber",
                                                              "organizational",
                                                              "profile",
                                                              "symbol",
                                                              "client"};
  return kWords;
}

// A name is split into words at the listed punctuation, with letters lowered. Every word must be
// in the set or be a number of one or two digits, and at least one word must not be a number.
// "E-mail 2 - Type" gives e, mail, 2 and type, so it is true. "Web Page 123" is false because of
// 123. "2" alone and the empty name are both false.
bool IsHeaderName(std::string_view name) {
  const auto &words = HeaderWords();
  std::string word;
  bool any = false;
  const auto flush = [&]() {
    // Two separators in a row leave an empty word, which is skipped as neither known nor unknown.
    if (word.empty()) return true;
    // Columns are numbered ("Web Page 1", "E-mail 2 - Type"); longer numbers are data.
    const bool number = word.size() <= 2 && std::all_of(word.begin(), word.end(), [](char c) {
                          return c >= '0' && c <= '9';
                        });
    const bool known = number || words.count(word) > 0;
    // any records whether a word other than a number was seen, so a row of bare numbers is not
    // taken as a header.
    any = any || (known && !number);
    word.clear();
    return known;
  };
  for (const char c : name) {
    // Digits and the apostrophe join the letters of a word, so "website1" and "manager's" are
    // looked up whole.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\'')
      word += c;
    else if (c >= 'A' && c <= 'Z')
      word += static_cast<char>(c - 'A' + 'a');
    else if (c == ' ' || c == '-' || c == '/' || c == '(' || c == ')' || c == '.' || c == '_' ||
             c == '!' || c == '&' || c == '#' || c == ':') {
      if (!flush()) return false;
    } else {
      return false; // "@", ";", ",", letters beyond ASCII: data, not a column name
    }
  }
  return flush() && any;
}

// The progress of one file's import: reading is the first half of the work,
// making the entries the second. Raises EAbort when the callback cancels.
class TImportSteps {
public:
  // Only a reference to the callback is kept, so the callback must outlive this object. Every
  // report gives a total of twice the file size.
  explicit TImportSteps(const TNbImportProgress &progress) : progress_(progress) {}
  void Read(std::uint64_t done, std::uint64_t size) {
    // Read fixes size_, so it must run before Made, and it does, inside ReadSource. Until then
    // Made and Done would report out of a total of zero.
    size_ = size;
    Tell(done);
  }
  // made of count entries made.
  void Made(std::size_t made, std::size_t count) {
    // With no entries there is no second half to step through, so the work is reported as
    // finished.
    if (count == 0) return Tell(2 * size_);
    // Calls are thinned to about 256. Example: with count 1000, every is 4 and made 500 of a
    // 1000-byte file reports 1000 + 500 = 1500 of 2000. The product is taken in double rather than
    // as an integer product.
    const std::size_t every = count / 256 + 1;
    if (made % every == 0 || made == count)
      Tell(size_ + static_cast<std::uint64_t>(static_cast<double>(size_) * made / count));
  }
  void Done() { Tell(2 * size_); }

private:
  void Tell(std::uint64_t done) {
    // An empty callback reports nothing. A false return throws EAbort, which unwinds out of the
    // whole import.
    if (progress_ && !progress_(done, 2 * size_)) throw EAbort();
  }
  const TNbImportProgress &progress_;
  std::uint64_t size_ = 0;
};

// A source file read whole, in pieces so the reading shows its progress.
std::string ReadSource(const std::string &source, TImportSteps &steps,
                       std::size_t maxSize = kNbMaxImportFileSize) {
  // The file size is taken up front and the buffer is sized to it before any byte is read.
  TQVInputFile file(source, maxSize);
  std::string bytes(file.Size(), '\0');
  // Pieces are 4 MiB, that is 4194304 bytes. A 10 MiB file is read as 4, 4 and 2 MiB, with
  // progress reported at 0, 4, 8 and 10 MiB.
  constexpr std::size_t kPiece = std::size_t{4} << 20;
  std::size_t got = 0;
  steps.Read(0, bytes.size());
  while (got < bytes.size()) {
    const std::size_t count =
        file.ReadInto(bytes.data() + got, std::min(kPiece, bytes.size() - got));
    if (count == 0) break; // shrunk while read: the bytes that were there
    got += count;
    steps.Read(got, bytes.size());
  }
  // Trims the buffer when the file gave fewer bytes than its size at opening.
  bytes.resize(got);
  return bytes;
}

// An entry made from text lines, not added yet.
struct TMadeEntry {
  std::string Title; // Windows-1252
  std::string Rtf;
};

// The slow part of adding text entries, apart from the list, so a cancel
// leaves nothing half-added.
std::vector<TMadeEntry> MakeTextEntries(const std::vector<std::vector<std::string>> &entries,
                                        const TNbImportOptions &options, TImportSteps *steps) {
  std::vector<TMadeEntry> made;
  made.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto &lines = entries[i];
    // Progress is told before each entry, empty ones included. steps is null when called from
    // NbAddTextEntries, which reports nothing.
    if (steps) steps->Made(i, entries.size());
    // An empty line list makes no entry, so made can be shorter than entries.
    if (lines.empty()) continue;
    // The title is the first line up to its first "\n", since a field may hold breaks. Controls
    // other than the tab are removed before the conversion to Windows-1252. Example:
    // "Ann\tLee\x01" becomes "Ann\tLee".
    std::string first = lines.front().substr(0, lines.front().find('\n'));
    first.erase(std::remove_if(first.begin(), first.end(),
                               [](char c) { return BelowSpace(c) && c != '\t'; }),
                first.end());
    made.push_back({Utf8ToAnsi(first), NbPlainLinesToRtf(lines, options)});
  }
  if (steps) steps->Done();
  return made;
}

// This runs only after every entry is made, and it makes no progress calls, so no EAbort can come
// between two PutEntry calls. The ids come back in the order of made, each from list.NewId().
std::vector<std::string> AddMadeEntries(TNbDataList &list, const std::vector<TMadeEntry> &made,
                                        const TNbImportOptions &options) {
  std::vector<std::string> ids;
  ids.reserve(made.size());
  for (const TMadeEntry &entry : made) {
    std::string id = list.NewId();
    list.PutEntry(id, entry.Title, nbmReplace, 0, options.FontColor, entry.Rtf);
    ids.push_back(std::move(id));
  }
  return ids;
}

// The lines of a text: CR, LF and CR LF end a line; a last line end makes no
// empty line after it, as the editor shows a file.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !IsLineEnd(text[end]))
      ++end;
    lines.emplace_back(text.substr(start, end - start));
    // CR LF is taken as one line end. "a\r\nb\n" gives {"a","b"}, "a\n\nb" gives {"a","","b"}, and
    // empty text gives no lines.
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    start = end;
  }
  return lines;
}

// Any byte from the space upward counts as text, so a line of spaces has text while a line of tabs
// has none.
bool HasText(const std::vector<std::string> &lines) {
  for (const auto &line : lines)
    for (const char c : line)
      if (!BelowSpace(c)) return true;
  return false;
}

std::string FirstLineAnsi(const std::string &utf8) {
  // When the text has no CR or LF, find_first_of gives npos and the whole text is taken.
  return Utf8ToAnsi(std::string_view(utf8).substr(0, utf8.find_first_of("\r\n")));
}

TNbImportReport ImportRtf(TNbDataList &list, const std::string &source,
                          const TNbImportOptions &options, TImportSteps &steps) {
  // The RTF path reads with the default size limit.
  const std::string bytes = ReadSource(source, steps);
  TNbImportReport report;
  if (!IsRtf(bytes)) {
    // The editor shows bytes that are not RTF as plain text.
    const TNbDecodedText text = NbDecodeImportText(bytes);
    report.Encoding = text.Encoding;
    const std::vector<std::string> lines = SplitLines(text.Utf8);
    if (!HasText(lines)) {
      report.EmptyRows = 1;
      return report;
    }
    // {lines} wraps the whole file as the single entry of the list.
    report.Ids = AddMadeEntries(list, MakeTextEntries({lines}, options, &steps), options);
    report.Added = static_cast<int>(report.Ids.size());
    return report;
  }
  report.Encoding = "RTF";
  const TRtfDocument document = ReadRtf(bytes);
  const std::string plain = RtfDocumentText(document);
  // A document counts as empty only if it has no pictures, no objects, and no plain text above the
  // control characters.
  if (document.Pictures.empty() && document.Objects.empty() && !HasText({plain})) {
    report.EmptyRows = 1;
    return report;
  }
  // The entry's colour comes from the first run of the first paragraph that has runs. The
  // automatic colour falls back to the options' colour, and so does a document with no runs at
  // all.
  TColor color = options.FontColor;
  for (const auto &paragraph : document.Paragraphs) {
    if (paragraph.Runs.empty()) continue;
    const TColor first = paragraph.Runs.front().Format.Color;
    color = first == RtfAutoColor ? options.FontColor : first;
    break;
  }
  // The entry stores the document as WriteRtf renders it, not the source bytes.
  const std::string rtf = WriteRtf(document);
  // RTF makes one entry, so the second half of the work is reported as done in one step.
  steps.Done();
  const std::string id = list.NewId();
  list.PutEntry(id, FirstLineAnsi(plain), nbmReplace, 0, color, rtf);
  report.Ids.push_back(id);
  report.Added = 1;
  return report;
}

TNbImportReport ImportDataFile(TNbDataList &list, const std::string &source, TImportSteps &steps) {
  // Data files are read with kNbMaxDataFileSize rather than the import limit.
  std::string bytes = ReadSource(source, steps, kNbMaxDataFileSize);
  // Read apart first, so a wrong password or damage leaves the list alone.
  TNbDataList read(list.Photo());
  // The separate list takes the target's Photo() and Password, so it reads the file under the same
  // password.
  read.Password = list.Password;
  read.LoadFolderFromBytes(std::move(bytes), 0);
  TNbImportReport report;
  report.Encoding = "Windows-1252";
  // Entries go into folder 0 of list, and before marks where that folder ended.
  TNbData &target = list.Folders(0);
  const int before = target.Count();
  const std::string text = read.FolderText(0, {});
  steps.Done();
  // The entries pass through text, FolderText of the read list and then ReadEntriesFromText, with
  // nbmRenumber.
  list.ReadEntriesFromText(text, 0, nbmRenumber);
  // The items from the old count onward are taken as the added ones, and their ids are reported.
  for (int i = before; i < target.Count(); ++i)
    report.Ids.push_back(target.Items(i)->Id());
  report.Added = static_cast<int>(report.Ids.size());
  return report;
}

} // namespace

// Checks run in order: the UTF-8 byte order mark, then the UTF-16 little- and big-endian marks,
// then unmarked valid UTF-8, and last Windows-1252. The reported name matches the branch taken;
// plain ASCII, for instance, is reported as UTF-8.
TNbDecodedText NbDecodeImportText(std::string_view bytes) {
  const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (starts("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    if (IsValidUtf8(bytes)) return {std::string(bytes), "UTF-8"};
    // Marked UTF-8 with damage: each bad byte becomes U+FFFD.
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
      // A length of 0 marks an invalid sequence. Only that one byte is replaced, and decoding
      // resumes at the next byte, so valid text after damage is kept.
      const std::size_t length = Utf8SequenceLength(bytes, pos);
      if (length == 0) {
        AppendUtf8(out, 0xFFFD);
        ++pos;
      } else {
        out.append(bytes.substr(pos, length));
        pos += length;
      }
    }
    return {std::move(out), "UTF-8"};
  }
  if (starts("\xFF\xFE")) return {Utf16ToUtf8(bytes.substr(2), false), "UTF-16LE"};
  if (starts("\xFE\xFF")) return {Utf16ToUtf8(bytes.substr(2), true), "UTF-16BE"};
  if (IsValidUtf8(bytes)) return {std::string(bytes), "UTF-8"};
  return {AnsiToUtf8(bytes), "Windows-1252"};
}

// Every row is kept, blank rows as empty vectors, and empty text gives no rows.
std::vector<std::vector<std::string>> NbSplitDelimited(std::string_view utf8, char delimiter,
                                                       bool columns) {
  std::vector<std::vector<std::string>> rows;
  TDelimitedReader reader(utf8, delimiter, columns);
  std::vector<std::string> fields;
  while (!reader.AtEnd()) {
    reader.ReadRow(fields);
    // Moving from fields is safe because ReadRow clears it before refilling it.
    rows.push_back(std::move(fields));
  }
  return rows;
}

// Empty fields are ignored, but every other field must read as a column name. A row of only empty
// fields is not a header.
bool NbIsHeaderRow(const std::vector<std::string> &fields) {
  bool any = false;
  for (const auto &field : fields) {
    if (field.empty()) continue;
    if (!IsHeaderName(field)) return false;
    any = true;
  }
  return any;
}

namespace {

// The columns an address book writes its contacts' names in, lower case:
// the whole name, else its parts in the order they are written.
const char *const kWholeNameColumns[] = {"name", "display name", "full name", "formatted name"};
// Each row lists alternatives for one part of the name, and nullptr ends the shorter rows. The
// rows run in the order the parts are written, so the first alternative found fills that part.
const char *const kNamePartColumns[][3] = {{"first name", "given name", nullptr},
                                           {"middle name", "additional name", nullptr},
                                           {"last name", "family name", "surname"}};

// Only spaces are trimmed, at both ends, and letters are lowered byte by byte. " First Name "
// becomes "first name".
std::string Folded(std::string text) {
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ')
    ++start;
  text.erase(0, start);
  for (char &c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The contact's name made of its row's name columns, and the columns used,
// so that an entry's title is the name rather than the first column's label.
std::string NameOfRow(const std::vector<std::string> &columns,
                      const std::vector<std::string> &fields, std::vector<bool> &used) {
  // find returns the first column, within both columns and fields, whose folded name matches and
  // whose field has text, or -1 if there is none.
  const auto find = [&](const char *name) -> int {
    for (std::size_t i = 0; i < columns.size() && i < fields.size(); ++i)
      if (Folded(columns[i]) == name && HasText({fields[i]})) return int(i);
    return -1;
  };
  // A whole-name column wins and is returned alone. Name parts are used only when no whole name
  // has text.
  for (const char *whole : kWholeNameColumns)
    if (const int i = find(whole); i >= 0) {
      used[std::size_t(i)] = true;
      return fields[std::size_t(i)];
    }
  std::string name;
  // Parts are joined with one space. Example: "First Name", "Last Name" and "E-mail" with "Ann",
  // "Lee" and "a@x" give "Ann Lee", with columns 0 and 1 marked used.
  for (const auto &part : kNamePartColumns)
    for (const char *column : part) {
      if (!column) break;
      if (const int i = find(column); i >= 0) {
        used[std::size_t(i)] = true;
        name += (name.empty() ? "" : " ") + fields[std::size_t(i)];
        break;
      }
    }
  return name;
}

} // namespace

TNbDelimitedEntries NbDelimitedEntries(std::string_view utf8, char delimiter) {
  TNbDelimitedEntries result;
  // The first row decides: read by columns it may name them.
  std::vector<std::string> first;
  {
    // The test reader always reads by columns, so an empty column in the first row stays empty
    // rather than being merged away.
    TDelimitedReader reader(utf8, delimiter, true);
    if (!reader.AtEnd()) reader.ReadRow(first);
  }
  result.HeaderRow = first.size() > 0 && NbIsHeaderRow(first);
  // The text is read again from the start. With a header, empty columns keep their place so that
  // each field lines up with its name in first. Without one, runs of tabs collapse.
  TDelimitedReader reader(utf8, delimiter, result.HeaderRow);
  std::vector<std::string> fields;
  // header is true only until the first row has been skipped.
  bool header = result.HeaderRow;
  while (!reader.AtEnd()) {
    reader.ReadRow(fields);
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> lines;
    if (result.HeaderRow) {
      std::vector<bool> used(fields.size(), false);
      // The name comes first, and its columns are not repeated as labelled lines below.
      const std::string name = NameOfRow(first, fields, used);
      if (!name.empty()) lines.push_back(name);
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (used[i] || !HasText({fields[i]})) continue;
        const bool named = i < first.size() && !first[i].empty();
        // The label is the header cell exactly as written. Example: "Phone" over "555" gives
        // "Phone: 555". A field past the header, or under an empty cell, goes in bare.
        lines.push_back(named ? first[i] + ": " + fields[i] : fields[i]);
      }
    } else {
      // Without a header the fields become the lines, empty fields included, so such a row counts
      // as empty only when it has no fields at all.
      lines = std::move(fields);
    }
    // "First Name,Last Name,Phone\nAnn,Lee,555\n" gives one entry, {"Ann Lee", "Phone: 555"}, with
    // no empty rows.
    if (lines.empty()) {
      ++result.EmptyRows;
      continue;
    }
    result.Entries.push_back(std::move(lines));
  }
  return result;
}

std::string NbPlainLinesToRtf(const std::vector<std::string> &lines,
                              const TNbImportOptions &options) {
  TRtfDocument document;
  // The document has one font, from the options, and every run uses it as font 0.
  document.Fonts.push_back({options.FontName, "fswiss", 0, 0});
  TRtfCharFormat format;
  format.Font = 0;
  // Size holds twice the point size, so 10 becomes 20.
  format.Size = options.FontSize * 2;
  // A colour of 0 in the options is written as the automatic colour.
  format.Color = options.FontColor == 0 ? RtfAutoColor : options.FontColor;
  const TRtfParaFormat paragraph;
  std::string text;
  for (const auto &line : lines) {
    // A line of a field may hold line breaks: each is a paragraph of its own.
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = line.find('\n', start);
      const std::string_view part =
          std::string_view(line).substr(start, end == std::string::npos ? end : end - start);
      text.clear();
      for (const char c : part)
        if (!BelowSpace(c) || c == '\t') text += c; // the editor shows no control characters
      // A paragraph is added even for an empty part, so empty lines stay. "a\nb" gives two
      // paragraphs, and a trailing "\n" adds an empty last one.
      document.AddParagraph(paragraph);
      if (!text.empty()) document.AddText(text, format);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return WriteRtf(document);
}

std::vector<std::string> NbAddTextEntries(TNbDataList &list,
                                          const std::vector<std::vector<std::string>> &entries,
                                          const TNbImportOptions &options) {
  // With null steps there is no progress and no EAbort.
  return AddMadeEntries(list, MakeTextEntries(entries, options, nullptr), options);
}

TNbImportReport NbImportFile(TNbDataList &list, const std::string &source, TNbImportFormat format,
                             const TNbImportOptions &options, const TNbImportProgress &progress) {
  // One TImportSteps holds the callback for the whole call, across both halves of the work.
  TImportSteps steps(progress);
  switch (format) {
  // RTF and data files read their sources themselves and return from their own paths.
  case TNbImportFormat::Rtf:
    return ImportRtf(list, source, options, steps);
  case TNbImportFormat::DataFile:
    return ImportDataFile(list, source, steps);
  default:
    break;
  }
  // The remaining formats share one read under the default size limit.
  const std::string bytes = ReadSource(source, steps);
  TNbImportReport report;
  std::vector<std::vector<std::string>> entries;
  if (format == TNbImportFormat::VCard) {
    report.Encoding = "vCard";
    // vCard input is handed over as raw bytes together with the source path, and no header row or
    // empty rows are counted.
    entries = NbVCardEntries(bytes, source);
    report.Ids = AddMadeEntries(list, MakeTextEntries(entries, options, &steps), options);
    report.Added = static_cast<int>(report.Ids.size());
    return report;
  }
  const TNbDecodedText text = NbDecodeImportText(bytes);
  report.Encoding = text.Encoding;
  // A text file becomes a single entry of all its lines, or none if it has no text.
  if (format == TNbImportFormat::Text) {
    std::vector<std::string> lines = SplitLines(text.Utf8);
    if (HasText(lines))
      entries.push_back(std::move(lines));
    else
      report.EmptyRows = 1;
  } else {
    TNbDelimitedEntries rows =
        NbDelimitedEntries(text.Utf8, format == TNbImportFormat::Comma ? ',' : '\t');
    report.HeaderRow = rows.HeaderRow;
    report.EmptyRows = rows.EmptyRows;
    entries = std::move(rows.Entries);
  }
  // The report's ids follow the order of the entries that were made.
  report.Ids = AddMadeEntries(list, MakeTextEntries(entries, options, &steps), options);
  report.Added = static_cast<int>(report.Ids.size());
  return report;
}

// vCard reading into readable address text, and writing address entries as vCards.
#include "notebook/NbVCard.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVContentLine.h"
#include "foundation/QVStrings.h"
#include "notebook/NbData.h"
#include "notebook/NbImport.h"
#include "richedit/RtfCodepage.h"
#include "richedit/RtfPlainText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Works byte by byte through std::toupper, so only single-byte letters change and multibyte UTF-8
// sequences pass through untouched; the cast to unsigned char keeps bytes above 127 from reaching
// toupper as negative values.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Trims spaces and tabs at the front, but spaces, tabs and carriage returns at the end, so a stray
// CR left before a line break is dropped while a leading CR stays.
std::string TrimBlanks(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
    ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
    --end;
  return std::string(text.substr(begin, end - begin));
}

// A code page number of at most five digits; 0 for anything else.
int SmallNumber(std::string_view text) {
  // Five digits at most keeps the value within 99999, so the sum cannot overflow int.
  if (text.empty() || text.size() > 5) return 0;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The code page a CHARSET names; 0 when we know none (the value is then read
// as UTF-8 when valid, else as Windows-1252).
int CharsetCodepage(std::string_view name) {
  // Charset names match in any letter case, because the name is upper-cased first; the specific
  // names are tested before the generic WINDOWS- and CP prefixes below.
  const std::string n = Upper(name);
  if (n == "UTF-8" || n == "UTF8") return kRtfUtf8;
  if (n == "SHIFT_JIS" || n == "SHIFT-JIS" || n == "SJIS" || n == "CP932" || n == "WINDOWS-31J")
    return 932;
  if (n == "GB2312" || n == "GBK" || n == "GB18030" || n == "CP936") return 936;
  if (n == "BIG5" || n == "CP950") return 950;
  if (n == "EUC-KR" || n == "KS_C_5601-1987" || n == "CP949") return 949;
  if (n == "EUC-JP") return 20932;
  if (n == "KOI8-R") return 20866;
  if (n == "KOI8-U") return 21866;
  if (n == "US-ASCII" || n == "ASCII") return 1252;
  // The dash after the fixed part is searched from index 4, which finds it at 8 in "ISO-8859-5"
  // and at 7 in "ISO8859-5"; either way part is 5, giving 28595. A suffix that is not pure digits
  // makes SmallNumber return 0, which fails the range check.
  if (n.rfind("ISO-8859-", 0) == 0 || n.rfind("ISO8859-", 0) == 0) {
    const int part = SmallNumber(std::string_view(n).substr(n.find('-', 4) + 1));
    if (part >= 1 && part <= 16) return 28590 + part;
  }
  // "WINDOWS-1251" gives 1251; anything but up to five digits after the dash gives 0.
  if (n.rfind("WINDOWS-", 0) == 0) return SmallNumber(std::string_view(n).substr(8));
  if (n.rfind("CP", 0) == 0) return SmallNumber(std::string_view(n).substr(2));
  return 0;
}

// Bytes the table marks as lead bytes of two-byte characters are decoded as a pair; a pair the
// table cannot map becomes U+FFFD, and a lead byte that is the last byte falls to the single-byte
// branch.
std::string DecodeCodepage(std::string_view bytes, int codepage) {
  const TRtfCodepage &table = TRtfCodepage::Get(codepage);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const int length = table.Length(b);
    if (length == 2 && i + 1 < bytes.size()) {
      const std::uint32_t cp = table.Pair(b, static_cast<unsigned char>(bytes[i + 1]));
      AppendUtf8(out, cp ? cp : 0xFFFD);
      i += 2;
    } else {
      out.append(table.Utf8(b), table.Utf8Length(b));
      ++i;
    }
  }
  return out;
}

// A value's bytes as UTF-8: in its charset, else as it is when UTF-8, else in
// the file's charset.
std::string DecodeValue(std::string_view bytes, int codepage, int fileCodepage) {
  // With no charset or a UTF-8 charset, the bytes are handed to NbDecodeImportText. Its text is
  // used when it reports UTF-8, when the charset said UTF-8, or when the file named no charset.
  // Otherwise the file's charset applies: a value without CHARSET, in a file whose first CHARSET
  // was WINDOWS-1251, with bytes that are not UTF-8, is decoded as code page 1251.
  if (codepage == 0 || codepage == kRtfUtf8) {
    const TNbDecodedText text = NbDecodeImportText(bytes);
    if (text.Encoding == "UTF-8" || codepage == kRtfUtf8 || fileCodepage == 0) return text.Utf8;
    codepage = fileCodepage;
  }
  return DecodeCodepage(bytes, codepage);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "=41" becomes the byte 0x41. An "=" not followed by two hex digits is copied and the digits
// after it are then read as ordinary characters, so "=4x" stays "=4x".
std::string DecodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    if (high >= 0 && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
      continue;
    }
    // A soft break was joined already; a "=" that escapes nothing stays.
    if (i + 1 == text.size()) break;
    out += '=';
  }
  return out;
}

// Splits at unescaped separators (the backslash escapes the next character).
std::vector<std::string> SplitEscaped(std::string_view text, char separator) {
  // Starts with one empty part, so empty text yields one empty part. Escapes are kept as written,
  // backslash included, so "a\;b;c" splits into "a\;b" and "c", and UnescapeContentText can still
  // undo them later.
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      parts.back() += text[i];
      parts.back() += text[++i];
    } else if (text[i] == separator) {
      parts.emplace_back();
    } else {
      parts.back() += text[i];
    }
  }
  return parts;
}

struct TProperty {
  std::string Name; // upper case, without its group
  std::vector<std::string> Types;
  std::string Encoding, Charset;
  std::string Value; // raw bytes after the colon
};

// Parses "group.NAME;PARAM=V;BARE:value"; false for a line that is no property.
bool ParseProperty(std::string_view line, TProperty &property) {
  // The property is reset after a successful parse because both callers reuse one TProperty across
  // lines; without the reset, a line without CHARSET or TYPE would inherit them from the line
  // before.
  TContentLine parsed;
  if (!ParseContentLine(line, parsed)) return false;
  property = {};
  property.Name = std::move(parsed.Name);
  for (const TContentParam &param : parsed.Params) {
    if (param.Bare) {
      // 2.1's bare parameters: an encoding, else a type.
      if (param.Name == "QUOTED-PRINTABLE" || param.Name == "BASE64" || param.Name == "8BIT" ||
          param.Name == "7BIT")
        property.Encoding = param.Name;
      else
        property.Types.push_back(param.Name);
    } else if (param.Name == "TYPE") {
      // "TYPE=work, voice" adds WORK and VOICE; blank items between commas are skipped.
      for (const auto &type : SplitEscaped(param.Value, ','))
        if (!TrimBlanks(type).empty()) property.Types.push_back(Upper(TrimBlanks(type)));
    } else if (param.Name == "ENCODING") {
      property.Encoding = Upper(param.Value);
    } else if (param.Name == "CHARSET") {
      // Kept as written; CharsetCodepage does the case folding.
      property.Charset = param.Value;
    }
  }
  property.Value = std::move(parsed.Value);
  return true;
}

// The lines of the file with folds undone: a line that starts with a space or
// a tab continues the one before (without that character), and a
// quoted-printable value that ends in "=" goes on with the next line.
std::vector<std::string> UnfoldedLines(std::string_view text) {
  // Accepts CRLF, LF or a lone CR as a line end. A soft break removes the trailing "=" and appends
  // the next physical line whole, leading blanks included, so
  // "NOTE;ENCODING=QUOTED-PRINTABLE:Hel=" followed by "lo" becomes one line ending in "Hello". A
  // folded line loses exactly one leading space or tab.
  std::vector<std::string> lines;
  bool softBreak = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
      ++end;
    const std::string_view line = text.substr(start, end - start);
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    start = end;
    if (softBreak && !lines.empty()) {
      lines.back().pop_back(); // the "="
      lines.back() += line;
    } else if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      lines.back() += line.substr(1);
    } else {
      lines.emplace_back(line);
    }
    const std::string &last = lines.back();
    // Only the text before the first colon is searched for QUOTED-PRINTABLE, in any case, so a
    // value that merely contains that word never triggers a soft break. The test runs on the
    // joined line, which lets a value span several soft breaks.
    const std::string upper = Upper(last.substr(0, last.find(':')));
    softBreak =
        !last.empty() && last.back() == '=' && upper.find("QUOTED-PRINTABLE") != std::string::npos;
  }
  return lines;
}

// PREF, INTERNET and X- types are left out and the rest lower-cased: WORK, VOICE, PREF gives "
// (work, voice)"; no types left gives an empty string, so the label stays bare.
std::string TypesText(const std::vector<std::string> &types) {
  std::string text;
  for (const auto &type : types) {
    if (type == "PREF" || type == "INTERNET" || type.rfind("X-", 0) == 0) continue;
    std::string lower = type;
    for (char &c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    text += (text.empty() ? "" : ", ") + lower;
  }
  return text.empty() ? "" : " (" + text + ")";
}

// Each part is trimmed and blank parts are skipped, so no doubled separators appear.
std::string JoinNonEmpty(const std::vector<std::string> &parts, std::string_view separator) {
  std::string text;
  for (const auto &part : parts) {
    const std::string trimmed = TrimBlanks(part);
    if (trimmed.empty()) continue;
    if (!text.empty()) text += separator;
    text += trimmed;
  }
  return text;
}

// "label (types): value" or "label: value"; values keep their line breaks.
void AddLabelled(std::vector<std::string> &lines, const std::string &label,
                 const std::string &value) {
  const std::string text = TrimBlanks(value);
  if (text.empty()) return;
  lines.push_back(label + ": " + text);
}

} // namespace

// Returns one card per top-level BEGIN:VCARD, in file order. A card whose END never comes still
// keeps what was gathered before the file ended.
std::vector<TNbVCard> NbReadVCards(std::string_view bytes) {
  // UTF-16 first, then each value by its charset.
  std::string utf16Text;
  // UTF-16 is assumed on either byte-order mark, or when one of the first two bytes is NUL, as it
  // is for ASCII text in UTF-16.
  const bool utf16 =
      bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" ||
                            bytes[0] == 0 || bytes[1] == 0);
  if (utf16) {
    if (bytes[0] == 0 || bytes[1] == 0) {
      // No mark: the side of the NUL says the byte order.
      std::string marked = bytes[0] == 0 ? "\xFE\xFF" : "\xFF\xFE";
      marked += bytes;
      utf16Text = NbDecodeImportText(marked).Utf8;
    } else {
      utf16Text = NbDecodeImportText(bytes).Utf8;
    }
    // From here bytes views utf16Text, which is declared outside the branch and so stays alive for
    // the rest of the function.
    bytes = utf16Text;
  } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  }
  const std::vector<std::string> lines = UnfoldedLines(bytes);
  // The file's charset: the first CHARSET any property names.
  int fileCodepage = 0;
  // UTF-16 text is already decoded, so CHARSET parameters are ignored for it.
  if (!utf16) {
    TProperty property;
    for (const auto &line : lines)
      if (ParseProperty(line, property) && !property.Charset.empty()) {
        fileCodepage = CharsetCodepage(property.Charset);
        break;
      }
  }
  std::vector<TNbVCard> cards;
  // Holds the index of the top-level card, and kNested for each card begun inside it, so that END
  // lines pair with BEGIN lines at every depth.
  std::vector<std::size_t> open; // indexes of the cards begun and not ended
  constexpr std::size_t kNested = static_cast<std::size_t>(-1);
  TProperty property;
  for (const auto &line : lines) {
    if (!ParseProperty(line, property)) continue;
    const std::string upperValue = Upper(TrimBlanks(property.Value));
    if (property.Name == "BEGIN" && upperValue == "VCARD") {
      if (open.empty()) {
        open.push_back(cards.size());
        cards.emplace_back();
      } else {
        open.push_back(kNested);
      }
      continue;
    }
    // Lines outside any card, and END lines with no matching BEGIN, are skipped here.
    if (open.empty()) continue;
    if (property.Name == "END" && upperValue == "VCARD") {
      open.pop_back();
      continue;
    }
    // A card nested in another (2.1's AGENT) belongs to that property, not
    // to the book.
    if (open.size() > 1 || open.back() == kNested) continue;
    TNbVCard &card = cards[open.back()];
    // Base64 values are skipped before decoding, so no binary data reaches the text.
    if (property.Encoding == "B" || property.Encoding == "BASE64") continue; // photos, keys
    std::string raw = property.Encoding == "QUOTED-PRINTABLE"
                          ? DecodeQuotedPrintable(property.Value)
                          : property.Value;
    const int codepage = utf16 ? kRtfUtf8 : CharsetCodepage(property.Charset);
    const std::string value = DecodeValue(raw, codepage, fileCodepage);
    const std::string &name = property.Name;
    // Parts are split on unescaped semicolons, unescaped one by one, then padded with empty
    // strings to count. This is why N always has at least 5 parts and ADR at least 7, which
    // NbVCardLines indexes without checking.
    const auto structured = [&](std::size_t count) {
      std::vector<std::string> parts;
      for (const auto &part : SplitEscaped(value, ';'))
        parts.push_back(UnescapeContentText(part));
      parts.resize(std::max(parts.size(), count));
      return parts;
    };
    if (name == "VERSION") {
      card.Version = TrimBlanks(value);
    } else if (name == "FN") {
      // Only the first FN, N and BDAY of a card count; later ones are ignored.
      if (card.FormattedName.empty()) card.FormattedName = UnescapeContentText(value);
    } else if (name == "N") {
      if (card.Name.empty()) card.Name = structured(5);
    } else if (name == "TEL") {
      // TEL, EMAIL and URL keep their whole value as the single part that later code reads with
      // Parts.front().
      card.Phones.push_back({property.Types, {UnescapeContentText(value)}});
    } else if (name == "EMAIL") {
      card.Emails.push_back({property.Types, {UnescapeContentText(value)}});
    } else if (name == "URL") {
      card.Urls.push_back({property.Types, {UnescapeContentText(value)}});
    } else if (name == "ADR") {
      card.Addresses.push_back({property.Types, structured(7)});
    } else if (name == "ORG") {
      // No padding here; trailing empty units are removed but at least one unit always stays.
      std::vector<std::string> units = structured(0);
      while (units.size() > 1 && units.back().empty())
        units.pop_back(); // "ORG:Acme;" has one unit
      card.Organizations.push_back(std::move(units));
    } else if (name == "TITLE") {
      card.Titles.push_back(UnescapeContentText(value));
    } else if (name == "NOTE") {
      card.Notes.push_back(UnescapeContentText(value));
    } else if (name == "BDAY") {
      if (card.Birthday.empty()) card.Birthday = TrimBlanks(value);
    }
  }
  return cards;
}

// Builds the lines of one address entry: the title line first, then the labelled lines in a fixed
// order.
std::vector<std::string> NbVCardLines(const TNbVCard &card) {
  std::vector<std::string> lines;
  std::string name = TrimBlanks(card.FormattedName);
  // The title falls back from FN to N, then to the first organization, then to the first e-mail. N
  // "Lee;Ann;B;Dr;Jr" gives "Dr Ann B Lee Jr"; N always has five parts when it is set.
  if (name.empty() && !card.Name.empty()) {
    // prefix given additional family suffix
    name =
        JoinNonEmpty({card.Name[3], card.Name[1], card.Name[2], card.Name[0], card.Name[4]}, " ");
  }
  if (name.empty() && !card.Organizations.empty())
    name = JoinNonEmpty(card.Organizations.front(), ", ");
  if (name.empty() && !card.Emails.empty()) name = card.Emails.front().Parts.front();
  // The name is the entry's title: one line.
  std::replace(name.begin(), name.end(), '\n', ' ');
  // Pushed even when empty, so the title is always the first line.
  lines.push_back(name);
  for (const auto &organization : card.Organizations)
    AddLabelled(lines, "Organization", JoinNonEmpty(organization, "; "));
  for (const auto &title : card.Titles)
    AddLabelled(lines, "Title", title);
  for (const auto &phone : card.Phones)
    AddLabelled(lines, "Phone" + TypesText(phone.Types), phone.Parts.front());
  for (const auto &email : card.Emails)
    AddLabelled(lines, "E-mail" + TypesText(email.Types), email.Parts.front());
  for (const auto &address : card.Addresses) {
    const auto &p = address.Parts;
    // street, extended, box, city, region code, country
    const std::string region = JoinNonEmpty({p[4], p[5]}, " ");
    // ADR ";;1 Main St;Springfield;IL;62701;USA" gives "1 Main St, Springfield, IL 62701, USA":
    // the region and postal code share one piece, and blank pieces are left out.
    std::string text = JoinNonEmpty({p[2], p[1], p[0], p[3], region, p[6]}, ", ");
    // Line breaks are flattened so that each address stays on one line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    AddLabelled(lines, "Address" + TypesText(address.Types), text);
  }
  for (const auto &url : card.Urls)
    AddLabelled(lines, "Web", url.Parts.front());
  AddLabelled(lines, "Birthday", card.Birthday);
  for (const auto &note : card.Notes) {
    if (TrimBlanks(note).empty()) continue;
    std::size_t start = 0;
    bool first = true;
    // Each line of a note becomes its own entry line, and only the first carries "Note: ". Inner
    // blank lines are kept; substr with npos takes the rest of the note.
    for (;;) {
      const std::size_t end = note.find('\n', start);
      const std::string part = note.substr(start, end == std::string::npos ? end : end - start);
      lines.push_back(first ? "Note: " + part : part);
      first = false;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return lines;
}

std::vector<std::vector<std::string>> NbVCardEntries(std::string_view bytes,
                                                     const std::string &source) {
  const std::vector<TNbVCard> cards = NbReadVCards(bytes);
  // Each card becomes one entry whose first line is its title.
  if (cards.empty()) throw ENbImport("\"" + source + "\" holds no vCard (no BEGIN:VCARD line).");
  std::vector<std::vector<std::string>> entries;
  entries.reserve(cards.size());
  for (const auto &card : cards)
    entries.push_back(NbVCardLines(card));
  return entries;
}

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Has(const std::string &text, std::string_view word) {
  return text.find(word) != std::string::npos;
}

bool LooksLikeEmail(const std::string &text) {
  const std::size_t at = text.find('@');
  return at != std::string::npos && at > 0 && text.find('.', at) != std::string::npos &&
         text.find_first_of(" \t,;<>") == std::string::npos;
}

// Only digits and + - ( ) . / or a space are allowed, and there must be at least five digits: "+1
// (555) 123" passes, "12-34" fails, and empty text fails.
bool LooksLikePhone(const std::string &text) {
  int digits = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9')
      ++digits;
    else if (!std::strchr("+-() ./", c))
      return false;
  }
  return digits >= 5;
}

// The TYPE values of a label: "(work, voice)" as written by NbVCardLines, or
// the words of a column name ("Business Fax").
std::vector<std::string> LabelTypes(const std::string &label) {
  std::vector<std::string> types;
  // "Phone (work, voice)" gives WORK and VOICE. Without a closing parenthesis, the count wraps to
  // a huge value and substr takes the rest of the label.
  const std::size_t open = label.find('(');
  if (open != std::string::npos) {
    const std::size_t close = label.find(')', open);
    for (const auto &type : SplitEscaped(label.substr(open + 1, close - open - 1), ','))
      if (!TrimBlanks(type).empty()) types.push_back(Upper(TrimBlanks(type)));
    return types;
  }
  // With no parentheses, keywords add types, and several may match: "Business Fax" gives WORK and
  // FAX.
  const std::string lower = Lower(label);
  if (Has(lower, "home") || Has(lower, "personal")) types.push_back("HOME");
  if (Has(lower, "work") || Has(lower, "business") || Has(lower, "company"))
    types.push_back("WORK");
  if (Has(lower, "mobile") || Has(lower, "cell")) types.push_back("CELL");
  if (Has(lower, "fax")) types.push_back("FAX");
  if (Has(lower, "pager")) types.push_back("PAGER");
  return types;
}

// Empty types give no parameter; otherwise ";TYPE=WORK,VOICE", or lower case from version 4 on.
std::string TypeParameter(const std::vector<std::string> &types, int version) {
  if (types.empty()) return "";
  std::string joined;
  for (const auto &type : types)
    joined += (joined.empty() ? "" : ",") + (version >= 4 ? Lower(type) : type);
  return ";TYPE=" + joined;
}

} // namespace

// Reads an entry's plain lines back into a card, mostly the reverse of NbVCardLines. The first
// line is the name, and the others split at the first ": " into label and value.
TNbVCard NbVCardFromLines(const std::vector<std::string> &lines) {
  TNbVCard card;
  if (lines.empty()) return card;
  card.FormattedName = TrimBlanks(lines.front());
  std::string note;
  bool inNote = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    const std::size_t colon = line.find(": ");
    const std::string label = colon == std::string::npos ? "" : line.substr(0, colon);
    const std::string value =
        colon == std::string::npos ? TrimBlanks(line) : TrimBlanks(line.substr(colon + 2));
    const std::string lower = Lower(label);
    const auto keep = [&]() { note += (note.empty() ? "" : "\n") + line; };
    // After a Note line, unlabelled lines and further Note lines are taken whole into the note.
    // This test comes before the blank check, so blank lines inside a note survive.
    if (inNote && (label.empty() || lower == "note")) {
      keep();
      continue;
    }
    inNote = false;
    // Any other line with a blank value is dropped.
    if (value.empty()) continue;
    if (lower == "note" || lower == "notes") {
      note += (note.empty() ? "" : "\n") + line.substr(colon + 2);
      inNote = true;
    } else if ((Has(lower, "mail") && LooksLikeEmail(value)) ||
               (label.empty() && LooksLikeEmail(value))) {
      card.Emails.push_back({LabelTypes(label), {value}});
    } else if ((Has(lower, "phone") || Has(lower, "fax") || Has(lower, "mobile") ||
                Has(lower, "pager")) ||
               (label.empty() && LooksLikePhone(value))) {
      card.Phones.push_back({LabelTypes(label), {value}});
    } else if (lower.rfind("address", 0) == 0) {
      // Any label starting with "address" qualifies; the whole value goes into the street slot,
      // index 2 of the seven parts.
      card.Addresses.push_back({LabelTypes(label), {"", "", value, "", "", "", ""}});
    } else if (lower == "organization" || lower == "company") {
      card.Organizations.push_back({value});
    } else if (lower == "title" || lower == "job title") {
      card.Titles.push_back(value);
    } else if (lower == "birthday") {
      card.Birthday = value;
    } else if (lower == "web" || Has(lower, "web page") || lower == "url") {
      card.Urls.push_back({{}, {value}});
    } else {
      // Unrecognised lines go into the note with their labels, so no text is lost.
      keep();
    }
  }
  if (!note.empty()) card.Notes.push_back(note);
  // N from the name: the last word the family name, the rest given names.
  const std::size_t space = card.FormattedName.rfind(' ');
  card.Name = {space == std::string::npos ? card.FormattedName
                                          : card.FormattedName.substr(space + 1),
               space == std::string::npos ? "" : card.FormattedName.substr(0, space), "", "", ""};
  return card;
}

std::string NbWriteVCards(const std::vector<TNbObject *> &entries, int version) {
  std::string out;
  for (const TNbObject *entry : entries) {
    // Null entries and folders are skipped.
    if (!entry || entry->IsFolder) continue;
    std::string plain = RtfToPlainTextUtf8(entry->Content);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < plain.size()) {
      // CRLF, LF and a lone CR each end a line, as in UnfoldedLines.
      std::size_t end = plain.find_first_of("\r\n", start);
      if (end == std::string::npos) end = plain.size();
      lines.push_back(plain.substr(start, end - start));
      if (end < plain.size() && plain[end] == '\r') ++end;
      if (end < plain.size() && plain[end] == '\n') ++end;
      start = end;
    }
    while (!lines.empty() && TrimBlanks(lines.back()).empty())
      lines.pop_back();
    // Entries with no text are skipped, so NbVCardFromLines always receives at least one line and
    // fills Name.
    if (lines.empty()) continue;
    TNbVCard card = NbVCardFromLines(lines);
    // The entry's title is used only when the first line is blank.
    if (card.FormattedName.empty()) card.FormattedName = AnsiToUtf8(entry->Title);
    AppendFoldedLine(out, "BEGIN:VCARD");
    // Any version below 4 is written as 3.0.
    AppendFoldedLine(out, version >= 4 ? "VERSION:4.0" : "VERSION:3.0");
    AppendFoldedLine(out, "FN:" + EscapeContentText(card.FormattedName));
    std::string n = "N:";
    for (std::size_t i = 0; i < 5; ++i)
      n += (i ? ";" : "") + EscapeContentText(card.Name[i]);
    AppendFoldedLine(out, n);
    for (const auto &organization : card.Organizations)
      AppendFoldedLine(out, "ORG:" + EscapeContentText(organization.front()));
    for (const auto &title : card.Titles)
      AppendFoldedLine(out, "TITLE:" + EscapeContentText(title));
    for (const auto &phone : card.Phones)
      AppendFoldedLine(out, "TEL" + TypeParameter(phone.Types, version) + ":" +
                                EscapeContentText(phone.Parts.front()));
    for (const auto &email : card.Emails)
      AppendFoldedLine(out, "EMAIL" + TypeParameter(email.Types, version) + ":" +
                                EscapeContentText(email.Parts.front()));
    for (const auto &address : card.Addresses) {
      std::string adr = "ADR" + TypeParameter(address.Types, version) + ":";
      // Always seven components, the street in the third and the others empty for cards built from
      // lines.
      for (std::size_t i = 0; i < 7; ++i)
        adr += (i ? ";" : "") + EscapeContentText(address.Parts[i]);
      AppendFoldedLine(out, adr);
    }
    for (const auto &url : card.Urls)
      AppendFoldedLine(out, "URL:" + EscapeContentText(url.Parts.front()));
    // BDAY is written only when present.
    if (!card.Birthday.empty()) AppendFoldedLine(out, "BDAY:" + EscapeContentText(card.Birthday));
    for (const auto &note : card.Notes)
      AppendFoldedLine(out, "NOTE:" + EscapeContentText(note));
    AppendFoldedLine(out, "END:VCARD");
  }
  return out;
}

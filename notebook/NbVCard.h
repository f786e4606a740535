// vCard files (versions 2.1, 3.0 and 4.0): cards read into address entries as
// readable text, and address entries written as one vCard file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TNbObject;

// A property that may come several times: TEL, EMAIL, ADR, URL.
struct TNbVCardValue {
  std::vector<std::string> Types; // TYPE values and 2.1's bare parameters, upper case
  std::vector<std::string> Parts; // ADR: box, extended, street, city, region, code, country
};

// What the import keeps of a card; texts in UTF-8, escapes, quoted-printable
// and charsets decoded.
struct TNbVCard {
  std::string Version;
  std::string FormattedName;     // the first FN
  std::vector<std::string> Name; // N: family, given, additional, prefix, suffix; empty when absent
  std::vector<TNbVCardValue> Phones, Emails, Addresses, Urls;
  std::vector<std::vector<std::string>> Organizations; // each ORG's units
  std::vector<std::string> Titles, Notes;
  std::string Birthday; // as written
};

// The cards of a file, in order. Bytes are UTF-16 when marked (or when a NUL
// is among the first two bytes), UTF-8 when valid, else each value in its
// CHARSET (Windows-1252 when none). Folded lines are unfolded, quoted-printable
// soft breaks joined; unknown properties, photos and lines that are not
// properties are passed over; a card nested in another (AGENT) is read as a
// card of its own. A card without END ends at the file's end.
std::vector<TNbVCard> NbReadVCards(std::string_view bytes);

// The readable text of a card, a line per item: the name first (FN, else N,
// else ORG, else the first e-mail address), then "Organization: ...",
// "Title: ...", "Phone (work, voice): ...", "E-mail (home): ...",
// "Address (home): street, city, ...", "Web: ...", "Birthday: ...", and the
// notes ("Note: " before the first line of each).
std::vector<std::string> NbVCardLines(const TNbVCard &card);

// The entries' lines of every card of a file (NbReadVCards, NbVCardLines).
// Raises ENbImport naming source when the bytes hold no card.
std::vector<std::vector<std::string>> NbVCardEntries(std::string_view bytes,
                                                     const std::string &source);

// A card from an entry's plain text lines (UTF-8): the first line is the
// name; lines labelled as NbVCardLines writes them, or as a header row of an
// address book labels them ("E-mail Address: ", "Business Phone: "), become
// their properties; a bare e-mail address or telephone number too; every
// other line is kept in the note.
TNbVCard NbVCardFromLines(const std::vector<std::string> &lines);

// One vCard file (version 3 or 4, CR LF line ends, lines folded at 75 bytes)
// of the entries, one card each, from their plain text.
std::string NbWriteVCards(const std::vector<TNbObject *> &entries, int version = 3);

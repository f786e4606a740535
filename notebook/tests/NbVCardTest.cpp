// vCards: the reader's rules by named cases, every card of the corpus of other
// programs' files against its reference reading, the readable text, and the
// export read back.
#include "notebook/NbVCard.h"

#include "foundation/QVCodepage.h"
#include "notebook/NbData.h"
#include "notebook/NbImport.h"
#include "testsupport/TestJson.h"
#include "testsupport/TestPython.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace {

// A card as "FN|N=a;b;c;d;e|TEL(TYPES)=v|EMAIL=v|ADR(TYPES)=p;p;p;p;p;p;p|NOTE=v|ORG=a;b|BDAY=v".
std::string Dump(const TNbVCard &card) {
  // Types are joined with commas and parts with semicolons. N and the birthday appear only when
  // present. Each phone, e-mail and address writes its type list even when empty, as "EMAIL()".
  const auto join = [](const std::vector<std::string> &parts, const char *separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
      out += (i ? separator : "") + parts[i];
    return out;
  };
  std::string out = card.FormattedName;
  if (!card.Name.empty()) out += "|N=" + join(card.Name, ";");
  const auto values = [&](const char *name, const std::vector<TNbVCardValue> &list) {
    for (const auto &value : list)
      out += std::string("|") + name + "(" + join(value.Types, ",") + ")=" + join(value.Parts, ";");
  };
  values("TEL", card.Phones);
  values("EMAIL", card.Emails);
  values("ADR", card.Addresses);
  for (const auto &note : card.Notes)
    out += "|NOTE=" + note;
  for (const auto &organization : card.Organizations)
    out += "|ORG=" + join(organization, ";");
  if (!card.Birthday.empty()) out += "|BDAY=" + card.Birthday;
  return out;
}

std::string DumpAll(std::string_view bytes) {
  std::string out;
  // One line per card, so bytes with no card give an empty string.
  for (const auto &card : NbReadVCards(bytes))
    out += Dump(card) + "\n";
  return out;
}

struct ReadCase {
  const char *name;
  // A std::string, so a case can hold NUL bytes, as the UTF-16 one does with its explicit length
  // of 34.
  std::string bytes;
  std::string dump;
};

class NbVCardReadCases : public testing::TestWithParam<ReadCase> {};

TEST_P(NbVCardReadCases, Dump) {
  EXPECT_EQ(DumpAll(GetParam().bytes), GetParam().dump);
}

// A continuation line loses one leading blank or tab, so "  Name" keeps one space and "\tb" joins
// as "b". Types are upper-cased. Quoted-printable soft breaks join lines, and text in another
// charset comes out as UTF-8. Backslash escapes become their characters, so "\;X" is one part ";X"
// that only looks like two in the dump. Group prefixes such as "item1." are dropped, unknown lines
// passed over, and a nested card is not one of the book's.
const ReadCase kReadCases[] = {
    {"Version30",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
     "TEL;TYPE=work,voice:+1 555\r\nEMAIL;TYPE=INTERNET:ann@x.org\r\nEND:VCARD\r\n",
     "Ann Lee|N=Lee;Ann;;;|TEL(WORK,VOICE)=+1 555|EMAIL(INTERNET)=ann@x.org\n"},
    {"Version21BareTypes", "BEGIN:VCARD\nVERSION:2.1\nFN:A\nTEL;HOME;VOICE:1\nEND:VCARD\n",
     "A|TEL(HOME,VOICE)=1\n"},
    {"FoldedLine", "BEGIN:VCARD\r\nFN:Long\r\n  Name\r\nNOTE:a\r\n\tb\r\nEND:VCARD\r\n",
     "Long Name|NOTE=ab\n"},
    {"QuotedPrintableSoftBreaksAndCharset",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Jos=E9=\r\n"
     " M=\r\nartin\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:l1=0D=0Al2\r\nEND:VCARD\r\n",
     "Jos\xC3\xA9 Martin|NOTE=l1\nl2\n"},
    {"EscapesAndStructuredAddress",
     "BEGIN:VCARD\nVERSION:3.0\nFN:B\nADR;TYPE=home:;;1 Main St\\, Apt 2;Town;;123;\\;X\n"
     "NOTE:a\\nb\\\\c\\,d\nEND:VCARD\n",
     "B|ADR(HOME)=;;1 Main St, Apt 2;Town;;123;;X|NOTE=a\nb\\c,d\n"},
    {"UnknownPropertiesAndPhotoPassedOver",
     "BEGIN:VCARD\nVERSION:4.0\nFN:C\nX-FOO;BAR=1:zzz\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQ\n"
     "not a property\nitem1.EMAIL:c@x.org\nEND:VCARD\n",
     "C|EMAIL()=c@x.org\n"},
    {"NestedAgentCardIsNoCardOfTheBook",
     "BEGIN:VCARD\nFN:Outer\nAGENT:\nBEGIN:VCARD\nFN:Inner\nEND:VCARD\n"
     "TEL:1\nEND:VCARD\n",
     "Outer|TEL()=1\n"},
    {"MissingEndIsClosedByTheFile", "BEGIN:VCARD\nFN:D\n", "D\n"},
    {"Utf16WithoutMark", std::string("B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\n\0F\0N\0:\0E\0\n\0", 34),
     "E\n"},
    {"ShiftJisByCharset",
     "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=SHIFT_JIS:\x93\xFA\x96\x7B\nEND:VCARD\n",
     "\xE6\x97\xA5\xE6\x9C\xAC\n"},
    {"NoCard", "FN:x\n", ""},
};
INSTANTIATE_TEST_SUITE_P(Files, NbVCardReadCases, testing::ValuesIn(kReadCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(NbVCardLines, ReadableText) {
  const auto cards = NbReadVCards(
      "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;Dr.;\nORG:Acme;Sales\nTEL;TYPE=CELL:+1 555\n"
      "EMAIL;TYPE=INTERNET,HOME:ann@x.org\nADR;TYPE=WORK:;;1 Main St;Town;ST;123;USA\n"
      "NOTE:one\\ntwo\nEND:VCARD\n");
  ASSERT_EQ(cards.size(), 1u);
  // The prefix goes before given and family name, types are lower-cased in brackets, and address
  // parts read as street, town, region and code, country. Each further line of a note is its own
  // string.
  EXPECT_EQ(NbVCardLines(cards[0]),
            (std::vector<std::string>{"Dr. Ann Lee", "Organization: Acme; Sales",
                                      "Phone (cell): +1 555", "E-mail (home): ann@x.org",
                                      "Address (work): 1 Main St, Town, ST 123, USA", "Note: one",
                                      "two"}));
}

std::string ReadAll(const fs::path &path) {
  // Binary mode keeps carriage returns, which Lines then turns into line feeds.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Lines(std::string text) {
  // CRLF is replaced before lone CRs; the other order would turn each CRLF into two line breaks.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
    text.replace(at, 2, "\n");
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

// The reference reading in the form of Dump.
std::string DumpReference(const Json &card) {
  // The reference holds N and ADR parts under JSON keys, and a part may be an array, whose items
  // are joined with commas.
  std::string out = card["FN"].text;
  const auto join = [](const Json &value) {
    if (value.kind != Json::Array) return value.text;
    std::string text;
    for (std::size_t i = 0; i < value.items.size(); ++i)
      text += (i ? "," : "") + value.items[i].text;
    return text;
  };
  if (card["N"].kind == Json::Object) {
    const Json &n = card["N"];
    out += "|N=" + join(n["family"]) + ";" + join(n["given"]) + ";" + join(n["additional"]) + ";" +
           join(n["prefix"]) + ";" + join(n["suffix"]);
  }
  const auto types = [](const Json &list) {
    std::string text;
    for (std::size_t i = 0; i < list.items.size(); ++i)
      text += (i ? "," : "") + list.items[i].text;
    return text;
  };
  for (const auto &tel : card["TEL"].items)
    out += "|TEL(" + types(tel["types"]) + ")=" + tel["value"].text;
  // The reference holds no e-mail types, so every e-mail is written with "()".
  for (const auto &email : card["EMAIL"].items)
    out += "|EMAIL()=" + email.text;
  for (const auto &adr : card["ADR"].items)
    out += "|ADR(" + types(adr["types"]) + ")=" + join(adr["box"]) + ";" + join(adr["extended"]) +
           ";" + join(adr["street"]) + ";" + join(adr["city"]) + ";" + join(adr["region"]) + ";" +
           join(adr["code"]) + ";" + join(adr["country"]);
  for (const auto &note : card["NOTE"].items)
    out += "|NOTE=" + note.text;
  for (const auto &org : card["ORG"].items) {
    std::string units;
    for (std::size_t i = 0; i < org.items.size(); ++i)
      units += (i ? ";" : "") + org.items[i].text;
    out += "|ORG=" + units;
  }
  if (card["BDAY"].kind == Json::String) out += "|BDAY=" + card["BDAY"].text;
  // Both sides go through Lines, so a line end inside a value compares the same however the
  // reference stored it.
  return Lines(out);
}

// Ours in the reference's form: e-mail types are not in the reference, and
// trailing empty N parts of a short N are as vobject pads them.
std::string DumpForReference(TNbVCard card) {
  // card is taken by value, so clearing and cutting do not touch the caller's card.
  for (auto &email : card.Emails)
    email.Types.clear();
  // Cut to the five N parts and seven ADR parts that DumpReference always writes.
  if (card.Name.size() > 5) card.Name.resize(5);
  for (auto &address : card.Addresses)
    if (address.Parts.size() > 7) address.Parts.resize(7);
  return Lines(Dump(card));
}

// Cards where the reference reader is the one that is off, each looked at:
// it cuts FN, NOTE, ORG and ADR texts at an unescaped comma (a comma is plain
// text there), reads a bare 2.1 parameter list "MSG,WORK" as one word, orders
// a card's types differently, and drops the backslash of \" and a line's
// trailing blank.
const std::map<std::string, const char *> kReferenceQuirks = {
    {"ezvcard_John_Doe_MS_OUTLOOK.vcf card 0", "ADR street cut at its comma"},
    {"ezvcard_John_Doe_IPHONE.vcf card 0", "ADR street cut at its comma"},
    {"ezvcard_John_Doe_GMAIL.vcf card 0", "FN cut at its comma"},
    {"kcontacts_vcard5.vcf card 0", "FN and NOTE cut at their commas"},
    {"thunderbird_v3-uri-binary-png.vcf card 0", "FN cut at its comma"},
    {"thunderbird_v4-uri-webp.vcf card 0", "FN cut at its comma"},
    {"gammu_char-escaping.vcf card 0", "NOTE cut at its comma"},
    {"gammu_vcard3-utf-8.vcf card 0", "NOTE cut at its comma"},
    {"syncevo_vcard21.vcf card 1", "NOTE cut at its comma"},
    {"syncevo_vcard21.vcf card 13", "NOTE cut at its comma"},
    {"syncevo_vcard21.vcf card 14", "NOTE cut at its comma"},
    {"kcontacts_vcard10.vcf card 2", "NOTE cut at its comma"},
    {"kcontacts_vcard10.vcf card 3", "NOTE cut at its comma"},
    {"kcontacts_vcard10.vcf card 4", "NOTE cut at its comma"},
    {"ezvcard_outlook-2003.vcf card 0", "ORG \"Company, The\" read as empty"},
    {"eds_vcard6.vcf card 0", "bare TEL parameters MSG,WORK as one word"},
    {"gammu_types.vcf card 0", "types of TEL;PREF;TYPE=CELL in another order"},
    {"ezvcard_John_Doe_MAC_ADDRESS_BOOK.vcf card 0", "backslash of \\\" dropped"},
    {"eds_vcard13.vcf card 0", "trailing blank of the ADR line dropped"},
};

TEST(NbVCardCorpus, EveryCardAsTheReferenceReadsIt) {
  const fs::path folder = fs::path(QV_CORPUS_DIR) / "vcard";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
  int files = 0, cards = 0;
  std::vector<std::string> differing, quirks;
  for (const auto &file : fs::directory_iterator(folder)) {
    const fs::path path = file.path();
    if (path.extension() != ".vcf") continue;
    const std::string bytes = ReadAll(path);
    // Every .vcf is read, even one with no reference reading, so a file that makes the reader fail
    // shows here.
    const std::vector<TNbVCard> ours = NbReadVCards(bytes); // every file, reference or not
    const fs::path reference = path.string() + ".ref.json";
    if (!fs::exists(reference)) continue;
    ++files;
    const Json json = JsonReader(ReadAll(reference)).Read();
    const auto &theirs = json["cards"].items;
    // When the card counts differ, the file is reported once, and its cards are neither compared
    // nor counted.
    if (ours.size() != theirs.size()) {
      differing.push_back(path.filename().string() + ": " + std::to_string(ours.size()) +
                          " cards, reference " + std::to_string(theirs.size()));
      continue;
    }
    for (std::size_t i = 0; i < ours.size(); ++i, ++cards) {
      const std::string a = DumpForReference(ours[i]), b = DumpReference(theirs[i]);
      const std::string card = path.filename().string() + " card " + std::to_string(i);
      // A listed card is excused only when it differs. One that now matches leaves quirks short
      // and fails the size check below.
      if (a != b && kReferenceQuirks.count(card)) {
        quirks.push_back(card);
        continue;
      }
      if (a != b)
        differing.push_back(path.filename().string() + " card " + std::to_string(i) +
                            "\n  ours:      " + a + "\n  reference: " + b);
    }
  }
  // The lower bounds keep an almost empty corpus from passing.
  EXPECT_GT(files, 100);
  EXPECT_GT(cards, 200);
  // Each listed quirk still shows: a list that no longer holds is mended.
  EXPECT_EQ(quirks.size(), kReferenceQuirks.size());
  std::string report;
  for (const auto &line : differing)
    report += line + "\n";
  EXPECT_TRUE(differing.empty()) << differing.size() << " of " << cards << " cards differ:\n"
                                 << report;
}

TEST(NbVCardExport, EntriesWrittenAndReadBack) {
  TNbDataList list;
  NbAddTextEntries(
      list,
      {{"Ann Lee", "Organization: Acme", "Phone (work, voice): +1 555", "E-mail (home): ann@x.org",
        "Address (home): 1 Main St, Town", "Note: likes tea; and coffee", "second line"},
       {"Bob", "Business Phone: 777", "E-mail Address: bob@y.org", "Nickname: Bobby"}});
  std::vector<TNbObject *> entries = {list.Folders(0).Items(0), list.Folders(0).Items(1)};
  // The 3 is the vCard version written, as the VERSION:4.0 check below shows for 4.
  const std::string vcf = NbWriteVCards(entries, 3);
  // A one-word name becomes the family name with the other parts empty. Labelled lines become
  // typed values, "Business Phone" a work phone. A line with no known label, such as "Nickname:
  // Bobby", goes into the note, and the note's second line joins with a line break.
  EXPECT_EQ(DumpAll(vcf),
            "Ann Lee|N=Lee;Ann;;;|TEL(WORK,VOICE)=+1 555|EMAIL(HOME)=ann@x.org"
            "|ADR(HOME)=;;1 Main St, Town;;;;|NOTE=likes tea; and coffee\nsecond line|ORG=Acme\n"
            "Bob|N=Bob;;;;|TEL(WORK)=777|EMAIL()=bob@y.org|NOTE=Nickname: Bobby\n");
  const std::string vcf4 = NbWriteVCards(entries, 4);
  EXPECT_NE(vcf4.find("VERSION:4.0\r\n"), std::string::npos);
  // Version 4 writes types in lower case and ends lines with CRLF.
  EXPECT_NE(vcf4.find("TEL;TYPE=work,voice:+1 555\r\n"), std::string::npos);
}

TEST(NbVCardExport, PythonVobjectReadsTheCards) {
  TNbDataList list;
  // Bob's lines carry no labels; the expected output shows them read as an e-mail and a phone with
  // no type.
  NbAddTextEntries(list, {{"Zo\xC3\xAB M\xC3\xBCller", "Organization: Acme, Inc.",
                           "Phone (cell): +49 170 1234567", "E-mail (work): zoe@example.org",
                           "Address (home): Hauptstra\xC3\x9F"
                           "e 1, 10115 Berlin",
                           "Note: first; second", "third \xE2\x82\xAC line"},
                          {"Bob", "bob@example.com", "555-0100"}});
  const std::vector<TNbObject *> entries = {list.Folders(0).Items(0), list.Folders(0).Items(1)};
  for (const int version : {3, 4}) {
    TempDir dir;
    const std::string file = dir.Write("book.vcf", NbWriteVCards(entries, version));
    const auto out = RunPythonScript(R"(import sys, vobject
for card in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):
    print(card.version.value, card.fn.value, card.n.value.family, card.n.value.given,
          [(t.value, t.params.get('TYPE')) for t in card.contents.get('tel', [])],
          [e.value for e in card.contents.get('email', [])],
          [a.value.street for a in card.contents.get('adr', [])],
          [o.value for o in card.contents.get('org', [])],
          [n.value for n in card.contents.get('note', [])])
)",
                                     file, "vobject");
    // If python3 or vobject is missing, the test is skipped instead of failing.
    if (!out) GTEST_SKIP() << "python3 with vobject is not installed";
    const std::string v = version == 3 ? "3.0" : "4.0";
    const std::string cell = version == 3 ? "CELL" : "cell";
    // The cell type is written upper-case for 3.0 and lower-case for 4.0. The comma in "Acme,
    // Inc." stays inside one ORG unit, and the note's lines come back joined by a newline, shown
    // escaped in the Python list. Bob's empty given name leaves two blanks.
    EXPECT_EQ(*out,
              v + " Zo\xC3\xAB M\xC3\xBCller M\xC3\xBCller Zo\xC3\xAB [('+49 170 1234567', ['" +
                  cell +
                  "'])] ['zoe@example.org'] ['Hauptstra\xC3\x9F"
                  "e 1, 10115 Berlin'] "
                  "[['Acme, Inc.']] ['first; second\\nthird \xE2\x82\xAC line']\n" +
                  v + " Bob Bob  [('555-0100', None)] ['bob@example.com'] [] [] []\n")
        << version;
  }
}

TEST(NbVCardExport, LongLinesFoldedAtCharacters) {
  TNbDataList list;
  std::string note = "Note: ";
  for (int i = 0; i < 60; ++i)
    note += "\xC3\xA9"; // é, two bytes each
  NbAddTextEntries(list, {{"X", note}});
  const std::string vcf = NbWriteVCards({list.Folders(0).Items(0)});
  std::size_t start = 0;
  // 60 characters of two bytes make 120 bytes, so the note must fold. Each line stays at most 75
  // bytes before its CRLF. The byte after a fold's leading blank is never a UTF-8 continuation
  // byte (10xxxxxx), so no character is split across a fold.
  while (start < vcf.size()) {
    const std::size_t end = vcf.find("\r\n", start);
    EXPECT_LE(end - start, 75u);
    const std::size_t first = vcf[start] == ' ' ? start + 1 : start; // after a fold's space
    EXPECT_NE(static_cast<unsigned char>(vcf[first]) & 0xC0, 0x80u);
    start = end + 2;
  }
  // Reading back unfolds the lines and gives the note text without its "Note: " label.
  EXPECT_EQ(NbReadVCards(vcf).at(0).Notes.at(0), note.substr(6));
}

} // namespace

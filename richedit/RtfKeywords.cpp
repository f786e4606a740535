// The one table of RTF control words, looked up through a hash table built at
// compile time.
#include "richedit/RtfKeywords.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

using W = TRtfWord;
using R = TRtfTextRole;

// The word lists read better packed than one word a line.
// clang-format off
constexpr TRtfKeyword kKeywords[] = {
    // Words that make text, or end or separate it.
    {"par", W::par, R::Paragraph}, {"sect", W::sect, R::Paragraph},
    {"page", W::page, R::Paragraph}, {"row", W::row, R::Paragraph},
    {"nestrow", W::nestrow, R::Paragraph}, {"line", W::line, R::Line},
    {"tab", W::tab, R::Tab}, {"cell", W::cell, R::Tab}, {"nestcell", W::nestcell, R::Tab},
    {"u", W::u, R::Unicode}, {"uc", W::uc, R::UnicodeSkip}, {"bin", W::bin, R::Binary},
    {"bullet", W::Special, R::Character, 0x2022}, {"emdash", W::Special, R::Character, 0x2014},
    {"endash", W::Special, R::Character, 0x2013}, {"lquote", W::Special, R::Character, 0x2018},
    {"rquote", W::Special, R::Character, 0x2019},
    {"ldblquote", W::Special, R::Character, 0x201C},
    {"rdblquote", W::Special, R::Character, 0x201D},
    {"emspace", W::Special, R::Character, ' '}, {"enspace", W::Special, R::Character, ' '},
    // Groups around text or pictures, and list numbers.
    {"field", W::field, R::Group}, {"fldrslt", W::fldrslt, R::Group}, {"ud", W::ud, R::Group},
    {"nesttableprops", W::nesttableprops, R::Group},
    {"upr", W::upr, R::Alternative},
    {"object", W::object, R::Group}, {"shppict", W::shppict, R::Group},
    {"pntext", W::pntext, R::NumberText}, {"listtext", W::listtext, R::NumberText},
    {"pn", W::pn, R::ListFormat},
    {"pnlvlblt", W::pnlvlblt, R::ListStyle}, {"pnlvlbody", W::pnlvlbody, R::ListStyle},
    {"pnlvl", W::pnlvl, R::ListStyle}, {"pndec", W::pndec, R::ListStyle},
    {"pnlcltr", W::pnlcltr, R::ListStyle}, {"pnucltr", W::pnucltr, R::ListStyle},
    {"pnlcrm", W::pnlcrm, R::ListStyle}, {"pnucrm", W::pnucrm, R::ListStyle},
    // Destinations the reader reads, none of them text.
    {"fonttbl", W::fonttbl, R::Destination}, {"colortbl", W::colortbl, R::Destination},
    {"pict", W::pict, R::Destination}, {"fldinst", W::fldinst, R::Destination},
    {"objclass", W::objclass, R::Destination}, {"objdata", W::objdata, R::Destination},
    // Formatting and the properties of fonts, colours, pictures, objects and lists.
    {"ansi", W::ansi}, {"ansicpg", W::ansicpg}, {"mac", W::mac}, {"pc", W::pc}, {"pca", W::pca},
    {"cpg", W::cpg}, {"b", W::b}, {"blue", W::blue}, {"cb", W::cb}, {"cf", W::cf},
    {"deff", W::deff}, {"deflang", W::deflang}, {"dibitmap", W::dibitmap}, {"dn", W::dn},
    {"emfblip", W::emfblip}, {"f", W::f}, {"fbidi", W::fbidi}, {"fcharset", W::fcharset},
    {"fdecor", W::fdecor}, {"fi", W::fi}, {"fmodern", W::fmodern}, {"fnil", W::fnil},
    {"fprq", W::fprq}, {"froman", W::froman}, {"fs", W::fs}, {"fscript", W::fscript},
    {"fswiss", W::fswiss}, {"ftech", W::ftech}, {"green", W::green},
    {"highlight", W::highlight}, {"i", W::i}, {"jpegblip", W::jpegblip}, {"li", W::li},
    {"macpict", W::macpict}, {"nosupersub", W::nosupersub}, {"objh", W::objh},
    {"objw", W::objw}, {"pard", W::pard}, {"pich", W::pich}, {"pichgoal", W::pichgoal},
    {"picscalex", W::picscalex}, {"picscaley", W::picscaley}, {"picw", W::picw},
    {"picwgoal", W::picwgoal}, {"plain", W::plain}, {"pmmetafile", W::pmmetafile},
    {"pnf", W::pnf}, {"pngblip", W::pngblip}, {"pnindent", W::pnindent},
    {"pnstart", W::pnstart}, {"pntxta", W::pntxta}, {"pntxtb", W::pntxtb},
    {"protect", W::protect}, {"qc", W::qc}, {"qj", W::qj}, {"ql", W::ql}, {"qr", W::qr},
    {"red", W::red}, {"result", W::result}, {"ri", W::ri}, {"sa", W::sa}, {"sb", W::sb},
    {"sl", W::sl}, {"slmult", W::slmult}, {"strike", W::strike}, {"striked", W::striked},
    {"sub", W::sub}, {"super", W::super}, {"tb", W::tb}, {"tqc", W::tqc},
    {"tqdec", W::tqdec}, {"tqr", W::tqr}, {"tx", W::tx}, {"ul", W::ul}, {"ulc", W::ulc},
    {"ulnone", W::ulnone}, {"up", W::up}, {"wbitmap", W::wbitmap},
    {"wmetafile", W::wmetafile},
    // Non-starred destinations whose content is never text.
    {"stylesheet", W::Skipped, R::Destination}, {"info", W::Skipped, R::Destination},
    {"header", W::Skipped, R::Destination}, {"headerl", W::Skipped, R::Destination},
    {"headerr", W::Skipped, R::Destination}, {"headerf", W::Skipped, R::Destination},
    {"footer", W::Skipped, R::Destination}, {"footerl", W::Skipped, R::Destination},
    {"footerr", W::Skipped, R::Destination}, {"footerf", W::Skipped, R::Destination},
    {"footnote", W::Skipped, R::Destination}, {"annotation", W::Skipped, R::Destination},
    {"nonshppict", W::Skipped, R::Destination}, {"listtable", W::Skipped, R::Destination},
    {"listoverridetable", W::Skipped, R::Destination}, {"revtbl", W::Skipped, R::Destination},
    {"rsidtbl", W::Skipped, R::Destination}, {"filetbl", W::Skipped, R::Destination},
    {"pgdsctbl", W::Skipped, R::Destination}, {"xe", W::Skipped, R::Destination},
    {"tc", W::Skipped, R::Destination}, {"txe", W::Skipped, R::Destination},
    {"template", W::Skipped, R::Destination}, {"atnid", W::Skipped, R::Destination},
    {"atnauthor", W::Skipped, R::Destination}, {"private", W::Skipped, R::Destination},
    {"comment", W::Skipped, R::Destination}, {"doccomm", W::Skipped, R::Destination},
    {"author", W::Skipped, R::Destination}, {"operator", W::Skipped, R::Destination},
    {"title", W::Skipped, R::Destination}, {"subject", W::Skipped, R::Destination},
    {"keywords", W::Skipped, R::Destination}, {"pnseclvl", W::Skipped, R::Destination},
    {"fldtype", W::Skipped, R::Destination}, {"mmathPr", W::Skipped, R::Destination},
    {"themedata", W::Skipped, R::Destination},
    {"colorschememapping", W::Skipped, R::Destination},
    {"latentstyles", W::Skipped, R::Destination}, {"datastore", W::Skipped, R::Destination},
    {"xmlnstbl", W::Skipped, R::Destination}, {"bkmkstart", W::Skipped, R::Destination},
    {"bkmkend", W::Skipped, R::Destination}, {"shpinst", W::Skipped, R::Destination},
    {"background", W::Skipped, R::Destination}, {"objalias", W::Skipped, R::Destination},
    {"objsect", W::Skipped, R::Destination}, {"objtime", W::Skipped, R::Destination},
    {"objname", W::Skipped, R::Destination}, {"userprops", W::Skipped, R::Destination},
    {"docvar", W::Skipped, R::Destination}, {"generator", W::Skipped, R::Destination},
    {"ftnsep", W::Skipped, R::Destination}, {"ftnsepc", W::Skipped, R::Destination},
    {"ftncn", W::Skipped, R::Destination}, {"aftnsep", W::Skipped, R::Destination},
    {"aftnsepc", W::Skipped, R::Destination}, {"aftncn", W::Skipped, R::Destination},
    {"listpicture", W::Skipped, R::Destination},
    {"wgrffmtfilter", W::Skipped, R::Destination}, {"blipuid", W::Skipped, R::Destination},
    {"picprop", W::Skipped, R::Destination}, {"defchp", W::Skipped, R::Destination},
    {"defpap", W::Skipped, R::Destination},
    // Text for readers that lack a feature, and list definitions outside their tables.
    {"nonesttables", W::Skipped, R::Destination}, {"list", W::Skipped, R::Destination},
    {"listoverride", W::Skipped, R::Destination}, {"listlevel", W::Skipped, R::Destination},
    {"leveltext", W::Skipped, R::Destination}, {"levelnumbers", W::Skipped, R::Destination},
    {"listname", W::Skipped, R::Destination},
};
// clang-format on

// An open-addressing hash table from word to keyword. With about a third of the
// slots used, a word is found (or found missing) in one or two probes; a slot
// holds an index into kKeywords plus one, 0 when empty.
constexpr std::size_t kSlots = 512;
// Each slot stores a keyword index plus one in a byte, so the list must stay under 255 entries.
// Keeping the table at most half full guarantees an empty slot, and that empty slot is what ends
// the unbounded probe loops below.
static_assert(std::size(kKeywords) < 255 && std::size(kKeywords) * 2 < kSlots);

// The mask keeps only the low 9 bits, so the high bits are folded in first. For hash 0x18000, the
// mask alone gives slot 0; with the fold it gives 0x18000 ^ 3, masked to slot 3. The mask only
// works because kSlots is a power of two.
constexpr std::size_t Slot(std::uint32_t hash) {
  return (hash ^ (hash >> 15)) & (kSlots - 1);
}

// A byte-for-byte comparison, so "B" and "b" are different words; it is usable in the constant
// evaluation of kTable.
constexpr bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Building the table at compile time also proves that no word is listed twice.
constexpr auto kTable = [] {
  // Zero-initialised: every slot starts empty.
  std::array<std::uint8_t, kSlots> slots{};
  for (std::size_t k = 0; k < std::size(kKeywords); ++k) {
    // Both the build and RtfLookUpKeyword start from the same slot for a word, so a lookup
    // retraces the same probe chain.
    std::size_t i = Slot(RtfKeywordHash(kKeywords[k].Word));
    // Linear probing wraps from the last slot to slot 0. A throw reached during constant
    // evaluation makes kTable ill-formed, so a duplicate word stops the build.
    for (; slots[i] != 0; i = (i + 1) & (kSlots - 1))
      if (SameWord(kKeywords[slots[i] - 1].Word, kKeywords[k].Word))
        throw "a control word is listed twice";
    // Stored as k + 1 so that keyword 0 is not mistaken for an empty slot.
    slots[i] = static_cast<std::uint8_t>(k + 1);
  }
  return slots;
}();

} // namespace

// pos is just inside an already open group, which is why level starts at 1. For "{\b x}" with pos
// 1, the scan steps over "\b", finds "}" at 5 and returns 6.
std::size_t RtfGroupEnd(std::string_view in, std::size_t pos) {
  std::size_t level = 1;
  const char *p = in.data() + pos;
  const char *end = in.data() + in.size();
  while (p < end) {
    // Hex data of pictures is most of what gets skipped: look only for the three
    // bytes that matter.
    const char *hit = p;
    // Any byte other than a brace or backslash cannot change the nesting, so whole runs are passed
    // over in one tight loop.
    while (hit < end && *hit != '{' && *hit != '}' && *hit != '\\')
      ++hit;
    // There is no brace or backslash left, so the group is never closed and the function returns
    // npos.
    if (hit >= end) break;
    p = hit + 1;
    if (*hit == '{') {
      ++level;
    } else if (*hit == '}') {
      // Only the brace that matches the open group ends the scan; inner groups raise and lower
      // level on the way.
      if (--level == 0) return static_cast<std::size_t>(p - in.data());
    } else if (p < end) {
      // Four bytes are needed to see "bin" and a digit. "\binary" or a bare "\bin" fall to the
      // else branch as ordinary letters.
      if (end - p > 3 && p[0] == 'b' && p[1] == 'i' && p[2] == 'n' && RtfIsDigit(p[3])) {
        // The count is read as a control word's number is: ten digits at most.
        p += 3;
        std::size_t count = 0;
        int digits = 0;
        while (p < end && RtfIsDigit(*p)) {
          // Digits past the tenth are consumed but not added.
          if (digits++ < 10) count = count * 10 + static_cast<std::size_t>(*p - '0');
          ++p;
        }
        // The same clamp as RtfReadWord applies, so both count the same number of data bytes.
        count = std::min<std::size_t>(count, 2147483647);
        // A single space delimits the number and is not data.
        if (p < end && *p == ' ') ++p;
        // The data bytes are jumped over, so braces and backslashes inside the data never count.
        // The cap keeps p from passing end on a cut-off count.
        p += std::min<std::size_t>(count, static_cast<std::size_t>(end - p));
      } else {
        // Stepping over the byte after the backslash is what keeps "\{", "\}" and "\\" from
        // counting. The remaining letters of a word are then scanned as plain bytes.
        ++p; // an escaped brace or backslash, or the first letter of a word
      }
    }
  }
  return std::string_view::npos;
}

// Returns in.size() when nothing but blanks remains.
std::size_t RtfSkipBlanks(std::string_view in, std::size_t pos) {
  while (pos < in.size() &&
         (in[pos] == ' ' || in[pos] == '\t' || in[pos] == '\r' || in[pos] == '\n'))
    ++pos;
  return pos;
}

std::size_t RtfAlternativeEnd(std::string_view in, std::size_t pos) {
  std::size_t open = pos;
  while (open < in.size() && (in[open] == '\r' || in[open] == '\n'))
    ++open;
  // With no group following, pos is returned unchanged and the caller reads on from there.
  if (open >= in.size() || in[open] != '{') return pos;
  // Passing open + 1 meets RtfGroupEnd's rule that pos is just after the "{".
  const std::size_t end = RtfGroupEnd(in, open + 1);
  // A cut-off alternative group swallows the rest of the input.
  return end == std::string_view::npos ? in.size() : end;
}

// hash must be RtfKeywordHash(word). A different hash starts the probe at the wrong slot and can
// miss a listed word.
const TRtfKeyword &RtfLookUpKeyword(std::string_view word, std::uint32_t hash) {
  // Default members give Id Unknown, Role None, an empty Word and Char 0.
  static constexpr TRtfKeyword kUnknown{};
  // The probe follows the same chain the build walked. It always reaches a matching word or an
  // empty slot, because the table is never full.
  for (std::size_t i = Slot(hash);; i = (i + 1) & (kSlots - 1)) {
    const std::uint8_t slot = kTable[i];
    // An empty slot ends the chain, so the word is not listed.
    if (slot == 0) return kUnknown;
    const TRtfKeyword &keyword = kKeywords[slot - 1];
    // Different words can share a starting slot, so the word itself is compared rather than
    // trusting the hash.
    if (SameWord(keyword.Word, word)) return keyword;
  }
}

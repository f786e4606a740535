// The RTF control words that the reader and the plain-text extractor know: each
// word once, with what it means for the text and the reader's own name for it,
// so that the two can never disagree on what a word does to the text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

// The reader's name of a word, named after the word itself. Skipped stands for the
// non-starred destinations whose content is never text, Special for the words that
// stand for one character (\bullet). The list reads better packed than one a line.
// clang-format off
enum class TRtfWord : std::uint8_t {
  Unknown, Skipped, Special,
  ansi, ansicpg, b, bin, blue, cb, cell, cf, colortbl, deff, deflang, dibitmap, dn, emfblip,
  cpg, f, fbidi, fcharset, fdecor, fi, field, fldinst, fldrslt, fmodern, fnil, fonttbl, fprq,
  froman, fs, fscript, fswiss, ftech, green, highlight, i, jpegblip, li, line, listtext,
  mac, macpict, nestcell, nestrow, nesttableprops, nosupersub, objclass, objdata, object, objh, objw, page, par,
  pard, pc, pca, pich, pichgoal, picscalex, picscaley, pict, picw, picwgoal, plain, pmmetafile,
  pn, pndec, pnf, pngblip, pnindent, pnlcltr, pnlcrm, pnlvl, pnlvlblt, pnlvlbody, pnstart,
  pntext, pntxta, pntxtb, pnucltr, pnucrm, protect, qc, qj, ql, qr, red, result, ri, row,
  sa, sb, sect, shppict, sl, slmult, strike, striked, sub, super, tab, tb, tqc, tqdec, tqr,
  tx, u, uc, ud, ul, ulc, ulnone, up, upr, wbitmap, wmetafile
};
// clang-format on

// What a word does to the plain text of a document.
enum class TRtfTextRole : std::uint8_t {
  None,        // formatting, or a word nobody knows: no text
  Destination, // opens a group whose content is never text, skipped whole
  NumberText,  // \pntext, \listtext: a list number written out as text
  ListFormat,  // \pn: the list format of the paragraph around it
  ListStyle,   // inside \pn: a word that gives the list a numbering style
  Group,       // \field, \fldrslt, \object, \shppict, \ud, \nesttableprops: a group
               // that may hold text or a picture, read even when starred
  Alternative, // \upr: its first group is for readers without \uN and is skipped, the
               // {\*\ud ...} after it is read
  Paragraph,   // ends a paragraph: \par, \sect, \page, \row, \nestrow
  Line,        // a line break inside the paragraph
  Tab,         // \tab, \cell, \nestcell
  Character,   // one character, TRtfKeyword::Char
  Unicode,     // \uN
  UnicodeSkip, // \ucN: fallback characters after each \uN
  Binary,      // \binN: N bytes of data follow, never text
};

struct TRtfKeyword {
  std::string_view Word;
  TRtfWord Id = TRtfWord::Unknown;
  TRtfTextRole Role = TRtfTextRole::None;
  std::uint32_t Char = 0; // the character of a TRtfTextRole::Character word
};

// FNV-1a over the letters of a word, taken step by step while a tokenizer reads
// them, so that looking the word up needs no second pass over it.
inline constexpr std::uint32_t kRtfKeywordHashStart = 2166136261u;
constexpr std::uint32_t RtfKeywordHashStep(std::uint32_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 16777619u;
}
constexpr std::uint32_t RtfKeywordHash(std::string_view word) {
  std::uint32_t hash = kRtfKeywordHashStart;
  for (const char c : word)
    hash = RtfKeywordHashStep(hash, c);
  return hash;
}

// The keyword of a word whose RtfKeywordHash is hash; an unknown word gives a
// keyword with Id Unknown and Role None. Words are case-sensitive, as in RTF.
const TRtfKeyword &RtfLookUpKeyword(std::string_view word, std::uint32_t hash);
inline const TRtfKeyword &RtfLookUpKeyword(std::string_view word) {
  return RtfLookUpKeyword(word, RtfKeywordHash(word));
}

// A control word as it stands in the input.
struct TRtfWordToken {
  std::string_view Word;  // its letters, at most 32 (the rest of a longer word is dropped)
  std::uint32_t Hash = 0; // RtfKeywordHash(Word)
  bool HasParam = false;
  long long Value = 0; // the number, clamped to +-2147483647; 0 without one
};

constexpr bool RtfIsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool RtfIsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the control word whose first letter is at in[pos]; pos moves past its
// letters, its number (ten digits count, more are read and dropped) and the
// space that ends it. Inline: every word of a document passes here.
[[gnu::always_inline]] inline TRtfWordToken RtfReadWord(std::string_view in, std::size_t &pos) {
  TRtfWordToken token;
  const std::size_t start = pos;
  std::uint32_t hash = kRtfKeywordHashStart;
  while (pos < in.size() && RtfIsLetter(in[pos]) && pos - start < 32)
    hash = RtfKeywordHashStep(hash, in[pos++]);
  token.Word = in.substr(start, pos - start);
  token.Hash = hash;
  while (pos < in.size() && RtfIsLetter(in[pos]))
    ++pos;
  bool negative = false;
  if (pos + 1 < in.size() && in[pos] == '-' && RtfIsDigit(in[pos + 1])) {
    negative = true;
    ++pos;
  }
  long long value = 0;
  int digits = 0;
  while (pos < in.size() && RtfIsDigit(in[pos])) {
    if (digits++ < 10) value = value * 10 + (in[pos] - '0');
    ++pos;
  }
  if (pos < in.size() && in[pos] == ' ') ++pos;
  token.HasParam = digits > 0;
  token.Value = std::clamp<long long>(negative ? -value : value, -2147483647LL, 2147483647LL);
  return token;
}

// The position just after the "}" that closes the group open at in[pos], \binN
// data jumped; npos when the input ends first.
std::size_t RtfGroupEnd(std::string_view in, std::size_t pos);

// The first position from pos on that is not a space, tab or line end.
std::size_t RtfSkipBlanks(std::string_view in, std::size_t pos);

// The position just after the "{" that opens a document (IsRtf true): the first
// byte after white space.
inline std::size_t RtfDocumentStart(std::string_view in) {
  return RtfSkipBlanks(in, 0) + 1;
}

// Where reading goes on after \upr whose word ends at in[pos]: after the group that
// follows it (only line ends between), the text for readers without \uN; pos
// when no group follows; in.size() when that group is cut off.
std::size_t RtfAlternativeEnd(std::string_view in, std::size_t pos);

// The value of a hexadecimal digit, -1 for other characters.
constexpr int RtfHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether the "\*" whose backslash is at in[backslash] opens its group (only
// line breaks between it and the "{"), the one place where it marks the
// group's destination as one to skip when unknown. A "\*" elsewhere (after
// text or other words) marks nothing: the rest of its group stays.
inline bool RtfStarOpensGroup(std::string_view in, std::size_t backslash) {
  while (backslash > 0 && (in[backslash - 1] == '\r' || in[backslash - 1] == '\n'))
    --backslash;
  return backslash > 0 && in[backslash - 1] == '{';
}

// The RTF control words that the reader and the plain-text extractor know: each
// word once, with what it means for the text and the reader's own name for it,
// so that the two can never disagree on what a word does to the text.
#pragma once

#include <cstdint>
#include <string_view>

// The reader's name of a word, named after the word itself. Skipped stands for the
// non-starred destinations whose content is never text, Special for the words that
// stand for one character (\bullet). The list reads better packed than one a line.
// clang-format off
enum class TRtfWord : std::uint8_t {
  Unknown, Skipped, Special,
  ansicpg, b, bin, blue, cb, cell, cf, colortbl, deff, deflang, dibitmap, dn, emfblip,
  f, fbidi, fcharset, fdecor, fi, field, fldinst, fldrslt, fmodern, fnil, fonttbl, fprq,
  froman, fs, fscript, fswiss, ftech, green, highlight, i, jpegblip, li, line, listtext,
  macpict, nestcell, nestrow, nosupersub, objclass, objdata, object, objh, objw, page, par,
  pard, pich, pichgoal, picscalex, picscaley, pict, picw, picwgoal, plain, pmmetafile,
  pn, pndec, pnf, pngblip, pnindent, pnlcltr, pnlcrm, pnlvl, pnlvlblt, pnlvlbody, pnstart,
  pntext, pntxta, pntxtb, pnucltr, pnucrm, protect, qc, qj, ql, qr, red, result, ri, row,
  sa, sb, sect, shppict, sl, slmult, strike, striked, sub, super, tab, tb, tqc, tqdec, tqr,
  tx, u, uc, ul, ulc, ulnone, up, wbitmap, wmetafile
};
// clang-format on

// What a word does to the plain text of a document.
enum class TRtfTextRole : std::uint8_t {
  None,        // formatting, or a word nobody knows: no text
  Destination, // opens a group whose content is never text, skipped whole
  NumberText,  // \pntext, \listtext: a list number written out as text
  ListFormat,  // \pn: the list format of the paragraph around it
  ListStyle,   // inside \pn: a word that gives the list a numbering style
  Group,       // \field, \fldrslt, \object, \shppict: a group that may hold text or a
               // picture, read even when starred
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

// Whether the "\*" whose backslash is at in[backslash] opens its group (only
// line breaks between it and the "{"), the one place where it marks the
// group's destination as one to skip when unknown. A "\*" elsewhere (after
// text or other words) marks nothing: the rest of its group stays.
inline bool RtfStarOpensGroup(std::string_view in, std::size_t backslash) {
  while (backslash > 0 && (in[backslash - 1] == '\r' || in[backslash - 1] == '\n'))
    --backslash;
  return backslash > 0 && in[backslash - 1] == '{';
}

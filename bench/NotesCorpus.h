// The entries the benchmarks write: notes of RTF as the rich edit control
// writes it, with formatting runs, words split by formatting, accents as
// \'hh, characters beyond Windows-1252 as \uN and now and then a picture;
// and diary days of the same text. Deterministic for a seed.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace qvbench {

inline const char *const kWords[] = {
    "the",      "and",     "meeting",  "budget",  "notes",   "project",     "call",    "tomorrow",
    "family",   "dinner",  "garden",   "invoice", "travel",  "report",      "review",  "birthday",
    "doctor",   "school",  "weekend",  "letter",  "phone",   "address",     "street",  "office",
    "with",     "for",     "about",    "after",   "before",  "appointment", "holiday", "friends",
    "shopping", "monday",  "friday",   "quarter", "summary", "plans",       "ticket",  "train",
    "morning",  "evening", "a",        "to",      "of",      "in",          "we",      "it",
    "is",       "was",     "remember", "send",    "buy",     "pay",         "visit",   "ask"};
// Windows-1252 letters as the rich edit control writes them, and others as \uN.
inline const char *const kAccented[] = {"caf\\'e9",
                                        "Z\\'fcrich",
                                        "na\\'efve",
                                        "cr\\'e8me br\\'fbl\\'e9e",
                                        "\\'e9t\\'e9",
                                        "M\\'fcller",
                                        "\\'c9cole",
                                        "fa\\'e7ade",
                                        "\\'8akoda",
                                        "\\'9cuvre",
                                        "S\\'e3o",
                                        "caf\\u233?",
                                        "\\u1052?\\u1086?\\u1089?\\u1082?\\u1074?\\u1072?",
                                        "\\u945?\\u952?\\u942?\\u957?\\u945?",
                                        "\\u8364? 20"};

inline const char *const kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 "
    "Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}{\\f2\\fmodern\\fcharset0 Courier "
    "New;}}\r\n{\\colortbl "
    ";\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}"
    "\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";

inline std::string Word(std::mt19937 &rng) {
  const unsigned pick = rng() % 100;
  if (pick < 6) return kAccented[rng() % std::size(kAccented)];
  std::string w = kWords[rng() % std::size(kWords)];
  switch (rng() % 16) {
  case 0:
    return "{\\b " + w + "}";
  case 1:
    return "\\i " + w + "\\i0{}";
  case 2:
    return "{\\cf" + std::to_string(1 + rng() % 3) + " " + w + "}";
  case 3: // a word split by formatting, as bolding its first letters makes it
    return w.size() > 3 ? "{\\b " + w.substr(0, 2) + "}" + w.substr(2) : w;
  case 4:
    w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
  default:
    return w;
  }
}

inline std::string PictureHex(std::mt19937 &rng, std::size_t bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < bytes; ++i) {
    s += kHex[rng() % 16];
    s += kHex[rng() % 16];
    if (i % 64 == 63) s += "\r\n";
  }
  return s;
}

inline std::string EntryRtf(std::mt19937 &rng, int n) {
  std::string s = kHeader;
  s += "{\\b Note " + std::to_string(n) + "}\\par\r\n";
  const std::size_t target = 300 + rng() % 1000;
  while (s.size() < target) {
    const int words = 5 + static_cast<int>(rng() % 20);
    if (rng() % 12 == 0) s += "\\f" + std::to_string(rng() % 3) + " ";
    for (int i = 0; i < words; ++i) {
      s += Word(rng);
      s += i + 1 < words ? " " : ".";
    }
    s += rng() % 3 == 0 ? "\\par\r\n" : " ";
  }
  if (n % 100 == 0)
    s += "{\\pict\\pngblip\\picw64\\pich64\\picwgoal960\\pichgoal960\r\n" + PictureHex(rng, 8000) +
         "}\\par\r\n";
  return s + "\\par\r\n}";
}

// A diary day: a heading, paragraphs of 200 to 3,000 bytes of RTF in all, now
// and then a list of points; with pictureHex (the hex of a PNG file) the day
// holds that picture.
inline std::string DiaryRtf(std::mt19937 &rng, const std::string &heading,
                            const std::string &pictureHex = {}) {
  std::string s = kHeader;
  s += "{\\b\\fs24 " + heading + "}\\par\r\n";
  const std::size_t target = s.size() + 200 + rng() % 2800;
  while (s.size() < target) {
    if (rng() % 8 == 0) { // a point of a list
      s += "{\\pntext\\f0 \\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}"
           "\\fi-200\\li200 ";
    }
    const int words = 5 + static_cast<int>(rng() % 30);
    for (int i = 0; i < words; ++i) {
      s += Word(rng);
      s += i + 1 < words ? " " : ".";
    }
    s += "\\par\r\n\\pard ";
  }
  if (!pictureHex.empty())
    s += "{\\pict\\pngblip\\picw64\\pich48\\picwgoal960\\pichgoal720\r\n" + pictureHex +
         "}\\par\r\n";
  return s + "\\par\r\n}";
}

} // namespace qvbench

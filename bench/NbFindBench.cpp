// Find and export over 100,000 notes (about 100 MB of RTF with formatting runs,
// accents, characters beyond Windows-1252 and some pictures). Driven by
// find-export-vs-tools.sh, which times grep on the same entries' plain text in
// the same run:
//   --make DIR        writes DIR/notes.dat and DIR/plain.txt (each entry's
//                     UTF-8 plain text on one line, its line ends turned into CR)
//   --find DIR MODE TEXT THREADS
//                     prints "cold_ms soon_ms first_ms warm_ms prepare_ms
//                     adopt_ms matches": the best first find over freshly loaded
//                     entries that make their texts in it; the best find typed
//                     at once after loading, which helps the worker making the
//                     texts ahead and then takes them; the best first find after the
//                     texts were made ahead as the module makes them after a
//                     load; the best find after that; the making ahead (one
//                     thread, away from the window's) and the taking in
//   --export DIR      prints "extract_ms export_ms": the plain-text extraction of
//                     all entries and the export of all to one text file
#include "notebook/NbData.h"
#include "notebook/NbExport.h"
#include "notebook/NbFind.h"
#include "richedit/RtfPlainText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kEntries = 100000;

const char *const kWords[] = {
    "the",      "and",     "meeting",  "budget",  "notes",   "project",     "call",    "tomorrow",
    "family",   "dinner",  "garden",   "invoice", "travel",  "report",      "review",  "birthday",
    "doctor",   "school",  "weekend",  "letter",  "phone",   "address",     "street",  "office",
    "with",     "for",     "about",    "after",   "before",  "appointment", "holiday", "friends",
    "shopping", "monday",  "friday",   "quarter", "summary", "plans",       "ticket",  "train",
    "morning",  "evening", "a",        "to",      "of",      "in",          "we",      "it",
    "is",       "was",     "remember", "send",    "buy",     "pay",         "visit",   "ask"};
// Windows-1252 letters as the rich edit control writes them, and others as \uN.
const char *const kAccented[] = {"caf\\'e9",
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

const char *const kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 "
    "Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}{\\f2\\fmodern\\fcharset0 Courier "
    "New;}}\r\n{\\colortbl "
    ";\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}"
    "\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";

std::string Word(std::mt19937 &rng) {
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

std::string PictureHex(std::mt19937 &rng, std::size_t bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < bytes; ++i) {
    s += kHex[rng() % 16];
    s += kHex[rng() % 16];
    if (i % 64 == 63) s += "\r\n";
  }
  return s;
}

std::string EntryRtf(std::mt19937 &rng, int n) {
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

void FillNotes(TNbDataList &list) {
  std::mt19937 rng(11);
  for (int i = 1; i <= kEntries; ++i)
    list.PutEntry(std::to_string(i), "Note " + std::to_string(i), nbmKeep, 0, 0, EntryRtf(rng, i));
}

double Ms(const std::function<void()> &work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

std::vector<TNbObject *> AllEntries(const TNbDataList &list) {
  std::vector<TNbObject *> out;
  for (int i = 0; i < list.Folders(0).Count(); ++i)
    out.push_back(list.Folders(0).Items(i));
  return out;
}

int Make(const std::string &dir) {
  TNbDataList list;
  FillNotes(list);
  if (!list.SaveFolder(dir + "/notes.dat", {}, 0)) return 1;
  std::ofstream plain(dir + "/plain.txt", std::ios::binary);
  std::size_t rtfBytes = 0;
  for (const TNbObject *entry : AllEntries(list)) {
    rtfBytes += entry->Content.size();
    std::string text = RtfToPlainTextUtf8(entry->Content);
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\n' && i > 0 && text[i - 1] == '\r')) line += text[i];
    plain << line << '\n';
  }
  std::printf("%d %.1f\n", list.Folders(0).Count(), static_cast<double>(rtfBytes) / 1e6);
  return plain ? 0 : 1;
}

int Find(const std::string &dir, const std::string &modeName, const std::string &text,
         unsigned threads) {
  const TNbSearchKeywords mode = modeName == "all" ? nbsAll : modeName == "any" ? nbsAny : nbsExact;
  const TNbMatcher matcher(text, mode);
  double cold = 1e300, soon = 1e300, first = 1e300, warm = 1e300, prepare = 1e300, adopt = 1e300;
  std::size_t matches = 0;
  for (int run = 0; run < 3; ++run) {
    {
      TNbDataList list; // freshly loaded: no find text is kept yet
      list.LoadFolder(dir + "/notes.dat", 0);
      cold =
          std::min(cold, Ms([&] { matches = NbFindEntries(list, -1, matcher, threads).size(); }));
      if (run == 0)
        for (int i = 0; i < 5; ++i)
          warm = std::min(warm, Ms([&] { NbFindEntries(list, -1, matcher, threads); }));
    }
    // As the module does it: the texts made ahead after loading (on a worker
    // thread there), taken into the entries, then the user's first find.
    TNbDataList list;
    list.LoadFolder(dir + "/notes.dat", 0);
    TNbFindTextJob job(list);
    prepare = std::min(prepare, Ms([&] { job.Run(); }));
    adopt = std::min(adopt, Ms([&] { job.Adopt(list); }));
    std::size_t found = 0;
    first = std::min(first, Ms([&] { found = NbFindEntries(list, -1, matcher, threads).size(); }));
    if (found != matches) return 1;
    // A find typed the moment the entries are loaded: it helps the worker
    // make the texts, waits for it, takes them in and finds.
    TNbDataList fresh;
    fresh.LoadFolder(dir + "/notes.dat", 0);
    TNbFindTextJob early(fresh);
    std::thread worker([&early] { early.Run(); });
    soon = std::min(soon, Ms([&] {
                      early.Run();
                      worker.join();
                      early.Adopt(fresh);
                      found = NbFindEntries(fresh, -1, matcher, threads).size();
                    }));
    if (found != matches) return 1;
  }
  std::printf("%.1f %.1f %.1f %.1f %.1f %.1f %zu\n", cold, soon, first, warm, prepare, adopt,
              matches);
  return 0;
}

int Export(const std::string &dir) {
  TNbDataList list;
  list.LoadFolder(dir + "/notes.dat", 0);
  const std::vector<TNbObject *> entries = AllEntries(list);
  double extract = 1e300, exported = 1e300;
  for (int run = 0; run < 3; ++run) {
    extract = std::min(extract, Ms([&] {
                         std::size_t size = 0;
                         for (const TNbObject *entry : entries)
                           size += RtfToPlainText(entry->Content).size();
                         if (size == 0) std::puts("no text");
                       }));
    int written = 0;
    exported = std::min(
        exported, Ms([&] { written = NbExportEntries(entries, dir + "/all.txt", nbxTxtOne); }));
    if (written != 1) return 1;
  }
  std::printf("%.1f %.1f\n", extract, exported);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--make") == 0) return Make(argv[2]);
  if (argc == 6 && std::strcmp(argv[1], "--find") == 0)
    return Find(argv[2], argv[3], argv[4], static_cast<unsigned>(std::atoi(argv[5])));
  if (argc == 3 && std::strcmp(argv[1], "--export") == 0) return Export(argv[2]);
  std::fputs(
      "usage: find_bench --make DIR | --find DIR exact|all|any TEXT THREADS | --export DIR\n",
      stderr);
  return 2;
}

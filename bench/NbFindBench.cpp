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

#include "bench/NotesCorpus.h"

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
using namespace qvbench;

constexpr int kEntries = 100000;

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

// A notebook section with ten years of heavy use, 100,000 entries: listing
// them all and switching from one entry to another.
#include "bench/QtBenchMain.h"
#include "notebook/qt/NbModule.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVCtrl.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextCursor>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kEntries = 100000;

// An ordinary entry: a few formatted paragraphs, about 1 KB of RTF.
std::string EntryRtf(int i) {
  std::string s = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                  "{\\colortbl ;\\red0\\green0\\blue255;}\\pard\\f0\\fs20 Entry " +
                  std::to_string(i) + " title\\par ";
  for (int p = 0; p < 8; ++p)
    s += "Some \\b bold\\b0  and \\cf1 blue\\cf0  words, caf\\'e9 and na\\'efve, line " +
         std::to_string(p) + ".\\par ";
  return s + "}";
}

// A data file of the entries, made once per run in the temporary folder.
const std::string &DataFile() {
  static const std::string path = [] {
    const std::string file =
        (std::filesystem::temp_directory_path() / "qv-nbmodule-bench.dat").string();
    TNbDataList list;
    for (int i = 1; i <= kEntries; ++i)
      list.PutEntry(std::to_string(i), "Entry " + std::to_string(i) + " title", nbmReplace, 0, 0,
                    EntryRtf(i));
    list.SaveFolder(file, {}, 0);
    return file;
  }();
  return path;
}

struct TSection {
  TQVRichEditOLE editor;
  TQVListBox list;
  QLineEdit search;
  TNbModule module;
  explicit TSection(TQVSortStyle style) {
    editor.resize(600, 400);
    module.TitleFormat = "t";
    module.SetNbEdit(&editor);
    module.SetSearchBox(&list);
    module.SearchEdit = &search;
    list.SetSortStyle(style);
    module.LoadFromFile(DataFile());
  }
};

void ListAll(benchmark::State &state, TQVSortStyle style) {
  TSection s(style);
  for (auto _ : state)
    s.module.ListAll();
  state.counters["items"] = s.list.count();
}
void BM_ListAll100kUnsorted(benchmark::State &state) {
  ListAll(state, TQVSortStyle::soNone);
}
void BM_ListAll100kByTitle(benchmark::State &state) {
  ListAll(state, TQVSortStyle::soAscending);
}
void BM_ListAll100kByDiaryDay(benchmark::State &state) {
  ListAll(state, TQVSortStyle::soDiaryDescending);
}
BENCHMARK(BM_ListAll100kUnsorted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAll100kByTitle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAll100kByDiaryDay)->Unit(benchmark::kMillisecond);

// Switching between two entries as a click on the list does, with the shown
// entry edited each time so that it is stored before the switch.
void BM_SwitchEditedEntry100k(benchmark::State &state) {
  TSection s(TQVSortStyle::soAscending);
  const int rows[2] = {s.list.count() / 3, 2 * s.list.count() / 3};
  int k = 0;
  for (auto _ : state) {
    s.editor.textCursor().insertText("x");
    s.list.setCurrentRow(rows[k++ & 1]);
  }
}
BENCHMARK(BM_SwitchEditedEntry100k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunQtBenchmarks(argc, argv, [] { std::filesystem::remove(DataFile()); });
}

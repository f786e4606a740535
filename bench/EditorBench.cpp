// Loading a 1 MB entry into the rich-text editor and writing it out again.
#include "bench/QtBenchMain.h"
#include "richedit/RtfReader.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "richedit/qt/RtfTextDocument.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <string>

namespace {

// About 1 MB of formatted RTF as the editor writes it: paragraphs with bold,
// italic and coloured runs, and with addressEvery > 0 a web address in every
// addressEvery-th paragraph (each becomes a detected link).
std::string FormattedEntry(int addressEvery) {
  std::string s =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 "
      "Arial;}}{\\colortbl ;\\red0\\green0\\blue255;}\\viewkind4\\uc1\\pard\\f0\\fs20 ";
  for (int i = 0; s.size() < (1u << 20); ++i) {
    s += "Entry line " + std::to_string(i) +
         " with \\b bold\\b0 , \\i italic\\i0  and \\cf1 blue\\cf0 "
         "words caf\\'e9 na\\'efve.";
    if (addressEvery > 0 && i % addressEvery == 0)
      s += " See www.example.org/page" + std::to_string(i) + " too.";
    s += "\\par\r\n";
  }
  return s + "}";
}

const std::string &OneMegabyteEntry() {
  static const std::string rtf = FormattedEntry(0);
  return rtf;
}

// Loads rtf into an editor of a book page's size (not a hidden widget's
// 100 x 30) again and again.
void LoadEntry(benchmark::State &state, const std::string &rtf) {
  TQVRichEditOLE editor;
  editor.resize(600, 400);
  for (auto _ : state) {
    editor.SetRichText(rtf);
    // The previous entry is taken apart when the window is idle again.
    state.PauseTiming();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}

void BM_EditorLoad1MB(benchmark::State &state) {
  LoadEntry(state, OneMegabyteEntry());
}
BENCHMARK(BM_EditorLoad1MB)->Unit(benchmark::kMillisecond);

// The same with an address in every 50th paragraph: links are found in one
// pass, not block by block against a laid-out document.
void BM_EditorLoad1MBWithAddresses(benchmark::State &state) {
  static const std::string rtf = FormattedEntry(50);
  LoadEntry(state, rtf);
}
BENCHMARK(BM_EditorLoad1MBWithAddresses)->Unit(benchmark::kMillisecond);

// The two halves of loading: reading the RTF, building the shown document.
void BM_ReadRtf1MB(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(ReadRtf(OneMegabyteEntry()).Paragraphs.size());
}
BENCHMARK(BM_ReadRtf1MB)->Unit(benchmark::kMillisecond);

void BM_BuildTextDocument1MB(benchmark::State &state) {
  const TRtfDocument rtf = ReadRtf(OneMegabyteEntry());
  for (auto _ : state) {
    QTextDocument document;
    RtfToTextDocument(rtf, document);
  }
}
BENCHMARK(BM_BuildTextDocument1MB)->Unit(benchmark::kMillisecond);

// A yardstick for this machine's speed at the moment: Qt alone putting the
// same paragraphs and runs into a QTextDocument with a cursor, alternating
// two formats, and nothing else (no fonts, colours, lists, links, layout).
// On this shared VM the same binary's times swing by a third from one hour
// to the next; the load's ratio to this floor does not.
void BM_QtFloor1MB(benchmark::State &state) {
  const TRtfDocument rtf = ReadRtf(OneMegabyteEntry());
  QTextCharFormat formats[2];
  formats[1].setFontWeight(QFont::Bold);
  for (auto _ : state) {
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (std::size_t p = 0; p < rtf.Paragraphs.size(); ++p) {
      if (p > 0) cursor.insertBlock();
      std::size_t k = 0;
      for (const TRtfRun &run : rtf.Paragraphs[p].Runs)
        cursor.insertText(
            QString::fromUtf8(run.Text.data(), static_cast<qsizetype>(run.Text.size())),
            formats[k++ & 1]);
    }
    cursor.endEditBlock();
  }
}
BENCHMARK(BM_QtFloor1MB)->Unit(benchmark::kMillisecond);

void BM_EditorSave1MB(benchmark::State &state) {
  TQVRichEditOLE editor;
  editor.SetRichText(OneMegabyteEntry());
  std::size_t size = 0;
  for (auto _ : state)
    size = editor.GetRichText().size();
  state.counters["rtf_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EditorSave1MB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunQtBenchmarks(argc, argv);
}

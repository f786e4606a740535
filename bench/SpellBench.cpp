// Live spelling in a 1 MB entry: a keystroke, and opening the entry, each
// with live spelling on against the same with it off (goal: a keystroke
// under 16 ms, a frame at 60 Hz); and checking every word of 1 MB of text
// through the session against Hunspell word by word. The text is made of the
// installed en_US dictionary's own words, every 40th with two letters swapped.
#include "bench/QtBenchMain.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "spell/SpellChecker.h"
#include "spell/SpellService.h"
#include "spell/SpellWords.h"
#include "spell/qt/LiveSpelling.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

const char kAff[] = "/usr/share/hunspell/en_US.aff";
const char kDic[] = "/usr/share/hunspell/en_US.dic";

TSpellOptions EnglishOptions() {
  return TSpellOptions{{{"/usr/share/hunspell/"}, {"/usr/share/mythes/"}}, "en_US", ""};
}

// The dictionary's plain lower-case words, in its order.
std::vector<std::string> DictionaryWords() {
  std::vector<std::string> words;
  std::ifstream dic(kDic);
  std::string line;
  std::getline(dic, line); // the count
  while (std::getline(dic, line)) {
    const std::string word = line.substr(0, line.find('/'));
    if (word.size() < 2 || word.size() > 12) continue;
    bool plain = true;
    for (const char c : word)
      plain = plain && c >= 'a' && c <= 'z';
    if (plain) words.push_back(word);
  }
  return words;
}

// About 1 MB of paragraphs of 60 words; with rtf, as RTF with a bold word
// now and then, else as plain text.
const std::string &OneMegabyte(bool rtf) {
  static const auto make = [](bool asRtf) {
    const std::vector<std::string> words = DictionaryWords();
    std::string s = asRtf ? "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                            "\\pard\\f0\\fs20 "
                          : "";
    unsigned seed = 12345;
    for (int i = 0; !words.empty() && s.size() < (1u << 20); ++i) {
      seed = seed * 1103515245u + 12345u;
      std::string word = words[(seed >> 8) % words.size()];
      if (i % 40 == 39) std::swap(word[0], word[1]); // a typo
      if (asRtf && i % 25 == 0) word = "\\b " + word + "\\b0";
      s += word;
      s += i % 60 == 59 ? (asRtf ? "\\par\r\n" : "\n") : " ";
    }
    return asRtf ? s + "}" : s;
  };
  static const std::string asRtf = make(true), asPlain = make(false);
  return rtf ? asRtf : asPlain;
}

// An editor of a book page's size, shown, with the 1 MB entry.
struct TBenchEditor {
  TSpellService spelling{EnglishOptions()};
  TQVRichEditOLE editor;
  explicit TBenchEditor(bool live) {
    editor.resize(600, 400);
    editor.show();
    ApplyLiveSpelling(editor, &spelling, live);
    editor.SetRichText(OneMegabyte(true));
    Settle();
  }
  void Settle() {
    const TLiveSpelling *live = LiveSpellingOf(editor);
    do
      QCoreApplication::processEvents();
    while (live && !live->Done());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

bool Available(benchmark::State &state) {
  if (std::ifstream(kDic) && std::ifstream(kAff)) return true;
  state.SkipWithError("the en_US dictionary is not installed (hunspell-en-us)");
  return false;
}

// One keystroke at the end of a paragraph at the start, in the middle or at
// the end of the entry (the argument, in percent), shown there, and the
// events it causes (live spelling's check of the text in view, the paint)
// handled. Qt lays out again every paragraph after the one typed in, so a
// keystroke near the start costs more with or without spelling.
void Keystroke(benchmark::State &state, bool live) {
  if (!Available(state)) return;
  TBenchEditor e(live);
  QTextCursor place(e.editor.document());
  place.setPosition(
      int(std::int64_t(e.editor.document()->characterCount() - 1) * state.range(0) / 100));
  place.movePosition(QTextCursor::EndOfBlock);
  e.editor.setTextCursor(place);
  e.editor.ensureCursorVisible();
  QApplication::setActiveWindow(&e.editor);
  e.editor.setFocus();
  e.Settle();
  // A misspelt word typed and ended, letter by letter, then taken back with
  // Backspace: the entry and its marks stay the same from round to round.
  const int keys[] = {Qt::Key_W,         Qt::Key_R,         Qt::Key_O,         Qt::Key_D,
                      Qt::Key_Space,     Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace,
                      Qt::Key_Backspace, Qt::Key_Backspace};
  std::size_t i = 0;
  for (auto _ : state) {
    const int key = keys[i++ % std::size(keys)];
    const QString text = key == Qt::Key_Backspace ? QString()
                         : key == Qt::Key_Space   ? QStringLiteral(" ")
                                                  : QString(QChar(u'a' + (key - Qt::Key_A)));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&e.editor, &press);
    QApplication::sendEvent(&e.editor, &release);
    e.Settle();
  }
  state.counters["marks_in_view"] = double(e.editor.extraSelections().size());
}

void BM_Keystroke1MBLiveSpelling(benchmark::State &state) {
  Keystroke(state, true);
}
BENCHMARK(BM_Keystroke1MBLiveSpelling)
    ->Arg(0)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Keystroke1MBNoSpelling(benchmark::State &state) {
  Keystroke(state, false);
}
BENCHMARK(BM_Keystroke1MBNoSpelling)
    ->Arg(0)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Opening the entry in the shown editor until the window is idle again (the
// words in view checked, painted).
void Open(benchmark::State &state, bool live) {
  if (!Available(state)) return;
  TBenchEditor e(live);
  for (auto _ : state) {
    e.editor.SetRichText(OneMegabyte(true));
    e.Settle();
  }
  state.counters["marks_in_view"] = double(e.editor.extraSelections().size());
}

void BM_Open1MBLiveSpelling(benchmark::State &state) {
  Open(state, true);
}
BENCHMARK(BM_Open1MBLiveSpelling)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Open1MBNoSpelling(benchmark::State &state) {
  Open(state, false);
}
BENCHMARK(BM_Open1MBNoSpelling)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every word of 1 MB of text through the session (split, cached verdicts):
// what a whole-entry check costs, as the spelling dialog's run to the end.
void BM_CheckAllWords1MB(benchmark::State &state) {
  if (!Available(state)) return;
  TSpellService spelling(EnglishOptions());
  const QString text = QString::fromStdString(OneMegabyte(false));
  const std::u16string_view view(reinterpret_cast<const char16_t *>(text.utf16()),
                                 std::size_t(text.size()));
  std::size_t words = 0, misspelt = 0;
  for (auto _ : state) {
    words = misspelt = 0;
    for (const TSpellWord &w : SplitWords(view)) {
      ++words;
      misspelt += spelling.IsCorrect(view.substr(w.Start, w.Length)) ? 0 : 1;
    }
  }
  state.counters["words"] = double(words);
  state.counters["misspelt"] = double(misspelt);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()) * 2);
}
BENCHMARK(BM_CheckAllWords1MB)->Unit(benchmark::kMillisecond);

// The yardstick: the same words, already split, each given to Hunspell.
void BM_HunspellEachWord1MB(benchmark::State &state) {
  if (!Available(state)) return;
  TSpellChecker checker(kAff, kDic);
  const QString text = QString::fromStdString(OneMegabyte(false));
  const std::u16string_view view(reinterpret_cast<const char16_t *>(text.utf16()),
                                 std::size_t(text.size()));
  const std::vector<TSpellWord> split = SplitWords(view);
  for (auto _ : state)
    for (const TSpellWord &w : split)
      benchmark::DoNotOptimize(checker.Check(view.substr(w.Start, w.Length)));
  state.counters["words"] = double(split.size());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()) * 2);
}
BENCHMARK(BM_HunspellEachWord1MB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunQtBenchmarks(argc, argv);
}

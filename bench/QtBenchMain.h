// The main function of a benchmark of widgets: the offscreen platform and a
// QApplication around Google Benchmark's run.
#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

// Runs the benchmarks; then, when given, atExit (for files the run made).
inline int RunQtBenchmarks(int argc, char **argv, void (*atExit)() = nullptr) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (atExit) atExit();
  return 0;
}

// The benchmarks' main: Google Benchmark's own, after the game's init.
#include <benchmark/benchmark.h>

#include "game/app/GameInit.h"

int main(int argc, char** argv) {
  InitGame();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// A run as the player sees it, against the empty window at the same size: the real executable on
// SDL's offscreen driver, paced as it paces itself (60 frames a second, each shown on its
// deadline), plays a level for eight seconds from the menu's play, and its --stats report gives
// the figures; the empty window (bench/support/empty_window.cpp) runs as long, just before it, so
// the two share the machine's load. Each repetition is one such pair; the rows and their
// aggregates give the ranges. It fails nothing.
//
//   cpu_ratio      processor seconds a second of play over the empty window's (every thread)
//   first_ratio    when the first frame was presented, over the empty window's
//   p95_ms, max_ms the interval between swaps from the first interactive frame on, and how many
//   over33         were longer than 33 ms
//   overdraw       the opaque pass's samples a pixel of the scene (median over the frames)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/child.h"
#include "engine/prefs/pref_store.h"
#include "game/session/PrefStoreExt.h"
#include "game/session/UserData.h"

namespace {

void BM_PlayOverEmptyWindow(benchmark::State& state) {
  const std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
  const int level = int(state.range(2));
  for (auto _ : state) {
    const std::string empty =
        axbench::run(std::string("SDL_VIDEODRIVER=offscreen ") + AX_EMPTY_WINDOW_EXE + " " + size + " 10");
    axbench::TempDir dir;
    {
      // The level to play, on a data folder of its own.
      ax::PrefStore store((dir.path / "data").string());
      UserData d;
      d.level = level;
      store.setString(PrefStoreExt::DATA_KEY, d.ToJson());
      store.flush();
    }
    const std::string script =
        dir.script("play.txt", {"wait state INGAME timeout 300", "wait until Transition gone", "wait 8", "quit"});
    const std::string game =
        axbench::run(std::string("SDL_VIDEODRIVER=offscreen ") + AX_AXEWAY_EXE + " --assets " + AX_ASSETS_DIR +
                     " --window " + size + " --start-run --stats --seed 1 --ads none --seconds 600 --data-dir " +
                     (dir.path / "data").string() + " --script " + script);
    const double emptyCpu = axbench::after(empty, "processor "), gameCpu = axbench::after(game, "  processor ");
    const double emptyFirst = axbench::after(empty, "first frame presented "),
                 gameFirst = axbench::after(game, "first frame presented ");
    const std::vector<double> interval = axbench::row(game, "interval, interactive");
    if (!(gameCpu > 0) || interval.size() < 8) {
      state.SkipWithError("the game printed no frame statistics");
      return;
    }
    state.counters["cpu_ratio"] = gameCpu / emptyCpu;
    state.counters["game_cpu"] = gameCpu;
    state.counters["empty_cpu"] = emptyCpu;
    state.counters["first_ratio"] = gameFirst / emptyFirst;
    state.counters["first_s"] = gameFirst;
    state.counters["p95_ms"] = interval[2];
    state.counters["max_ms"] = interval[4];
    state.counters["over33"] = interval[6];
    state.counters["overdraw"] = axbench::after(game, "\noverdraw ");
    state.counters["empty_p95_ms"] = axbench::after(empty, "interval p95 ");
  }
}
BENCHMARK(BM_PlayOverEmptyWindow)
    ->ArgNames({"w", "h", "level"})
    ->Args({1080, 1920, 1})
    ->Args({1080, 1920, 20})
    ->Args({540, 960, 1})
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kSecond);

}  // namespace

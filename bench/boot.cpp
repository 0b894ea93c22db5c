// The boot, from the start to the main menu's first interactive frame. Its own waits are 1 s and
// 0.4 s of game time plus one fixed step (0.02 s) per loader step: fourteen screens, two fixed
// steps after the fetches, the sound preload (one step and nineteen clips) and the session
// preload (one step): 1.4 + 37 x 0.02 = 2.14 s, the floor every figure here is held against.
//
// Headless: the boot in this process on the manual clock (1/60 s a frame, as fast as the machine
// goes); "game_s" is the game clock at the menu, the time is the machine's. Windowed: the real
// executable on SDL's offscreen driver, timed by its own boot line from the process's start.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/world.h"
#include "game/app/Game.h"
#include "game/ui/UIManager.h"

namespace {

constexpr double kPartWaits = 1.4 + 37 * 0.02;

void BM_BootHeadless(benchmark::State& state) {
  ax::LogCapture quiet;
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  double game = 0;
  for (auto _ : state) {
    ax::PrefStore::main().deleteAll();  // a fresh profile each time, in memory
    ax::World world;
    GameOptions opt;
    opt.headless = true;
    if (!Game::BuildWorld(world, opt)) {
      state.SkipWithError("the main scene did not load");
      return;
    }
    if (!world.runUntil([] { return UIManager::Instance()->isFinishLoading; }, 600)) {
      state.SkipWithError("the boot never reached the menu");
      return;
    }
    game = ax::Time::unscaledTime();
  }
  state.counters["game_s"] = game;
  state.counters["part_waits_s"] = kPartWaits;
  state.counters["over_waits"] = game / kPartWaits - 1;
}
BENCHMARK(BM_BootHeadless)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BootWindowed(benchmark::State& state) {
  double game = 0;
  for (auto _ : state) {
    // A fresh data folder each time, gone afterwards.
    std::string dir = (std::filesystem::temp_directory_path() / "axeway-boot-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
      state.SkipWithError("no temporary data folder");
      return;
    }
    std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + AX_AXEWAY_EXE +
                      " --window 540x960 --seconds 3.5 --data-dir " + dir + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
      state.SkipWithError("the executable did not start");
      return;
    }
    double wall = -1;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
      double w = 0, g = 0;
      if (std::sscanf(line, "[info] boot: the menu takes touches %lf s after the process started (%lf s", &w, &g) ==
          2) {
        wall = w;
        game = g;
      }
    }
    pclose(p);
    std::filesystem::remove_all(dir);
    if (wall < 0) {
      state.SkipWithError("the executable never reported its menu");
      return;
    }
    state.SetIterationTime(wall);
  }
  state.counters["game_s"] = game;
  state.counters["part_waits_s"] = kPartWaits;
}
BENCHMARK(BM_BootWindowed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

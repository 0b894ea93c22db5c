// One simulated frame (physics and every update, no drawing) of stage 20 in the
// middle of a run, with the whole game loaded as the executable loads it.
#include <benchmark/benchmark.h>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/world.h"
#include "game/app/Game.h"
#include "game/session/GameManager.h"
#include "game/session/UserData.h"

namespace {
void BM_Stage20Frame(benchmark::State& state) {
  ax::LogCapture quiet;  // the game's own log lines would drown the figures
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  ax::Random::seed(20);
  UserData profile;
  profile.level = 20;
  profile.Save();  // the in-memory store: the boot reads level 20 from it
  ax::World world;
  GameOptions opt;
  opt.headless = true;
  opt.startRun = true;
  if (!Game::BuildWorld(world, opt)) {
    state.SkipWithError("the main scene did not load");
    return;
  }
  world.runUntil([] { return GameManager::Instance() && GameManager::Instance()->IsGameplay(); }, 600);
  world.runFor(4.0f);  // well into the run
  for (auto _ : state) world.frame(1.0f / 60);
  state.counters["objects"] = static_cast<double>(world.objectCount());
  state.counters["level"] = GameManager::Instance()->Level();
}
BENCHMARK(BM_Stage20Frame)->Unit(benchmark::kMicrosecond)->Iterations(600);
}  // namespace

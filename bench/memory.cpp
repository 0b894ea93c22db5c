// Memory through the game as a player goes through it: the peak resident set (and the heap at
// that peak, and the renderer's own count of its textures and buffers) after the boot, the menu,
// a run of stage 1 with its result screens, the shop and the collection, each a run of the real
// executable on SDL's offscreen driver at a phone's size and at the desktop window's, beside the
// empty window at the same size (bench/support/empty_window.cpp), and headless. Each phase is a
// run of its own that plays every phase before it too, so its peak is the peak through it. It
// fails nothing; it prints the figures (MB) as counters.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/child.h"

namespace {

// Each phase's steps; a phase's run plays the ones before it first.
const std::vector<std::pair<const char*, std::vector<std::string>>> kPhases = {
    {"boot", {"wait until UIMenu.play interactable timeout 300"}},
    {"menu", {"wait 3", "tap UIMenu.settings", "wait idle", "wait 1", "back", "wait until UIMenu.play interactable"}},
    {"run",
     {"tap UIMenu.play", "wait state WIN timeout 300", "wait until UIWin.cont interactable", "tap UIWin.cont",
      "wait state PROGRESS_SKIN", "wait until UIGetSkin.cont[0] interactable", "wait 1", "tap UIGetSkin.cont[0]",
      "wait until UIMenu.shop interactable timeout 120"}},
    {"shop",
     {"tap UIMenu.shop", "wait until UIShop.backHome interactable", "wait idle", "wait 1", "tap UIShop.backHome",
      "wait until UIMenu.house interactable"}},
    {"collection",
     {"tap UIMenu.house", "wait until UIHouseView.next interactable", "wait idle", "tap UIHouseView.next", "wait idle",
      "tap UIHouseView.next", "wait idle", "wait 1", "tap UIHouseView.close", "wait until UIMenu.play interactable"}},
};

constexpr double kMB = 1;

void BM_Memory(benchmark::State& state) {
  const bool headless = state.range(0) == 0;
  const std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
  for (auto _ : state) {
    double empty = 0;
    if (!headless) {
      std::string line =
          axbench::run(std::string("SDL_VIDEODRIVER=offscreen ") + AX_EMPTY_WINDOW_EXE + " " + size + " 2");
      empty = axbench::after(line, "peak memory ");
      state.counters["empty_MB"] = empty * kMB;
    }
    std::vector<std::string> steps;
    double most = 0;
    for (const auto& [name, lines] : kPhases) {
      steps.insert(steps.end(), lines.begin(), lines.end());
      axbench::TempDir dir;
      std::vector<std::string> script = steps;
      script.push_back("quit");
      std::string cmd = std::string(headless ? "" : "SDL_VIDEODRIVER=offscreen ") + AX_AXEWAY_EXE + " --assets " +
                        AX_ASSETS_DIR + (headless ? " --headless" : " --fixed-clock --window " + size) +
                        " --stats --seed 1 --ads none --data-dir " + (dir.path / "data").string() + " --script " +
                        dir.script("phase.txt", script);
      std::string out = axbench::run(cmd);
      double peak = axbench::after(out, "  peak memory ");
      double heap = axbench::after(out, "MB resident (heap ");
      double gpu = axbench::after(out, "renderer memory at the peak ");
      if (!(peak > 0)) {
        // Its last lines say why (a step that timed out, a failed start).
        const size_t from = out.size() > 600 ? out.size() - 600 : 0;
        state.SkipWithError(
            (std::string("the ") + name + " run printed no memory report: " + out.substr(from)).c_str());
        return;
      }
      most = std::max(most, peak);
      state.counters[std::string(name) + "_MB"] = peak;
      if (std::string(name) == "collection") {
        state.counters["heap_at_peak_MB"] = heap;
        if (!headless) state.counters["renderer_MB"] = gpu;
      }
    }
    if (!headless) state.counters["over_empty_MB"] = most - empty;
  }
}
BENCHMARK(BM_Memory)
    ->ArgNames({"w", "h"})
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Args({0, 0})  // headless
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

// A whole drawn frame of stage 1 in the middle of a run (simulation, the
// scene with its shadows, the in-run display, presenting) against the empty
// frame (clear and present) in the same loop, at a phone's full size and at
// the desktop window's, on SDL's offscreen driver. The scene alone, without
// shadows or any screen, is timed too.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <memory>

#include "engine/assets/asset_store.h"
#include "engine/core/frame_statistics.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/screen.h"
#include "engine/platform/startup.h"
#include "engine/platform/window.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/shadow_caster.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "game/app/Game.h"
#include "game/core/UISTATE.h"
#include "game/session/GameManager.h"
#include "game/session/UserData.h"
#include "game/ui/UIManager.h"

namespace {

using namespace ax;

double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Rig {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<World> world;
  bool ok = false;
  std::string why;

  Rig(int width, int height, bool extras) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions o;
    o.hidden = true;
    o.width = width;
    o.height = height;
    window = Window::create(o);
    if (window) renderer = Renderer::create(*window);
    if (!renderer) {
      why = "no OpenGL 3.3 core context (offscreen driver)";
      return;
    }
    AssetStore::setRoot(AX_ASSETS_DIR);
    AssetStore::clearCache();
    PrefStore::main().deleteAll();
    Random::seed(1);
    world = std::make_unique<World>(WorldOptions{false});
    world->addSystem(std::make_unique<RenderSystem>(*renderer));
    UserData{}.Save();
    GameOptions opt;
    opt.startRun = true;
    if (!Game::BuildWorld(*world, opt)) {
      why = "the main scene did not load";
      return;
    }
    // The boot waits for background loads, so its frames are counted in real time here.
    const double deadline = Startup::secondsSinceStart() + 60;
    // The run is under way once the in-run display has replaced the menu.
    auto started = [] {
      UIManager* ui = UIManager::Instance().get();
      return Startup::interactive() && GameManager::Instance()->IsGameplay() && ui && ui->currState == UISTATE::INGAME;
    };
    while (!started() && Startup::secondsSinceStart() < deadline) world->frame(1.0f / 60);
    if (!started()) {
      why = "the run did not start";
      return;
    }
    if (!extras) {
      for (ShadowCaster* c : world->findObjectsOfType<ShadowCaster>()) c->setEnabled(false);
      if (Transform* canvas = UIManager::Instance()->canvas.get()) canvas->gameObject()->setActive(false);
    }
    world->runFor(2.0f);  // among the first trees
    ok = true;
  }
  ~Rig() {
    world.reset();
    renderer.reset();
    window.reset();
  }

  void empty() {
    renderer->beginFrame();
    renderer->endFrame();
    renderer->finish();
  }
  void stage() {
    world->frame(1.0f / 60);
    renderer->finish();
  }
};

// range(0) x range(1): the window; range(2): 1 with the shadows and the in-run display, 0 the scene alone.
void BM_Stage1OverEmpty(benchmark::State& state) {
  LogCapture quiet;  // the game's own log lines would drown the figures
  Rig rig(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
  if (!rig.ok) {
    state.SkipWithError(rig.why.c_str());
    return;
  }
  FrameStatistics empty, stage;
  const uint64_t compiles = rig.renderer->counters().shaderCompiles;
  // Processor time of every thread (the software rasteriser's included): steadier than wall time
  // on a busy machine.
  double emptyCpu = 0, stageCpu = 0;
  for (auto _ : state) {
    double c0 = processSeconds(), t0 = Startup::secondsSinceStart();
    rig.empty();
    double c1 = processSeconds(), t1 = Startup::secondsSinceStart();
    rig.stage();
    double c2 = processSeconds(), t2 = Startup::secondsSinceStart();
    emptyCpu += c1 - c0;
    stageCpu += c2 - c1;
    empty.add({t0, t1 - t0, true, 0, 0, 0});
    const FrameStats& f = rig.renderer->lastFrameStats();
    stage.add({t1, t2 - t1, true, f.shaderCompiles, f.uploads, f.streamed});
  }
  FrameReport e = empty.report(), s = stage.report();
  // Medians shrug off the stalls a shared machine throws in; the means are there too.
  state.counters["empty_ms"] = e.work.p50;
  state.counters["stage_ms"] = s.work.p50;
  state.counters["stage_p95_ms"] = s.work.p95;
  state.counters["empty_p95_ms"] = e.work.p95;
  state.counters["ratio"] = e.work.p50 > 0 ? s.work.p50 / e.work.p50 : 0;
  state.counters["mean_ratio"] = e.work.mean > 0 ? s.work.mean / e.work.mean : 0;
  state.counters["cpu_ratio"] = emptyCpu > 0 ? stageCpu / emptyCpu : 0;
  state.counters["stage_cpu_ms"] = stageCpu * 1000 / double(state.iterations());
  state.counters["compiles"] = double(rig.renderer->counters().shaderCompiles - compiles);
  state.counters["uploads"] = s.uploads;
  state.counters["shadows"] = rig.renderer->lastFrameStats().shadowsDrawn;
  state.counters["sky"] = rig.renderer->lastFrameStats().skyDrawn ? 1 : 0;
  state.counters["quads"] = rig.renderer->lastFrameStats().quadsDrawn;
  state.counters["direct"] = rig.renderer->drewDirect() ? 1 : 0;
  state.counters["draw_calls"] = rig.renderer->lastFrameStats().drawCalls;
}
BENCHMARK(BM_Stage1OverEmpty)
    ->ArgNames({"w", "h", "shadows_and_display"})
    ->Args({1080, 1920, 1})
    ->Args({540, 960, 1})
    ->Args({1080, 1920, 0})
    ->Args({540, 960, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

// The same frame with the scene drawn at a share of the window's size (as the adaptive resolution
// sets it) and brought up to the window: what a lower resolution saves once it is shown.
// range(2): the share in percent.
void BM_Stage1AtRenderScale(benchmark::State& state) {
  LogCapture quiet;
  const int w = int(state.range(0)), h = int(state.range(1)), percent = int(state.range(2));
  Rig rig(w, h, true);
  if (!rig.ok) {
    state.SkipWithError(rig.why.c_str());
    return;
  }
  if (percent < 100) Screen::setResolution((w * percent + 99) / 100, (h * percent + 99) / 100);
  for (int i = 0; i < 10; ++i) rig.stage();  // the scaled target made and its programs built
  double emptyCpu = 0, stageCpu = 0;
  for (auto _ : state) {
    double c0 = processSeconds();
    rig.empty();
    double c1 = processSeconds();
    rig.stage();
    double c2 = processSeconds();
    emptyCpu += c1 - c0;
    stageCpu += c2 - c1;
  }
  Screen::resetResolution();
  state.counters["cpu_ratio"] = emptyCpu > 0 ? stageCpu / emptyCpu : 0;
  state.counters["stage_cpu_ms"] = stageCpu * 1000 / double(state.iterations());
  state.counters["scene_w"] = rig.renderer->renderSize().width;
  state.counters["window_copies"] = rig.renderer->lastFrameStats().windowCopies;
}
BENCHMARK(BM_Stage1AtRenderScale)
    ->ArgNames({"w", "h", "percent"})
    ->Args({1080, 1920, 100})
    ->Args({1080, 1920, 75})
    ->Args({1080, 1920, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

// The floor under the ratio: a frame that draws nothing but one lit, fogged surface over the whole
// view (the sea box the track lies on, seen from above), against the empty frame. Every stage frame
// covers the screen at least once, so no stage frame can come in under this ratio.
void BM_OneSurfaceOverEmpty(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  WindowOptions o;
  o.hidden = true;
  o.width = int(state.range(0));
  o.height = int(state.range(1));
  std::unique_ptr<Window> window = Window::create(o);
  std::unique_ptr<Renderer> renderer = window ? Renderer::create(*window) : nullptr;
  if (!renderer) {
    state.SkipWithError("no OpenGL 3.3 core context (offscreen driver)");
    return;
  }
  Mesh box = Mesh::box();
  std::shared_ptr<Material> sea = Material::lit(Color::hex(0x73D4C2));
  RenderSettings settings;
  settings.fog = true;
  settings.fogStart = 30;
  settings.fogEnd = 90;
  CameraView camera;
  camera.position = {0, 11.56f, -6.82f};
  camera.rotation = Quat::euler(35, 0, 0);
  camera.fieldOfView = 60;
  const Mat4 model = Mat4::trs({0, -0.5f, 100}, {}, {400, 1, 400});
  auto surface = [&] {
    renderer->beginFrame();
    renderer->setRenderSettings(settings);
    renderer->setLight(DirectionalLight{});
    renderer->setCamera(camera);
    renderer->drawMesh(box, *sea, model);
    renderer->endFrame();
    renderer->finish();
  };
  auto empty = [&] {
    renderer->beginFrame();
    renderer->endFrame();
    renderer->finish();
  };
  for (int i = 0; i < 10; ++i) surface();  // its shader built and its mesh sent
  FrameStatistics e, s;
  for (auto _ : state) {
    double t0 = Startup::secondsSinceStart();
    empty();
    double t1 = Startup::secondsSinceStart();
    surface();
    double t2 = Startup::secondsSinceStart();
    e.add({t0, t1 - t0, true, 0, 0, 0});
    s.add({t1, t2 - t1, true, 0, 0, 0});
  }
  FrameReport er = e.report(), sr = s.report();
  state.counters["empty_ms"] = er.work.p50;
  state.counters["surface_ms"] = sr.work.p50;
  state.counters["ratio"] = er.work.p50 > 0 ? sr.work.p50 / er.work.p50 : 0;
  state.counters["sky"] = renderer->lastFrameStats().skyDrawn ? 1 : 0;
}
BENCHMARK(BM_OneSurfaceOverEmpty)
    ->ArgNames({"w", "h"})
    ->Args({1080, 1920})
    ->Args({540, 960})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

}  // namespace

// Frame cost of a stage-sized scene against an empty frame, at the phone
// window size on SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/frame_statistics.h"
#include "engine/core/random.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"

namespace {

using namespace ax;

// Members are destroyed in reverse order, so the materials and meshes go first, then the renderer,
// and the window it was created on last.
struct Stage {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  Mesh box = Mesh::box();
  Mesh ground = Mesh::plane(12, 400, 1);
  std::vector<std::shared_ptr<Material>> materials;
  std::shared_ptr<Material> groundMaterial = Material::lit(Color::hex(0x8FB46A));
  // Each entry is an index into materials and the box's model matrix.
  std::vector<std::pair<size_t, Mat4>> boxes;
  CameraView camera;
  // Stays false when the constructor returns early, in which case window or renderer is null and
  // neither frame method may be called.
  bool ok = false;

  Stage() {
    // The final 0 keeps a driver already set in the environment. This has to run before the window
    // is created.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions o;
    o.hidden = true;
    window = Window::create(o);
    if (!window) return;
    renderer = Renderer::create(*window);
    if (!renderer) return;
    for (uint32_t c : {0x8B5A2BU, 0x3E8E41U, 0xC0392BU, 0x7F8C8DU, 0xF1C40FU})
      materials.push_back(Material::lit(Color::hex(c)));
    // Trees, obstacles and planks along a 300 m track, in and around the lane.
    Random::seed(7);
    for (int i = 0; i < 2000; ++i) {
      Vec3 size{Random::range(0.3f, 2.0f), Random::range(0.3f, 3.0f), Random::range(0.3f, 2.0f)};
      // Half the height as the centre's y stands the box on the ground: a height of 3 gives 1.5.
      Vec3 pos{Random::range(-6.0f, 6.0f), size.y * 0.5f, Random::range(0.0f, 300.0f)};
      // The five colours take turns, so box 7 gets material 2 and neighbours in the draw order
      // never share one.
      boxes.push_back(
          {size_t(i) % materials.size(), Mat4::trs(pos, Quat::euler(0, Random::range(0.0f, 90.0f), 0), size)});
    }
    RenderSettings s;
    s.fog = true;
    s.fogStart = 30;
    s.fogEnd = 90;
    s.skybox = Material::gradientSky(Color::hex(0x3A7BD5), Color::hex(0xBFE3F2), Color::hex(0x7F9CA8));
    renderer->setRenderSettings(s);
    renderer->setLight(DirectionalLight{});
    // The follow camera: above and behind the runner, looking down the track.
    camera.position = {0, 11.56f, -6.82f};
    camera.rotation = Quat::euler(35, 0, 0);
    // The angle is vertical: tan(25.55°) is 0.478, times 540/960 is 0.269, which is about 15
    // degrees to either side.
    camera.fieldOfView = 51.1f;  // 30 degrees across a 540x960 screen
    ok = true;
  }

  // Makes the same begin, end and finish calls as scene(), so the difference between the two is
  // the cost of the drawing.
  void empty() {
    renderer->beginFrame(540, 960);
    renderer->endFrame();
    renderer->finish();
  }

  void scene() {
    renderer->beginFrame(540, 960);
    renderer->setCamera(camera);
    renderer->drawSky();
    renderer->drawMesh(ground, *groundMaterial, Mat4::trs({0, 0, 150}, {}, Vec3::one()));
    for (const auto& [m, model] : boxes) renderer->drawMesh(box, *materials[m], model);
    renderer->endFrame();
    renderer->finish();
  }
};

// Built on the first call and then shared by the benchmarks here, which therefore draw the same
// boxes through one renderer.
Stage& stage() {
  static Stage s;
  return s;
}

// Called ahead of each timed loop, so building the stage is not counted in the first benchmark's
// figures.
bool ready(benchmark::State& state) {
  if (stage().ok) return true;
  state.SkipWithError("no OpenGL 3.3 core context (offscreen driver)");
  return false;
}

void BM_EmptyFrame(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) stage().empty();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_StageScene(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) stage().scene();
  state.counters["draw_calls"] = stage().renderer->lastFrameStats().drawCalls;
  state.counters["boxes"] = double(stage().boxes.size());
}
BENCHMARK(BM_StageScene)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Both frames alternately in one loop, so the ratio compares like with like. The frame times are
// summarised with the frame statistics --stats prints.
void BM_SceneOverEmpty(benchmark::State& state) {
  if (!ready(state)) return;
  using clock = std::chrono::steady_clock;
  std::vector<double> empty, scene;
  // The counter outlives a single benchmark, so only its growth from here on is reported.
  const uint64_t compiles = stage().renderer->counters().shaderCompiles;
  for (auto _ : state) {
    auto t0 = clock::now();
    stage().empty();
    // This one reading ends the empty frame and starts the scene frame, leaving no gap between
    // them.
    auto t1 = clock::now();
    stage().scene();
    auto t2 = clock::now();
    empty.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    scene.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  FrameTimeSummary e = summarizeFrameTimes(empty), s = summarizeFrameTimes(scene);
  state.counters["empty_ms"] = e.mean;
  state.counters["scene_ms"] = s.mean;
  state.counters["scene_p95_ms"] = s.p95;
  // Means of 2 ms and 10 ms give 5; an empty mean of zero gives 0 instead of a division by zero.
  state.counters["ratio"] = e.mean > 0 ? s.mean / e.mean : 0;
  state.counters["p50_ratio"] = e.p50 > 0 ? s.p50 / e.p50 : 0;
  state.counters["compiles"] = double(stage().renderer->counters().shaderCompiles - compiles);
}
BENCHMARK(BM_SceneOverEmpty)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

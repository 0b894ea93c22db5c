// The empty window the game's figures are held against: a window and renderer as the executable
// opens them, and its frame loop with nothing in the frames (each drawn empty, finished and shown
// on its deadline, 60 a second). Usage: ax_empty_window WIDTHxHEIGHT SECONDS. It prints one line:
//
//   empty window 540x960: first frame presented 0.041 s after start, peak memory 76.2 MB resident,
//   processor 0.21 s a second over 4.98 s, interval p95 16.80 ms, max 17.10 ms over 299 frames
//
// The benchmarks run it beside the game, at the game's size.
#include <cstdio>
#include <string>

#include "engine/core/frame_statistics.h"
#include "engine/core/log.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/startup.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"

int main(int argc, char** argv) {
  int width = 0, height = 0;
  double seconds = 0;
  if (argc != 3 || !ax::Window::parseSize(argv[1], width, height) || std::sscanf(argv[2], "%lf", &seconds) != 1) {
    std::fprintf(stderr, "usage: ax_empty_window WIDTHxHEIGHT SECONDS\n");
    return 2;
  }
  ax::WindowOptions wo;
  wo.width = width;
  wo.height = height;
  wo.vsync = true;
  std::unique_ptr<ax::Window> window = ax::Window::create(wo);
  std::unique_ptr<ax::Renderer> renderer = window ? ax::Renderer::create(*window) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "ax_empty_window: no window with an OpenGL 3.3 context\n");
    return 1;
  }
  using ax::Startup;
  ax::FramePacer pacer(window->swapInterval() != 0);
  ax::FrameStatistics stats;
  renderer->holdPresents(true);
  const double start = Startup::secondsSinceStart();
  bool first = true;
  while (Startup::secondsSinceStart() - start < seconds) {
    const double now = Startup::secondsSinceStart();
    window->pollEvents();
    if (window->quitRequested()) break;
    renderer->beginFrame();
    renderer->endFrame();
    if (!pacer.pacedBySwap()) renderer->finish();
    const double ready = Startup::secondsSinceStart();
    if (!first) ax::FramePacer::waitUntil(pacer.next(now, ready, 1.0 / 60));
    first = false;
    renderer->present();
    stats.add({now, ready - now, true, 0, 0, 0, renderer->presentedAt(), ax::processorSeconds()});
  }
  ax::FrameReport r = stats.report();
  std::printf(
      "empty window %dx%d: first frame presented %.3f s after start, peak memory %.1f MB resident, processor %.2f s "
      "a second over %.2f s, interval p95 %.2f ms, max %.2f ms over %zu frames\n",
      width, height, r.firstFrame, double(ax::peakMemoryBytes()) / (1024.0 * 1024.0),
      r.interactiveSeconds > 0 ? r.interactiveProcessor / r.interactiveSeconds : 0.0, r.interactiveSeconds,
      r.interactiveInterval.p95, r.interactiveInterval.max, r.interactiveInterval.frames);
  return 0;
}

#include "engine/platform/main_loop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

extern "C" void axeway_game_ended(int status);  // engine/platform/browser_library.js
#endif

#include <utility>

#include "engine/core/time.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/startup.h"

namespace ax {

namespace {

struct Running {
  MainLoop::Options options;
  MainLoop::Frame frame;
  MainLoop::After after;
  FramePacer pacer;
  bool presented = false;  // the first frame has gone up
};

Running* g_running = nullptr;

}  // namespace

#ifdef __EMSCRIPTEN__

namespace {

void browserFrame(void* arg) {
  auto* loop = static_cast<Running*>(arg);
  if (loop->frame(Startup::secondsSinceStart())) return;
  emscripten_cancel_main_loop();
  g_running = nullptr;
  const int status = loop->after();
  delete loop;
  axeway_game_ended(status);
}

}  // namespace

int MainLoop::run(const Options& options, Frame frame, After after) {
  g_running = new Running{options, std::move(frame), std::move(after), FramePacer(true)};
  // 0: the browser's animation frames, paced by its display; 1: this call never returns, so no
  // code runs on after it on a stack the page has unwound.
  emscripten_set_main_loop_arg(browserFrame, g_running, 0, 1);
  return 0;  // not reached
}

bool MainLoop::pacedByDisplay() { return g_running != nullptr; }

void MainLoop::waitToPresent(double, double) {}  // the browser shows the frame when its callback returns

#else

int MainLoop::run(const Options& options, Frame frame, After after) {
  Running loop{options, std::move(frame), std::move(after), FramePacer(options.paced && options.swapWaits)};
  g_running = &loop;
  while (loop.frame(Startup::secondsSinceStart())) {
  }
  g_running = nullptr;
  return loop.after();
}

bool MainLoop::pacedByDisplay() { return g_running && g_running->options.paced && g_running->pacer.pacedBySwap(); }

void MainLoop::waitToPresent(double start, double ready) {
  if (!g_running || !g_running->options.paced) return;
  if (!g_running->presented) {
    g_running->presented = true;
    return;
  }
  // Where the swap waits for the display the pacer keeps watching it but does not wait.
  const int fps = Time::targetFrameRate();
  const double budget = 1.0 / (fps > 0 ? fps : 60);
  FramePacer::waitUntil(g_running->pacer.next(start, ready, budget));
}

#endif

}  // namespace ax

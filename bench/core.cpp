// One frame of the world with 10,000 updating components and 1,000 waiting tasks; 1,000 tasks
// each awaiting a nested task that waits a frame, and one task awaiting 1,000 nested tasks that
// end without waiting (the two ways a nested task hands back to the task awaiting it); loading an
// input script written in reverse order (it must stay n log n, not one insertion per line).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"

namespace {
struct Spinner : ax::Component {
  float angle = 0;
  void onUpdate() override { angle += 0.5f; }
};
struct Waiter : ax::Component {};

ax::Task waitLong() {
  for (;;) co_await ax::WaitSeconds{1000.0f};
}

void BM_FrameWithComponentsAndTasks(benchmark::State& state) {
  ax::World world;
  for (int i = 0; i < 1000; ++i) {
    auto* go = world.createObject("o");
    for (int k = 0; k < 10; ++k) go->addComponent<Spinner>();
  }
  auto* host = world.createObject("tasks")->addComponent<Waiter>();
  for (int i = 0; i < 1000; ++i) host->startTask(waitLong());
  world.frame(1.0f / 60);
  for (auto _ : state) world.frame(1.0f / 60);
  state.counters["components"] = 10000;
  state.counters["tasks"] = static_cast<double>(world.taskCount());
}
BENCHMARK(BM_FrameWithComponentsAndTasks)->Unit(benchmark::kMicrosecond);

ax::Task oneFrame() { co_await ax::NextFrame{}; }
ax::Task frameByFrame() {
  for (;;) co_await oneFrame();
}

// Every frame each task's nested task ends after its wait and hands back to its parent, which
// starts the next one.
void BM_NestedTasksEndingAfterAWait(benchmark::State& state) {
  ax::World world;
  auto* host = world.createObject("tasks")->addComponent<Waiter>();
  for (int i = 0; i < 1000; ++i) host->startTask(frameByFrame());
  world.frame(1.0f / 60);
  for (auto _ : state) world.frame(1.0f / 60);
  state.counters["tasks"] = static_cast<double>(world.taskCount());
}
BENCHMARK(BM_NestedTasksEndingAfterAWait)->Unit(benchmark::kMicrosecond);

ax::Task nothing(int& count) {
  ++count;
  co_return;
}
ax::Task manyAtOnce(int& count) {
  for (;;) {
    for (int i = 0; i < 1000; ++i) co_await nothing(count);
    co_await ax::NextFrame{};
  }
}

// Every frame one task awaits 1,000 nested tasks that end at once, inside its own co_await.
void BM_NestedTasksEndingAtOnce(benchmark::State& state) {
  ax::World world;
  auto* host = world.createObject("tasks")->addComponent<Waiter>();
  int count = 0;
  host->startTask(manyAtOnce(count));
  world.frame(1.0f / 60);
  for (auto _ : state) world.frame(1.0f / 60);
  benchmark::DoNotOptimize(count);
}
BENCHMARK(BM_NestedTasksEndingAtOnce)->Unit(benchmark::kMicrosecond);

void BM_InputScriptReversed(benchmark::State& state) {
  std::string text;
  for (long f = state.range(0); f >= 1; --f) text += std::to_string(f) + " move 10 20\n";
  for (auto _ : state) {
    ax::InputScript s;
    std::string error;
    benchmark::DoNotOptimize(s.parse(text, error));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InputScriptReversed)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 18)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
}  // namespace

// One frame of the world with 10,000 updating components and 1,000 waiting tasks.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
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
}  // namespace

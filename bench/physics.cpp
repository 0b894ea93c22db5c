// One fixed physics step of a busy stage: the runner pushed forward and sideways
// through 300 static colliders (track pieces, trees, obstacles), while 30
// characters each look for him with one sphere query and 40 sight rays, as their
// view cones do. Goal: under 0.3 ms per step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/demo_scene.h"
#include "engine/core/random.h"
#include "engine/physics/physics_world.h"

namespace {

using namespace ax;

constexpr int kGroundLayer = 6;
constexpr int kObstacleLayer = 7;
constexpr int kRunnerLayer = 8;
constexpr int kCharacterLayer = 9;
constexpr float kTrackLength = 200.0f;

struct Character {
  Vec3 eye;
  float heading;  // degrees, 0 = +z
};

struct Stage {
  PhysicsWorld world;
  BodyId runner;
  std::vector<Character> characters;
  std::vector<ColliderId> found;
  int statics = 0;

  ColliderId add(ColliderGeometry g, Vec3 pos, int layer, bool trigger = false, Quat rot = {}) {
    ColliderDesc d;
    d.geometry = g;
    d.position = pos;
    d.rotation = rot;
    d.layer = layer;
    d.isTrigger = trigger;
    return world.createCollider(d);
  }

  Stage() {
    Random::seed(7);
    // 20 track pieces, 140 trees, 139 obstacles and the finish line: 300 statics.
    for (int i = 0; i < 20; ++i)
      add(ColliderGeometry::box({6, 1, 10}), {0, -0.5f, 5.0f + 10.0f * float(i)}, kGroundLayer);
    for (int i = 0; i < 140; ++i) {
      Vec3 p{Random::range(-2.6f, 2.6f), 1.0f, Random::range(8.0f, kTrackLength - 5)};
      add(ColliderGeometry::capsule(0.25f, 2.0f), p, kObstacleLayer);
    }
    for (int i = 0; i < 139; ++i) {
      Vec3 p{Random::range(-2.5f, 2.5f), 0.4f, Random::range(8.0f, kTrackLength - 5)};
      add(ColliderGeometry::box({0.8f, 0.8f, 0.4f}), p, kObstacleLayer, false,
          Quat::euler(0, Random::range(0.0f, 90.0f), 0));
    }
    add(ColliderGeometry::box({6, 3, 0.5f}), {0, 1.5f, kTrackLength - 2}, kObstacleLayer, true);
    statics = 300;

    // The characters stand along the track with their own colliders.
    for (int i = 0; i < 30; ++i) {
      Vec3 p{Random::range(-2.5f, 2.5f), 0.0f, 6.0f + 6.0f * float(i)};
      add(ColliderGeometry::capsule(0.3f, 1.6f, {0, 0.8f, 0}), p, kCharacterLayer, i % 3 == 0);
      characters.push_back({p + Vec3{0, 0.8f, 0}, 180.0f + Random::range(-30.0f, 30.0f)});
    }

    BodyDesc b;
    b.position = {0, 0.0f, 1};
    b.mass = 1;
    b.constraints = RigidbodyConstraints::FreezeRotation;
    runner = world.createBody(b);
    ColliderDesc c;
    c.geometry = ColliderGeometry::capsule(0.3f, 1.6f, {0, 0.8f, 0});
    c.body = runner;
    c.layer = kRunnerLayer;
    world.createCollider(c);
    ColliderDesc axe;
    axe.geometry = ColliderGeometry::box({0.2f, 0.2f, 1.0f}, {0, 0, 0.5f});
    axe.body = runner;
    axe.isTrigger = true;
    axe.position = {0, 1, 0};
    world.createCollider(axe);
  }

  // What one physics step of a frame costs: the runner's push, the step, the sight checks.
  int frame(int n) {
    Vec3 v = world.velocity(runner);
    world.setVelocity(runner, {0, v.y, 7});
    world.addForce(runner, {20.0f * std::sin(float(n) * 0.1f), 0, 0}, ForceMode::Force);
    world.step(PhysicsWorld::kFixedStep);
    Vec3 p = world.bodyPosition(runner);
    if (p.z > kTrackLength - 10 || p.y < -1 || std::fabs(p.x) > 2.8f) world.setBodyPose(runner, {0, 0, 1}, {});

    int seen = 0;
    RaycastResult hit;
    for (const Character& ch : characters) {
      world.overlapSphere(ch.eye, 7.0f, layerBit(kRunnerLayer), found);
      seen += int(found.size());
      for (int r = 0; r < 40; ++r) {
        float a = (ch.heading - 60.0f + 3.0f * float(r)) * kDeg2Rad;
        if (world.raycast(ch.eye, {std::sin(a), 0, std::cos(a)}, 7.0f, layerBit(kObstacleLayer), hit)) ++seen;
      }
    }
    return seen;
  }
};

void BM_PhysicsStepWithSightQueries(benchmark::State& state) {
  Stage stage;
  int n = 0;
  for (int i = 0; i < 50; ++i) stage.frame(n++);  // settle on the track
  int64_t hits = 0;
  for (auto _ : state) {
    hits += stage.frame(n++);
  }
  state.counters["statics"] = double(stage.statics);
  state.counters["hits/step"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_PhysicsStepWithSightQueries)->Unit(benchmark::kMicrosecond);

// The step alone, without the characters' queries.
void BM_PhysicsStepOnly(benchmark::State& state) {
  Stage stage;
  stage.characters.clear();
  int n = 0;
  for (int i = 0; i < 50; ++i) stage.frame(n++);
  for (auto _ : state) benchmark::DoNotOptimize(stage.frame(n++));
}
BENCHMARK(BM_PhysicsStepOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// The demo scene as the game builds it: components, the physics system's sync,
// the step and the contact hooks, for one fixed step.
void BM_DemoSceneFixedStep(benchmark::State& state) {
  ax::World world;
  demo::Scene scene = demo::build(world, 40);
  world.runFor(1.0f);  // let the drops land
  for (auto _ : state) world.frame(ax::Time::kFixedDeltaTime);
  state.counters["statics"] = scene.statics;
  state.counters["dynamics"] = scene.dynamics + 1;
}
BENCHMARK(BM_DemoSceneFixedStep)->Unit(benchmark::kMicrosecond);
}  // namespace

/*
 * Follows effects requested from ParticleManager through their whole life: request, creation,
 * placement, expiry. A request returns before anything exists; its work then goes on as a world
 * task that advances with fixed steps. The tests therefore step the world by exactly one fixed
 * step per frame and look effects up by name in the hierarchy. A tiny template written to
 * temporary assets stands in for real effects, and an empty task count shows that a request has
 * ended.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/world.h"
#include "game/av/ParticleManager.h"
#include "tests/support/temp_assets.h"

using namespace ax;

namespace {

class ParticleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stored away from the origin, so "where instantiation put it" is visible.
    assets.write("Prefabs/VFX/Puff.json", R"({"kind": "template", "root": {"name": "Puff", "position": [0, 5, 0]}})");
    // Fetched anew for each test, once the fixture's world exists. A failed assertion in SetUp
    // makes the test body be skipped, so the tests use pm without checking it.
    pm = ParticleManager::Instance().get();
    ASSERT_NE(pm, nullptr);
  }

  // Walks the whole hierarchy, since effects may sit at the root or under a parent. Objects
  // already marked for destruction are left out, though their children are still visited.
  std::vector<GameObject*> named(const std::string& name) const {
    std::vector<GameObject*> out;
    std::function<void(Transform*)> walk = [&](Transform* t) {
      if (t->gameObject()->name() == name && !t->gameObject()->pendingDestroy()) out.push_back(t->gameObject());
      for (Transform* c : t->children()) walk(c);
    };
    for (Transform* r : world.roots()) walk(r);
    return out;
  }
  GameObject* puff() const {
    auto v = named("Puff");
    return v.empty() ? nullptr : v.front();
  }
  // Frames of one fixed step each until the effect exists; the fixed steps that took.
  int untilCreated() {
    // The step counter is static and keeps running, so the difference is what counts. If the
    // effect does not appear, the limit of 300 ends the wait, and the caller has to check puff()
    // itself.
    uint64_t start = Time::fixedStepCount();
    world.runUntil([&] { return puff() != nullptr; }, 300, Time::kFixedDeltaTime);
    return static_cast<int>(Time::fixedStepCount() - start);
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.frame(Time::kFixedDeltaTime);
  }

  World world;
  axtest::TempAssets assets;
  ParticleManager* pm = nullptr;
};

TEST_F(ParticleManagerTest, AnEffectAppearsAtItsTemplatePlacementMovesOneStepLaterAndExpires) {
  pm->StartParticle("Puff", {1, 2, 3}, 0.5f);
  EXPECT_EQ(puff(), nullptr) << "nothing inside the call";
  EXPECT_GE(untilCreated(), 2) << "two or more fixed steps after the request";
  GameObject* p = puff();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->transform()->parent(), nullptr);
  EXPECT_EQ(p->transform()->position(), (Vec3{0, 5, 0}));
  // Creation and placement are separate steps: the effect stands at the template's height of 5 for
  // one step before it gets the requested position.
  step();
  EXPECT_EQ(p->transform()->position(), (Vec3{1, 2, 3}));
  // After placing it waits one more fixed step, and only then its 0.5 s (25 steps) begin.
  step(25);
  EXPECT_NE(puff(), nullptr) << "the lifetime counts from the step after placing";
  // Counted from creation: step 1 places it, step 2 is the extra wait, and 25 more make 27. After
  // 26 it is still there, and this is the 27th.
  step();
  EXPECT_EQ(puff(), nullptr);
}

TEST_F(ParticleManagerTest, TheRotatedFormSetsTheWorldRotationToo) {
  Quat turn = Quat::euler(0, 90, 0);
  pm->StartParticle("Puff", {4, 0, 0}, turn, 1);
  untilCreated();
  // The rotation is applied together with the position, one step after creation.
  step();
  ASSERT_NE(puff(), nullptr);
  EXPECT_LT(angle(puff()->transform()->rotation(), turn), 0.01f);
  EXPECT_EQ(puff()->transform()->position(), (Vec3{4, 0, 0}));
}

TEST_F(ParticleManagerTest, LifetimeZeroDestroysWithoutAParentAndKeepsWithOne) {
  GameObject* finish = world.createObject("Finish");
  finish->transform()->setPosition({0, 0, 100});
  // Without a parent, a lifetime of zero means the shortest life; with a parent the same zero
  // means no expiry at all.
  pm->StartParticle("Puff", {1, 0, 0}, 0.0f);
  untilCreated();
  step(4);
  EXPECT_TRUE(named("Puff").empty()) << "no parent: destroyed right after placing";

  pm->StartParticle("Puff", {2, 0, 100}, 0.0f, finish->transform());
  pm->StartParticle("Puff", 0.0f, finish->transform());
  world.runFor(5);
  auto kept = named("Puff");
  ASSERT_EQ(kept.size(), 2u) << "kept while the parent lives";
  for (GameObject* g : kept) EXPECT_EQ(g->transform()->parent(), finish->transform());
  // The form without a position keeps the template's placement relative to the parent.
  int atTemplatePlace = 0;
  // The parent at z 100 plus the template's local (0, 5, 0) gives (0, 5, 100).
  for (GameObject* g : kept) atTemplatePlace += g->transform()->position() == Vec3{0, 5, 100};
  EXPECT_EQ(atTemplatePlace, 1);
  int placed = 0;
  // A requested position is in world space. Read as local to the parent, the same numbers would
  // have ended at z 200.
  for (GameObject* g : kept) placed += g->transform()->position() == Vec3{2, 0, 100};
  EXPECT_EQ(placed, 1);

  world.destroy(finish);
  step();
  EXPECT_TRUE(named("Puff").empty()) << "they go with their parent";
}

TEST_F(ParticleManagerTest, AParentThatGoesEarlyTakesItsEffectAndTheLateDestroyIsHarmless) {
  GameObject* runner = world.createObject("Runner");
  pm->StartParticle("Puff", {0, 1, 0}, 2.0f, runner->transform());
  untilCreated();
  step(5);
  world.destroy(runner);
  step();
  EXPECT_TRUE(named("Puff").empty());
  // Capturing begins after the runner is gone, and the 3 s then run past the 2 s lifetime, so the
  // late removal meets an effect that no longer exists.
  LogCapture logs;
  world.runFor(3);
  EXPECT_EQ(logs.count(LogLevel::Error), 0u);
  EXPECT_EQ(world.taskCount(), 0u) << "every request ended";
}

TEST_F(ParticleManagerTest, AParentGoneBeforeTheEffectExists) {
  // Smoke for a monster destroyed in the same step: shown where asked, without the parent.
  GameObject* monster = world.createObject("Monster");
  pm->StartParticle("Puff", {7, 0, 0}, 1.0f, monster->transform());
  // The order matters: the parent is alive when the request is made and gone by the time the
  // effect is created.
  world.destroy(monster);
  untilCreated();
  step();
  ASSERT_EQ(named("Puff").size(), 1u);
  EXPECT_EQ(puff()->transform()->parent(), nullptr);
  EXPECT_EQ(puff()->transform()->position(), (Vec3{7, 0, 0}));
  world.runFor(1.2f);
  EXPECT_TRUE(named("Puff").empty()) << "and it still expires";

  // Kept effects, and effects with no position of their own, are not shown at all.
  GameObject* finish = world.createObject("Finish");
  pm->StartParticle("Puff", {2, 0, 0}, 0.0f, finish->transform());
  pm->StartParticle("Puff", 1.0f, finish->transform());
  // A parent-bound wood piece follows the same rule as kept effects: without its parent there is
  // nowhere for it to stay.
  pm->SpawnWood("Puff", finish->transform(), {0, 0, 0});
  world.destroy(finish);
  world.runFor(2);
  EXPECT_EQ(world.taskCount(), 0u);
  EXPECT_TRUE(named("Puff").empty());
}

TEST_F(ParticleManagerTest, AnUnknownNameShowsNothingAndEnds) {
  // Counted before Finish is created inside the second request, which accounts for the one extra
  // object.
  size_t before = world.objectCount();
  LogCapture logs;
  pm->StartParticle("NoSuchEffect", {0, 0, 0}, 0.5f);
  pm->StartParticle("NoSuchEffect", 0.0f, world.createObject("Finish")->transform());
  world.runFor(1);
  EXPECT_EQ(world.objectCount(), before + 1) << "only the finish object";
  EXPECT_EQ(world.taskCount(), 0u);
  // Each request gives its own warning, so a repeated missing name is reported again.
  EXPECT_EQ(logs.texts(LogLevel::Warning),
            (std::vector<std::string>{"This Path: Prefabs/VFX/NoSuchEffect may not be found, therefore return null",
                                      "This Path: Prefabs/VFX/NoSuchEffect may not be found, therefore return null"}));
}

TEST_F(ParticleManagerTest, TwoRequestsInOneFrameAreIndependent) {
  pm->StartParticle("Puff", {1, 0, 0}, 0.3f);
  pm->StartParticle("Puff", {-1, 0, 0}, 1.0f);
  untilCreated();
  step();
  auto both = named("Puff");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_NE(both[0], both[1]);
  // Half a second is past the first lifetime of 0.3 s but well short of the second of 1 s, so the
  // survivor must be the one at x -1.
  world.runFor(0.5f);
  auto left = named("Puff");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->transform()->position(), (Vec3{-1, 0, 0}));
}

TEST_F(ParticleManagerTest, StoppedGameTimeHoldsEveryStep) {
  // Frames still run at a time scale of zero, but no fixed steps come out of them, so the pending
  // request waits without being lost.
  Time::setTimeScale(0);
  pm->StartParticle("Puff", {1, 0, 0}, 0.5f);
  world.runFor(2);
  EXPECT_EQ(puff(), nullptr) << "no fixed steps, no effect";
  Time::setTimeScale(1);
  untilCreated();
  step();
  Time::setTimeScale(0);
  world.runFor(2);
  EXPECT_NE(puff(), nullptr) << "its lifetime stands still";
  Time::setTimeScale(1);
  // 0.6 s covers the 0.5 s lifetime and the one-step wait before it begins.
  world.runFor(0.6f);
  EXPECT_EQ(puff(), nullptr);
}

TEST_F(ParticleManagerTest, SpawnWoodPlacesUnderTheParentForGood) {
  GameObject* stack = world.createObject("Stack");
  stack->transform()->setPosition({0, 0, 10});
  // The position is in world space, as for StartParticle, and no lifetime is passed; the piece is
  // still there after 5 s.
  pm->SpawnWood("Puff", stack->transform(), {0, 1, 10});
  untilCreated();
  step();
  world.runFor(5);
  ASSERT_NE(puff(), nullptr);
  EXPECT_EQ(puff()->transform()->parent(), stack->transform());
  EXPECT_EQ(puff()->transform()->position(), (Vec3{0, 1, 10}));
}

TEST_F(ParticleManagerTest, LoadParticleCallsBackWithTheInstanceOrNothing) {
  // LoadParticle is a static task, so it needs some component to run on; this empty one does
  // nothing else.
  struct Host : Component {};
  auto* host = world.createObject("Host")->addComponent<Host>();
  GameObject* parent = world.createObject("Parent");
  parent->transform()->setPosition({10, 0, 0});
  GameObject* got = nullptr;
  bool called = false, calledMissing = false;
  // A non-null marker that is not dereferenced: it can turn null only if the callback really
  // passes null for the missing template.
  GameObject* missing = reinterpret_cast<GameObject*>(1);
  host->startTask(ParticleManager::LoadParticle(
      "Prefabs/VFX/Puff",
      [&](GameObject* g) {
        called = true;
        got = g;
      },
      parent->transform()));
  host->startTask(ParticleManager::LoadParticle(
      "Prefabs/VFX/Nope",
      [&](GameObject* g) {
        calledMissing = true;
        missing = g;
      },
      nullptr));
  LogCapture quiet;
  world.runUntil([&] { return called && calledMissing; }, 100, Time::kFixedDeltaTime);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->transform()->parent(), parent->transform());
  // Parent x 10 plus the template's height of 5. LoadParticle itself does no placing; it hands the
  // instance over where instantiation put it.
  EXPECT_EQ(got->transform()->position(), (Vec3{10, 5, 0})) << "the local placement under the parent";
  EXPECT_EQ(missing, nullptr);
}

}  // namespace

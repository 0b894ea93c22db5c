// The characters' eyes: who the scan sees (cone, radius, what hides him, the layers), when it
// scans and whom it keeps, and the cone mesh it draws every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "game/core/Layers.h"
#include "game/gameplay/FieldOfView.h"
#include "game/session/GameManager.h"

using namespace ax;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class FieldOfViewTest : public ::testing::Test {
 protected:
  void SetUp() override { gm = world.createObject("Services")->addComponent<GameManager>(); }

  /// An eye at the origin turned by yaw degrees, looking for the runner's layer.
  FieldOfView* eye(float yaw = 0, float radius = 6, float angle = 90, Vec3 scale = {1, 1, 1}) {
    GameObject* g = world.createObject("Eye");
    g->transform()->setRotation(Quat::euler(0, yaw, 0));
    g->transform()->setLocalScale(scale);
    FieldOfView* f = g->addComponent<FieldOfView>();
    f->viewRadius = radius;
    f->viewAngle = angle;
    f->targetMask = Layers::TARGET_MASK;
    f->obstacleMask = Layers::SIGHT_BLOCKER_MASK;
    return f;
  }
  /// The same eye drawing its cone into a renderer on a child, as the characters do.
  FieldOfView* drawingEye(float yaw, float radius, float angle, float resolution, Vec3 scale = {1, 1, 1}) {
    FieldOfView* f = eye(yaw, radius, angle, scale);
    GameObject* cone = world.createObject("ViewCone");
    cone->transform()->setParent(f->transform(), false);
    cone->transform()->setLocalPosition({0, 0.02f, 0});
    f->viewMeshFilter = cone->addComponent<MeshRenderer>();
    f->meshResolution = resolution;
    return f;
  }
  GameObject* body(const std::string& name, int layer, Vec3 at, Vec3 size = {0.6f, 1.6f, 0.6f}) {
    GameObject* g = world.createObject(name);
    g->setLayer(layer);
    g->transform()->setPosition(at);
    auto* c = g->addComponent<BoxCollider>();
    c->size = size;
    return g;
  }
  /// Where a point lies, seen from an eye at the origin turned by yaw: an angle off its forward
  /// direction (degrees, positive to its right) and a distance.
  static Vec3 seenAt(float yaw, float offAngle, float dist) {
    float a = (yaw + offAngle) * kDeg2Rad;
    return {std::sin(a) * dist, 0, std::cos(a) * dist};
  }
  /// One physics step, so the queries see what was placed by hand.
  void step() { world.frame(Time::kFixedDeltaTime); }

  World world;
  GameManager* gm = nullptr;
};

struct SightCase {
  const char* what;
  float offAngle, dist;  // where the target stands, from the eye
  float viewAngle;
  int blockerLayer;  // -1: nothing in between; else a wall halfway on that layer
  int targetLayer;
  bool seen;
};

class SightTest : public FieldOfViewTest, public ::testing::WithParamInterface<SightCase> {};

TEST_P(SightTest, TheScanSeesTargetsInTheConeThatNothingHides) {
  const SightCase& c = GetParam();
  const float yaw = 30;  // turned, so world and local headings differ
  FieldOfView* f = eye(yaw, 6, c.viewAngle);
  GameObject* target = body("Runner", c.targetLayer, seenAt(yaw, c.offAngle, c.dist), {0.6f, 1.6f, 0.6f});
  if (c.blockerLayer >= 0) {
    GameObject* wall = body("Wall", c.blockerLayer, seenAt(yaw, c.offAngle, c.dist / 2), {1.2f, 2, 1.2f});
    wall->transform()->setRotation(Quat::euler(0, yaw + c.offAngle, 0));
  }
  step();
  f->FindVisibleTargets();
  EXPECT_EQ(f->isOnPov, c.seen);
  ASSERT_EQ(f->visibleTargets.size(), c.seen ? 1u : 0u);
  ASSERT_EQ(f->visibleTargetsDistance.size(), f->visibleTargets.size());
  if (c.seen) {
    EXPECT_EQ(f->visibleTargets[0].get(), target->transform());
    EXPECT_EQ(f->visibleTargetsDistance[0], target->transform()->position()) << "positions, not distances";
    EXPECT_EQ(f->currtarget.get(), target->transform());
  } else {
    EXPECT_FALSE(f->currtarget);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SightTest,
    ::testing::Values(SightCase{"ahead", 0, 3, 90, -1, Layers::PLAYER, true},
                      SightCase{"near the edge of the cone", 44, 3, 90, -1, Layers::PLAYER, true},
                      SightCase{"just outside the cone", 46, 3, 90, -1, Layers::PLAYER, false},
                      SightCase{"exactly at half the angle", 90, 3, 180, -1, Layers::PLAYER, false},
                      SightCase{"straight behind an all-round eye", 180, 3, 360, -1, Layers::PLAYER, false},
                      SightCase{"beside an all-round eye", 120, 3, 360, -1, Layers::PLAYER, true},
                      SightCase{"touching the radius", 0, 6.2f, 90, -1, Layers::PLAYER, true},
                      SightCase{"beyond the radius", 0, 6.5f, 90, -1, Layers::PLAYER, false},
                      SightCase{"behind a rock", 10, 4, 90, Layers::OBSTACLE, Layers::PLAYER, false},
                      SightCase{"behind a tree", -10, 4, 90, Layers::TREE, Layers::PLAYER, false},
                      SightCase{"behind another character", 0, 4, 90, Layers::CHARACTER, Layers::PLAYER, true},
                      SightCase{"not on a target layer", 0, 3, 90, -1, Layers::CHARACTER, false}),
    [](const ::testing::TestParamInfo<SightCase>& i) {
      std::string n = i.param.what;
      std::replace_if(
          n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
      return n;
    });

TEST_F(FieldOfViewTest, ItScansFiveTimesASecondInGameTimeAndKeepsTheFirstTargetItSaw) {
  FieldOfView* f = eye();
  GameObject* first = body("First", Layers::PLAYER, {0, 0, 3});
  world.frame(kFrame);  // start-up: the scanning begins
  world.runFor(0.15f, kFrame);
  EXPECT_FALSE(f->isOnPov) << "the first scan comes 0.2 s after start-up";
  world.runFor(0.1f, kFrame);
  EXPECT_TRUE(f->isOnPov);
  EXPECT_EQ(f->currtarget.get(), first->transform());

  // Out of the cone: not seen at the next scan, but still the one it follows.
  first->transform()->setPosition({0, 0, -3});
  world.runFor(0.25f, kFrame);
  EXPECT_FALSE(f->isOnPov);
  EXPECT_EQ(f->currtarget.get(), first->transform());

  // A second one seen while the first is held does not take its place...
  GameObject* second = body("Second", Layers::PLAYER, {1, 0, 3});
  world.runFor(0.25f, kFrame);
  EXPECT_TRUE(f->isOnPov);
  EXPECT_EQ(f->currtarget.get(), first->transform());
  // ...until the first is gone.
  world.destroy(first);
  world.runFor(0.25f, kFrame);
  EXPECT_EQ(f->currtarget.get(), second->transform());

  // Stopped game time stops the scans.
  second->transform()->setPosition({0, 0, -3});
  Time::setTimeScale(0);
  world.runFor(1.0f, kFrame);
  EXPECT_TRUE(f->isOnPov) << "no scan while the game is paused";
  Time::setTimeScale(1);
  world.runFor(0.25f, kFrame);
  EXPECT_FALSE(f->isOnPov);
}

TEST_F(FieldOfViewTest, ARaisedRadiusCountsFromTheNextScanAndTheNextMesh) {
  FieldOfView* f = drawingEye(0, 6, 40, 1);
  body("Runner", Layers::PLAYER, {0, 0, 8});
  gm->SetIsGameplay(true);
  world.runFor(0.3f, kFrame);
  auto reach = [&] {
    float r = 0;
    for (Vec3 v : f->viewMesh->vertices()) r = std::max(r, length(v));
    return r;
  };
  EXPECT_FALSE(f->isOnPov);
  EXPECT_NEAR(reach(), 6, 1e-3f);

  f->viewRadius = 9;
  world.frame(kFrame);
  EXPECT_NEAR(reach(), 9, 1e-3f) << "the next mesh reaches out at once";
  EXPECT_FALSE(f->isOnPov) << "the scan has not run since";
  world.runFor(0.2f, kFrame);
  EXPECT_TRUE(f->isOnPov);
}

// The fan without obstacles: stepCount + 1 outline points on the radius, evenly spread over the
// cone, in the character's own space, facing up.
struct FanCase {
  float viewAngle, resolution;
  int steps;  // viewAngle * resolution, halves to even
};

class FanTest : public FieldOfViewTest, public ::testing::WithParamInterface<FanCase> {};

TEST_P(FanTest, AnOpenConeIsAFanOfStepCountSlices) {
  const FanCase& c = GetParam();
  const Vec3 scale{1.5f, 1.5f, 1.5f};
  FieldOfView* f = drawingEye(30, 4, c.viewAngle, c.resolution, scale);
  gm->SetIsGameplay(true);
  world.frame(kFrame);
  const Mesh& m = *f->viewMesh;
  EXPECT_EQ(m.name, "View Mesh");
  EXPECT_EQ(f->viewMeshFilter->mesh, f->viewMesh);
  ASSERT_EQ(m.vertexCount(), size_t(c.steps + 2));
  ASSERT_EQ(m.triangleCount(), size_t(c.steps));
  EXPECT_EQ(m.vertices()[0], Vec3{});
  for (int k = 0; k <= c.steps; ++k) {
    Vec3 v = m.vertices()[k + 1];
    EXPECT_NEAR(length(v), 4 / scale.x, 1e-3f) << "in the character's scaled space";
    EXPECT_NEAR(v.y, 0, 1e-4f);
    float local = std::atan2(v.x, v.z) * kRad2Deg;
    float want = -c.viewAngle / 2 + c.viewAngle * float(k) / float(c.steps);
    EXPECT_NEAR(std::remainder(local - want, 360.0f), 0, 1e-2f) << "centred on its forward, k " << k;
  }
  for (size_t t = 0; t < m.triangleCount(); ++t) {
    EXPECT_EQ(m.triangles()[t * 3], 0u);
    EXPECT_EQ(m.triangles()[t * 3 + 1], t + 1);
    EXPECT_EQ(m.triangles()[t * 3 + 2], t + 2);
  }
  ASSERT_TRUE(m.hasNormals());
  for (Vec3 n : m.normals())
    if (length(n) > 0) {
      EXPECT_GT(n.y, 0.99f) << "the fan faces the sky";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FanTest,
                         ::testing::Values(FanCase{60, 0.5f, 30}, FanCase{5, 0.5f, 2}, FanCase{7, 0.5f, 4},
                                           FanCase{360, 0.1f, 36}, FanCase{1, 1, 1}));

TEST_F(FieldOfViewTest, ObstaclesCutTheOutlineAndBisectionFindsTheirCorners) {
  for (int iterations : {0, 6}) {
    SCOPED_TRACE(iterations);
    FieldOfView* f = drawingEye(0, 6, 60, 0.5f);  // a ray every 2 degrees
    f->edgeResolveIterations = iterations;
    // A thin slab from 3 to 3.2 units ahead; seen from the eye, its left edge (the far corner)
    // stands 0.9 degrees to the right of a ray.
    const float edge = 10.9f * kDeg2Rad, left = 3.2f * std::tan(edge);
    GameObject* rock = body("Rock", Layers::OBSTACLE, {left + 1, 0, 3.1f}, {2, 1.6f, 0.2f});
    gm->SetIsGameplay(true);
    step();
    world.frame(kFrame);
    const std::vector<Vec3>& v = f->viewMesh->vertices();
    size_t edgePoints = v.size() - (30 + 2);
    EXPECT_EQ(edgePoints, iterations ? 2u : 0u) << "one edge: the last rays on either side of it";
    int cut = 0;
    float nearest = 180;
    for (size_t k = 1; k < v.size(); ++k) {
      float a = std::atan2(v[k].x, v[k].z);
      if (v[k].z < 3.2f + 1e-3f && v[k].x > left - 1e-3f) {
        ++cut;  // stopped at the slab
      } else {
        EXPECT_NEAR(length(v[k]), 6, 1e-3f);
      }
      nearest = std::min(nearest, std::fabs(a - edge) * kRad2Deg);
    }
    EXPECT_GE(cut, 10) << "the rays that meet the rock end on its face";
    if (iterations) {
      EXPECT_LT(nearest, 2.0f / 32) << "the outline follows the rock's corner";
    } else {
      EXPECT_GT(nearest, 0.5f);
    }
    world.destroy(f->gameObject());
    world.destroy(rock);
    world.frame(kFrame);
  }
}

TEST_F(FieldOfViewTest, ACharactersConeShowsOnlyWhileARunIsInPlay) {
  FieldOfView* f = drawingEye(0, 5, 60, 1);
  f->isCharacter = true;
  world.runFor(0.5f, kFrame);
  EXPECT_EQ(f->viewMesh->vertexCount(), 0u);
  gm->SetIsGameplay(true);
  world.frame(kFrame);
  EXPECT_EQ(f->viewMesh->vertexCount(), 62u) << "rebuilt in the first frame of play";
  gm->SetIsGameplay(false);
  world.frame(kFrame);
  EXPECT_EQ(f->viewMesh->vertexCount(), 0u);

  // Not a character: shown whatever the session does.
  FieldOfView* other = drawingEye(0, 5, 60, 1);
  world.frame(kFrame);
  EXPECT_EQ(other->viewMesh->vertexCount(), 62u);
}

TEST_F(FieldOfViewTest, AConeTooCoarseForOneSliceShowsNothingAndComplainsOfNothing) {
  LogCapture log;
  FieldOfView* f = drawingEye(0, 5, 60, 0.001f);
  gm->SetIsGameplay(true);
  world.runFor(0.1f, kFrame);
  EXPECT_EQ(f->viewMesh->vertexCount(), 0u);
  EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(FieldOfViewTest, HeadingsTurnFromForwardTowardsTheRight) {
  FieldOfView* f = eye(30);
  struct Case {
    float angle;
    bool global;
    Vec3 dir;
  } cases[] = {{0, true, {0, 0, 1}},
               {90, true, {1, 0, 0}},
               {-90, true, {-1, 0, 0}},
               {180, true, {0, 0, -1}},
               {0, false, {0.5f, 0, 0.8660254f}},
               {60, false, {1, 0, 0}}};
  for (const Case& c : cases) EXPECT_TRUE(nearlyEqual(f->DirFromAngle(c.angle, c.global), c.dir)) << c.angle;
}

}  // namespace

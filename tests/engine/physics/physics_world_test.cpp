/*
 * Checks PhysicsWorld directly, with no scene around it: bodies and colliders are made from
 * descriptions, named by ids, and advanced by step(). Most tests follow one path: build a Stage,
 * set velocities, forces or poses, step, then read poses, contact begins or query results and
 * compare them with numbers worked out from the shapes. The contact lists hold the begins of the
 * latest step, so tests that count touches add them up after each step. Others compare two runs
 * bit for bit, match the query grid against testing colliders one by one, and check that bad ids
 * and values are refused with a log line.
 */
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace ax {
namespace {

// Stage puts the floor, the runner and its other boxes on these layers by default, so that query
// masks can choose among them.
constexpr int kGround = 1;
constexpr int kTarget = 8;
constexpr int kObstacle = 9;

// Compares the bytes, so that 0 and -0 count as different, which an ordinary float comparison
// would call equal.
bool sameBits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }

// A pair holds the lower id in a and the higher in b. Sorting x and y the same way lets callers
// name the two colliders in either order.
size_t countPair(const std::vector<ContactPair>& list, ColliderId x, ColliderId y) {
  return size_t(std::count_if(list.begin(), list.end(),
                              [&](const ContactPair& p) { return p.a == std::min(x, y) && p.b == std::max(x, y); }));
}

// A little stage: helpers to place static boxes and a capsule runner.
struct Stage {
  PhysicsWorld world;

  // No body is given, so the collider is static. The position is the middle of the box and the
  // size its full edge lengths.
  ColliderId box(Vec3 pos, Vec3 size, int layer = kObstacle, bool trigger = false) {
    ColliderDesc d;
    d.geometry = ColliderGeometry::box(size);
    d.position = pos;
    d.layer = layer;
    d.isTrigger = trigger;
    return world.createCollider(d);
  }
  // The top is at y 0: the middle is at -0.5 and half the height is 0.5. It reaches 10 to either
  // side and 100 forward and back.
  ColliderId floor() { return box({0, -0.5f, 0}, {20, 1, 200}, kGround); }

  struct Runner {
    BodyId body;
    ColliderId capsule;
  };
  Runner runner(Vec3 pos, bool gravity = true, RigidbodyConstraints c = RigidbodyConstraints::FreezeRotation) {
    BodyDesc b;
    b.position = pos;
    b.useGravity = gravity;
    b.constraints = c;
    Runner r;
    // The body has to exist first, because the collider's description names it by id.
    r.body = world.createBody(b);
    ColliderDesc d;
    // The centre is 0.8 up and the height 1.6, so the body's position is the point under the
    // runner's feet.
    d.geometry = ColliderGeometry::capsule(0.3f, 1.6f, {0, 0.8f, 0});
    d.body = r.body;
    d.layer = kTarget;
    r.capsule = world.createCollider(d);
    return r;
  }
};

// Each case pushes the body in three ways at once, with a starting velocity, a continuous force
// and a direct change of velocity, while gravity pulls it down. A frozen axis has to resist them
// all and stay exactly where it began.
TEST(PhysicsWorld, ConstraintsFreezeTheChosenWorldAxes) {
  using RC = RigidbodyConstraints;
  struct Case {
    const char* name;
    RC constraints;
    bool xMoves, yMoves, zMoves;
  };
  const Case cases[] = {
      {"free", RC::FreezeRotation, true, true, true},
      {"chopping: only falls", RC::FreezeRotation | RC::FreezePositionX | RC::FreezePositionZ, false, true, false},
      {"frozen y", RC::FreezePositionY, true, false, true},
      {"all at once", RC::FreezeAll, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    auto r = s.runner({1, 5, 2}, true, c.constraints);
    s.world.setVelocity(r.body, {2, 0, 3});
    Quat startRot = s.world.bodyRotation(r.body);
    for (int i = 0; i < 30; ++i) {
      s.world.addForce(r.body, {-40, 0, 15}, ForceMode::Force);
      // This mode adds its 0.5 to the velocity straight away, 30 times over, so freezing z has to
      // hold against direct changes as well as forces.
      s.world.addForce(r.body, {0, 0, 0.5f}, ForceMode::VelocityChange);
      s.world.step();
    }
    Vec3 p = s.world.bodyPosition(r.body);
    Vec3 v = s.world.velocity(r.body);
    // Compared exactly, not nearly: a frozen coordinate must keep the very value it started with.
    EXPECT_EQ(p.x != 1.0f, c.xMoves);
    EXPECT_EQ(p.y != 5.0f, c.yMoves);
    EXPECT_EQ(p.z != 2.0f, c.zMoves);
    if (!c.xMoves) {
      EXPECT_EQ(v.x, 0.0f);
    }
    if (!c.zMoves) {
      EXPECT_EQ(v.z, 0.0f);
    }
    if (c.yMoves) {
      // The run lasts 0.6 s, but the bound takes the fall of 0.5 s, about 1.23, which leaves room
      // for how the steps add up.
      EXPECT_LT(p.y, 5.0f - 0.5f * 9.81f * 0.5f * 0.5f);  // fell at least this far
    }
    // The frozen y case leaves rotation free, and the pushes must not turn the body there either.
    EXPECT_LT(angle(startRot, s.world.bodyRotation(r.body)), 0.01f);
  }
}

TEST(PhysicsWorld, ConstraintsChangedMidRunZeroTheFrozenVelocity) {
  Stage s;
  auto r = s.runner({0, 5, 0}, false);
  s.world.setVelocity(r.body, {1, 2, 3});
  s.world.setConstraints(r.body, RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX |
                                     RigidbodyConstraints::FreezePositionZ);
  // Read with no step in between: the change of constraints itself clears x and z and leaves y
  // alone.
  EXPECT_EQ(s.world.velocity(r.body), (Vec3{0, 2, 0}));
  s.world.setConstraints(r.body, RigidbodyConstraints::FreezeRotation);
  // The velocity is set again because freeing an axis does not bring back what freezing it took
  // away.
  s.world.setVelocity(r.body, {1, 2, 3});
  s.world.step();
  EXPECT_GT(s.world.bodyPosition(r.body).x, 0.0f);
}

// The two continuous modes leave the velocity alone until the step and then add force / mass *
// time, 10 / 2 * 0.02 = 0.1, or without the mass 10 * 0.02 = 0.2. The two immediate modes act
// within the call: an impulse gives 10 / 2 = 5, a velocity change the full 10.
TEST(PhysicsWorld, ForceModesChangeTheVelocityNowOrOverTheNextStep) {
  struct Case {
    ForceMode mode;
    float afterCall, afterStep;
  };
  // mass 2, force 10 along x, one step of 0.02 s
  const Case cases[] = {
      {ForceMode::Force, 0.0f, 10.0f / 2.0f * 0.02f},
      {ForceMode::Acceleration, 0.0f, 10.0f * 0.02f},
      {ForceMode::Impulse, 5.0f, 5.0f},
      {ForceMode::VelocityChange, 10.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    PhysicsWorld w;
    BodyDesc d;
    d.mass = 2;
    // Gravity and other pushes are kept out, so that the velocity along x comes from the one call
    // alone.
    d.useGravity = false;
    BodyId b = w.createBody(d);
    w.addForce(b, {10, 0, 0}, c.mode);
    EXPECT_NEAR(w.velocity(b).x, c.afterCall, 1e-6f);
    w.step();
    EXPECT_NEAR(w.velocity(b).x, c.afterStep, 1e-6f);
    w.step();  // a continuous force lasts one step only
    EXPECT_NEAR(w.velocity(b).x, c.afterStep, 1e-6f);
  }
}

TEST(PhysicsWorld, DragAndGravitySwitch) {
  PhysicsWorld w;
  BodyDesc d;
  d.drag = 2;
  d.useGravity = false;
  BodyId b = w.createBody(d);
  w.setVelocity(b, {10, 0, 0});
  w.step();
  // Drag divides the velocity by 1 + drag * time: 10 / 1.04 is about 9.615. In this form even a
  // huge drag slows a body towards 0 and cannot reverse it.
  EXPECT_NEAR(w.velocity(b).x, 10.0f / (1.0f + 2.0f * 0.02f), 1e-5f);
  EXPECT_EQ(w.velocity(b).y, 0.0f);
  w.setUseGravity(b, true);
  // Drag is switched off first, so that the step's gain from gravity, 9.81 * 0.02 = 0.1962,
  // arrives undiminished.
  w.setDrag(b, 0);
  w.step();
  EXPECT_NEAR(w.velocity(b).y, -9.81f * 0.02f, 1e-5f);
}

// At 4 units a second the 150 steps would cover 12 units, so the runner spends most of the run
// pressed against the obstacle, whose face is at z 2.75. The begins are summed over the whole run,
// so a touch that flickered on and off would count more than once.
TEST(PhysicsWorld, RunnerWalkingIntoAnObstacleBeginsOneSolidContactAndStops) {
  Stage s;
  ColliderId ground = s.floor();
  ColliderId obstacle = s.box({0, 0.5f, 3}, {2, 1, 0.5f});
  auto r = s.runner({0, 0.05f, 0});
  size_t withObstacle = 0, withGround = 0;
  for (int i = 0; i < 150; ++i) {
    // What the runner does every frame: keep the vertical speed, run forward.
    Vec3 v = s.world.velocity(r.body);
    s.world.setVelocity(r.body, {0, v.y, 4});
    s.world.step();
    for (const ContactPair& p : s.world.solidContactBegins()) {
      if (p.a != obstacle) continue;
      // Obstacle first (lower id): the normal points from the runner to it, at its front face.
      EXPECT_TRUE(nearlyEqual(p.normal, {0, 0, 1}, 1e-3f));
      EXPECT_NEAR(p.point.z, 2.75f, 0.05f);
    }
    withObstacle += countPair(s.world.solidContactBegins(), r.capsule, obstacle);
    withGround += countPair(s.world.solidContactBegins(), r.capsule, ground);
    EXPECT_TRUE(s.world.triggerContactBegins().empty());
  }
  EXPECT_EQ(withObstacle, 1u);
  EXPECT_EQ(withGround, 1u);
  Vec3 p = s.world.bodyPosition(r.body);
  // The face at 2.75 less the radius of 0.3 puts him at about 2.45.
  EXPECT_LT(p.z, 3.0f - 0.25f - 0.3f + 0.05f);  // held at the obstacle's face
  EXPECT_GT(p.z, 2.0f);
  EXPECT_NEAR(p.y, 0.0f, 0.1f);  // stands on the ground, did not climb
}

// The board spans x 1.85 to 2.15. After one step the capsule's middle is at 1.2 and its front at
// 1.5, still short of the board; the next would put the middle at 2.4, beyond it. Looking at the
// end of each step alone, a discrete body is never stopped in front.
TEST(PhysicsWorld, AContinuousBodyMeetsAThinSolidItWouldOtherwiseJumpThrough) {
  // A runner thrown sideways at 60 units a second moves 1.2 in a step: past a board 0.3 thick.
  struct Case {
    const char* name;
    bool continuous;
    bool trigger;  // the board
    bool through;
  };
  const Case cases[] = {
      {"discrete: through it", false, false, true},
      {"continuous: stops at its face", true, false, false},
      {"continuous, the board a trigger: through it", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    s.floor();
    ColliderId board = s.box({2, 1, 0}, {0.3f, 2, 4}, kObstacle, c.trigger);
    auto r = s.runner({0, 0, 0});
    s.world.setContinuous(r.body, c.continuous);
    EXPECT_EQ(s.world.continuous(r.body), c.continuous);
    size_t touched = 0;
    for (int i = 0; i < 10; ++i) {
      Vec3 v = s.world.velocity(r.body);
      // The speed is set again before each step, so a held body keeps pushing at the board and
      // must still count as one touch.
      s.world.setVelocity(r.body, {60, v.y, 0});
      s.world.step();
      touched += countPair(s.world.solidContactBegins(), r.capsule, board);
    }
    float x = s.world.bodyPosition(r.body).x;
    if (c.through) {
      // The far face at 2.15 plus the radius: the whole capsule is past the board.
      EXPECT_GT(x, 2.15f + 0.3f);
    } else {
      // The near face at 1.85 less the radius of 0.3 gives 1.55.
      EXPECT_NEAR(x, 2 - 0.15f - 0.3f, 0.05f) << "held against the near face";
      EXPECT_EQ(touched, 1u) << "the meeting begins one solid contact";
      EXPECT_NEAR(s.world.bodyPosition(r.body).y, 0, 0.05f) << "still on the ground";
    }
  }
}

TEST(PhysicsWorld, AContinuousBodyRunsAndFallsAsAnyOther) {
  // Slow steps are not swept, and what the sweep stops at is only ever ahead of the motion: a
  // body running along the ground and past a wall beside it moves exactly as a discrete one.
  auto run = [](bool continuous) {
    Stage s;
    s.floor();
    s.box({-0.6f, 1, 5}, {0.2f, 2, 10});  // a wall along his left
    // The capsule's left side is at -0.2 - 0.3 = -0.5, exactly on the wall's face, so a sweep that
    // stopped at things beside the motion would hold him from the start.
    auto r = s.runner({-0.2f, 0.5f, 0});
    s.world.setContinuous(r.body, continuous);
    for (int i = 0; i < 60; ++i) {
      Vec3 v = s.world.velocity(r.body);
      // In the first half the speed is 50, from 40 along x and 30 along z, or 1 unit a step; after
      // that it is 0.6 a step, straight along the z axis.
      s.world.setVelocity(r.body, {i < 30 ? 40.0f : 0.0f, v.y, 30});
      s.world.step();
    }
    return s.world.bodyPosition(r.body);
  };
  Vec3 swept = run(true), plain = run(false);
  EXPECT_TRUE(nearlyEqual(swept, plain, 1e-4f)) << swept.x << " " << swept.y << " " << swept.z;
  // Sixty steps of 0.6 come to 36, so neither run was held up on the way.
  EXPECT_GT(swept.z, 30.0f);
}

TEST(PhysicsWorld, TriggerIsReportedOnceAndPushesNothing) {
  // Two identical runs, one with a trigger across the path: the runner must
  // come out bit-for-bit where he would have been without it.
  auto run = [](bool withTrigger, size_t* triggerBegins, size_t* solidBegins) {
    Stage s;
    // The gate is made before the runner, so his collider gets a different id in the two runs,
    // which must not change where he ends up.
    ColliderId gate = withTrigger ? s.box({0, 1, 2}, {4, 3, 1}, kObstacle, true) : ColliderId{};
    auto r = s.runner({0, 0.2f, 0}, false);
    for (int i = 0; i < 60; ++i) {
      s.world.setVelocity(r.body, {0, 0, 5});
      s.world.step();
      if (withTrigger) *triggerBegins += countPair(s.world.triggerContactBegins(), r.capsule, gate);
      *solidBegins += s.world.solidContactBegins().size();
    }
    return std::pair{s.world.bodyPosition(r.body), s.world.velocity(r.body)};
  };
  // Both runs add to the same count of solid contacts, which therefore has to stay 0 with the
  // trigger and without it.
  size_t triggers = 0, solids = 0, unused = 0;
  auto [withPos, withVel] = run(true, &triggers, &solids);
  auto [freePos, freeVel] = run(false, &unused, &solids);
  EXPECT_EQ(triggers, 1u);
  EXPECT_EQ(solids, 0u);
  EXPECT_TRUE(sameBits(withPos, freePos));
  EXPECT_TRUE(sameBits(withVel, freeVel));
  // Sixty steps of 0.1 come to 6, and the gate ends at z 2.5.
  EXPECT_GT(withPos.z, 5.0f);  // went all the way through
}

TEST(PhysicsWorld, AxeTriggerOnTheRunnerMeetsTreesButNotItsOwnBody) {
  Stage s;
  s.floor();
  auto r = s.runner({0, 0, 0});
  ColliderId tree = s.box({0, 1, 1.2f}, {0.5f, 2, 0.5f}, kObstacle);
  // The blade sits on a child of the runner, overlapping his own capsule.
  ColliderDesc blade;
  // The box is 1 long with its centre 0.5 forward, so it reaches from the collider's own origin to
  // z 1.0 when it points ahead, 0.05 into the tree's near side at 0.95.
  blade.geometry = ColliderGeometry::box({0.2f, 0.2f, 1.0f}, {0, 0, 0.5f});
  blade.body = r.body;
  blade.isTrigger = true;
  // With a body set, the pose is relative to that body.
  blade.position = {0, 1, 0};
  blade.rotation = Quat::euler(0, -89, 0);
  ColliderId axe = s.world.createCollider(blade);
  size_t begins = 0;
  for (int i = 0; i < 5; ++i) {
    s.world.step();
    // Counts every trigger pair and not just those with the tree, so a meeting with the runner's
    // own capsule would show here.
    begins += s.world.triggerContactBegins().size();
  }
  EXPECT_EQ(begins, 0u);  // swung aside: touches nothing, not even the runner
  s.world.setColliderPose(axe, {0, 1, 0}, Quat::identity());
  s.world.step();
  ASSERT_EQ(s.world.triggerContactBegins().size(), 1u);
  EXPECT_EQ(countPair(s.world.triggerContactBegins(), axe, tree), 1u);
  Vec3 treeBefore = s.world.colliderWorldCenter(tree);
  // The blade is still inside the tree, but a touch that goes on is not a new begin. The tree's
  // centre must also stay exactly where it was.
  s.world.step();
  EXPECT_TRUE(s.world.triggerContactBegins().empty());
  EXPECT_EQ(s.world.colliderWorldCenter(tree), treeBefore);
}

// Two spheres share one body, and the reported pair must name the lower one, which is what lands.
// The upper sphere's lowest point is still 1 above the ground when the body rests.
TEST(PhysicsWorld, ContactNamesTheChildColliderThatTouched) {
  Stage s;
  ColliderId ground = s.floor();
  BodyDesc b;
  b.position = {0, 2, 0};
  b.constraints = RigidbodyConstraints::FreezeRotation;
  BodyId body = s.world.createBody(b);
  ColliderDesc high;
  high.geometry = ColliderGeometry::sphere(0.5f);
  high.body = body;
  ColliderId top = s.world.createCollider(high);
  ColliderDesc low = high;
  low.position = {0, -1, 0};  // a child object below the body's origin
  ColliderId bottom = s.world.createCollider(low);
  std::vector<ContactPair> all;
  for (int i = 0; i < 80; ++i) {
    s.world.step();
    // Gathered after each step, because the next step replaces the list.
    all.insert(all.end(), s.world.solidContactBegins().begin(), s.world.solidContactBegins().end());
  }
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(countPair(all, bottom, ground), 1u);
  EXPECT_EQ(countPair(all, top, ground), 0u);
  // The lower sphere hangs 1 below the body and has a radius of 0.5, so the body comes to rest at
  // 1.5.
  EXPECT_NEAR(s.world.bodyPosition(body).y, 1.5f, 0.05f);
}

TEST(PhysicsWorld, DisabledColliderNeitherTouchesNorIsFound) {
  Stage s;
  ColliderId ground = s.floor();
  ColliderId wall = s.box({0, 1, 5}, {2, 2, 1});
  s.world.setEnabled(ground, false);
  s.world.setEnabled(wall, false);
  // The first ray would meet the wall and the second, straight down, the ground; both are switched
  // off, and no step was needed for that to count.
  EXPECT_FALSE(s.world.raycast({0, 1, 0}, {0, 0, 1}, 10, kAllLayers));
  EXPECT_FALSE(s.world.raycast({0, 5, 0}, {0, -1, 0}, 10, kAllLayers));
  EXPECT_TRUE(s.world.overlapSphere({0, 1, 5}, 0.5f).empty());

  auto r = s.runner({0, 0.5f, 0});
  for (int i = 0; i < 20; ++i) {
    s.world.step();
    EXPECT_TRUE(s.world.solidContactBegins().empty());
  }
  // Twenty steps are 0.4 s, a fall of about 0.78 from a height of 0.5.
  EXPECT_LT(s.world.bodyPosition(r.body).y, 0.0f);  // fell through the ground

  s.world.setEnabled(wall, true);
  EXPECT_TRUE(s.world.raycast({0, 1, 0}, {0, 0, 1}, 10, kAllLayers));
  EXPECT_EQ(s.world.overlapSphere({0, 1, 5}, 0.5f), std::vector<ColliderId>{wall});
}

TEST(PhysicsWorld, ReenablingAColliderStillTouchingBeginsAgain) {
  Stage s;
  ColliderId ground = s.floor();
  auto r = s.runner({0, 0.01f, 0});
  size_t begins = 0;
  for (int i = 0; i < 10; ++i) {
    s.world.step();
    begins += countPair(s.world.solidContactBegins(), r.capsule, ground);
  }
  ASSERT_EQ(begins, 1u);
  // An obstacle disables its own collider; off and on again it is a fresh touch.
  s.world.setEnabled(r.capsule, false);
  // It is on again before a step runs, so switching it off must by itself forget the touch with
  // the ground.
  s.world.setEnabled(r.capsule, true);
  s.world.step();
  EXPECT_EQ(countPair(s.world.solidContactBegins(), r.capsule, ground), 1u);
}

// The runner starts inside both boxes, so each would begin a contact in the first step if it were
// still there.
TEST(PhysicsWorld, CollidersDestroyedOrDisabledBeforeTheStepAreNotReported) {
  Stage s;
  ColliderId a = s.box({0, 0.5f, 1}, {1, 1, 1});
  ColliderId b = s.box({0, 0.5f, 1}, {1, 1, 1}, kObstacle, true);
  auto r = s.runner({0, 0.0f, 1}, false);  // already inside both
  s.world.destroyCollider(a);
  s.world.setEnabled(b, false);
  s.world.step();
  EXPECT_TRUE(s.world.solidContactBegins().empty());
  EXPECT_TRUE(s.world.triggerContactBegins().empty());
  s.world.setEnabled(b, true);
  s.world.step();
  // Switching the trigger back on yields the contact, which shows that the runner was inside it
  // and that the empty lists above came from its being disabled.
  EXPECT_EQ(countPair(s.world.triggerContactBegins(), r.capsule, b), 1u);
}

TEST(PhysicsWorld, KinematicBodiesAreMovedByHandAndMeetDynamicBodiesAndTriggersOnly) {
  Stage s;
  ColliderId ground = s.floor();
  ColliderId gate = s.box({0, 1, 5}, {4, 2, 1}, kObstacle, true);
  BodyDesc kd;
  // Half the height of 0.9 is 0.45, so its underside lies exactly on the ground's top. A contact
  // between the two would be possible if such pairs were tested.
  kd.position = {0, 0.45f, 0};  // sliding on the ground
  kd.isKinematic = true;
  BodyId pusher = s.world.createBody(kd);
  ColliderDesc cube;
  cube.geometry = ColliderGeometry::box({1, 0.9f, 1});
  cube.body = pusher;
  ColliderId pusherBox = s.world.createCollider(cube);

  BodyDesc dd;
  dd.position = {0, 0.5f, 2};
  dd.constraints = RigidbodyConstraints::FreezeRotation;
  BodyId crate = s.world.createBody(dd);
  // The same description is used again with another body, which gives the crate a box of the same
  // shape.
  cube.body = crate;
  ColliderId crateBox = s.world.createCollider(cube);

  std::vector<ContactPair> solids, triggers;
  for (int i = 0; i < 150; ++i) {
    s.world.setBodyPose(pusher, {0, 0.45f, 0.05f * float(i)}, Quat::identity());
    s.world.step();
    solids.insert(solids.end(), s.world.solidContactBegins().begin(), s.world.solidContactBegins().end());
    triggers.insert(triggers.end(), s.world.triggerContactBegins().begin(), s.world.triggerContactBegins().end());
  }
  EXPECT_EQ(s.world.bodyPosition(pusher).y, 0.45f);     // gravity does not move it
  EXPECT_EQ(countPair(solids, pusherBox, ground), 0u);  // kinematic and static never meet
  // At least once, not exactly once: the pushed crate may slide ahead for a moment and be caught
  // up with again.
  EXPECT_GE(countPair(solids, pusherBox, crateBox), 1u);
  EXPECT_EQ(countPair(triggers, pusherBox, gate), 1u);
  // Touching boxes of length 1 have their middles 1 apart, so 0.5 leaves room for overlap.
  EXPECT_GT(s.world.bodyPosition(crate).z, s.world.bodyPosition(pusher).z + 0.5f);  // pushed ahead

  s.world.setKinematic(pusher, false);
  // Lifted clear of the ground, so that once it is dynamic again it has room to fall, which it
  // must do within two steps.
  s.world.setBodyPose(pusher, {0, 5, 0}, Quat::identity());
  s.world.step();
  s.world.step();
  EXPECT_LT(s.world.bodyPosition(pusher).y, 5.0f);
}

// One ray against one shape placed at the world's origin. The distance and normal are compared for
// hits alone, so cases that miss leave them at 0.
struct RayCase {
  const char* name;
  ColliderGeometry geometry;
  Vec3 scale;
  Quat rotation;
  Vec3 origin, direction;
  bool hits;
  float distance;
  Vec3 normal;
};

// The distances follow from a ray starting 5 away. A half size of 1 scaled by 3 leaves 5 - 3 = 2.
// A sphere takes its largest scale, so radius 1 at (1, 2, 1) becomes 2 and leaves 3. A capsule's
// height includes its round ends, so one of height 3 ends 1.5 from its middle and leaves 3.5. A
// ray that starts inside a box does not hit it.
TEST(PhysicsWorld, RaysReportDistancePointAndNormalOfEachShape) {
  // A quarter turn about y points the box's 4 long x side along z, so the ray meets it at 5 - 2 =
  // 3 and not at its thin side.
  const Quat turned = Quat::euler(0, 90, 0);
  const RayCase cases[] = {
      {"box face", ColliderGeometry::box({2, 2, 2}), {1, 1, 1}, {}, {0, 0, -5}, {0, 0, 1}, true, 4, {0, 0, -1}},
      {"box from above", ColliderGeometry::box({2, 2, 2}), {1, 1, 1}, {}, {0, 5, 0}, {0, -2, 0}, true, 4, {0, 1, 0}},
      {"scaled box", ColliderGeometry::box({2, 2, 2}), {1, 1, 3}, {}, {0, 0, -5}, {0, 0, 1}, true, 2, {0, 0, -1}},
      {"turned thin box",
       ColliderGeometry::box({4, 1, 0.2f}),
       {1, 1, 1},
       turned,
       {0, 0, -5},
       {0, 0, 1},
       true,
       3,
       {0, 0, -1}},
      {"box offset centre",
       ColliderGeometry::box({2, 2, 2}, {0, 0, 1}),
       {1, 1, 1},
       {},
       {0, 0, -5},
       {0, 0, 1},
       true,
       5,
       {0, 0, -1}},
      {"box missed", ColliderGeometry::box({2, 2, 2}), {1, 1, 1}, {}, {0, 1.5f, -5}, {0, 0, 1}, false, 0, {}},
      {"inside box", ColliderGeometry::box({2, 2, 2}), {1, 1, 1}, {}, {0, 0, 0}, {0, 0, 1}, false, 0, {}},
      {"sphere", ColliderGeometry::sphere(1), {1, 1, 1}, {}, {-5, 0, 0}, {1, 0, 0}, true, 4, {-1, 0, 0}},
      {"sphere scaled by largest axis",
       ColliderGeometry::sphere(1),
       {1, 2, 1},
       {},
       {-5, 0, 0},
       {1, 0, 0},
       true,
       3,
       {-1, 0, 0}},
      {"sphere grazed past", ColliderGeometry::sphere(1), {1, 1, 1}, {}, {-5, 1.01f, 0}, {1, 0, 0}, false, 0, {}},
      {"capsule side",
       ColliderGeometry::capsule(0.5f, 3),
       {1, 1, 1},
       {},
       {0, 1, -5},
       {0, 0, 1},
       true,
       4.5f,
       {0, 0, -1}},
      {"capsule cap", ColliderGeometry::capsule(0.5f, 3), {1, 1, 1}, {}, {0, 5, 0}, {0, -1, 0}, true, 3.5f, {0, 1, 0}},
      {"capsule along x",
       ColliderGeometry::capsule(0.5f, 3, {}, 0),
       {1, 1, 1},
       {},
       {-5, 0, 0},
       {1, 0, 0},
       true,
       3.5f,
       {-1, 0, 0}},
      {"capsule too short", ColliderGeometry::capsule(0.5f, 3), {1, 1, 1}, {}, {0, 2.1f, -5}, {0, 0, 1}, false, 0, {}},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    ColliderDesc d;
    d.geometry = c.geometry;
    d.scale = c.scale;
    d.rotation = c.rotation;
    ColliderId id = w.createCollider(d);
    RaycastResult hit;
    ASSERT_EQ(w.raycast(c.origin, c.direction, 100, kAllLayers, hit), c.hits);
    // The overload that answers just yes or no must agree with the one that fills in the hit.
    EXPECT_EQ(w.raycast(c.origin, c.direction, 100, kAllLayers), c.hits);
    if (!c.hits) continue;
    EXPECT_EQ(hit.collider, id);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
    // The direction is normalized first, as one case passes (0, -2, 0): distances are in world
    // units, not in multiples of the direction's length.
    EXPECT_TRUE(nearlyEqual(hit.point, c.origin + normalize(c.direction) * c.distance));
    EXPECT_TRUE(nearlyEqual(hit.normal, c.normal)) << hit.normal.x << " " << hit.normal.y << " " << hit.normal.z;
    // A reach that ends 0.01 before the surface must miss, so reach is measured in the same units
    // as the distance.
    EXPECT_FALSE(w.raycast(c.origin, c.direction, c.distance - 0.01f, kAllLayers));  // too short
  }
}

// A monster at the origin looking along +z: targets on one layer, obstacles on another.
struct Sight : Stage {
  ColliderId near, far, behindWall, wall, ghost;
  // The order of creation matters here: the queries below expect lists in this order, near before
  // far although the one behind the wall is closer than far. The wall spans z 0 to 3 at x -1.5,
  // across the line from the origin to the target at (-3, 0.8, 3).
  Sight() {
    auto target = [&](Vec3 p) {
      ColliderDesc d;
      d.geometry = ColliderGeometry::capsule(0.3f, 1.6f);
      d.position = p;
      d.layer = kTarget;
      return world.createCollider(d);
    };
    floor();
    near = target({1, 0.8f, 3});
    far = target({0, 0.8f, 9});
    behindWall = target({-3, 0.8f, 3});
    wall = box({-1.5f, 1, 1.5f}, {0.2f, 2, 3});
    ghost = box({2, 1, 1}, {0.5f, 0.5f, 0.5f}, kObstacle, true);
  }
};

TEST(PhysicsWorld, SphereQueriesHonourLayerMasksAndRadius) {
  Sight s;
  const Vec3 eye{0, 0.8f, 0};
  // The middle of the near target is about 3.2 away and that of the one behind the wall about 4.2.
  // The far one is 9 away and joins when the radius grows to 10. A sphere query does not care what
  // stands in between.
  EXPECT_EQ(s.world.overlapSphere(eye, 5, layerBit(kTarget)), (std::vector<ColliderId>{s.near, s.behindWall}));
  EXPECT_EQ(s.world.overlapSphere(eye, 10, layerBit(kTarget)), (std::vector<ColliderId>{s.near, s.far, s.behindWall}));
  EXPECT_EQ(s.world.overlapSphere(eye, 5, layerBit(kObstacle)), (std::vector<ColliderId>{s.wall, s.ghost}));
  EXPECT_EQ(s.world.overlapSphere(eye, 5, layerBit(kObstacle), QueryTriggers::Ignore), std::vector<ColliderId>{s.wall});
  // The two targets within reach and the floor.
  EXPECT_EQ(s.world.overlapSphere(eye, 5, layerBit(kTarget) | layerBit(kGround)).size(), 3u);
  EXPECT_TRUE(s.world.overlapSphere(eye, 5, 0).empty());
  // A sphere that only grazes: 0.3 radius capsule at x = 1 from a sphere of 0.7 reaching x = 0.7.
  EXPECT_TRUE(s.world.overlapSphere({0, 0.8f, 3}, 0.69f, layerBit(kTarget)).empty());
  EXPECT_EQ(s.world.overlapSphere({0, 0.8f, 3}, 0.71f, layerBit(kTarget)), std::vector<ColliderId>{s.near});
}

TEST(PhysicsWorld, RaysHonourLayerMasksAndObstaclesBlockThem) {
  Sight s;
  const Vec3 eye{0, 0.8f, 0};
  // The line of sight: a ray towards the target's centre, exactly as long as the distance, so an
  // obstacle behind the target does not count. The mask holds obstacles alone, so the target does
  // not block itself, and triggers are ignored.
  auto blocked = [&](ColliderId target) {
    Vec3 to = s.world.colliderWorldCenter(target);
    return s.world.raycast(eye, to - eye, distance(eye, to), layerBit(kObstacle), QueryTriggers::Ignore);
  };
  EXPECT_FALSE(blocked(s.near));
  EXPECT_FALSE(blocked(s.far));
  EXPECT_TRUE(blocked(s.behindWall));

  RaycastResult hit;
  ASSERT_TRUE(s.world.raycast(eye, {-1, 0, 1}, 10, layerBit(kObstacle) | layerBit(kTarget), hit));
  EXPECT_EQ(hit.collider, s.wall);  // the wall is nearer than the target behind it
  ASSERT_TRUE(s.world.raycast(eye, {-1, 0, 1}, 10, layerBit(kTarget), hit));
  EXPECT_EQ(hit.collider, s.behindWall);  // the wall's layer is not in the mask
  // Triggers are seen unless a query says otherwise.
  EXPECT_TRUE(s.world.raycast(eye, {2, 0.2f, 1}, 10, layerBit(kObstacle)));
  // The direction points at the middle of the trigger box at (2, 1, 1), which is the one obstacle
  // on this ray, so ignoring triggers leaves nothing to hit.
  EXPECT_FALSE(s.world.raycast(eye, {2, 0.2f, 1}, 10, layerBit(kObstacle), QueryTriggers::Ignore));
}

TEST(PhysicsWorld, QueriesFollowMovedCollidersAndBodies) {
  Stage s;
  ColliderId post = s.box({0, 0, 5}, {1, 1, 1});
  s.world.setColliderPose(post, {10, 0, 5}, Quat::identity());
  // Asked right after the move with no step in between, so the query must already use the new pose
  // and have dropped the old one.
  EXPECT_FALSE(s.world.raycast({0, 0, 0}, {0, 0, 1}, 20, kAllLayers));
  EXPECT_TRUE(s.world.raycast({10, 0, 0}, {0, 0, 1}, 20, kAllLayers));

  auto r = s.runner({0, 0, 0}, false);
  s.world.setVelocity(r.body, {0, 0, 10});
  // Fifty steps of 0.02 s are one second, at a speed of 10.
  for (int i = 0; i < 50; ++i) s.world.step();  // 10 units forward
  EXPECT_EQ(s.world.overlapSphere({0, 0.8f, 10}, 0.5f, layerBit(kTarget)), std::vector<ColliderId>{r.capsule});
  EXPECT_TRUE(s.world.overlapSphere({0, 0.8f, 0}, 0.5f, layerBit(kTarget)).empty());
  s.world.setBodyPose(r.body, {0, 0, -20}, Quat::identity());
  // Placing a body takes its colliders along at once, again without a step.
  EXPECT_EQ(s.world.overlapSphere({0, 0.8f, -20}, 0.5f, layerBit(kTarget)), std::vector<ColliderId>{r.capsule});
}

TEST(PhysicsWorld, DestroyedBodyLeavesItsCollidersWhereTheyAre) {
  Stage s;
  auto r = s.runner({3, 0, 4}, false);
  // The collider outlives its body: it keeps its id and its place in the world, 0.8 above where
  // the body stood, and becomes static.
  s.world.destroyBody(r.body);
  ASSERT_TRUE(s.world.isValid(r.capsule));
  EXPECT_TRUE(s.world.colliderBody(r.capsule).isNull());
  EXPECT_EQ(s.world.overlapSphere({3, 0.8f, 4}, 0.1f), std::vector<ColliderId>{r.capsule});
  s.world.step();
  EXPECT_TRUE(nearlyEqual(s.world.colliderWorldCenter(r.capsule), {3, 0.8f, 4}));
}

TEST(PhysicsWorld, ScaledRunnerGrowsItsCollider) {
  Stage s;
  auto r = s.runner({0, 0, 0}, false);
  // The small sphere begins at x 0.35, outside the radius of 0.3. Scaled by 2 the radius is 0.6,
  // and the centre rises from 0.8 to 1.6, which is why the second query asks higher up.
  EXPECT_TRUE(s.world.overlapSphere({0.4f, 0.8f, 0}, 0.05f).empty());
  s.world.setColliderScale(r.capsule, {2, 2, 2});
  EXPECT_EQ(s.world.overlapSphere({0.4f, 1.6f, 0}, 0.05f), std::vector<ColliderId>{r.capsule});
  s.world.setVelocity(r.body, {0, 0, 1});
  s.world.step();
  EXPECT_GT(s.world.bodyPosition(r.body).z, 0.0f);  // still a working body after the change
}

// A busy little scene: a floor, walls, a pile of mixed bodies pushed around.
std::vector<Vec3> simulate(int steps) {
  // Everything the run depends on comes from loop counters, with no random numbers or clock, so
  // two calls get the same input and may differ only through the physics itself.
  PhysicsWorld w;
  ColliderDesc floor;
  floor.geometry = ColliderGeometry::box({20, 1, 20});
  floor.position = {0, -0.5f, 0};
  w.createCollider(floor);
  for (int i = 0; i < 4; ++i) {
    ColliderDesc wall;
    wall.geometry = ColliderGeometry::box({1, 2, 6});
    wall.position = {float(i) * 2 - 3, 1, 4};
    wall.rotation = Quat::euler(0, float(i) * 20, 0);
    w.createCollider(wall);
  }
  std::vector<BodyId> bodies;
  for (int i = 0; i < 12; ++i) {
    BodyDesc b;
    // Each body starts 0.8 higher than the one before and slightly to the side, so they drop onto
    // one another and tumble.
    b.position = {float(i % 4) * 0.7f - 1, 1.0f + float(i) * 0.8f, float(i % 3) * 0.5f};
    b.rotation = Quat::euler(float(i) * 13, float(i) * 7, 0);
    b.mass = 1.0f + float(i % 3);
    b.drag = 0.1f * float(i % 2);
    BodyId id = w.createBody(b);
    ColliderDesc c;
    c.body = id;
    c.geometry = i % 3 == 0   ? ColliderGeometry::box({0.6f, 0.4f, 0.8f})
                 : i % 3 == 1 ? ColliderGeometry::sphere(0.35f)
                              : ColliderGeometry::capsule(0.25f, 1.0f);
    w.createCollider(c);
    bodies.push_back(id);
  }
  std::vector<Vec3> trace;
  for (int s = 0; s < steps; ++s) {
    for (size_t i = 0; i < bodies.size(); ++i)
      w.addForce(bodies[i], {float(int(i) - 6) * 2.0f, 0, float(s % 7) - 3.0f}, ForceMode::Force);
    w.step();
    // The ids of the touching pairs go into the trace in the order reported, so a difference in
    // that order alone makes two traces differ.
    for (const ContactPair& p : w.solidContactBegins()) trace.push_back({float(p.a.index), float(p.b.index), 0});
  }
  for (BodyId id : bodies) {
    // Three entries for each of the 12 bodies, position, rotation and velocity, make up the 36
    // final values.
    trace.push_back(w.bodyPosition(id));
    Quat q = w.bodyRotation(id);
    trace.push_back({q.x, q.y, q.z});
    trace.push_back(w.velocity(id));
  }
  return trace;
}

TEST(PhysicsWorld, SameInputsGiveBitIdenticalResults) {
  std::vector<Vec3> first = simulate(200);
  // Shuffle the heap so the second world's objects land at other addresses.
  std::vector<std::unique_ptr<char[]>> clutter;
  // The blocks grow from 16 to 3679 bytes and are held until the test ends, so the second run
  // cannot reuse their space.
  for (int i = 0; i < 100; ++i) clutter.push_back(std::make_unique<char[]>(size_t(37 * i + 16)));
  std::vector<Vec3> second = simulate(200);
  // The sizes must match before the bytes are compared, as the comparison reads the first trace's
  // length from both.
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(Vec3)), 0);
  // Contacts began along the way (the trace holds them before the 36 final values).
  EXPECT_GT(first.size(), 36u);
}

TEST(PhysicsWorld, StaleAndBadIdsAreRefusedWithALogLine) {
  PhysicsWorld w;
  BodyId old = w.createBody({});
  ColliderDesc d;
  d.body = old;
  ColliderId oldCol = w.createCollider(d);
  w.destroyCollider(oldCol);
  // Both slots are free now, and the next body takes over the old one's index. What tells the two
  // apart is the generation within the id.
  w.destroyBody(old);
  BodyId fresh = w.createBody({});
  ColliderId freshCol = w.createCollider({});
  EXPECT_EQ(fresh.index, old.index);  // the slot came back with a new generation
  EXPECT_NE(fresh, old);
  EXPECT_FALSE(w.isValid(old));
  EXPECT_TRUE(w.isValid(fresh));
  EXPECT_FALSE(w.isValid(oldCol));

  LogCapture capture;
  w.setVelocity(old, {1, 2, 3});
  EXPECT_EQ(w.velocity(old), Vec3{});
  EXPECT_EQ(w.velocity(fresh), Vec3{});  // the old id did not reach the new body
  w.addForce(old, {1, 0, 0});
  w.destroyBody(old);
  w.setEnabled(oldCol, false);
  EXPECT_TRUE(w.isEnabled(freshCol));
  // The description still names the destroyed body, so no collider is made rather than a static
  // one by default.
  EXPECT_EQ(w.createCollider(d), ColliderId{});  // attached to a stale body
  // Six calls used a stale id: setVelocity, reading velocity, addForce, destroyBody, setEnabled
  // and createCollider. The calls with the fresh ids must add no line.
  EXPECT_EQ(capture.count(LogLevel::Error), 6u);
  EXPECT_TRUE(capture.contains(LogLevel::Error, "physics: setVelocity: stale or unknown body id"));
  EXPECT_TRUE(capture.contains(LogLevel::Error, "physics: setEnabled: stale or unknown collider id"));

  capture.clear();
  w.setVelocity(BodyId{}, {1, 0, 0});
  EXPECT_TRUE(capture.contains(LogLevel::Error, "no body (null id)"));
  BodyDesc massless;
  massless.mass = 0;
  EXPECT_TRUE(w.createBody(massless).isNull());
  ColliderDesc badLayer;
  // Layers are bits of a 32-bit mask, so the highest is 31.
  badLayer.layer = 32;
  EXPECT_TRUE(w.createCollider(badLayer).isNull());
  ColliderDesc nanPose;
  nanPose.position = {std::nanf(""), 0, 0};
  EXPECT_TRUE(w.createCollider(nanPose).isNull());
  EXPECT_FALSE(w.raycast({0, 0, 0}, {std::nanf(""), 0, 1}, 5, kAllLayers));
  w.step(-1);
  // Again one line for each refusal: the null id, the mass of 0, the layer, the two NaN inputs and
  // the negative step.
  EXPECT_EQ(capture.count(LogLevel::Error), 6u);
  // The refused creations left nothing behind: the fresh body and the fresh collider are all there
  // is.
  EXPECT_EQ(w.bodyCount(), 1u);
  EXPECT_EQ(w.colliderCount(), 1u);
}

}  // namespace
}  // namespace ax

namespace ax {
namespace {

// The query grid must find exactly what testing every collider finds. The same
// scene is built twice; in the second every static is moved once after the
// grid was built, which takes it out of the grid into the one-by-one list.
TEST(PhysicsWorld, GridQueriesMatchTestingEveryCollider) {
  auto build = [](PhysicsWorld& w, bool movedByHand) {
    // Seeded inside, so both calls draw the same scene and give the colliders the same ids, which
    // lets the results be compared id by id.
    Random::seed(11);
    std::vector<std::pair<ColliderId, ColliderDesc>> made;
    for (int i = 0; i < 240; ++i) {
      ColliderDesc d;
      int kind = Random::range(0, 3);
      d.geometry = kind == 0 ? ColliderGeometry::box(
                                   {Random::range(0.2f, 3.0f), Random::range(0.2f, 2.0f), Random::range(0.2f, 12.0f)})
                   : kind == 1 ? ColliderGeometry::sphere(Random::range(0.1f, 1.5f))
                               : ColliderGeometry::capsule(Random::range(0.1f, 0.6f), Random::range(0.5f, 3.0f), {},
                                                           Random::range(0, 3));
      d.position = {Random::range(-8.0f, 8.0f), Random::range(-1.0f, 3.0f), Random::range(-5.0f, 60.0f)};
      d.rotation = Quat::euler(Random::range(0.0f, 360.0f), Random::range(0.0f, 360.0f), 0);
      d.layer = Random::range(0, 4);
      d.isTrigger = Random::range(0, 5) == 0;
      made.emplace_back(w.createCollider(d), d);
    }
    ColliderDesc ground;
    ground.geometry = ColliderGeometry::box({400, 1, 400});  // too big for the cells
    ground.position = {0, -2, 0};
    // The ground is not added to the made list, so the moves below leave it alone and both worlds
    // hold it in the same way.
    w.createCollider(ground);
    // This has to come before the moves. Were the grid first built after them, the moved colliders
    // would go into it too and both worlds would search in the same way.
    w.raycast({0, 0, 0}, {0, 0, 1}, 1, kAllLayers);  // builds the grid
    if (movedByHand)
      for (auto& [id, d] : made) {
        w.setColliderPose(id, d.position + Vec3{100, 0, 0}, d.rotation);
        // The stored position is set again, not worked out by taking 100 away, so rounding cannot
        // shift the collider and the distances below can be compared exactly.
        w.setColliderPose(id, d.position, d.rotation);
      }
  };
  PhysicsWorld gridded, oneByOne;
  build(gridded, false);
  build(oneByOne, true);

  Random::seed(12);
  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    Vec3 from{Random::range(-12.0f, 12.0f), Random::range(-1.5f, 3.5f), Random::range(-10.0f, 65.0f)};
    Vec3 dir{Random::range(-1.0f, 1.0f), Random::range(-0.3f, 0.3f), Random::range(-1.0f, 1.0f)};
    // A tenth of the rays run straight down and a tenth straight along z: with two components at
    // exactly 0 they stay within one column or row of cells.
    if (i % 10 == 0) dir = {0, -1, 0};
    if (i % 10 == 1) dir = {0, 0, 1};
    float reach = Random::range(0.5f, 30.0f);
    // Drawn from 1 upwards, as a mask of 0 would match nothing and test nothing.
    uint32_t mask = uint32_t(Random::range(1, 16));
    QueryTriggers q = i % 2 ? QueryTriggers::Ignore : QueryTriggers::Collide;
    RaycastResult a, b;
    bool ha = gridded.raycast(from, dir, reach, mask, a, q);
    bool hb = oneByOne.raycast(from, dir, reach, mask, b, q);
    ASSERT_EQ(ha, hb) << "ray " << i;
    ASSERT_EQ(gridded.raycast(from, dir, reach, mask, q), ha) << "ray " << i;
    if (ha) {
      ++hits;
      ASSERT_EQ(a.collider, b.collider) << "ray " << i;
      // Compared exactly: however a collider is found, the same test on the same pose must give
      // the same distance.
      ASSERT_EQ(a.distance, b.distance) << "ray " << i;
    }
    float radius = Random::range(0.0f, 8.0f);
    // Comparing the lists also compares their order, which must not depend on the cells a collider
    // was found in.
    ASSERT_EQ(gridded.overlapSphere(from, radius, mask, q), oneByOne.overlapSphere(from, radius, mask, q))
        << "sphere " << i;
  }
  // Both bounds guard the test itself: if nearly every ray hit or nearly every ray missed,
  // agreement would prove little.
  EXPECT_GT(hits, 300);  // the rays did meet things
  EXPECT_LT(hits, 2900);
}

}  // namespace
}  // namespace ax

namespace ax {
namespace {

// Static colliders are counted into the query grid's int cells: one reaching farther than queries
// cover (a hand-edited 3e38 in a stage) is refused with one line, never converted; a move, shape
// or scale that would take one there is refused too, and it stays where it was.
TEST(PhysicsWorld, StaticCollidersBeyondWhatQueriesCoverAreRefused) {
  // The limit applies to how far the shape reaches, not just to its position: a sphere of radius
  // 2e6 at the origin is refused, and so is a capsule 3e6 high, while a unit box 9e5 out along two
  // axes is accepted. The values of 3e38 are still finite floats, so a check for infinity or NaN
  // would let them pass.
  struct Case {
    const char* name;
    ColliderGeometry geometry;
    Vec3 position;
    Vec3 scale;
    bool refused;
  };
  const Case cases[] = {
      {"FarOut", ColliderGeometry::box({1, 1, 1}), {3e38f, 0, 0}, {1, 1, 1}, true},
      {"FarOutBehind", ColliderGeometry::box({1, 1, 1}), {0, 0, -3e38f}, {1, 1, 1}, true},
      {"HugeBox", ColliderGeometry::box({3.4e38f, 1, 1}), {}, {1, 1, 1}, true},
      {"HugeScale", ColliderGeometry::box({1, 1, 1}), {}, {1e30f, 1, 1}, true},
      {"HugeSphere", ColliderGeometry::sphere(2e6f), {}, {1, 1, 1}, true},
      {"HugeCapsule", ColliderGeometry::capsule(1, 3e6f), {}, {1, 1, 1}, true},
      {"FarButWithin", ColliderGeometry::box({1, 1, 1}), {9e5f, 0, -9e5f}, {1, 1, 1}, false},
      {"LongTrack", ColliderGeometry::box({20, 1, 4000}), {0, -0.5f, 2000}, {1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    ColliderDesc d;
    d.geometry = c.geometry;
    d.position = c.position;
    d.scale = c.scale;
    d.name = std::string("Stage/") + c.name;
    LogCapture log;
    ColliderId id = w.createCollider(d);
    // The null id and the single error line go together: a refusal gives both and an accepted
    // collider neither.
    EXPECT_EQ(id.isNull(), c.refused);
    EXPECT_EQ(log.count(LogLevel::Error), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_TRUE(log.contains(LogLevel::Error, std::string("'Stage/") + c.name + "'")) << "the line names it";
      EXPECT_TRUE(log.contains(LogLevel::Error, "beyond"));
    } else {
      std::vector<ColliderId> found;
      // Accepted is not enough: the collider must also be found where it was placed.
      EXPECT_EQ(w.overlapSphere(c.position, 1, kAllLayers, found), 1u);
    }
  }

  Stage s;
  ColliderId rock = s.box({0, 0, 10}, {1, 1, 1});
  ColliderId other = s.box({20, 0, 10}, {1, 1, 1});
  // Enough statics along the track for the queries to go through the grid's cells.
  for (int i = 1; i <= 30; ++i) s.box({float(i % 5) * 6, 0, 10 + float(i) * 5}, {1, 1, 1});
  std::vector<ColliderId> found;
  ASSERT_EQ(s.world.overlapSphere({0, 0, 10}, 0.5f, kAllLayers, found), 1u);
  LogCapture log;
  // Each of the four setters that can take a collider out of range is tried once, which gives the
  // four error lines. With a null body, setColliderBody would place the other box as a static at
  // the pose given.
  s.world.setColliderPose(rock, {3e38f, 0, 10}, {});
  s.world.setColliderGeometry(rock, ColliderGeometry::box({1, 1, 3.4e38f}));
  s.world.setColliderScale(rock, {1, 1e35f, 1});
  s.world.setColliderBody(other, BodyId{}, {0, -3e38f, 0}, {});
  EXPECT_EQ(log.count(LogLevel::Error), 4u);
  EXPECT_EQ(s.world.overlapSphere({0, 0, 10}, 0.5f, kAllLayers, found), 1u);
  // The same vector already held a result from the call above, so a query must replace what is in
  // it and not add to it.
  EXPECT_EQ(found, std::vector<ColliderId>{rock}) << "it stays where it was, as it was";
  EXPECT_EQ(s.world.colliderGeometry(rock), ColliderGeometry::box({1, 1, 1}));

  // Queries from far out are clamped to the grid, not converted: nothing is found there, and a
  // sphere of any size around the stage finds everything, in every cell.
  EXPECT_EQ(s.world.overlapSphere({3e38f, 0, -3e38f}, 1, kAllLayers, found), 0u);
  EXPECT_EQ(s.world.overlapSphere({0, 0, 10}, 3e38f, kAllLayers, found), 32u);
  EXPECT_EQ(s.world.overlapSphere({3e38f, 0, 3e38f}, 3e38f, kAllLayers, found), 32u);
  // The ray points at the stage, but a reach of 1e6 is nothing against a start 3e38 away.
  EXPECT_FALSE(s.world.raycast({3e38f, 0, 10}, {-1, 0, 0}, 1e6f, kAllLayers));
  EXPECT_TRUE(s.world.raycast({-5, 0, 10}, {1, 0, 0}, 3e38f, kAllLayers));
  // Still the four lines from the setters: queries with huge but finite numbers are answered, not
  // refused.
  EXPECT_EQ(log.count(LogLevel::Error), 4u);
}

}  // namespace
}  // namespace ax

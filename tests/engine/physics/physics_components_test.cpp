/*
 * Checks physics as a game meets it, through Rigidbody and Collider components on objects in a
 * World. Each test builds a small scene, lets World::frame advance it, then reads the outcome from
 * transforms, from the contact hooks noted by ContactLog, or from the static Physics queries. Some
 * changes count at once, such as disabling a collider; others, such as assigned fields, a new
 * layer or a transform moved by hand, count from the next step, so the steps between a change and
 * its check matter. The fixture's helpers share one World, made anew for each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace ax {
namespace {

using V = std::vector<std::string>;

// The runner sits on this layer and box() defaults to the next one, so a query mask made with
// layerBit() can tell the two apart.
constexpr int kTargetLayer = 8;
constexpr int kObstacleLayer = 9;

// Writes down every contact hook call as "solid:Other" or "trigger:Other",
// into its own list or one that outlives it.
class ContactLog : public Component {
 public:
  V events;
  V* out = &events;
  void onCollisionEnter(const Collision& c) override { out->push_back("solid:" + c.gameObject->name()); }
  void onTriggerEnter(const Collision& c) override { out->push_back("trigger:" + c.gameObject->name()); }
};

// Runs forward like the runner: keeps his vertical speed, sets the forward one.
class Runs : public Component {
 public:
  float speed = 4;
  void onUpdate() override {
    // Looked up on each update and used without a null check, so the object must carry a Rigidbody
    // as well.
    auto* rb = getComponent<Rigidbody>();
    // The vertical speed is read back and passed on, since writing 0 there would cancel what
    // gravity added in the step before.
    rb->setVelocity({0, rb->velocity().y, speed});
  }
};

// Destroys (or disables the collider of) another object on its first contact.
class Breaks : public Component {
 public:
  GameObject* victim = nullptr;
  bool destroyIt = true;
  void onCollisionEnter(const Collision&) override {
    // The victim is cleared after the first contact, so later contacts end here and the pointer is
    // not used once its object may be gone.
    if (!victim) return;
    if (destroyIt) World::current()->destroy(victim);
    else victim->getComponent<Collider>()->setEnabled(false);
    victim = nullptr;
  }
};

class PhysicsComponents : public ::testing::Test {
 protected:
  World world;

  // The object has no Rigidbody, so its collider is static. The position is the middle of the box
  // and the size its full edge lengths.
  GameObject* box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false, int layer = kObstacleLayer) {
    GameObject* go = world.createObject(name);
    go->setTag(name);
    go->setLayer(layer);
    go->transform()->setPosition(pos);
    auto* c = go->addComponent<BoxCollider>();  // in the physics at once, with the default size
    c->size = size;                             // which changes at the next step
    c->setTrigger(trigger);
    return go;
  }
  // The middle lies at y -0.5 and the box is 1 high, so its top is at y 0, the height from which
  // the tests measure. Layer 1 keeps it out of masks for targets and obstacles.
  GameObject* ground() { return box("Ground", {0, -0.5f, 0}, {20, 1, 200}, false, 1); }

  // The capsule is 1.6 high with its centre 0.8 up, so its lowest point is the object's own origin
  // and pos.y is the height of the feet. Frozen rotation keeps it upright.
  GameObject* runner(Vec3 pos) {
    GameObject* go = world.createObject("Runner");
    go->setLayer(kTargetLayer);
    go->transform()->setPosition(pos);
    auto* rb = go->addComponent<Rigidbody>();
    rb->setConstraints(RigidbodyConstraints::FreezeRotation);
    auto* c = go->addComponent<CapsuleCollider>();
    c->radius = 0.3f;
    c->height = 1.6f;
    c->center = {0, 0.8f, 0};
    return go;
  }
  void steps(int n) {
    // Each frame is given exactly one fixed step of time, so n frames advance the physics by n
    // steps. At 1 unit a second, five of them move a body 0.1.
    for (int i = 0; i < n; ++i) world.frame(Time::kFixedDeltaTime);
  }
};

// At 4 units a second, 150 steps would carry the runner 12 units, far past the wall at z 5. He
// drops 0.02 to the ground first, then enters the gate, whose near side is at z 1.75, and is held
// at the wall for the rest of the run. The lasting touches must add no further events.
TEST_F(PhysicsComponents, ContactHooksReachBothSidesOnceWhenTouchesBegin) {
  GameObject* g = ground();
  GameObject* gate = box("Gate", {0, 1, 2}, {4, 2, 0.5f}, true);
  GameObject* wall = box("Obstacle", {0, 0.5f, 5}, {4, 1, 0.5f});
  GameObject* r = runner({0, 0.02f, 0});
  r->addComponent<Runs>();
  auto* log = r->addComponent<ContactLog>();
  auto* gateLog = gate->addComponent<ContactLog>();
  auto* wallLog = wall->addComponent<ContactLog>();
  auto* groundLog = g->addComponent<ContactLog>();
  steps(150);
  // The outer parentheses keep the preprocessor from splitting the braced list into macro
  // arguments at its commas; the one-entry lists below need none.
  EXPECT_EQ(log->events, (V{"solid:Ground", "trigger:Gate", "solid:Obstacle"}));
  EXPECT_EQ(gateLog->events, V{"trigger:Runner"});
  EXPECT_EQ(wallLog->events, V{"solid:Runner"});
  EXPECT_EQ(groundLog->events, V{"solid:Runner"});
  // The physics moved the runner's transform up to the wall.
  float z = r->transform()->position().z;
  EXPECT_GT(z, 4.0f);
  // The wall's near face is at 4.75 and the capsule's radius is 0.3, so he stops near 4.45; 0.05
  // is allowed for sinking in.
  EXPECT_LT(z, 5.0f - 0.25f - 0.3f + 0.05f);
}

// Both contacts begin in one step, and the ground's hook removes the bomb before the bomb's own
// contact is handed out. That contact must then reach neither side, whether the bomb was destroyed
// or just had its collider disabled. Each round has its own World, which Breaks reaches through
// World::current().
TEST(PhysicsComponentsAlone, ContactsOfCollidersDestroyedOrDisabledEarlierInTheStepAreSkipped) {
  for (bool destroyIt : {true, false}) {
    SCOPED_TRACE(destroyIt ? "destroyed" : "disabled");
    World w;
    auto make = [&](const char* name, Vec3 pos, Vec3 size, bool trigger) {
      GameObject* go = w.createObject(name);
      go->transform()->setPosition(pos);
      auto* c = go->addComponent<BoxCollider>();
      c->size = size;
      c->setTrigger(trigger);
      return go;
    };
    make("Ground", {0, -0.5f, 0}, {10, 1, 10}, false);
    // Created after the ground, so its contact comes later in the same step.
    GameObject* bomb = make("Bomb", {0, 0.5f, 0}, {2, 2, 2}, true);
    V bombEvents;
    // The log writes to a list outside the component, because the component goes away with the
    // bomb in the destroyed round and its own list could not be read afterwards.
    bomb->addComponent<ContactLog>()->out = &bombEvents;
    // Resting on the ground and inside the bomb: both contacts begin in the first step.
    GameObject* r = w.createObject("Runner");
    r->transform()->setPosition({0, 0.5f, 0});
    r->addComponent<Rigidbody>()->setConstraints(RigidbodyConstraints::FreezeRotation);
    r->addComponent<SphereCollider>()->radius = 0.5f;
    auto* log = r->addComponent<ContactLog>();
    auto* breaker = r->addComponent<Breaks>();
    breaker->victim = bomb;
    breaker->destroyIt = destroyIt;
    for (int i = 0; i < 20; ++i) w.frame(Time::kFixedDeltaTime);
    EXPECT_EQ(log->events, V{"solid:Ground"});
    EXPECT_EQ(bombEvents, V{});
  }
}

TEST_F(PhysicsComponents, ChildColliderRidesTheBodyAndReportsToBothObjects) {
  ground();
  GameObject* tree = box("Wood", {0, 1, 1.2f}, {0.5f, 2, 0.5f});
  GameObject* r = runner({0, 0, 0});
  // With x and z frozen the runner stays at the origin, so a contact with the tree can come from
  // the blade alone: his capsule ends at z 0.3 and the tree begins at 0.95.
  r->getComponent<Rigidbody>()->setConstraints(RigidbodyConstraints::FreezeRotation |
                                               RigidbodyConstraints::FreezePositionX |
                                               RigidbodyConstraints::FreezePositionZ);
  auto* runnerLog = r->addComponent<ContactLog>();
  GameObject* axe = world.createObject("Axe");
  axe->transform()->setParent(r->transform(), false);
  axe->transform()->setLocalPosition({0, 1, 0});
  // Turned by 89 degrees the blade points sideways and reaches barely past z 0.1. Turned back it
  // reaches z 1.0, which is 0.05 inside the tree.
  axe->transform()->setLocalRotation(Quat::euler(0, -89, 0));
  auto* blade = axe->addComponent<BoxCollider>();
  blade->size = {0.2f, 0.2f, 1.0f};
  blade->center = {0, 0, 0.5f};
  blade->setTrigger(true);
  auto* axeLog = axe->addComponent<ContactLog>();
  // The axe has no Rigidbody of its own, so its collider belongs to the one on its parent.
  EXPECT_EQ(blade->attachedRigidbody(), r->getComponent<Rigidbody>());
  steps(5);
  EXPECT_TRUE(axeLog->events.empty());  // swung aside: nothing, not even the runner himself
  // The swing turns the child by hand; its collider follows at the next step.
  axe->transform()->setLocalRotation(Quat::identity());
  steps(1);
  EXPECT_EQ(axeLog->events, V{"trigger:Wood"});
  // The body's object hears of the child's trigger too, next to the contact of its own capsule
  // with the ground.
  EXPECT_EQ(runnerLog->events, (V{"solid:Ground", "trigger:Wood"}));
  EXPECT_TRUE(nearlyEqual(tree->transform()->position(), {0, 1, 1.2f}));
}

TEST_F(PhysicsComponents, QueriesFindCollidersByTheirObjectsLayer) {
  GameObject* target = box("Target", {0, 1, 4}, {1, 1, 1}, false, kTargetLayer);
  GameObject* wall = box("Wall", {0, 1, 2}, {2, 2, 0.2f}, false, kObstacleLayer);
  box("Beacon", {3, 1, 0}, {1, 1, 1}, true, kTargetLayer);
  steps(1);
  // The wall also lies within the radius, but its layer is not in the mask.
  std::vector<Collider*> found = Physics::OverlapSphere({0, 1, 0}, 5, layerBit(kTargetLayer));
  ASSERT_EQ(found.size(), 2u);
  // The beacon is nearer, 2.5 away against 3.5, yet the target comes first: the list is not sorted
  // by distance.
  EXPECT_EQ(found[0]->gameObject(), target);
  EXPECT_EQ(Physics::OverlapSphere({0, 1, 0}, 5, layerBit(kTargetLayer), QueryTriggers::Ignore).size(), 1u);

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 10, layerBit(kObstacleLayer) | layerBit(kTargetLayer)));
  EXPECT_EQ(hit.transform, wall->transform());
  // The wall is 0.2 thick around z 2, so its near face is 1.9 from the origin of the ray. The
  // reach of 1.5 used below falls short of it.
  EXPECT_NEAR(hit.distance, 1.9f, 1e-4f);
  EXPECT_TRUE(nearlyEqual(hit.normal, {0, 0, -1}));
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 10, layerBit(kTargetLayer)));
  EXPECT_EQ(hit.collider->gameObject(), target);
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 1.5f, kAllLayers));

  // A new layer counts from the next step on.
  wall->setLayer(kTargetLayer);
  steps(1);
  EXPECT_EQ(Physics::OverlapSphere({0, 1, 0}, 5, layerBit(kTargetLayer), QueryTriggers::Ignore).size(), 2u);
  // A disabled collider is found no more, at once.
  wall->getComponent<Collider>()->setEnabled(false);
  EXPECT_EQ(Physics::OverlapSphere({0, 1, 0}, 5, layerBit(kTargetLayer), QueryTriggers::Ignore).size(), 1u);
  wall->getComponent<Collider>()->setEnabled(true);
  EXPECT_EQ(Physics::OverlapSphere({0, 1, 0}, 5, layerBit(kTargetLayer), QueryTriggers::Ignore).size(), 2u);
}

TEST_F(PhysicsComponents, MovingAndScalingTransformsByHandMovesTheirColliders) {
  GameObject* post = box("Post", {0, 1, 5}, {1, 1, 1});
  steps(1);
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 10, kAllLayers));
  post->transform()->setPosition({3, 1, 5});  // a tween or the stage placing it
  steps(1);
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 10, kAllLayers));
  EXPECT_TRUE(Physics::Raycast({3, 1, 0}, {0, 0, 1}, 10, kAllLayers));

  GameObject* parent = world.createObject("Group");
  post->transform()->setParent(parent->transform(), true);
  // The post stood at (3, 1, 5). The parent's shift brings x back to 0 and its scale of 3 takes z
  // to 15, so the ray needs a longer reach than the earlier 10.
  parent->transform()->setPosition({-3, 0, 0});
  parent->transform()->setLocalScale({1, 1, 3});
  steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 30, kAllLayers));
  // The parent's scale stretched the box along z (and its position with it).
  EXPECT_NEAR(hit.distance, 15.0f - 1.5f, 1e-3f);
}

TEST_F(PhysicsComponents, BodiesRestWhileTimeStandsStillAndFollowTheirTransformWhenKinematic) {
  GameObject* r = runner({0, 5, 0});
  // The frames below still pass a full fixed step of time, but scaled by 0 it must not move the
  // body at all, hence the exact comparison.
  Time::setTimeScale(0);
  steps(10);
  EXPECT_EQ(r->transform()->position().y, 5.0f);
  Time::setTimeScale(1);
  steps(10);
  EXPECT_LT(r->transform()->position().y, 5.0f);

  auto* rb = r->getComponent<Rigidbody>();
  // The body was already falling, so this must also stop the speed it had gathered, not just
  // further gravity.
  rb->setKinematic(true);
  float y = r->transform()->position().y;
  steps(10);
  EXPECT_EQ(r->transform()->position().y, y);  // no longer falls
  GameObject* gate = box("Gate", {0, 0, 10}, {4, 4, 1}, true);
  auto* gateLog = gate->addComponent<ContactLog>();
  // For a kinematic body the transform is the source: the next step takes the body there, and its
  // arrival inside the gate begins a trigger contact although the gate is static.
  r->transform()->setPosition({0, 0, 10});  // placed by hand
  steps(2);
  EXPECT_EQ(gateLog->events, V{"trigger:Runner"});
  EXPECT_EQ(Physics::OverlapSphere({0, 0.8f, 10}, 0.1f, layerBit(kTargetLayer)).size(), 1u);
}

TEST_F(PhysicsComponents, FieldsAssignedAtRunTimeReachThePhysicsAtTheNextStep) {
  GameObject* r = runner({0, 5, 0});
  auto* rb = r->getComponent<Rigidbody>();
  // These are plain field writes with no setter call, so the component has to notice them by
  // itself when the next step begins.
  rb->useGravity = false;
  rb->constraints = RigidbodyConstraints::FreezeAll;
  steps(5);
  EXPECT_EQ(r->transform()->position(), (Vec3{0, 5, 0}));
  rb->setConstraints(RigidbodyConstraints::FreezeRotation);
  // The velocity comes after the axes are freed, since a frozen axis carries none. Gravity is
  // still off, so y stays exactly 5.
  rb->setVelocity({1, 0, 0});
  steps(5);
  EXPECT_NEAR(r->transform()->position().x, 5 * 0.02f, 1e-5f);
  EXPECT_EQ(r->transform()->position().y, 5.0f);
}

TEST_F(PhysicsComponents, RigidbodyAddedLaterTakesTheCollidersBelowIt) {
  GameObject* crate = world.createObject("Crate");
  crate->transform()->setPosition({0, 5, 0});
  GameObject* lid = world.createObject("Lid");
  lid->transform()->setParent(crate->transform(), false);
  lid->transform()->setLocalPosition({0, 0.5f, 0});
  auto* c = lid->addComponent<SphereCollider>();
  EXPECT_EQ(c->attachedRigidbody(), nullptr);
  // Adding the body takes over a collider that already exists on a child, at once and without a
  // step.
  auto* rb = crate->addComponent<Rigidbody>();
  EXPECT_EQ(c->attachedRigidbody(), rb);
  steps(10);
  Vec3 centre = PhysicsSystem::current()->physics().colliderWorldCenter(c->colliderId());
  // Ten steps are 0.2 s, in which a free fall covers about 0.196, so 0.1 is a bound with room to
  // spare.
  EXPECT_LT(centre.y, 5.5f - 0.1f);  // fell with the body
  EXPECT_TRUE(nearlyEqual(centre, lid->transform()->position()));

  world.destroy(rb);  // the collider stays, static where it is
  // One step goes by before the collider is asked for its body again; the position is noted after
  // it, so the next five steps must not move the lid at all.
  steps(1);
  EXPECT_EQ(c->attachedRigidbody(), nullptr);
  Vec3 still = lid->transform()->position();
  steps(5);
  EXPECT_EQ(lid->transform()->position(), still);
  EXPECT_EQ(Physics::OverlapSphere(still, 0.1f).size(), 1u);
}

TEST_F(PhysicsComponents, TemplatesCarryTheirPhysicsFieldsIntoCopies) {
  GameObject* proto = world.createTemplateObject("Crate");
  auto* pb = proto->addComponent<Rigidbody>();
  pb->mass = 3;
  pb->constraints = RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX;
  auto* pc = proto->addComponent<BoxCollider>();
  pc->size = {2, 1, 2};
  pc->center = {0, 0.5f, 0};
  auto* ps = proto->addComponent<CapsuleCollider>();
  ps->radius = 0.2f;
  ps->height = 3;
  ps->direction = 2;
  ps->isTrigger = true;

  GameObject* copy = world.instantiate(proto, Vec3{0, 3, 0}, Quat::identity());
  auto* rb = copy->getComponent<Rigidbody>();
  auto* box = copy->getComponent<BoxCollider>();
  auto* capsule = copy->getComponent<CapsuleCollider>();
  // Stops the test here if a component was not copied, since the lines below follow these
  // pointers.
  ASSERT_TRUE(rb && box && capsule);
  EXPECT_EQ(rb->mass, 3.0f);
  EXPECT_EQ(rb->constraints, pb->constraints);
  EXPECT_EQ(box->size, (Vec3{2, 1, 2}));
  EXPECT_EQ(box->center, (Vec3{0, 0.5f, 0}));
  EXPECT_EQ(capsule->height, 3.0f);
  EXPECT_EQ(capsule->direction, 2);
  EXPECT_TRUE(capsule->isTrigger);
  PhysicsWorld& physics = PhysicsSystem::current()->physics();
  // Asked of the physics with no step in between, so instantiate itself must have passed the
  // fields on.
  EXPECT_EQ(physics.mass(rb->bodyId()), 3.0f);
  EXPECT_TRUE(physics.isTrigger(capsule->colliderId()));
  EXPECT_EQ(physics.colliderBody(box->colliderId()), rb->bodyId());
  rb->setVelocity({2, 0, 0});  // frozen along x
  steps(10);
  EXPECT_EQ(copy->transform()->position().x, 0.0f);
  EXPECT_LT(copy->transform()->position().y, 3.0f);
  EXPECT_FALSE(proto->getComponent<BoxCollider>()->colliderId());  // the template itself never enters the physics
}

TEST_F(PhysicsComponents, DestroyedAndDeactivatedObjectsLeaveThePhysics) {
  ground();
  GameObject* r = runner({0, 2, 0});
  GameObject* wall = box("Wall", {0, 1, 3}, {2, 2, 1});
  steps(2);
  PhysicsWorld& physics = PhysicsSystem::current()->physics();
  EXPECT_EQ(physics.colliderCount(), 3u);
  EXPECT_EQ(physics.bodyCount(), 1u);
  wall->setActive(false);
  // The ray runs at y 1, below the runner's feet at about 2 and above the ground's top, so the
  // wall is the one thing it can meet.
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 10, kAllLayers));
  wall->setActive(true);
  EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 10, kAllLayers));
  world.destroy(r);
  world.destroy(wall);
  // The counts are read after a step has let the destroyed objects go; the ground's collider is
  // what remains.
  steps(1);
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 10, kAllLayers));
  EXPECT_EQ(physics.colliderCount(), 1u);
  EXPECT_EQ(physics.bodyCount(), 0u);
}

}  // namespace
}  // namespace ax

namespace ax {
namespace {

// A stage whose rock was placed at 3e38 (a hand-edited template): the rock is refused as the
// stage comes to life, with one line naming it, and the rest of the stage is as it should be.
TEST_F(PhysicsComponents, AColliderBeyondWhatQueriesCoverIsRefusedAsTheStageLoadsNamingIt) {
  GameObject* stage = world.createObject("Stage7");
  GameObject* rocks = world.createObject("Rocks");
  rocks->transform()->setParent(stage->transform());
  LogCapture log;
  GameObject* far = world.createObject("Far");
  // The parent is set before the collider is added, so the full path is known by the time the
  // refusal is logged.
  far->transform()->setParent(rocks->transform());
  far->transform()->setPosition({3e38f, 0, 0});
  far->addComponent<BoxCollider>();
  GameObject* near = box("Near", {0, 0.5f, 5}, {1, 1, 1});
  near->transform()->setParent(rocks->transform());
  // Two steps, so that a refusal repeated on each step would show up as a second error line.
  steps(2);
  EXPECT_EQ(log.count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.contains(LogLevel::Error, "'Stage7/Rocks/Far'")) << log.texts(LogLevel::Error)[0];
  EXPECT_EQ(Physics::OverlapSphere({0, 0.5f, 5}, 1).size(), 1u);
  EXPECT_TRUE(Physics::OverlapSphere({3e38f, 0, 0}, 10).empty());
}

}  // namespace
}  // namespace ax

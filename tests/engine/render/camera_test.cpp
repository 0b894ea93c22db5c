// Finding the main camera as the scene changes around it: waking, activation, tags, target
// textures, destruction, templates and a fresh world. No window is needed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace ax {
namespace {

class CameraLookup : public ::testing::Test {
 protected:
  void SetUp() override { world = std::make_unique<World>(WorldOptions{false}); }

  Camera* addCamera(const std::string& tag, GameObject* parent = nullptr, bool active = true) {
    GameObject* go = world->createObject("Camera");
    if (parent) go->transform()->setParent(parent->transform());
    go->setActive(active);
    go->setTag(tag);
    return go->addComponent<Camera>();
  }

  std::unique_ptr<World> world;
};

TEST_F(CameraLookup, TheMainCameraFollowsTheSceneThroughItsChanges) {
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_TRUE(Camera::live().empty());

  // A camera on an inactive object has not woken: it counts once the object is active.
  Camera* sleeper = addCamera("Untagged", nullptr, false);
  EXPECT_EQ(Camera::main(), nullptr);
  sleeper->gameObject()->setActive(true);
  EXPECT_EQ(Camera::main(), sleeper);
  sleeper->setEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  sleeper->setEnabled(true);

  // The tagged camera wins over an untagged one that stands earlier in the scene.
  Camera* tagged = addCamera("MainCamera");
  EXPECT_EQ(Camera::main(), tagged);
  tagged->setEnabled(false);
  EXPECT_EQ(Camera::main(), sleeper);
  tagged->setEnabled(true);

  // A camera drawing into a texture is live but never the main one.
  tagged->targetTexture = RenderTexture::create(16, 16);
  EXPECT_EQ(Camera::main(), sleeper);
  EXPECT_EQ(Camera::live().size(), 2u);
  tagged->targetTexture.reset();

  // Under an inactive parent a camera is not live, and comes back with it.
  GameObject* rig = world->createObject("Rig");
  Camera* child = addCamera("MainCamera", rig);
  destroy(tagged->gameObject());
  world->frame(1.0f / 60);
  EXPECT_EQ(Camera::main(), child);
  rig->setActive(false);
  EXPECT_EQ(Camera::main(), sleeper);
  EXPECT_EQ(Camera::live().size(), 1u);
  rig->setActive(true);

  // Destroying the camera component alone, or the object holding it, lets the other one lead.
  destroy(child);
  world->frame(1.0f / 60);
  EXPECT_EQ(Camera::main(), sleeper);
  destroy(rig);
  destroy(sleeper->gameObject());
  world->frame(1.0f / 60);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_TRUE(Camera::live().empty());
}

TEST_F(CameraLookup, OfSeveralUntaggedCamerasTheFirstInTheSceneLeads) {
  // Three roots in scene order; their cameras wake in another order, so neither the first nor
  // the last to wake is the first in the scene.
  GameObject* a = world->createObject("A");
  GameObject* b = world->createObject("B");
  GameObject* c = world->createObject("C");
  Camera* ofC = addCamera("Untagged", c);
  Camera* ofA = addCamera("Untagged", a);
  Camera* ofB = addCamera("Untagged", b);
  ASSERT_EQ(world->roots().front(), a->transform());
  EXPECT_EQ(Camera::live(), (std::vector<Camera*>{ofC, ofA, ofB}));
  EXPECT_EQ(Camera::main(), ofA);
  ofA->setEnabled(false);
  EXPECT_EQ(Camera::main(), ofB);
  ofB->gameObject()->setTag("MainCamera");
  ofC->gameObject()->setTag("MainCamera");
  EXPECT_EQ(Camera::main(), ofB);
}

TEST_F(CameraLookup, TemplatesHoldCamerasThatNeverLeadButTheirCopiesDo) {
  GameObject* proto = world->createTemplateObject("Preview");
  proto->setTag("MainCamera");
  proto->addComponent<Camera>();
  EXPECT_EQ(Camera::main(), nullptr);
  GameObject* copy = world->instantiate(proto);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Camera::main(), copy->getComponent<Camera>());
}

TEST_F(CameraLookup, ANewWorldStartsWithoutTheCamerasOfTheOldOne) {
  // The old world is still there, its camera live: the new world must not see it.
  Camera* old = addCamera("MainCamera");
  ASSERT_EQ(Camera::main(), old);
  auto next = std::make_unique<World>(WorldOptions{false});
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_TRUE(Camera::live().empty());
  GameObject* go = next->createObject("Camera");
  Camera* fresh = go->addComponent<Camera>();
  EXPECT_EQ(Camera::main(), fresh);

  // A world goes without running any hook: after it, no camera at all, and none in the one after.
  next.reset();
  EXPECT_EQ(Camera::main(), nullptr);
  world.reset();
  world = std::make_unique<World>(WorldOptions{false});
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_TRUE(Camera::live().empty());
}

}  // namespace
}  // namespace ax

/*
 * Runs a FloatingText on a TextLabel through simulated frames and checks its motion, fade, facing
 * and place on the screen. The text is set up while its object is inactive, then activated, and
 * frames drive it from there. The fixture hangs it under a rotated parent, so a value that leaked
 * in from the parent would show. The last test builds a fresh world for each screen shape and lane
 * and projects the edges of the drawn text through the main camera. Screen size is shared static
 * state, so that test puts it back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/text_label.h"
#include "engine/scene/world.h"
#include "game/av/FloatingText.h"
#include "game/session/CameraMovement.h"
#include "game/session/GameManager.h"
#include "tests/support/real_assets.h"

using namespace ax;

namespace {

class FloatingTextTest : public ::testing::Test {
 protected:
  // A text under a turned parent, configured before it comes to life.
  FloatingText* make() {
    // The yaw of 70 and roll of 20 would tilt the text visibly if it simply inherited its parent's
    // rotation.
    parent = world.createObject("Runner");
    parent->transform()->setRotation(Quat::euler(0, 70, 20));
    GameObject* go = world.createObject("Text");
    // Kept inactive until rise, duration and fadeDelay are set, so the component starts with these
    // values and not its defaults.
    go->setActive(false);
    go->transform()->setParent(parent->transform(), false);
    go->transform()->setLocalPosition({0, 2, 0});
    label = go->addComponent<TextLabel>();
    label->text = "Nice!";
    label->color = {0, 1, 0, 1};
    auto* ft = go->addComponent<FloatingText>();
    ft->rise = {0, 1, 0};
    ft->duration = 0.6f;
    ft->fadeDelay = 0.2f;
    go->setActive(true);
    return ft;
  }

  World world;
  GameObject* parent = nullptr;
  TextLabel* label = nullptr;
};

TEST_F(FloatingTextTest, RisesFadesAndSettlesBackToItsSize) {
  FloatingText* ft = make();
  world.runFor(0.08f);
  EXPECT_GT(std::fabs(ft->transform()->localScale().x - 1), 0.05f) << "it pops";
  // Now 0.16 s in, still short of the 0.2 s fadeDelay, so alpha has to be untouched.
  world.runFor(0.08f);
  EXPECT_FLOAT_EQ(label->color.a, 1) << "full strength before the fade";
  // The total is 0.71 s, past the 0.6 s duration: the start height 2 plus the rise of 1 gives 3,
  // in the parent's space.
  world.runFor(0.55f);
  EXPECT_TRUE(nearlyEqual(ft->transform()->localPosition(), {0, 3, 0}, 1e-3f));
  EXPECT_NEAR(label->color.a, 0, 1e-3f);
  EXPECT_EQ(label->color.g, 1) << "only the alpha fades";
  EXPECT_TRUE(nearlyEqual(ft->transform()->localScale(), Vec3::one(), 1e-3f));
}

TEST_F(FloatingTextTest, FacesTheMainCameraWhateverItsParentDoes) {
  FloatingText* ft = make();
  world.frame(1 / 60.f);
  EXPECT_LT(angle(ft->transform()->rotation(), ft->worldRotation), 0.01f) << "no camera: the fixed tilt";

  GameObject* cam = world.createObject("Camera");
  cam->setTag("MainCamera");
  cam->addComponent<Camera>();
  cam->transform()->setRotation(Quat::euler(58, 0, 0));
  // Turning the parent in the same step shows that the text takes the camera's rotation and
  // ignores the new parent rotation.
  parent->transform()->setRotation(Quat::euler(0, -40, 0));
  world.frame(1 / 60.f);
  EXPECT_LT(angle(ft->transform()->rotation(), cam->transform()->rotation()), 0.01f);
}

// Over a runner in an outer lane the text would leave the narrow view at its side; it slides back
// in, on a phone-shaped screen and on a tall one, and a text that is in view stays where it is.
TEST(FloatingTextOnScreen, StaysWhollyOnTheScreenOverEveryLane) {
  struct Case {
    int width, height;
    float x;
  };
  const Case cases[] = {{540, 960, -2.7f}, {540, 960, 0}, {540, 960, 2.7f}, {450, 1050, -2.7f}, {450, 1050, 2.7f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at x " + std::to_string(c.x));
    // A new world for each case leaves one MainCamera to be found and no text from the case
    // before.
    World world;
    axtest::RealAssets assets;  // the game's font
    Screen::setNativeSize(c.width, c.height);
    GameObject* camObject = world.createObject("Main Camera");
    camObject->setTag("MainCamera");
    auto* cam = camObject->addComponent<Camera>();
    const float z = 40;
    // The position comes from the game's own camera constants, so a change to them is tested here
    // too.
    camObject->transform()->setPosition({0, CameraMovement::CAMERA_HEIGHT, z - CameraMovement::FOLLOW_DISTANCE});
    camObject->transform()->setRotation(Quat::euler(42, 0, 0));
    cam->fieldOfView = GameManager::CalcVertivalFOV(30, cam->aspect());
    // The runner's hit text: its root at his feet, scaled with him, the text above his head.
    GameObject* root = world.createObject("HitText");
    root->transform()->setPosition({c.x, 0.5f, z});
    root->transform()->setLocalScale({1.5f, 1.5f, 1.5f});
    GameObject* text = world.createObject("Text");
    text->setActive(false);
    text->transform()->setParent(root->transform(), false);
    text->transform()->setLocalPosition({0, 2.8f, 0});
    auto* label = text->addComponent<TextLabel>();
    label->text = "<b>Nice!</b>";
    label->fontSize = 44;
    label->worldScale = 0.012f;
    text->addComponent<FloatingText>();
    text->setActive(true);
    float startX = 0;
    for (int frame = 0; frame < 30; ++frame) {
      world.frame(1 / 60.f);
      // The baseline is taken after the first update, so the centre-lane check measures drift over
      // the remaining 29 frames.
      if (frame == 0) startX = text->transform()->position().x;
      const TextLayout& l = label->layout();
      ASSERT_FALSE(l.quads.empty());
      // The quads are in the label's own space; their smallest and largest x give the width really
      // drawn, whatever the alignment.
      float x0 = l.quads[0].min.x, x1 = l.quads[0].max.x;
      for (const TexturedQuad& q : l.quads) x0 = std::min(x0, q.min.x), x1 = std::max(x1, q.max.x);
      // Both ends go through the model matrix, which includes the root's scale of 1.5, and then to
      // pixels. The min and max below make the check independent of which end lands on the left.
      Vec3 a = cam->worldToScreenPoint(label->modelMatrix().transformPoint({x0, 0, 0}));
      Vec3 b = cam->worldToScreenPoint(label->modelMatrix().transformPoint({x1, 0, 0}));
      EXPECT_GE(std::min(a.x, b.x), 0.0f) << "frame " << frame;
      EXPECT_LE(std::max(a.x, b.x), static_cast<float>(c.width)) << "frame " << frame;
    }
    // Local height ignores the root's scale, so the start value of 2.8 can be compared directly.
    EXPECT_GT(text->transform()->localPosition().y, 2.8f + 0.5f) << "it still rises";
    if (c.x == 0) {
      EXPECT_NEAR(text->transform()->position().x, startX, 1e-4f) << "a text in view is left alone";
    } else {
      EXPECT_LT(std::fabs(text->transform()->position().x), std::fabs(c.x)) << "it came in from the side";
    }
  }
  Screen::setNativeSize(Screen::kDefaultNative.width, Screen::kDefaultNative.height);
}

}  // namespace

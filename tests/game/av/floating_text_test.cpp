#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/text_label.h"
#include "engine/scene/world.h"
#include "game/av/FloatingText.h"

using namespace ax;

namespace {

class FloatingTextTest : public ::testing::Test {
 protected:
  // A text under a turned parent, configured before it comes to life.
  FloatingText* make() {
    parent = world.createObject("Runner");
    parent->transform()->setRotation(Quat::euler(0, 70, 20));
    GameObject* go = world.createObject("Text");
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
  world.runFor(0.08f);
  EXPECT_FLOAT_EQ(label->color.a, 1) << "full strength before the fade";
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
  parent->transform()->setRotation(Quat::euler(0, -40, 0));
  world.frame(1 / 60.f);
  EXPECT_LT(angle(ft->transform()->rotation(), cam->transform()->rotation()), 0.01f);
}

}  // namespace

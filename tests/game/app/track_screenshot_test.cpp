// The moments of a run that must read well, drawn by the real renderer through the game camera
// in an offscreen window and sampled: a fall into the water, a wall run into, and the finish with
// a house going up (and without, with the wood sign).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "game/av/HouseRise.h"
#include "game/gameplay/BarrierWall.h"
#include "game/gameplay/PlayerMovement.h"
#include "tests/game/app/track_view.h"

using namespace ax;

namespace {

float luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
float distance(Color a, Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); }
bool reddish(Color c) { return c.r > 0.55f && c.r > c.g + 0.3f && c.r > c.b + 0.3f; }

class TrackScreenshot : public axtest::TrackView {
 protected:
  // Where a world point lands in the picture, in pixels from the top-left.
  std::pair<int, int> pixelOf(const Image& img, Vec3 world) const {
    Camera* cam = Camera::main();
    Vec3 s = cam->worldToScreenPoint(world);
    Resolution r = Screen::currentResolution();
    float fx = s.x / static_cast<float>(r.width), fy = 1 - s.y / static_cast<float>(r.height);
    return {static_cast<int>(fx * static_cast<float>(img.width)),
            static_cast<int>(fy * static_cast<float>(img.height))};
  }
  // The runner a few units before the finish line, carrying wood.
  void nearTheFinish(int wood) {
    runner->transform()->setPosition({0, 0.5f, gm->LevelController()->finish->position().z - 6});
    runner->totalWood = wood;
    frames(2);
  }
  Color at(const Image& img, Vec3 world) const {
    auto [x, y] = pixelOf(img, world);
    return img.pixel(x, y);
  }
  // How many pixels in the square of half-size r around a world point pass the test.
  template <class Test>
  int count(const Image& img, Vec3 world, int r, Test test) const {
    auto [cx, cy] = pixelOf(img, world);
    int n = 0;
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x) n += test(img.pixel(x, y)) ? 1 : 0;
    return n;
  }
};

// Stage 5 narrows to its right lane; a runner who keeps to the middle goes into the water there.
TEST_F(TrackScreenshot, AFallIsASplashAndARunnerGoingUnder) {
  open(540, 960);
  if (HasFatalFailure()) return;
  play(5);
  runner->transform()->setPosition({0, 0.5f, 55});  // a little before the track leaves the middle
  ASSERT_TRUE(until([&] { return runner->isDie; }, 60 * 10));
  const Vec3 in = runner->transform()->position();
  Image still = shot("fall_caught");
  const Color water = at(still, in + Vec3{-1.6f, 0.3f, 0});  // beside him, the open water
  frames(15);
  Image splash = shot("fall_splash");
  int foam = count(splash, in + Vec3{0, 0.3f, 0}, 40, [&](Color c) { return luminance(c) > 0.85f; });
  EXPECT_GT(foam, 150) << "white water around where he went in";
  frames(60);
  Image gone = shot("fall_under");
  // Where his chest stood, only water now (his planks float a little behind him).
  int body = count(gone, in + Vec3{0, 1.0f, 0.2f}, 10, [&](Color c) { return distance(c, water) > 0.25f; });
  EXPECT_LT(body, 60) << "he has gone under";
  EXPECT_LT(distance(at(gone, in + Vec3{0, 1.3f, 0.2f}), water), 0.25f);
}

// Stage 3's first wall leaves an opening on the left; a runner in the middle runs into it.
TEST_F(TrackScreenshot, AWallRunIntoComesDownInsteadOfBeingRunThrough) {
  open(540, 960);
  if (HasFatalFailure()) return;
  play(3);
  GameObject* stage = gm->LevelController()->gameObject();
  BarrierWall* wall = stage->transform()->find("Obstacles/Wall_1")->gameObject()->getComponent<BarrierWall>();
  ASSERT_NE(wall, nullptr);
  const float z = wall->transform()->position().z;
  ASSERT_TRUE(until([&] { return runner->transform()->position().z > z - 4; }, 60 * 10));
  // The tops of the standing boards, before and after.
  std::vector<Vec3> tops;
  for (Transform* board : wall->transform()->children())
    if (!board->gameObject()->getComponent<ParticleSystem>()) tops.push_back(board->transformPoint({0.25f, 0.8f, 0}));
  Image standing = shot("wall_standing");
  int redBefore = 0;
  for (Vec3 t : tops) redBefore += reddish(at(standing, t)) ? 1 : 0;
  EXPECT_GE(redBefore, static_cast<int>(tops.size()) - 1) << "a red barrier across the road ahead";
  ASSERT_TRUE(until([&] { return wall->broken(); }, 60 * 2));
  // A quarter of a second later, while the wall is still on the screen behind him, its boards
  // have left where they stood: thrown up and ahead, or going over.
  frames(15);
  Image down = shot("wall_breaking");
  int redAfter = 0;
  for (Vec3 t : tops) {
    auto [x, y] = pixelOf(down, t);
    ASSERT_TRUE(x >= 0 && x < down.width && y >= 0 && y < down.height) << "the wall is still in view";
    redAfter += reddish(down.pixel(x, y)) ? 1 : 0;
  }
  EXPECT_LE(redAfter, static_cast<int>(tops.size()) / 3) << "the boards no longer stand where they stood";
  frames(30);
  shot("wall_down");
  EXPECT_FALSE(runner->isDie);
}

// Stage 1 with the house's wood saved but for what the run brings: the house rises, then stands.
TEST_F(TrackScreenshot, TheFinishShowsTheHouseGoingUpOverTheBanner) {
  open(540, 960);
  if (HasFatalFailure()) return;
  gm->SetSavedWood(60);
  play(1);
  nearTheFinish(20);
  ASSERT_TRUE(until([&] { return runner->isFinish; }, 60 * 10));
  frames(6);
  Transform* houseT = gm->LevelController()->house.get();
  ASSERT_NE(houseT, nullptr);
  const Vec3 foot = houseT->gameObject()->getComponent<HouseRise>()->restPosition();
  // Two points of the townhouse's front as it will stand: low on its wall, and its roof.
  const Vec3 low = foot + Vec3{0.7f, 0.9f, -1.25f}, roof = foot + Vec3{0, 4.0f, -1.0f};
  Image early = shot("finish_building_early");
  const Color lowBefore = at(early, low), roofBefore = at(early, roof);
  frames(100);
  Image rising = shot("finish_building");
  // Half way up between the blows: the top of the house shows where its wall will be, and
  // nothing yet where its roof will be.
  EXPECT_GT(distance(at(rising, low), lowBefore), 0.2f) << "the house is coming up";
  EXPECT_LT(distance(at(rising, roof), roofBefore), 0.1f) << "but not all at once";
  frames(120);
  Image built = shot("finish_built");
  EXPECT_GT(distance(at(built, roof), roofBefore), 0.2f) << "and then it stands";
  // The banner lies below the whole house on the screen.
  Transform* banner = gm->LevelController()->finish->find("Banner");
  ASSERT_NE(banner, nullptr);
  auto [bx, by] = pixelOf(built, banner->position() + Vec3{0, banner->lossyScale().y / 2, 0});
  auto [fx, fy] = pixelOf(built, foot + Vec3{0, 0, -1.2f});
  EXPECT_GT(by, fy) << "the banner's top edge is lower on the screen than the house's foot";
  EXPECT_TRUE(reddish(built.pixel(bx, by + 3)));
}

// Without the wood for a house: the sign in front of its outline, white figures on a dark board,
// wholly above the banner, on a phone-shaped screen and on a tall one.
TEST_F(TrackScreenshot, TheWoodSignReadsOverTheBannerOnEveryScreenShape) {
  for (auto [w, h] : {std::pair{540, 960}, std::pair{450, 1050}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    open(w, h);
    if (HasFatalFailure()) return;
    play(1);
    nearTheFinish(20);
    ASSERT_TRUE(until([&] { return runner->isFinish; }, 60 * 10));
    frames(150);  // the confetti mostly down
    Image img = shot("finish_sign_" + std::to_string(w));
    GameObject* sign = nullptr;
    for (Transform* c : gm->LevelController()->finish->children())
      if (c->gameObject()->name() == "NeedWood") sign = c->gameObject();
    ASSERT_NE(sign, nullptr);
    const Vec3 middle = sign->transform()->position();
    int bright = count(img, middle, 22, [](Color c) { return luminance(c) > 0.85f; });
    int dark = count(img, middle, 22, [](Color c) { return luminance(c) < 0.22f; });
    EXPECT_GT(bright, 40) << "white figures";
    EXPECT_GT(dark, 300) << "on a dark board and their rims";
    Transform* banner = gm->LevelController()->finish->find("Banner");
    auto [sx, sy] = pixelOf(img, sign->transform()->transformPoint({0, -0.8f, 0}));
    auto [bx, by] = pixelOf(img, banner->position() + Vec3{0, banner->lossyScale().y / 2, 0});
    EXPECT_LT(sy, by) << "the sign's lower edge shows above the banner";
    TearDown();
  }
}

}  // namespace

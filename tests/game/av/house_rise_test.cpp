// A built house shown going up: sunk under the plaza the moment it is made, up in hops on the
// hammer blows with dust at its foot, standing where the session put it once the blows are done.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "game/av/HouseRise.h"
#include "tests/support/real_assets.h"

using namespace ax;

namespace {

class HouseRiseTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  GameObject* house(int index, Vec3 at) {
    GameObject* t = AssetStore::loadTemplate("Prefabs/Props/Finish_House_0" + std::to_string(index));
    EXPECT_NE(t, nullptr);
    GameObject* h = world.instantiate(t);
    h->transform()->setPosition(at);
    return h;
  }
  static float top(GameObject* h) {
    float y = -1e9f;
    for (MeshRenderer* r : h->getComponentsInChildren<MeshRenderer>()) y = std::max(y, r->worldBounds().max.y);
    return y;
  }
  int dustPuffs() const {
    int n = 0;
    for (Transform* t : world.roots()) n += t->gameObject()->name() == "Build_Dust";
    return n;
  }

  World world;
  axtest::RealAssets assets;
};

TEST_F(HouseRiseTest, SunkAtOnceUpInHopsOnTheBlowsAndStandingWhereItWasPut) {
  for (int index : {1, 3, 7}) {  // a townhouse, the tall tower, the pagoda
    SCOPED_TRACE("house " + std::to_string(index));
    const Vec3 at{0, 0.5f, 120};
    GameObject* h = house(index, at);
    const float height = top(h) - at.y;
    auto* rise = h->addComponent<HouseRise>();
    EXPECT_TRUE(nearlyEqual(rise->restPosition(), at));
    EXPECT_LE(top(h), at.y) << "nothing of it above the plaza before the first blow, not even for a frame";

    // Between blows it holds still; each blow lifts it.
    float before = h->transform()->position().y;
    std::vector<float> heights;
    int puffsBefore = dustPuffs();
    int spawned = 0;
    for (float t = 0; t < 3.2f; t += kFrame) {
      world.frame(kFrame);
      heights.push_back(h->transform()->position().y);
      spawned = std::max(spawned, dustPuffs() - puffsBefore);
    }
    auto at_ = [&](float seconds) { return heights[static_cast<size_t>(seconds / kFrame)]; };
    EXPECT_GT(at_(0.3f), before + height / 12) << "the first blow lifts it";
    EXPECT_NEAR(at_(1.2f), at_(1.8f), 1e-4f) << "still while the saw runs";
    EXPECT_GT(at_(1.8f), at.y - height * 0.6f);
    EXPECT_LT(at_(1.8f), at.y - height * 0.4f) << "half way up after the first three blows";
    EXPECT_TRUE(rise->built());
    EXPECT_TRUE(nearlyEqual(h->transform()->position(), at)) << "standing where the session put it";
    EXPECT_GE(spawned, 1) << "dust at its foot";
    world.runFor(1.0f);
    EXPECT_TRUE(nearlyEqual(h->transform()->localScale(), Vec3::one(), 1e-3f)) << "the bounce settles";
    EXPECT_NEAR(top(h) - at.y, height, 1e-3f);
    world.destroy(h);
    world.frame(kFrame);
  }
}

}  // namespace

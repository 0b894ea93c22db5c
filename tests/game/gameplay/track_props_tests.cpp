// The small pieces on and around the track: tree sizes, the wood label, hats and previews.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/text_label.h"
#include "game/gameplay/HatUsed.h"
#include "game/gameplay/NeedWood.h"
#include "game/gameplay/SkinPreview.h"
#include "game/gameplay/TreeSizeRandomize.h"
#include "tests/game/gameplay/runner_fixture.h"

using namespace ax;

namespace {

// Checks four small components by putting them on objects in the fixture's world and reading back
// what they changed: scale, label text, active children or rotation. State that a component reads
// when it comes to life, such as the saved wood or the skin in use, is set through gm before the
// frame or activation that makes it read. five() supplies the children that the hat and preview
// tests switch, and shown() turns them into flags so that one comparison covers all five.
class PropsTest : public axtest::RunnerTest {
 protected:
  // An object with five children, each a model or an outfit.
  std::vector<Ref<GameObject>> five(GameObject* owner) {
    std::vector<Ref<GameObject>> v;
    for (int i = 0; i < 5; ++i) {
      GameObject* g = world.createObject("Model" + std::to_string(i + 1));
      g->transform()->setParent(owner->transform());
      v.push_back(g);
    }
    return v;
  }
  static std::vector<bool> shown(const std::vector<Ref<GameObject>>& v) {
    std::vector<bool> out;
    for (auto& g : v) out.push_back(g->activeSelf());
    return out;
  }
};

TEST_F(PropsTest, TreesComeInSizesFromPointThreeToPointFiveSix) {
  // Both start on the wrong side of the expected range, so the first tree replaces both.
  float lo = 1, hi = 0;
  for (int i = 0; i < 400; ++i) {
    GameObject* g = world.createObject("Tree");
    g->addComponent<TreeSizeRandomize>();
    world.frame(kFrame);
    Vec3 s = g->transform()->localScale();
    ASSERT_TRUE(s.x == s.y && s.y == s.z) << "uniform";
    lo = std::min(lo, s.x);
    hi = std::max(hi, s.x);
    world.destroy(g);
  }
  EXPECT_GE(lo, 0.3f);
  EXPECT_LE(hi, 0.56f);
  // If sizes are drawn evenly, each 0.02 band at an end is about a thirteenth of the 0.26 range,
  // so 400 trees all but surely reach both.
  EXPECT_LT(lo, 0.32f) << "the whole range is used";
  EXPECT_GT(hi, 0.54f);
}

TEST_F(PropsTest, TheWoodLabelShowsTheSavedWoodWhenItFirstComesToLife) {
  gm->SetSavedWood(45);
  GameObject* g = world.createObject("NeedWood");
  auto* label = g->addComponent<TextLabel>();
  g->addComponent<NeedWood>();
  world.frame(kFrame);
  EXPECT_EQ(label->text, "<sprite=12>\n45/70");
  gm->SetSavedWood(60);
  world.frame(kFrame);
  EXPECT_EQ(label->text, "<sprite=12>\n45/70") << "not updated afterwards";
}

TEST_F(PropsTest, TheNeedWoodEffectCarriesTheLabelWithTheNewTotal) {
  gm->SetSavedWood(69);
  GameObject* tpl = AssetStore::loadTemplate("Prefabs/VFX/NeedWood");
  ASSERT_NE(tpl, nullptr);
  GameObject* fx = world.instantiate(tpl);
  world.frame(kFrame);
  EXPECT_EQ(fx->getComponent<TextLabel>()->text, "<sprite=12>\n69/70");
}

TEST_F(PropsTest, HatUsedShowsTheEquippedSkinEachTimeItsObjectIsActivated) {
  GameObject* owner = world.createObject("WinScreenRunner");
  // Kept inactive until skins is filled, so that the first activation already finds all five
  // outfits.
  owner->setActive(false);
  auto* hat = owner->addComponent<HatUsed>();
  hat->skins = five(owner);
  gm->SetSkinUsed(0);
  owner->setActive(true);
  EXPECT_EQ(shown(hat->skins), std::vector<bool>(5, false));
  owner->setActive(false);
  gm->SetSkinUsed(2);
  owner->setActive(true);
  // Skin 2 lights index 1: the number is one-based and 0 means no outfit.
  EXPECT_EQ(shown(hat->skins), (std::vector<bool>{false, true, false, false, false}));
  // Both sides of the valid 1 to 5: skin 6 would be index 5, one past the end of the list.
  for (int used : {-1, -4, 6}) {
    owner->setActive(false);
    gm->SetSkinUsed(used);
    owner->setActive(true);
    EXPECT_EQ(shown(hat->skins), std::vector<bool>(5, false)) << "skin " << used << " has no outfit here";
  }
}

TEST_F(PropsTest, ThePreviewShowsSkinsOneBasedAndHousesZeroBased) {
  GameObject* owner = world.createObject("Preview");
  auto* preview = owner->addComponent<SkinPreview>();
  preview->skins = five(owner);
  preview->SetSkin(0);
  EXPECT_EQ(shown(preview->skins), std::vector<bool>(5, false)) << "skin 0 has no extra model";
  preview->SetSkin(5);
  EXPECT_EQ(shown(preview->skins), (std::vector<bool>{false, false, false, false, true}));
  // House 0 is index 0 where skin 0 showed nothing. The model left on by SetSkin(5) must also go
  // off.
  preview->SetHouse(0);
  EXPECT_EQ(shown(preview->skins), (std::vector<bool>{true, false, false, false, false}));
  preview->SetHouse(4);
  EXPECT_EQ(shown(preview->skins), (std::vector<bool>{false, false, false, false, true}));
}

TEST_F(PropsTest, AnUprightPreviewTurnsFiftyDegreesASecondAboutItsVerticalAxis) {
  GameObject* owner = world.createObject("Preview");
  owner->addComponent<SkinPreview>();
  // Starting at 30 makes the expected heading 30 + 50 = 80 after one second, which also fixes the
  // direction of the turn.
  owner->transform()->setRotation(Quat::euler(0, 30, 0));
  Quat start = owner->transform()->rotation();
  Vec3 up = owner->transform()->up();
  world.runFor(1.0f, 0.02f);
  Quat turned = owner->transform()->rotation();
  EXPECT_NEAR(angle(start, turned), 50, 0.5f);
  EXPECT_TRUE(nearlyEqual(owner->transform()->up(), up, 1e-3f)) << "it stays upright";
  EXPECT_NEAR(owner->transform()->eulerAngles().y, 80, 0.5f);
  Time::setTimeScale(0);
  world.runFor(1.0f, 0.02f);
  EXPECT_LT(angle(turned, owner->transform()->rotation()), 1e-3f) << "on scaled time";
  // The scale is set by a static call and not on this test's world, so it is put back.
  Time::setTimeScale(1);
}

}  // namespace

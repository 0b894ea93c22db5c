// The effect templates the game asks for by name, loaded from the real assets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/text_label.h"
#include "engine/scene/world.h"
#include "game/av/FloatingText.h"
#include "game/av/ParticleManager.h"
#include "game/core/Const.h"
#include "game/gameplay/NeedWood.h"
#include "game/session/GameManager.h"
#include "tests/support/real_assets.h"

using namespace ax;

namespace {

// One row of the table below. The lifetime decides whether the timed test applies, and the text
// flag picks the checks for a rising label over those for a particle burst.
struct Effect {
  const char* name;
  float lifetime;  // the shortest lifetime any request gives it; 0 = kept
  bool text;       // a floating text
};

// Every name requested in the game, with the shortest lifetime it is requested with.
const Effect kEffects[] = {
    {"HitText", 0.7f, true},     {"HitText10", 0.7f, true},   {"Merge", 0.7f, true},  {"MergeText", 0.7f, true},
    {"Tree_Explode", 3, false},  {"Enemy_Explode", 2, false}, {"Conffeti", 0, false}, {"Walk_Wave", 2, false},
    {"Hitmark", 1, false},       {"Smokepuff", 2, false},     {"NeedWood", 0, false}, {"Splash", 2, false},
    {"Build_Dust", 1.5f, false}, {"Poof", 1, false},
};

// Drops everything from a '<' to the next '>', so "<sprite=12>\n45/70" becomes "\n45/70". A '>'
// outside a tag is dropped as well, and an unclosed '<' swallows the rest.
std::string withoutTags(const std::string& s) {
  std::string out;
  bool inTag = false;
  for (char c : s) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) out += c;
  }
  return out;
}

class VfxTemplates : public ::testing::Test {
 protected:
  // A failed assertion here makes the test body be skipped, so no test runs without an open
  // profile.
  void SetUp() override { ASSERT_TRUE(assets.profileOpen()); }
  // Uses only the name from the row, so a test can pass a row made on the spot. Null means the
  // template did not load, which callers have to check before use.
  GameObject* spawn(const Effect& e, Transform* parent) {
    GameObject* t = AssetStore::loadTemplate(Const::PARTICLE_PATH + e.name);
    return t ? world.instantiate(t, parent) : nullptr;
  }

  World world;
  axtest::RealAssets assets;
};

TEST_F(VfxTemplates, EveryRequestedNameLoadsCleanly) {
  for (const Effect& e : kEffects) {
    // A new capture for each effect ties any logged line to the name that caused it.
    LogCapture logs;
    GameObject* t = AssetStore::loadTemplate(Const::PARTICLE_PATH + e.name);
    EXPECT_NE(t, nullptr) << e.name;
    EXPECT_EQ(logs.lines().size(), 0u) << e.name;
    if (t) {
      // The root object carries the requested name, which lets a spawned effect be found by name
      // in the hierarchy.
      EXPECT_EQ(t->name(), e.name);
    }
  }
}

TEST_F(VfxTemplates, TimedEffectsAreOverWithinTheirShortestLifetime) {
  GameObject* runner = world.createObject("Runner");
  for (const Effect& e : kEffects) {
    // Kept effects have no end to be measured against.
    if (e.lifetime == 0) continue;
    GameObject* fx = spawn(e, runner->transform());
    ASSERT_NE(fx, nullptr) << e.name;
    auto systems = fx->getComponentsInChildren<ParticleSystem>();
    auto labels = fx->getComponentsInChildren<TextLabel>();
    EXPECT_FALSE(systems.empty() && labels.empty()) << e.name << " shows nothing";
    // Counted before any frame has run, so the particles must come with the instantiation itself.
    // An effect that needs time to start would give zero.
    int live = 0;
    for (ParticleSystem* ps : systems) live += ps->particleCount();
    if (!e.text) {
      EXPECT_GT(live, 0) << e.name << ": a burst the moment it appears";
    }
    // Stops 0.05 s before the removal: an effect living 0.7 s is checked at 0.65 s, so it has to
    // be over slightly early and not just on time.
    world.runFor(e.lifetime - 0.05f);
    for (ParticleSystem* ps : systems) EXPECT_TRUE(ps->finished()) << e.name << ": cut off by its lifetime";
    for (TextLabel* l : labels) EXPECT_LT(l->color.a, 0.05f) << e.name << ": still showing when removed";
    world.destroy(fx);
    // A frame lets the destruction take effect before the next effect is spawned under the same
    // runner.
    world.frame(1 / 60.f);
  }
}

TEST_F(VfxTemplates, FloatingTextsRiseFadeAndShowNoNumber) {
  GameObject* runner = world.createObject("Runner");
  runner->transform()->setPosition({0, 0, 50});
  for (const Effect& e : kEffects) {
    if (!e.text) continue;
    GameObject* fx = spawn(e, runner->transform());
    ASSERT_NE(fx, nullptr) << e.name;
    FloatingText* ft = fx->getComponentInChildren<FloatingText>();
    ASSERT_NE(ft, nullptr) << e.name;
    TextLabel* label = ft->getComponent<TextLabel>();
    ASSERT_NE(label, nullptr) << e.name;
    EXPECT_TRUE(label->worldSpace);
    // One template serves several amounts, so no digit may show; tags are not shown.
    std::string shown = withoutTags(label->text);
    // Tags are stripped first, because a sprite index is a digit that the player does not see.
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](unsigned char c) { return std::isdigit(c); }))
        << e.name << ": " << label->text;
    const TextLayout& layout = label->layout();
    EXPECT_FALSE(layout.quads.empty()) << e.name;
    // A tag that was not understood could still yield quads from the font, so at least one quad
    // must come from the sprite sheet page.
    if (label->text.find("<sprite=") != std::string::npos) {
      bool icon = std::any_of(layout.quads.begin(), layout.quads.end(),
                              [](const TexturedQuad& q) { return q.page == QuadPage::SpriteSheet; });
      EXPECT_TRUE(icon) << e.name << ": the sprite tag is drawn as an icon";
    }
    float y0 = label->transform()->position().y;
    // Two runs of 0.35 s add up to 0.7 s, the shortest lifetime of the text effects; alpha is
    // sampled in the middle.
    world.runFor(0.35f);
    float alphaMid = label->color.a;
    world.runFor(0.35f);
    EXPECT_GT(label->transform()->position().y, y0 + 0.3f) << e.name << " rises";
    EXPECT_GT(alphaMid, 0.3f) << e.name << " is readable half-way";
    EXPECT_LT(label->color.a, 0.05f) << e.name << " has faded";
    world.destroy(fx);
    world.frame(1 / 60.f);
  }
}

TEST_F(VfxTemplates, ConfettiFromTheFinishEndsOnItsOwnAndNeedWoodShowsTheTotals) {
  GameObject* finish = world.createObject("Finish");
  finish->transform()->setPosition({0, 0, 120});
  GameObject* confetti = spawn({"Conffeti", 0, false}, finish->transform());
  ASSERT_NE(confetti, nullptr);
  ParticleSystem* ps = confetti->getComponentInChildren<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_GE(ps->palette.size(), 3u) << "confetti is colourful";
  // Confetti has a lifetime of zero and is not removed by a timer, so its particle system has to
  // stop by itself; 10 s is the time allowed for it.
  world.runFor(10);
  EXPECT_TRUE(ps->finished()) << "a kept effect does not emit for ever";

  GameManager* gm = GameManager::Instance().get();
  // Both totals are set before the label is spawned, and it then gets one frame before its text is
  // read.
  gm->woodNeeded = 70;
  gm->SetSavedWood(45);
  GameObject* label = spawn({"NeedWood", 0, false}, finish->transform());
  ASSERT_NE(label, nullptr);
  world.frame(1 / 60.f);
  TextLabel* text = label->getComponent<TextLabel>();
  ASSERT_NE(text, nullptr);
  EXPECT_NE(label->getComponent<NeedWood>(), nullptr);
  EXPECT_TRUE(text->worldSpace);
  // The first line is the icon tag, the second the saved amount over the needed one.
  EXPECT_EQ(text->text, "<sprite=12>\n45/70");
  Vec3 at = label->transform()->position();
  EXPECT_GT(at.y, 1.0f) << "up where the runner's camera sees it";
  EXPECT_GT(at.z, 120.0f) << "past the finish line,";
  EXPECT_LT(at.z, 125.0f) << "in front of the house it counts towards (five past the line)";
  // Readable over anything: outlined text on a board of its own, just behind it.
  EXPECT_GT(text->outlineWidth, 0);
  EXPECT_GT(text->outlineColor.a, 0.5f);
  // The sum of the three channels is limited, so a bright rim in any single colour fails too.
  EXPECT_LT(text->outlineColor.r + text->outlineColor.g + text->outlineColor.b, 0.6f) << "a dark rim on white";
  auto boards = label->getComponentsInChildren<MeshRenderer>();
  ASSERT_FALSE(boards.empty());
  for (MeshRenderer* board : boards) {
    // Taken into the label's own space, so that "behind" means along its facing, whatever its tilt
    // in the world. The upper bound keeps the board close enough to read as part of the label.
    Vec3 back = label->transform()->inverseTransformPoint(board->transform()->position());
    EXPECT_GT(back.z, 0) << "behind the text, seen from the camera";
    EXPECT_LT(back.z, 0.2f);
  }
}

TEST_F(VfxTemplates, ARealEffectThroughTheSpawnerFollowsItsParent) {
  GameObject* runner = world.createObject("Runner");
  runner->transform()->setPosition({1, 0, 20});
  // The runner serves as both position and parent: the position is read now, while the parent is
  // followed later.
  ParticleManager::Instance()->StartParticle("HitText", runner->transform()->position(), 0.7f, runner->transform());
  FloatingText* ft = nullptr;
  // The search assigns ft inside the condition, so the loop ends with the pointer already set, or
  // null if the limit is reached.
  world.runUntil([&] { return (ft = runner->getComponentInChildren<FloatingText>()) != nullptr; }, 60);
  ASSERT_NE(ft, nullptr);
  // Placement has to be over before the runner moves. If it came afterwards, it would set the
  // effect back to z 20, where the request was made.
  world.runFor(0.1f);  // placed at the runner's position of the request
  runner->transform()->setPosition({1, 0, 30});
  world.frame(1 / 60.f);
  EXPECT_NEAR(ft->transform()->position().z, 30, 0.01f) << "it rides along with the runner";
  // With the 0.1 s before it, this goes well past the 0.7 s lifetime.
  world.runFor(1);
  EXPECT_EQ(runner->getComponentInChildren<FloatingText>(), nullptr) << "gone after its lifetime";
}

}  // namespace

// What each of the runner's contacts shows and how it vibrates: the effects by name and where
// they hang (on the runner, on the finish line, on the stage, or loose in the world), and the
// haptic pulse.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/haptics.h"
#include "tests/game/gameplay/runner_fixture.h"

using namespace ax;

namespace {

// Acts as a filter: objects with other names, such as the runner's own parts or pieces of the
// stage, are skipped. An effect whose name is missing here would go unnoticed, even in a case that
// expects none.
const std::set<std::string> kEffects = {"HitText",       "HitText10",    "Merge",    "MergeText",
                                        "Enemy_Explode", "Tree_Explode", "NeedWood", "Conffeti"};

// Effects by where they hang: "runner", "finish", "stage" or "loose" (a root object).
using Placed = std::map<std::string, std::multiset<std::string>>;

// How the runner meets the object: his body bumps into it, he passes through it, his axe
// touches it, a big monster strikes him (no object), or all three contacts at once.
enum class Touch { Solid, Trigger, Blade, Strike, Every };

struct ContactCase {
  const char* what;
  int wood;  // carried before the contact
  Touch touch;
  const char* tag;
  Placed effects;
  // Also decides how many pulses are expected: any value but 0 means exactly one more than before
  // the contact.
  int pulseMs;  // 0: no pulse
};

class ContactEffectsTest : public axtest::RunnerTest, public ::testing::WithParamInterface<ContactCase> {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    buildStage();
    gm->SetSavedWood(0);
  }
  // A strike returns before contactWith, so it makes no object and ignores the tag. Every sends
  // one and the same collision through the body, trigger and blade handlers in that order.
  void touch(Touch how, const std::string& tag) {
    if (how == Touch::Strike) return runner->Attacked(10);
    ax::Collision c = contactWith(tag);
    if (how == Touch::Solid || how == Touch::Every) runner->onCollisionEnter(c);
    if (how == Touch::Trigger || how == Touch::Every) runner->onTriggerEnter(c);
    if (how == Touch::Blade || how == Touch::Every) runner->cutTree->onTriggerEnter(c);
  }
  // Looks at direct children only. The multiset keeps duplicates, so two bursts of one name count
  // as two.
  static std::multiset<std::string> effectsUnder(const Transform* t) {
    std::multiset<std::string> out;
    for (Transform* c : t->children())
      if (kEffects.count(c->gameObject()->name())) out.insert(c->gameObject()->name());
    return out;
  }
  // A place without effects gets no key. The maps are compared whole, so an empty set stored under
  // "stage" would differ from a case that leaves "stage" out. An effect nested deeper, or under
  // some other parent, is counted nowhere.
  Placed placed() {
    Placed p;
    if (auto e = effectsUnder(runner->transform()); !e.empty()) p["runner"] = e;
    if (auto e = effectsUnder(finish->transform()); !e.empty()) p["finish"] = e;
    if (auto e = effectsUnder(stage->transform()); !e.empty()) p["stage"] = e;
    std::multiset<std::string> loose;
    for (Transform* r : world.roots())
      if (kEffects.count(r->gameObject()->name())) loose.insert(r->gameObject()->name());
    if (!loose.empty()) p["loose"] = loose;
    return p;
  }
};

TEST_P(ContactEffectsTest, EachContactShowsItsEffectsInTheirPlacesAndPulsesAsDesigned) {
  const ContactCase& c = GetParam();
  runner->totalWood = c.wood;
  play();
  // Read after play() and just before the contact, so that only pulses from the contact itself
  // make up the difference.
  uint64_t pulses = Haptics::pulseCount();
  touch(c.touch, c.tag);
  EXPECT_EQ(Haptics::pulseCount(), pulses + (c.pulseMs ? 1 : 0));
  if (c.pulseMs) {
    EXPECT_EQ(Haptics::lastPulseMs(), c.pulseMs);
  }
  seconds(0.3f);  // loaded and placed, and none has expired yet
  EXPECT_EQ(placed(), c.effects);
}

// Some rows differ in one thing only: "Wood" met by the blade shows effects but met by the body
// shows none, and at the finish 10 wood brings NeedWood beside the two Conffeti while 70 brings
// the Conffeti alone.
const ContactCase kCases[] = {
    {"Obstacle", 10, Touch::Solid, "Obstacle", {{"runner", {"HitText"}}}, 100},
    {"SmallMonster", 10, Touch::Trigger, "Enemy", {{"runner", {"HitText"}}, {"loose", {"Enemy_Explode"}}}, 25},
    {"MonsterStrike", 20, Touch::Strike, "", {{"runner", {"HitText10"}}}, 25},
    {"Bystander", 0, Touch::Trigger, "NPC", {{"runner", {"Merge", "MergeText"}}}, 0},
    {"TreeCut", 0, Touch::Blade, "Wood", {{"runner", {"MergeText"}}, {"stage", {"Tree_Explode"}}}, 0},
    {"TreeBump", 0, Touch::Solid, "Wood", {}, 0},
    {"FinishShort", 10, Touch::Trigger, "Finish", {{"finish", {"NeedWood", "Conffeti", "Conffeti"}}}, 0},
    {"FinishBuilds", 70, Touch::Trigger, "Finish", {{"finish", {"Conffeti", "Conffeti"}}}, 0},
    {"Untagged", 10, Touch::Every, "Untagged", {}, 0},
};

// The case's text becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Contacts, ContactEffectsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ContactCase>& i) { return std::string(i.param.what); });

class ContactPlacesTest : public axtest::RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    buildStage();
    play();
  }
  // A null parent means the world's roots. Returns the first direct match, or null if there is
  // none.
  Transform* named(const Transform* under, const std::string& name) {
    for (Transform* c : under ? under->children() : world.roots())
      if (c->gameObject()->name() == name) return c;
    return nullptr;
  }
};

TEST_F(ContactPlacesTest, BurstsAppearWhereTheirObjectWasAndConfettiBesideTheRunner) {
  runner->totalWood = 10;
  ax::Collision monster = contactWith("Enemy"), tree = contactWith("Wood");
  // Copied before the contacts, so the comparison below doesn't need the objects to still exist.
  Vec3 monsterAt = monster.gameObject->transform()->position(), treeAt = tree.gameObject->transform()->position();
  runner->onTriggerEnter(monster);
  runner->cutTree->onTriggerEnter(tree);
  seconds(0.3f);
  Transform* explode = named(nullptr, "Enemy_Explode");
  Transform* chips = named(stage->transform(), "Tree_Explode");
  ASSERT_TRUE(explode && chips);
  EXPECT_TRUE(nearlyEqual(explode->position(), monsterAt, 1e-4f));
  EXPECT_TRUE(nearlyEqual(chips->position(), treeAt, 1e-4f));

  // Off centre on purpose: confetti placed relative to his x would land at -1.3 and 2.7, not at
  // the expected -2 and 2. Only its z follows him.
  runner->transform()->setPosition({0.7f, 0.5f, 12});
  // Kept from before the contact, since he may move during the wait that follows.
  float z = runner->transform()->position().z;
  runner->onTriggerEnter(contactWith("Finish"));
  seconds(0.3f);
  std::vector<float> xs;
  for (Transform* c : finish->transform()->children())
    if (c->gameObject()->name() == "Conffeti") {
      EXPECT_NEAR(c->position().y, 0, 1e-4f);
      EXPECT_NEAR(c->position().z, z, 1e-4f);
      xs.push_back(c->position().x);
    }
  // Sorted so that the order of the children doesn't matter; the comparison also demands exactly
  // two bursts.
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<float>{-2, 2}));
}

TEST_F(ContactPlacesTest, TheAxeSwingPulsesFiftyMillisecondsWithTheBlow) {
  runner->SetState(PlayerMovement::AnimationState::Hit);
  // Counted after the state change, so the pulse has to come later, between 0.3 and 0.4 seconds
  // into the swing.
  uint64_t pulses = Haptics::pulseCount();
  seconds(0.3f);
  EXPECT_EQ(Haptics::pulseCount(), pulses) << "not before the axe swings";
  seconds(0.1f);
  EXPECT_EQ(Haptics::pulseCount(), pulses + 1);
  EXPECT_EQ(Haptics::lastPulseMs(), 50);
}

}  // namespace

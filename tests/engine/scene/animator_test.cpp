/*
 * Tests keyframe animation by running a small world and checking the poses and events that come
 * out. One JSON rig is parsed into a controller and given to an Animator on a three-object chain,
 * next to a listener that records events. Most tests start a state with play, advance the world by
 * a chosen time and compare the transforms with values worked out from the keys. The last two
 * tests leave that fixture: one feeds malformed JSON to the parser, the other loads the rig
 * through the asset store and a template.
 */
#include "engine/scene/animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/world.h"
#include "tests/support/temp_assets.h"

using namespace ax;

namespace {

// An arm that swings while running, a one-shot chop with a hit event, a wave
// whose speed a parameter sets.
const char* kRig = R"({"kind": "animation", "default": "Idle",
 "states": [
  {"name": "Idle", "length": 1, "loop": true,
   "tracks": [{"path": "Arm", "property": "position", "keys": [[0, 0, 1, 0]]}]},
  {"name": "Run", "length": 1, "loop": true,
   "tracks": [{"path": "Arm", "property": "position", "keys": [[0, 0, 0, 0], [0.5, 10, 0, 0], [1, 0, 0, 0]]},
              {"path": "Arm/Hand", "property": "scale", "keys": [[0, 1, 1, 1], [1, 3, 3, 3]]}],
   "events": [{"time": 0.25, "name": "Step"}, {"time": 0.75, "name": "Step"}]},
  {"name": "Chop", "length": 0.5,
   "tracks": [{"path": "Arm", "property": "rotation", "keys": [[0, 0, -90, 0], [0.5, 0, 90, 0]]}],
   "events": [{"time": 0, "name": "Lift"}, {"time": 0.3, "name": "Hit"}, {"time": 0.5, "name": "Done"}]},
  {"name": "Wave", "length": 1, "loop": true, "speedParameter": "RunningSpeed",
   "tracks": [{"path": "", "property": "position", "keys": [[0, 0, 0, 0], [1, 0, 0, 100]]}]}]})";

// Sits on the same object as the Animator and keeps event names in the order they arrive, so tests
// can check order as well as count.
class Listener : public AnimationEventReceiver {
 public:
  const char* typeName() const override { return "Listener"; }
  std::vector<std::string> heard;
  std::string switchOn, switchTo;
  void onAnimationEvent(const AnimationEvent& e) override {
    heard.push_back(e.name);
    // This calls play from inside the animator's own event delivery, so the state changes while
    // events of the old one may still be waiting.
    if (e.name == switchOn) getComponent<Animator>()->play(switchTo);
  }
};

class AnimatorTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so the world has to come before the
  // objects made from it.
  World world;
  GameObject* body = world.createObject("Body");
  Transform* arm = world.createObject("Arm")->transform();
  Transform* hand = world.createObject("Hand")->transform();
  Animator* anim = nullptr;
  Listener* ears = nullptr;

  void SetUp() override {
    // The chain Body, Arm, Hand matches the track paths "Arm" and "Arm/Hand", which are looked up
    // from the object that carries the Animator. Renaming or reparenting one of them would leave
    // its tracks without a target.
    arm->setParent(body->transform(), false);
    hand->setParent(arm, false);
    std::string err;
    auto rig = AnimatorController::fromJson(kRig, err);
    // A fatal failure in SetUp skips the test body, so no test runs with a null animator.
    ASSERT_TRUE(rig) << err;
    anim = body->addComponent<Animator>();
    anim->controller = rig;
    ears = body->addComponent<Listener>();
  }
  // Exactly 1/50 s frames, so times add up without drift.
  void seconds(float s) { world.runFor(s, 0.02f); }
};

TEST_F(AnimatorTest, TheDefaultStatePlaysFromTheFirstFrame) {
  // Nothing calls play here; the first frame enters the controller's default state by itself.
  world.frame(0.02f);
  EXPECT_EQ(anim->currentState(), "Idle");
  EXPECT_EQ(arm->localPosition(), (Vec3{0, 1, 0}));
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceAndInterpolatesBetweenKeys) {
  world.frame(0.02f);
  ASSERT_TRUE(anim->play("Run"));
  EXPECT_EQ(arm->localPosition(), (Vec3{0, 0, 0})) << "posed at the start without waiting for a frame";
  // The arm moves from 0 to 10 in half a second, so 0.26 s gives 0.26 / 0.5 * 10 = 5.2. The hand
  // grows from 1 to 3 over a whole second, which gives 1 + 2 * 0.26 = 1.52.
  seconds(0.26f);
  EXPECT_NEAR(arm->localPosition().x, 5.2f, 1e-3f);
  EXPECT_NEAR(hand->localScale().x, 1.52f, 1e-3f);
  seconds(0.5f);  // 0.76 s: on the way back
  // The second half runs from 10 back to 0, so at 0.76 s the arm is at (1 - 0.76) / 0.5 * 10 =
  // 4.8.
  EXPECT_NEAR(arm->localPosition().x, 4.8f, 1e-3f);
}

TEST_F(AnimatorTest, LoopsWrapAndOneShotsHoldTheirLastPose) {
  anim->play("Run");
  // 1.26 s wraps to 0.26 s in a state of length 1, hence the same 5.2 as in a first turn.
  seconds(1.26f);
  EXPECT_NEAR(arm->localPosition().x, 5.2f, 1e-3f) << "a second turn samples like the first";
  EXPECT_FALSE(anim->finished());

  anim->play("Chop");
  EXPECT_NEAR(angle(arm->localRotation(), Quat::euler(0, -90, 0)), 0.0f, 0.01f);
  seconds(0.26f);
  // 0.26 s of a 0.5 s state is 0.52 of the way, and -90 + 180 * 0.52 is 3.6 degrees.
  EXPECT_NEAR(angle(arm->localRotation(), Quat::euler(0, -90 + 180 * 0.52f, 0)), 0.0f, 0.05f);
  seconds(1.0f);
  EXPECT_TRUE(anim->finished());
  // 1.26 s have passed by now, but the time of a one-shot stops at its length and does not keep
  // counting.
  EXPECT_FLOAT_EQ(anim->stateTime(), 0.5f);
  EXPECT_NEAR(angle(arm->localRotation(), Quat::euler(0, 90, 0)), 0.0f, 0.01f);
}

TEST_F(AnimatorTest, RotationKeysTurnTheShortWayThroughTheFront) {
  anim->play("Chop");
  // The keys at -90 and 90 degrees are exactly half a turn apart, so both ways round are equally
  // long. The test fixes the choice: half way must be near 0, not near 180.
  world.runFor(0.25f, 0.025f);  // half way: facing +z
  EXPECT_LT(angle(arm->localRotation(), Quat::identity()), 1.0f);
}

TEST_F(AnimatorTest, ASpeedParameterScalesItsStateOnly) {
  // The parameter is set before its state starts, so parameters belong to the animator and survive
  // a change of state. One that was never set reads as 0.
  anim->setFloat("RunningSpeed", 2);
  EXPECT_FLOAT_EQ(anim->getFloat("RunningSpeed"), 2);
  EXPECT_FLOAT_EQ(anim->getFloat("Other"), 0);
  anim->play("Wave");
  seconds(0.2f);
  // 0.2 s at speed 2 is 0.4 s of state time, and the track covers 100 units per second, which
  // gives 40.
  EXPECT_NEAR(body->transform()->localPosition().z, 40, 1e-3f);
  anim->setFloat("RunningSpeed", 0);
  seconds(0.2f);
  EXPECT_NEAR(body->transform()->localPosition().z, 40, 1e-3f) << "a zero parameter holds the state";
  // RunningSpeed is still 0 here, but Run names no speed parameter and so is not held. Half a
  // second at speed 0.5 reaches 0.25 s, where the arm is at 5.
  anim->speed = 0.5f;
  anim->play("Run");
  seconds(0.5f);
  EXPECT_NEAR(arm->localPosition().x, 5.0f, 1e-3f) << "the component's speed scales every state";
}

TEST_F(AnimatorTest, EventsFireOncePerPassAndTimeZeroOnEntry) {
  anim->play("Chop");
  world.frame(0.02f);
  EXPECT_EQ(ears->heard, std::vector<std::string>{"Lift"});
  // "Done" sits exactly at the state's length of 0.5 s, so the end point counts as passed. The
  // long rest after it must not fire anything again.
  seconds(1);
  EXPECT_EQ(ears->heard, (std::vector<std::string>{"Lift", "Hit", "Done"})) << "a one-shot fires each event once";

  ears->heard.clear();
  anim->play("Run");
  // The steps fall at 0.25, 0.75, 1.25 and 1.75 s. The next would come at 2.25 s, after the run
  // has ended.
  seconds(2.1f);
  EXPECT_EQ(ears->heard.size(), 4u) << "two steps in each of two turns";
}

TEST_F(AnimatorTest, OneLongFrameStillFiresEveryEventItPasses) {
  anim->play("Run");
  world.frame(0.02f);
  // The frame goes from 0.02 to 1.02 s, across the loop point. It passes 0.25 and 0.75 but not the
  // first step of the next turn, so the count is 2.
  world.frame(1.0f);  // the world cuts real frames into at most ten fixed steps, but hooks see the whole dt
  EXPECT_EQ(ears->heard.size(), 2u);
}

TEST_F(AnimatorTest, AHandlerThatSwitchesStateEndsTheOldStatesEvents) {
  ears->switchOn = "Hit";
  ears->switchTo = "Idle";
  anim->play("Chop");
  world.frame(0.02f);
  // This one frame covers 0.02 to 0.52 s and so contains both "Hit" and "Done". The listener
  // switches state on "Hit", and the remaining event must then be dropped.
  world.frame(0.5f);
  EXPECT_EQ(ears->heard, (std::vector<std::string>{"Lift", "Hit"})) << "\"Done\" belongs to the state left";
  EXPECT_EQ(anim->currentState(), "Idle");
}

TEST_F(AnimatorTest, PlayRestartsAStateThatIsAlreadyPlaying) {
  anim->play("Chop");
  seconds(0.3f);
  anim->play("Chop");
  // The time is read before any further frame, which shows that play itself resets it.
  EXPECT_FLOAT_EQ(anim->stateTime(), 0);
  world.frame(0.02f);
  EXPECT_EQ(ears->heard.back(), "Lift");
}

TEST_F(AnimatorTest, StoppedGameTimeFreezesThePose) {
  anim->play("Run");
  seconds(0.1f);
  Vec3 at = arm->localPosition();
  Time::setTimeScale(0);
  seconds(1);
  // Exact equality is right here, since no time passes for the animator and the pose must not move
  // at all.
  EXPECT_EQ(arm->localPosition(), at);
  // The scale is set through a static function, not on this test's world, so it is put back before
  // the next test runs.
  Time::setTimeScale(1);
}

TEST_F(AnimatorTest, OnRealTimeItPlaysWhileTheGameIsStoppedAndIgnoresTheScale) {
  anim->unscaledTime = true;
  anim->play("Chop");
  Time::setTimeScale(0);
  // 0.34 s is past "Hit" at 0.3 s but short of "Done" at 0.5 s.
  seconds(0.34f);
  EXPECT_NEAR(anim->stateTime(), 0.34f, 1e-4f);
  EXPECT_EQ(ears->heard, (std::vector<std::string>{"Lift", "Hit"}));
  Time::setTimeScale(4);
  // With the scale of 4 applied, this step would add 0.4 s and run into the end of the state at
  // 0.5 s. 0.44 s can only come from unscaled time.
  seconds(0.1f);
  EXPECT_NEAR(anim->stateTime(), 0.44f, 1e-4f) << "real seconds, not scaled ones";
  Time::setTimeScale(1);
}

TEST_F(AnimatorTest, AnUnknownStateIsRefusedWithOneWarningAndTheCurrentOneGoesOn) {
  anim->play("Run");
  LogCapture log;
  EXPECT_FALSE(anim->play("Dance_Idle_05"));
  // The repeat is the point: both calls return false, yet only the first may log, so a caller that
  // retries each frame does not flood the log.
  EXPECT_FALSE(anim->play("Dance_Idle_05"));
  EXPECT_EQ(log.count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "Dance_Idle_05"));
  EXPECT_EQ(anim->currentState(), "Run");
  seconds(0.1f);
  EXPECT_GT(arm->localPosition().x, 0.0f);

  // An animator without a controller refuses every state and says so with its own message.
  Animator* bare = world.createObject("Bare")->addComponent<Animator>();
  EXPECT_FALSE(bare->play("Run"));
  EXPECT_TRUE(log.contains(LogLevel::Warning, "no controller"));
}

TEST_F(AnimatorTest, AMissingChildIsReportedOnceAndTheOtherTracksStillMove) {
  world.destroy(hand->gameObject());
  // This frame runs before the capture starts and plays Idle, which drives only the arm. The
  // missing hand first matters when Run is entered below.
  world.frame(0.02f);
  LogCapture log;
  anim->play("Run");
  anim->play("Run");
  EXPECT_EQ(log.count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log.contains(LogLevel::Warning, "Arm/Hand"));
  seconds(0.26f);
  // The arm's track belongs to the same state as the broken one and must still reach its usual
  // 5.2.
  EXPECT_NEAR(arm->localPosition().x, 5.2f, 1e-3f);
}

TEST(AnimatorController, MalformedAssetsAreRefusedWithAReason) {
  struct Case {
    const char* json;
    const char* reason;
  };
  // Each reason is a fragment the error text must contain, so rewording a message in the parser
  // can fail this table. The key rows break one rule each: times that go from 0.5 back to 0.2, a
  // time of 2 in a state of length 1, and a key with three numbers in place of four.
  const Case cases[] = {
      {R"({"kind": "animation"})", "states"},
      {R"({"states": [{"name": "A"}]})", "length"},
      {R"({"states": [{"name": "A", "length": 0}]})", "length"},
      {R"({"states": [{"name": "A", "length": 1, "bounce": true}]})", "bounce"},
      {R"({"states": [{"name": "A", "length": 1}, {"name": "A", "length": 1}]})", "twice"},
      {R"({"default": "B", "states": [{"name": "A", "length": 1}]})", "default"},
      {R"({"states": [{"name": "A", "length": 1, "tracks": [{"path": "x", "property": "colour",
          "keys": [[0, 0, 0, 0]]}]}]})",
       "property"},
      {R"({"states": [{"name": "A", "length": 1, "tracks": [{"path": "x", "property": "scale",
          "keys": [[0.5, 0, 0, 0], [0.2, 0, 0, 0]]}]}]})",
       "back"},
      {R"({"states": [{"name": "A", "length": 1, "tracks": [{"path": "x", "property": "scale",
          "keys": [[2, 0, 0, 0]]}]}]})",
       "outside"},
      {R"({"states": [{"name": "A", "length": 1, "tracks": [{"path": "x", "property": "scale",
          "keys": [[0, 0, 0]]}]}]})",
       "[time, x, y, z]"},
      {R"({"states": [{"name": "A", "length": 1, "events": [{"time": 3, "name": "e"}]}]})", "outside"},
      {R"({"states": [{"name": "A", "length": 1, "events": [{"name": "e"}]}]})", "event"},
      {"[1, 2", "JSON"},
  };
  for (const Case& c : cases) {
    // Adds the JSON to the output of both checks below, so a failure names its row.
    SCOPED_TRACE(c.json);
    std::string err;
    EXPECT_EQ(AnimatorController::fromJson(c.json, err), nullptr);
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
  }
}

TEST(AnimatorAsset, TemplatesNameTheControllerByPathAndCopiesShareIt) {
  World world;
  axtest::TempAssets assets;
  assets.write("Animations/Rig.json", kRig);
  assets.write("Prefabs/Man.json", R"({"kind": "template", "root": {"name": "Man",
    "components": [{"type": "Animator", "controller": "Animations/Rig", "defaultState": "Run"}],
    "children": [{"name": "Arm", "children": [{"name": "Hand"}]}]}})");
  // The capture covers loading the template together with the rig it names, and both must go
  // through without a warning.
  LogCapture log;
  GameObject* tpl = AssetStore::loadTemplate("Prefabs/Man");
  ASSERT_NE(tpl, nullptr);
  EXPECT_EQ(log.count(LogLevel::Warning), 0u);
  GameObject* a = world.instantiate(tpl);
  GameObject* b = world.instantiate(tpl);
  auto* animA = a->getComponent<Animator>();
  auto* animB = b->getComponent<Animator>();
  ASSERT_TRUE(animA && animB);
  // Compares pointers, not contents: both copies use one controller object, the same one the store
  // returns for that path.
  EXPECT_EQ(animA->controller, animB->controller);
  EXPECT_EQ(animA->controller, AssetStore::load<AnimatorController>("Animations/Rig"));
  world.runFor(0.26f, 0.02f);
  // The rig's own default is Idle. The component's defaultState takes precedence, so the copies
  // start in Run without a call to play.
  EXPECT_EQ(animA->currentState(), "Run");
  EXPECT_NEAR(a->transform()->find("Arm")->localPosition().x, 5.2f, 1e-3f);
  EXPECT_EQ(tpl->transform()->find("Arm")->localPosition(), Vec3{}) << "the template itself never moves";
  EXPECT_EQ(AssetStore::load<AnimatorController>("Prefabs/Man"), nullptr) << "a template is not an animation";
}

}  // namespace

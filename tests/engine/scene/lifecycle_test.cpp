/*
 * Pins down when World calls component hooks, and how objects and references to them end. Recorder
 * components, listeners, tasks and tweens write short strings to one shared journal, and the tests
 * compare its content with the expected order. World::frame() drives everything with a chosen time
 * step, so a test decides whether a fixed step falls into a frame. Journals are often cleared
 * midway, which drops the entries of the set-up and leaves those of the step being tested. The
 * later tests cover stale handles, a hook that throws, components added during an update, and time
 * scaling.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/ads.h"
#include "engine/platform/social.h"
#include "engine/scene/tween.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image_view.h"
#include "tests/support/recorder.h"

using namespace ax;
using axtest::entries;
using axtest::journal;
using axtest::Recorder;
using V = std::vector<std::string>;

namespace {

class LifecycleTest : public ::testing::Test {
 protected:
  // The journal outlives a single test, so entries of an earlier one would otherwise show up in
  // the comparisons.
  void SetUp() override { journal().clear(); }
  World world;
};

// Never ends by itself. The wait comes before the note, so starting the task writes nothing and
// each later resume writes one entry.
Task noteEachFrame(Recorder* r) {
  for (;;) {
    co_await NextFrame{};
    r->note("task");
  }
}

class Plain : public Component {};
class OnlyUpdate : public Component {
 public:
  void onUpdate() override {}
};
class Derived : public OnlyUpdate {};

}  // namespace

TEST_F(LifecycleTest, OneFrameRunsTheHooksInTheDocumentedOrder) {
  auto* go = world.createObject("a");
  auto* r = go->addComponent<Recorder>();
  EXPECT_EQ(entries(), (V{"r:awake", "r:enable"})) << "awake and enable run inside addComponent";
  r->startTask(noteEachFrame(r));
  Ref<Transform> t(go->transform());
  // The getter and the end value do not matter here; the setter is what leaves a trace. The tween
  // is bound to the object's id and is long enough to be still running in the second frame, where
  // its silence shows that a pending object gets no tween steps either.
  tween::to(go->id(), std::function<float()>([] { return 0.0f; }),
            std::function<void(float)>([r](float) { r->note("tween"); }), 1.0f, 10.0f);
  journal().clear();
  world.frame(Time::kFixedDeltaTime);  // exactly one fixed step
  EXPECT_EQ(entries(), (V{"r:start", "r:fixed", "r:update", "r:task", "r:tween", "r:late"}));

  journal().clear();
  world.destroy(go);
  EXPECT_TRUE(go->alive()) << "destruction waits for the end of the frame";
  world.frame(Time::kFixedDeltaTime);
  EXPECT_EQ(entries(), (V{"r:disable", "r:destroy"})) << "a pending object gets no more updates";
  EXPECT_FALSE(t) << "its transform reads as none";
}

TEST_F(LifecycleTest, TheInterfaceStepComesAfterTheInputAndBeforeTheStartPass) {
  // A full-screen button on a canvas, and a component that has not started yet.
  GameObject* canvas = world.createObject("Canvas");
  canvas->addComponent<Canvas>();
  GameObject* b = world.createObject("Button");
  b->transform()->setParent(canvas->transform(), false);
  auto* rect = b->addComponent<RectTransform>();
  // Anchors at opposite corners with no size delta stretch the button over the whole canvas, so
  // the press at (100, 100) lands on it.
  rect->setAnchors({0, 0}, {1, 1});
  rect->setSizeDelta({0, 0});
  b->addComponent<ImageView>();
  auto* button = b->addComponent<Button>();
  uint64_t clickFrame = 0;
  bool sawRelease = false;
  button->onClick.addListener([&] {
    journal().push_back("ui:click");
    clickFrame = Time::frameCount();
    sawRelease = Input::rawPointerUp();
  });
  // Lets the canvas and button go through a frame first. The recorder is added afterwards, so its
  // start falls into the frame under test.
  world.frame(Time::kFixedDeltaTime);
  world.createObject("r")->addComponent<Recorder>();
  journal().clear();
  // Press and release are both fed before one frame, and that single frame must still turn them
  // into a click.
  Input::feedPointerDown(0, {100, 100});
  Input::feedPointerUp(0, {100, 100});
  world.frame(Time::kFixedDeltaTime);
  EXPECT_EQ(entries(), (V{"ui:click", "r:start", "r:fixed", "r:update", "r:late"}));
  // The listener stored the count during the interface step. It equals the count after the frame,
  // so the counter had already moved on when the click arrived.
  EXPECT_EQ(clickFrame, Time::frameCount()) << "the clocks were advanced";
  EXPECT_TRUE(sawRelease) << "the input of this frame was latched";
}

TEST_F(LifecycleTest, PlatformCallbacksComeAfterTheInterfaceStepAndBeforeTheStartPass) {
  // A button clicked in the interface step, an ad network event and the social start-up queued
  // before the frame, and a component that has not started yet.
  GameObject* canvas = world.createObject("Canvas");
  canvas->addComponent<Canvas>();
  GameObject* b = world.createObject("Button");
  b->transform()->setParent(canvas->transform(), false);
  auto* rect = b->addComponent<RectTransform>();
  rect->setAnchors({0, 0}, {1, 1});
  rect->setSizeDelta({0, 0});
  b->addComponent<ImageView>();
  b->addComponent<Button>()->onClick.addListener([] { journal().push_back("ui:click"); });
  world.frame(Time::kFixedDeltaTime);
  LogCapture quiet;
  Ads::events().interstitialShowFailed = [](const AdError&) { journal().push_back("ads:event"); };
  Ads::showInterstitial();  // the network is not started: its failure is queued
  Social::init([] { journal().push_back("social:init"); }, [](bool) {});
  world.createObject("r")->addComponent<Recorder>();
  // Clearing after the ad and social calls also proves that they were queued: had either callback
  // run at once, its entry would be gone here and the comparison below would fail.
  journal().clear();
  Input::feedPointerDown(0, {100, 100});
  Input::feedPointerUp(0, {100, 100});
  world.frame(Time::kFixedDeltaTime);
  EXPECT_EQ(entries(), (V{"ui:click", "ads:event", "social:init", "r:start", "r:fixed", "r:update", "r:late"}));
}

TEST_F(LifecycleTest, HooksAClassDoesNotOverrideAreNeverListed) {
  static_assert(hookBitsOf<Plain>() == 0);
  static_assert(hookBitsOf<OnlyUpdate>() == kHookUpdate);
  static_assert(hookBitsOf<Derived>() == kHookUpdate, "an override in a base class counts");
  // Recorder notes awake, enable, start, disable and destroy too, but those add no bits; the mask
  // holds only the hooks that run per frame or step.
  static_assert(hookBitsOf<Recorder>() == (kHookUpdate | kHookFixedUpdate | kHookLateUpdate));
  SUCCEED();
}

TEST_F(LifecycleTest, InactiveObjectsWakeWhenFirstActivated) {
  auto* parent = world.createObject("p");
  parent->setActive(false);
  auto* child = world.createObject("c");
  // The child's own active flag stays on. It is the parent that keeps it inactive, so the recorder
  // added next does not awake yet.
  child->transform()->setParent(parent->transform());
  auto* r = child->addComponent<Recorder>();
  world.frame(0.016f);
  EXPECT_TRUE(entries().empty()) << "nothing runs under an inactive parent";
  parent->setActive(true);
  EXPECT_EQ(entries(), (V{"r:awake", "r:enable"}));
  world.frame(0.016f);
  // Entries 0 and 1 are the awake and enable written by setActive; start had to wait for a frame.
  EXPECT_EQ(entries().at(2), "r:start");
  journal().clear();
  parent->setActive(false);
  // Disable runs inside setActive, with no frame in between.
  EXPECT_EQ(entries(), V{"r:disable"});
  EXPECT_FALSE(r->isActiveAndEnabled());
}

TEST_F(LifecycleTest, DestroyGoesChildrenFirstAndTwiceIsHarmless) {
  auto* root = world.createObject("root");
  auto* mid = world.createObject("mid");
  auto* leaf = world.createObject("leaf");
  mid->transform()->setParent(root->transform());
  leaf->transform()->setParent(mid->transform());
  // The label is set once addComponent has returned, so awake and enable were noted under the
  // default one. The clear below removes them.
  for (auto [g, l] : {std::pair{root, "root"}, {mid, "mid"}, {leaf, "leaf"}}) g->addComponent<Recorder>()->label = l;
  world.frame(0.016f);
  journal().clear();
  Ref<GameObject> rl(leaf);
  world.destroy(root);
  // Repeats on the root, and on a child already marked through it, must not tear anything down
  // twice: the list below has one disable and one destroy per object.
  world.destroy(root);
  world.destroy(mid);
  EXPECT_TRUE(leaf->pendingDestroy()) << "the whole tree is marked at once";
  world.frame(0.016f);
  EXPECT_EQ(entries(),
            (V{"leaf:disable", "leaf:destroy", "mid:disable", "mid:destroy", "root:disable", "root:destroy"}));
  EXPECT_FALSE(rl);
  EXPECT_EQ(rl.get(), nullptr);
  // A dead reference can be tested or read as null without harm, but following it with the arrow
  // throws.
  EXPECT_THROW(rl->name(), MissingReference);
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(LifecycleTest, ASlotReusedByANewObjectDoesNotReviveOldHandles) {
  auto* a = world.createObject("a");
  Ref<GameObject> old(a);
  world.destroy(a);
  // The slot becomes free only at the end of a frame, so without this one the next object would
  // get another index.
  world.frame(0.016f);
  auto* b = world.createObject("b");
  EXPECT_EQ(old.id().index, b->id().index) << "the slot was reused";
  EXPECT_FALSE(old) << "but the generation tells them apart";
  EXPECT_TRUE(Ref<GameObject>(b));
}

// The slot index repeats from world to world, so the rest of the id has to differ between them as
// well.
TEST(WorldIds, AHandleKeptFromAnEarlierWorldNamesNothingInALaterOne) {
  Ref<GameObject> kept;
  {
    World first;
    kept = first.createObject("old");
  }
  World second;
  GameObject* fresh = second.createObject("new");
  EXPECT_EQ(kept.id().index, fresh->id().index) << "both worlds hand out the same first slot";
  EXPECT_FALSE(kept) << "but an id of the first world never names an object of the second";
}

namespace {
class Faulty : public Component {
 public:
  Ref<GameObject> target;
  int updates = 0;
  void onUpdate() override {
    // Counted before the throw, so the test can tell that the hook is entered again on the second
    // frame.
    ++updates;
    target->setName("x");  // follows a reference that is none
  }
};
}  // namespace

TEST_F(LifecycleTest, FollowingANoneReferenceLogsAndTheFrameGoesOn) {
  LogCapture logs;
  auto* f = world.createObject("f")->addComponent<Faulty>();
  auto* r = world.createObject("r")->addComponent<Recorder>();
  world.frame(0.016f);
  world.frame(0.016f);
  EXPECT_EQ(f->updates, 2);
  EXPECT_EQ(entries("r:update").size(), 2u) << "the other component still updates";
  // One error per frame: a component that threw is not switched off.
  EXPECT_EQ(logs.count(LogLevel::Error), 2u);
  EXPECT_TRUE(logs.contains(LogLevel::Error, "onUpdate")) << logs.texts(LogLevel::Error).at(0);
  (void)r;
}

TEST_F(LifecycleTest, ComponentsAddedDuringUpdateStartOnTheNextPass) {
  struct Spawner : Component {
    bool done = false;
    void onUpdate() override {
      // Without the flag every update would add another Recorder.
      if (done) return;
      done = true;
      gameObject()->addComponent<Recorder>();
    }
  };
  world.createObject("s")->addComponent<Spawner>();
  world.frame(0.016f);
  EXPECT_EQ(entries(), (V{"r:awake", "r:enable"})) << "no update before start";
  journal().clear();
  // The two frames add up to 0.032 s, which passes the 0.02 s step once. That gives the single
  // fixed entry.
  world.frame(0.016f);
  EXPECT_EQ(entries(), (V{"r:start", "r:fixed", "r:update", "r:late"}));
}

TEST_F(LifecycleTest, FixedStepsFollowScaledTime) {
  struct Count : Component {
    int fixed = 0;
    float seenDelta = 0;
    void onFixedUpdate() override {
      ++fixed;
      // Read inside the fixed step, where the delta is the step length and not the 1/60 s of the
      // frame.
      seenDelta = Time::deltaTime();
    }
  };
  auto* c = world.createObject("c")->addComponent<Count>();
  // A frame of no length runs the start pass without adding time, so the sixty frames after it
  // make exactly one second.
  world.frame(0.0f);  // start pass
  for (int i = 0; i < 60; ++i) world.frame(1.0f / 60.0f);
  EXPECT_EQ(c->fixed, 50) << "one second holds fifty steps of 0.02 s";
  EXPECT_FLOAT_EQ(c->seenDelta, 0.02f);
  Time::setTimeScale(0);
  for (int i = 0; i < 60; ++i) world.frame(1.0f / 60.0f);
  EXPECT_EQ(c->fixed, 50) << "no fixed step while the time scale is 0";
  // 1 + 60 + 60: frames are counted while the time scale is 0.
  EXPECT_EQ(Time::frameCount(), 121u);
  Time::setTimeScale(0.5f);
  for (int i = 0; i < 60; ++i) world.frame(1.0f / 60.0f);
  // Sixty frames at half speed are 0.5 s of game time, or 25 more steps on top of 50.
  EXPECT_EQ(c->fixed, 75);
  LogCapture logs;
  Time::setTimeScale(-1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
  EXPECT_EQ(logs.count(LogLevel::Error), 1u);
}

// The finger programs play with: what it feeds reaches the game in the next frame, one action a
// frame, and what it records is a play script that feeds the very same input on the same frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/finger.h"
#include "engine/ui/label.h"
#include "engine/ui/script_runner.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ax {
namespace {

// What the game sees of the input, frame by frame.
class InputLog : public Component {
 public:
  // One line per update, so entry i belongs to frame i + 1; the tests below rely on that when they
  // index it.
  std::vector<std::string> frames;
  void onUpdate() override {
    char line[160];
    // The position counts only while the pointer is held or has just gone up. In other frames it
    // is logged as zero, so a leftover position cannot make two sessions differ.
    Vec2 p = Input::rawPointerHeld() || Input::rawPointerUp() ? Input::pointerPosition() : Vec2{};
    std::snprintf(line, sizeof line, "%llu d%d h%d u%d c%d at %.3f,%.3f back%d hid%d/%d foc%d/%d",
                  static_cast<unsigned long long>(Time::frameCount()), Input::rawPointerDown(), Input::rawPointerHeld(),
                  Input::rawPointerUp(), Input::pointerClaimed(), double(p.x), double(p.y), Input::backPressed(),
                  Input::hiddenChanged(), Input::hidden(), Input::focusChanged(), Input::focused());
    frames.push_back(line);
  }
};

// A player who acts from inside the frame, as the game's players do: on given frames, an action.
class Player : public Component {
 public:
  Finger finger;
  // Each pair is a frame number and what to do in it. Frames that are not listed pass without an
  // action.
  std::vector<std::pair<uint64_t, std::function<void(Finger&)>>> plan;
  void onUpdate() override {
    // This runs inside the frame, when its input is already settled, so an action planned for
    // frame 3 shows in the log of frame 4.
    for (auto& [frame, act] : plan)
      if (Time::frameCount() == frame) act(finger);
  }
};

class FingerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Input is static and outlives each test's world, so it is reset on both sides of a test: a
    // finger left down or a hidden window must not leak into the next one.
    Input::reset();
    Input::feedScreenSize({540, 960});
  }
  void TearDown() override { Input::reset(); }
};

// Plays a session by hand while recording it, then feeds the recording to a script in a second
// world and compares what a component saw in each frame.
TEST_F(FingerTest, ARecordedSessionReplaysFrameForFrameUnderAScript) {
  // Declared outside both blocks because the worlds, and the logs in them, are gone by the time of
  // the comparison.
  std::vector<std::string> recorded, live, replayed;
  {
    World world;
    axtest::UiAssets assets;
    GameObject* screen = axtest::addTestScreen(world);
    ASSERT_NE(screen, nullptr);
    InputLog* log = world.createObject("Log")->addComponent<InputLog>();
    Player* p = world.createObject("Player")->addComponent<Player>();
    p->finger.record = [&](const std::string& line) { recorded.push_back(line); };
    GameObject* play = screen->transform()->find("Panel/Play")->gameObject();
    p->plan = {
        {3,
         [&](Finger& f) {
           EXPECT_TRUE(f.press(world, {540, 1300}));
         }},
        {4,
         [&](Finger& f) {
           EXPECT_TRUE(f.move(world, {612.25f, 1300}));
         }},
        {5,
         [&](Finger& f) {
           // Neither 700.1 nor 1288.7 is an exact float, so the replay matches only if the
           // recording writes enough digits.
           EXPECT_TRUE(f.move(world, {700.1f, 1288.7f}));
         }},
        {9, [&](Finger& f) { EXPECT_TRUE(f.release()); }},
        {10, [&](Finger& f) { EXPECT_TRUE(f.back()); }},
        {14, [&](Finger& f) { EXPECT_TRUE(f.setHidden(true)); }},
        {15, [&](Finger& f) { EXPECT_TRUE(f.setHidden(false)); }},
        {20, [&](Finger& f) { EXPECT_TRUE(f.press(world, Finger::referenceOf(world, play), "tap Play")); }},
        {21, [&](Finger& f) { EXPECT_TRUE(f.release()); }},
    };
    // The last release, made in frame 21, lands in frame 22, and a few quiet frames follow. The
    // replay must run the same number.
    for (int i = 0; i < 26; ++i) world.frame(1.0f / 60);
    live = log->frames;
    EXPECT_EQ(screen->transform()->find("Panel/Clicks")->gameObject()->getComponent<Label>()->text, "Clicked!")
        << "the tap on Play landed";
  }
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.front(), "frames 3") << "the press reaches the game in frame 4";
  EXPECT_EQ(recorded[1], "press 540 1300");
  EXPECT_EQ(recorded[2], "move 612.25 1300");
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "hide"), recorded.end());
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "press 540 1300"), recorded.end());
  bool noted = false;
  for (const std::string& l : recorded) noted = noted || l.find("# tap Play") != std::string::npos;
  EXPECT_TRUE(noted) << "a note rides along as the line's comment";

  // The recording, played by a script on a world like the first one.
  {
    World world;
    axtest::UiAssets assets;
    GameObject* screen = axtest::addTestScreen(world);
    ASSERT_NE(screen, nullptr);
    InputLog* log = world.createObject("Log")->addComponent<InputLog>();
    world.createObject("Player")->addComponent<Player>();  // the same objects, doing nothing
    ScriptRunner script;
    std::string text, error;
    for (const std::string& l : recorded) text += l + "\n";
    ASSERT_TRUE(script.parse(text, error)) << error;
    for (int i = 0; i < 26; ++i) {
      // The script feeds the input of the coming frame, so it goes before world.frame(). Any
      // status but Failed carries on, which lets the loop run past the last step.
      ASSERT_NE(script.beforeFrame(world), ScriptRunner::Status::Failed) << script.failure();
      world.frame(1.0f / 60);
    }
    replayed = log->frames;
    EXPECT_EQ(screen->transform()->find("Panel/Clicks")->gameObject()->getComponent<Label>()->text, "Clicked!");
  }
  ASSERT_EQ(live.size(), replayed.size());
  // Each line holds the frame number too, so the second world must also count its frames from the
  // same start.
  for (size_t i = 0; i < live.size(); ++i) EXPECT_EQ(live[i], replayed[i]) << "frame " << i + 1;
}

TEST_F(FingerTest, OneActionAFrameAndOnlyTheActionsTheFingerCanDo) {
  World world;
  axtest::UiAssets assets;
  ASSERT_NE(axtest::addTestScreen(world), nullptr);
  Finger f;
  std::vector<std::string> lines;
  f.record = [&](const std::string& l) { lines.push_back(l); };
  EXPECT_FALSE(f.move(world, {10, 10})) << "nothing to move before the press";
  EXPECT_FALSE(f.release());
  // The two refused calls did not use up the frame's one action.
  EXPECT_TRUE(f.ready());
  EXPECT_TRUE(f.press(world, {100, 200}));
  EXPECT_TRUE(f.down());
  EXPECT_FALSE(f.ready()) << "the coming frame has its action";
  EXPECT_FALSE(f.move(world, {110, 200}));
  EXPECT_FALSE(f.back());
  world.frame(1.0f / 60);
  // Refused because the finger is down, not because the frame is taken: the move right after it is
  // accepted.
  EXPECT_FALSE(f.press(world, {1, 1})) << "it is down already";
  EXPECT_TRUE(f.move(world, {110, 200}));
  world.frame(1.0f / 60);
  // The frame before took the move; this one has no action and becomes the "frames 1" in the
  // recording.
  world.frame(1.0f / 60);
  EXPECT_TRUE(f.release());
  EXPECT_FALSE(f.down());
  // Only accepted actions are written; the refused moves, presses, release and back leave no line.
  EXPECT_EQ(lines, (std::vector<std::string>{"press 100 200", "move 110 200", "frames 1", "release"}));
}

TEST_F(FingerTest, NumbersAreWrittenShortAndReadBackExactly) {
  for (float v : {0.0f, 540.0f, 1266.5f, 612.25f, 0.1f, 1079.99988f, -3.0e-5f, 1919.0001f}) {
    std::string text = Finger::number(v);
    EXPECT_EQ(static_cast<float>(std::strtod(text.c_str(), nullptr)), v) << text;
    // Nine significant digits bring any float back, but would write -3.0e-5f as -2.99999992e-05,
    // which is 15 characters. The limit demands the shorter form.
    EXPECT_LE(text.size(), 13u) << text;
  }
  EXPECT_EQ(Finger::number(540), "540");
}

TEST_F(FingerTest, HideAndShowAreScriptStepsOfAFrameEach) {
  World world;
  axtest::UiAssets assets;
  ASSERT_NE(axtest::addTestScreen(world), nullptr);
  InputLog* log = world.createObject("Log")->addComponent<InputLog>();
  ScriptRunner script;
  std::string error;
  // Hide acts in frame 1, frames 2 and 3 wait, and show acts in frame 4, which is entry 3 of the
  // log.
  ASSERT_TRUE(script.parse("hide\nframes 2\nshow\n", error)) << error;
  for (int i = 0; i < 5; ++i) {
    script.beforeFrame(world);
    world.frame(1.0f / 60);
  }
  ASSERT_GE(log->frames.size(), 4u);
  // Each pair is "changed this frame" and "state now": hiding also takes the focus away. A frame
  // later the change flags are back to 0 while the states stay.
  EXPECT_NE(log->frames[0].find("hid1/1 foc1/0"), std::string::npos) << log->frames[0];
  EXPECT_NE(log->frames[1].find("hid0/1 foc0/0"), std::string::npos) << "hidden while away: " << log->frames[1];
  EXPECT_NE(log->frames[3].find("hid1/0 foc1/1"), std::string::npos) << log->frames[3];
  EXPECT_FALSE(script.parse("hide now\n", error));
  EXPECT_EQ(error, "line 1: 'hide' is written 'hide'");
}

}  // namespace
}  // namespace ax

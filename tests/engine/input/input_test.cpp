/*
 * Feeds touches and the back key into Input the way a platform layer would and checks what the
 * game reads after each frame. Fed events are looked at after the next World::frame, so every test
 * feeds first, runs a frame and then samples. Presses and releases show for a single frame, while
 * held lasts from one to the other. The same path is driven from InputScript texts, and claiming a
 * touch hides it from the game but not from the raw state.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"

using namespace ax;

namespace {
struct Sample {
  bool down, held, up, back;
};
// Reads the state as the game sees it, with claims applied; the raw counterpart is built in the
// claim test.
Sample sample() { return {Input::pointerDown(), Input::pointerHeld(), Input::pointerUp(), Input::backPressed()}; }
}  // namespace

TEST(Input, PressHoldReleaseAreSeenOnTheirFrames) {
  World world;
  Input::feedPointerDown(0, {10, 20});
  world.frame(0.016f);
  Sample s = sample();
  EXPECT_TRUE(s.down && s.held && !s.up);
  EXPECT_EQ(Input::pointerPosition(), (Vec2{10, 20}));
  Input::feedPointerMove(0, {30, 20});
  world.frame(0.016f);
  s = sample();
  EXPECT_TRUE(!s.down && s.held && !s.up);
  EXPECT_EQ(Input::pointerPosition().x, 30);
  Input::feedPointerUp(0, {30, 20});
  world.frame(0.016f);
  s = sample();
  EXPECT_TRUE(!s.down && !s.held && s.up);
  // A frame without new events: the release must be gone again.
  world.frame(0.016f);
  s = sample();
  EXPECT_TRUE(!s.down && !s.held && !s.up);
}

TEST(Input, WithoutMultiTouchOnlyTheFirstFingerCounts) {
  World world;
  // Finger ids are arbitrary. The pointer belongs to whichever finger went down first, here 1,
  // until that one lifts.
  Input::feedPointerDown(1, {100, 100});
  Input::feedPointerDown(2, {400, 400});
  Input::feedPointerMove(2, {450, 450});
  world.frame(0.016f);
  EXPECT_EQ(Input::pointerPosition(), (Vec2{100, 100}));
  Input::feedPointerUp(2, {450, 450});
  world.frame(0.016f);
  EXPECT_TRUE(Input::pointerHeld()) << "the second finger's release is not the pointer's";
  Input::feedPointerUp(1, {100, 100});
  world.frame(0.016f);
  EXPECT_TRUE(Input::pointerUp());
}

TEST(Input, BackKeyAndATapWithinOneFrame) {
  World world;
  Input::feedBack();
  Input::feedPointerDown(0, {5, 5});
  Input::feedPointerUp(0, {5, 5});
  world.frame(0.016f);
  Sample s = sample();
  // A tap that begins and ends between two frames must not be lost, so down, held and up are all
  // true for that one frame.
  EXPECT_TRUE(s.back && s.down && s.up && s.held);
  world.frame(0.016f);
  EXPECT_FALSE(Input::backPressed());
}

TEST(InputScript, ParsesAndFeedsFrameByFrame) {
  World world;
  InputScript script;
  std::string error;
  // The comment and the blank line are skipped, and frame 4 has two events that must both arrive.
  ASSERT_TRUE(script.parse("# drag right\n2 down 100 500\n3 move 200 500\n\n4 up 200 500\n4 back\n", error)) << error;
  std::vector<Sample> seen;
  std::vector<float> xs;
  // Script frames count from 1, so seen[f - 1] holds the state of frame f. The feed comes before
  // the frame so that its events take effect in it.
  for (long f = 1; f <= 5; ++f) {
    script.feed(f);
    world.frame(0.016f);
    seen.push_back(sample());
    xs.push_back(Input::pointerPosition().x);
  }
  EXPECT_FALSE(seen[0].held);
  EXPECT_TRUE(seen[1].down);
  EXPECT_TRUE(seen[2].held);
  EXPECT_EQ(xs[2], 200);
  EXPECT_TRUE(seen[3].up && seen[3].back);
  EXPECT_FALSE(seen[4].held);
}

TEST(InputScript, RefusesBadLines) {
  // In the last case the first line is valid, yet the script must stay empty: a parse is taken
  // whole or not at all.
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {{"x down 1 2", "line 1"},           {"1 jump 1 2", "unknown action 'jump'"},
               {"1 down 5", "needs x and y"},      {"0 back", "frame number from 1"},
               {"1 back now", "unexpected 'now'"}, {"1 down 1 2\n2 up", "line 2"}};
  for (auto& c : cases) {
    InputScript s;
    std::string error;
    EXPECT_FALSE(s.parse(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    EXPECT_TRUE(s.empty()) << "nothing kept from a bad script";
  }
}

TEST(Input, AClaimedTouchIsHiddenFromTheGameUntilItIsReleased) {
  World world;
  Input::claimPointer();
  EXPECT_FALSE(Input::pointerClaimed()) << "nothing to claim while the pointer is up";
  Input::feedPointerDown(0, {10, 20});
  world.frame(0.016f);
  // A claim is made after the frame that brought the press and hides it at once, with no further
  // frame needed.
  Input::claimPointer();
  auto raw = [] { return Sample{Input::rawPointerDown(), Input::rawPointerHeld(), Input::rawPointerUp(), false}; };
  Sample s = sample(), r = raw();
  EXPECT_TRUE(!s.down && !s.held && !s.up) << "the game does not see the claimed press";
  EXPECT_TRUE(r.down && r.held && !r.up) << "the interface still does";
  world.frame(0.016f);
  EXPECT_FALSE(sample().held);
  EXPECT_TRUE(raw().held);
  Input::feedPointerUp(0, {10, 20});
  world.frame(0.016f);
  EXPECT_FALSE(sample().up) << "the release of a claimed touch stays hidden too";
  EXPECT_TRUE(raw().up);
  // The claim still stands in the release frame; dropped any sooner, the game would see a release
  // without a press.
  EXPECT_TRUE(Input::pointerClaimed());
  world.frame(0.016f);
  EXPECT_FALSE(Input::pointerClaimed()) << "the claim ends the frame after the release";
  Input::feedPointerDown(0, {50, 60});
  world.frame(0.016f);
  s = sample();
  EXPECT_TRUE(s.down && s.held) << "the next touch reaches the game unless claimed again";

  // A press and release inside one frame, claimed, is gone for the game the frame after too.
  Input::feedPointerUp(0, {50, 60});
  world.frame(0.016f);
  Input::feedPointerDown(0, {1, 1});
  Input::feedPointerUp(0, {1, 1});
  world.frame(0.016f);
  Input::claimPointer();
  s = sample();
  EXPECT_TRUE(!s.down && !s.held && !s.up);
  world.frame(0.016f);
  EXPECT_FALSE(Input::pointerClaimed());
}

TEST(InputScript, LinesInAnyOrderAreSortedByFrameAndKeepTheirOrderWithinAFrame) {
  // A long script written backwards, two events per frame, then one more parse merged in.
  std::string text;
  // Two moves per frame make 100000 events, and the back key from the second parse one more.
  const long kFrames = 50000;
  for (long f = kFrames; f >= 1; --f)
    text += std::to_string(f) + " move " + std::to_string(f) + " 1\n" + std::to_string(f) + " move " +
            std::to_string(f) + " 2\n";
  InputScript s;
  std::string error;
  ASSERT_TRUE(s.parse(text, error)) << error;
  // A second parse adds to the script instead of replacing it, and its events are sorted in among
  // the earlier ones.
  ASSERT_TRUE(s.parse("7 back\n", error)) << error;
  const auto& events = s.events();
  ASSERT_EQ(events.size(), size_t(2 * kFrames + 1));
  for (size_t i = 1; i < events.size(); ++i) ASSERT_LE(events[i - 1].frame, events[i].frame) << "at " << i;
  // Frame 7: its two moves in the order written, then the later parse's back key.
  auto at = std::find_if(events.begin(), events.end(), [](const InputScript::Event& e) { return e.frame == 7; });
  ASSERT_NE(at, events.end());
  // Both moves of a frame share the same x, so y tells which was written first. A sort that didn't
  // keep equal frames in order could swap them.
  EXPECT_EQ(at[0].pos.y, 1);
  EXPECT_EQ(at[1].pos.y, 2);
  EXPECT_EQ(at[2].kind, InputScript::Kind::Back);
}

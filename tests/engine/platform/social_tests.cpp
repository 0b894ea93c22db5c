/*
 * Drives the social service through World frames and checks when its two callbacks run. init does
 * not complete inside the call: the completion callback runs in a following frame, with the
 * service already marked as initialised. After that the visibility callback reports hidden changes
 * fed through Input. The service's state is static, and a new World clears it.
 */
#include "engine/platform/social.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(Social, TheStartUpCompletesOnALaterFrameAndTheActivationIsLogged) {
  ax::World world;
  ax::LogCapture logs;
  ax::Social::activateApp();
  EXPECT_TRUE(logs.contains(ax::LogLevel::Warning, "before the service is initialised"));
  EXPECT_EQ(ax::Social::activations(), 0);

  int completed = 0;
  bool initialisedInCallback = false;
  ax::Social::init(
      [&] {
        ++completed;
        initialisedInCallback = ax::Social::isInitialized();
        // This call counts because the initialised flag is already set here; the same call before
        // init only logged a warning.
        ax::Social::activateApp();
      },
      [](bool) {});
  EXPECT_FALSE(ax::Social::isInitialized());
  EXPECT_EQ(completed, 0) << "never inside the call";
  world.frame(kFrame);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(initialisedInCallback);
  EXPECT_EQ(ax::Social::activations(), 1);
  EXPECT_TRUE(logs.contains(ax::LogLevel::Info, "social: the app is activated"));
  world.runFor(1);
  EXPECT_EQ(completed, 1) << "once";
  ax::Social::init([&] { ++completed; }, [](bool) {});
  world.runFor(0.1f);
  EXPECT_EQ(completed, 1) << "a second start changes nothing";
}

TEST(Social, VisibilityFollowsTheWindow) {
  ax::World world;
  std::vector<bool> seen;
  ax::Social::init([] {}, [&](bool shown) { seen.push_back(shown); });
  world.frame(kFrame);
  ax::Input::feedHidden(true);  // minimised
  world.frame(kFrame);
  world.frame(kFrame);
  ax::Input::feedHidden(false);  // restored
  world.frame(kFrame);
  ax::Input::feedFocus(false);  // another window in front: still shown
  world.frame(kFrame);
  // Five frames give two entries: hiding reports false once although two frames pass, and
  // restoring reports true. Neither the start nor the lost focus adds one.
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST(Social, ANewWorldStartsWithTheServiceNotInitialised) {
  {
    ax::World world;
    ax::Social::init([] {}, [](bool) {});
    world.frame(kFrame);
    ASSERT_TRUE(ax::Social::isInitialized());
  }
  ax::World next;
  EXPECT_FALSE(ax::Social::isInitialized());
  EXPECT_EQ(ax::Social::activations(), 0);
}

}  // namespace

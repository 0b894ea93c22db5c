/*
 * Checks how a set resolution overrides the native size, how unusable sizes are refused, and that
 * the override ends with its world. Screen is static, so the tests build a World first to start
 * without an override, then read the result back through width(), height() and
 * currentResolution().
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/screen.h"
#include "engine/scene/world.h"

using namespace ax;

TEST(Screen, ASetResolutionReplacesTheNativeSizeUntilReset) {
  World world;
  Screen::setNativeSize(1080, 1920);
  EXPECT_EQ(Screen::width(), 1080);
  EXPECT_EQ(Screen::height(), 1920);
  EXPECT_FALSE(Screen::resolutionSet());

  Screen::setResolution(864, 1536, false);
  EXPECT_EQ(Screen::width(), 864);
  EXPECT_EQ(Screen::height(), 1536);
  EXPECT_FALSE(Screen::fullScreen());
  EXPECT_EQ(Screen::currentResolution(), (Resolution{1080, 1920})) << "the display keeps its size";

  Screen::setNativeSize(720, 1280);  // the window was resized: a set resolution stays
  EXPECT_EQ(Screen::width(), 864);
  Screen::resetResolution();
  EXPECT_EQ(Screen::width(), 720);
  EXPECT_EQ(Screen::height(), 1280);
  // The default native size goes back for whatever test runs next in this process.
  Screen::setNativeSize(Screen::kDefaultNative.width, Screen::kDefaultNative.height);
}

TEST(Screen, BadSizesAreRefusedWithOneLineAndChangeNothing) {
  World world;
  Screen::setResolution(300, 400);
  struct Case {
    int w, h;
  };
  for (Case c : {Case{0, 400}, Case{300, -1}, Case{Screen::kMaxSide + 1, 10}, Case{-5, -5}}) {
    LogCapture logs;
    Screen::setResolution(c.w, c.h);
    EXPECT_EQ(logs.count(LogLevel::Error), 1u) << c.w << "x" << c.h;
    EXPECT_EQ(Screen::width(), 300);
    EXPECT_EQ(Screen::height(), 400);
  }
  LogCapture logs;
  // A bad native size logs a warning, not an error. currentResolution() is read because width()
  // would still give the set 300.
  Screen::setNativeSize(0, 0);
  EXPECT_EQ(logs.count(LogLevel::Warning), 1u);
  EXPECT_GT(Screen::currentResolution().width, 0);
}

TEST(Screen, ANewWorldRendersAtTheNativeSizeAgain) {
  {
    World first;
    Screen::setResolution(100, 200);
  }
  World second;
  EXPECT_FALSE(Screen::resolutionSet());
  EXPECT_EQ(Screen::width(), Screen::currentResolution().width);
  EXPECT_EQ(Screen::height(), Screen::currentResolution().height);
}

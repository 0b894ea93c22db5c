/*
 * Exercises the vibration pulse counter in three settings: a headless world, no world at all, and
 * a world beside a hidden window. The on/off switch, the count and the last length are reached
 * through static calls, so they are shared by the tests in one process. Creating a World puts them
 * back to their starting values, which is why the tests that own one can assert absolute counts.
 */
#include "engine/platform/haptics.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/scene/world.h"
#include "tests/support/platform_needs.h"

using ax::Haptics;

namespace {
class HapticsTest : public ::testing::Test {
 protected:
  ax::World world;  // headless: pulses are only counted
};
}  // namespace

TEST_F(HapticsTest, PulsesAreCountedWithTheirLength) {
  EXPECT_TRUE(Haptics::enabled()) << "vibration starts on";
  EXPECT_EQ(Haptics::pulseCount(), 0u);
  EXPECT_EQ(Haptics::lastPulseMs(), 0);
  Haptics::pulse(25);
  Haptics::pulse(100);
  Haptics::pulse(50);
  EXPECT_EQ(Haptics::pulseCount(), 3u);
  // The latest length counts, not the longest (100) or the sum (175).
  EXPECT_EQ(Haptics::lastPulseMs(), 50);
  EXPECT_FALSE(Haptics::controllerOpen()) << "a headless world never reaches SDL";
}

TEST_F(HapticsTest, PulsesWhileSwitchedOffAreDroppedNotCounted) {
  Haptics::pulse(25);
  Haptics::setEnabled(false);
  EXPECT_FALSE(Haptics::enabled());
  Haptics::pulse(100);
  Haptics::pulse(100);
  EXPECT_EQ(Haptics::pulseCount(), 1u);
  EXPECT_EQ(Haptics::lastPulseMs(), 25) << "a dropped pulse leaves no trace";
  Haptics::setEnabled(true);
  Haptics::pulse(50);
  // Only the 25 and the final 50 are counted; the two pulses of 100 are not made up for later.
  EXPECT_EQ(Haptics::pulseCount(), 2u);
}

TEST_F(HapticsTest, LengthsOutsideTheRangeAreRefusedWithOneLineEach) {
  ax::LogCapture logs;
  for (int ms : {0, -25, Haptics::kMaxPulseMs + 1}) Haptics::pulse(ms);
  EXPECT_EQ(Haptics::pulseCount(), 0u);
  EXPECT_EQ(logs.count(ax::LogLevel::Warning), 3u);
  EXPECT_TRUE(logs.contains(ax::LogLevel::Warning, "-25 ms"));
  Haptics::pulse(1);
  Haptics::pulse(Haptics::kMaxPulseMs);
  EXPECT_EQ(Haptics::pulseCount(), 2u) << "both ends of the range are pulses";
}

TEST_F(HapticsTest, ANewWorldStartsSwitchedOnWithNoPulses) {
  Haptics::pulse(25);
  Haptics::setEnabled(false);
  // The fixture's world is still alive here, so it is the construction of a world that resets the
  // state, not the destruction of the old one.
  ax::World next;
  EXPECT_TRUE(Haptics::enabled());
  EXPECT_EQ(Haptics::pulseCount(), 0u);
}

TEST(HapticsWithoutWorld, PulsesAreCountedAndShutdownIsHarmless) {
  Haptics::setEnabled(true);
  // No world resets the counter here, so the test measures a difference.
  uint64_t before = Haptics::pulseCount();
  Haptics::pulse(25);
  EXPECT_EQ(Haptics::pulseCount(), before + 1);
  Haptics::shutdown();
  Haptics::shutdown();
  EXPECT_FALSE(Haptics::controllerOpen());
}

TEST(HapticsWithWindow, WithoutAControllerPulsesAreStillCounted) {
  AX_NEEDS(axtest::Need::Window);
  ax::WindowOptions wo;
  wo.hidden = true;
  auto window = ax::Window::create(wo);
  if (!window) GTEST_SKIP() << "no offscreen window on this machine";
  ax::World world(ax::WorldOptions{false});
  Haptics::pulse(25);
  Haptics::pulse(50);
  EXPECT_EQ(Haptics::pulseCount(), 2u);
  EXPECT_FALSE(Haptics::controllerOpen()) << "the test machine has no game controller";
  Haptics::shutdown();
}

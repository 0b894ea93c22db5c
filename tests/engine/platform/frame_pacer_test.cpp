// Frame pacing on a simulated clock: frames of given work, sleeps that
// overshoot, and a swap that may or may not wait for the display.
#include "engine/platform/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/platform/startup.h"

namespace ax {
namespace {

constexpr double kBudget = 1.0 / 60;

// Runs frames of the given work through the pacer; every sleep wakes `overshoot` late, as a
// loaded machine's sleeps do. Returns the start time of each frame and of the one after the last.
std::vector<double> run(FramePacer& pacer, const std::vector<double>& work, double overshoot) {
  std::vector<double> starts{0.0};
  for (double w : work) {
    double start = starts.back(), end = start + w;
    double next = pacer.next(start, end, kBudget);
    starts.push_back(next > end ? next + overshoot : end);
  }
  return starts;
}

TEST(FramePacer, FramesBeginOnFixedDeadlinesSoOversleepingNeverAddsUp) {
  FramePacer pacer;
  std::vector<double> starts = run(pacer, std::vector<double>(120, 0.004), 0.0015);
  // Each frame starts 1.5 ms after its deadline: the lateness stays, it does not grow by 1.5 ms a frame.
  for (size_t k = 1; k < starts.size(); ++k) EXPECT_NEAR(starts[k], double(k) * kBudget + 0.0015, 1e-9) << k;
}

TEST(FramePacer, ALateFrameIsFollowedAtOnceAndTheNextLandsOnTheSeriesAgain) {
  struct Case {
    const char* what;
    double lateWork;  // work of frame 3
    bool newSeries;   // more than a whole budget late
  };
  for (const Case& c : {Case{"late by half a frame", 0.025, false}, Case{"late by two frames", 0.060, true}}) {
    SCOPED_TRACE(c.what);
    FramePacer pacer;
    std::vector<double> work(10, 0.004);
    work[3] = c.lateWork;
    std::vector<double> starts = run(pacer, work, 0);
    double lateEnd = starts[3] + c.lateWork;
    EXPECT_DOUBLE_EQ(starts[4], lateEnd) << "no sleep after a late frame";
    if (!c.newSeries) {
      EXPECT_NEAR(starts[5], 5 * kBudget, 1e-9) << "the frame after it is on the old series";
    } else {
      EXPECT_NEAR(starts[5], lateEnd + kBudget, 1e-9) << "a new series from the late frame's end";
      EXPECT_NEAR(starts[9], lateEnd + 5 * kBudget, 1e-9);
    }
  }
}

TEST(FramePacer, WithoutABudgetFramesFollowOneAnother) {
  FramePacer pacer;
  EXPECT_DOUBLE_EQ(pacer.next(1.0, 1.004, 0), 1.004);
  EXPECT_DOUBLE_EQ(pacer.next(1.004, 1.008, -1), 1.008);
  // A budget again starts a series from that frame.
  EXPECT_NEAR(pacer.next(1.008, 1.010, kBudget), 1.008 + kBudget, 1e-12);
}

TEST(FramePacer, TheSwapPacesWhileItWaitsAndDeadlinesTakeOverWhenItDoesNot) {
  // A swap that waits: every frame ends on the display's beat, the pacer never sleeps.
  FramePacer waiting(true);
  for (int k = 0; k < 100; ++k) {
    double start = k * kBudget;
    EXPECT_DOUBLE_EQ(waiting.next(start, start + kBudget - 0.0001, kBudget), start + kBudget - 0.0001);
  }
  EXPECT_TRUE(waiting.pacedBySwap());

  // A swap that was accepted but returns at once: frames every 5 ms until the pacer notices.
  LogCapture logs;
  FramePacer ignored(true);
  double start = 0;
  int fastFrames = 0;
  while (ignored.pacedBySwap() && fastFrames < 100) {
    double next = ignored.next(start, start + 0.005, kBudget);
    start = next;
    ++fastFrames;
  }
  EXPECT_FALSE(ignored.pacedBySwap());
  EXPECT_LE(fastFrames, 32) << "about half a second of frames decides";
  EXPECT_TRUE(logs.contains(LogLevel::Info, "pacing by deadlines"));
  // From then on: deadlines, one budget apart.
  double a = ignored.next(start, start + 0.005, kBudget);
  double b = ignored.next(a, a + 0.005, kBudget);
  EXPECT_NEAR(b - a, kBudget, 1e-9);
}

TEST(FramePacer, WaitingEndsAtTheDeadlineNotBefore) {
  for (double wait : {0.0, 0.0002, 0.003}) {
    double until = Startup::secondsSinceStart() + wait;
    FramePacer::waitUntil(until);
    double woke = Startup::secondsSinceStart();
    EXPECT_GE(woke, until);
  }
}

}  // namespace
}  // namespace ax

// The arithmetic behind --stats and the benchmarks' frame figures, pinned on
// fixed series of frame times.
#include "engine/core/frame_statistics.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace ax {
namespace {

TEST(FrameTimeSummary, PercentilesAreNearestRankAndLongFramesAreStrictlyOver) {
  std::vector<double> oneToHundred(100);
  std::iota(oneToHundred.begin(), oneToHundred.end(), 1.0);
  struct Case {
    const char* what;
    std::vector<double> ms;
    FrameTimeSummary want;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"one frame", {12.5}, {1, 12.5, 12.5, 12.5, 12.5, 12.5, 0, 0, 0}},
      {"ten shuffled", {5, 1, 3, 2, 4, 20, 6, 40, 8, 60}, {10, 5, 60, 60, 60, 14.9, 3, 2, 1}},
      {"one to a hundred", oneToHundred, {100, 50, 95, 99, 100, 50.5, 84, 67, 50}},
      {"on the thresholds", {16.7, 33.0, 50.0, 16.71}, {4, 16.71, 50.0, 50.0, 50.0, 29.1025, 3, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameTimeSummary s = summarizeFrameTimes(c.ms);
    EXPECT_EQ(s.frames, c.want.frames);
    EXPECT_DOUBLE_EQ(s.p50, c.want.p50);
    EXPECT_DOUBLE_EQ(s.p95, c.want.p95);
    EXPECT_DOUBLE_EQ(s.p99, c.want.p99);
    EXPECT_DOUBLE_EQ(s.max, c.want.max);
    EXPECT_NEAR(s.mean, c.want.mean, 1e-9);
    EXPECT_EQ(s.over16, c.want.over16);
    EXPECT_EQ(s.over33, c.want.over33);
    EXPECT_EQ(s.over50, c.want.over50);
  }
}

// Two loading frames, then interactive frames on a 1/60 s beat with one late frame.
FrameStatistics sampleRun() {
  FrameStatistics stats;
  stats.add({0.100, 0.150, false, 5, 40, 0});  // the first frame: presented at 0.25 s
  stats.add({0.300, 0.300, false, 9, 60, 0});  // the stage is built and warmed up
  double start = 0.700;
  for (int i = 0; i < 20; ++i) {
    double work = i == 10 ? 0.040 : 0.004;
    stats.add({start, work, true, 0, i == 15 ? 1 : 0, 2});
    start += i == 10 ? 0.040 : 1.0 / 60;
  }
  return stats;
}

TEST(FrameStatistics, AReportSplitsTheLoadingFramesFromTheInteractiveOnes) {
  FrameReport r = sampleRun().report();
  EXPECT_EQ(r.work.frames, 22u);
  EXPECT_EQ(r.interval.frames, 21u);
  EXPECT_EQ(r.interactiveWork.frames, 20u);
  EXPECT_EQ(r.interactiveInterval.frames, 19u) << "the gap into the first interactive frame is the loading's";
  EXPECT_DOUBLE_EQ(r.firstFrame, 0.25);
  EXPECT_DOUBLE_EQ(r.firstInteractive, 0.704);

  EXPECT_DOUBLE_EQ(r.work.max, 300.0);
  EXPECT_EQ(r.work.over50, 2u);
  EXPECT_DOUBLE_EQ(r.interval.max, 400.0);  // 0.3 s to 0.7 s
  EXPECT_EQ(r.interval.over50, 2u);

  // Interactive: 18 gaps of 1/60 s and one of 40 ms after the late frame.
  EXPECT_NEAR(r.interactiveInterval.p50, 1000.0 / 60, 1e-6);
  EXPECT_NEAR(r.interactiveInterval.p95, 40.0, 1e-6);
  EXPECT_NEAR(r.interactiveInterval.max, 40.0, 1e-6);
  EXPECT_EQ(r.interactiveInterval.over16, 1u);
  EXPECT_EQ(r.interactiveInterval.over33, 1u);
  EXPECT_EQ(r.interactiveInterval.over50, 0u);
  EXPECT_DOUBLE_EQ(r.interactiveWork.p50, 4.0);
  EXPECT_DOUBLE_EQ(r.interactiveWork.max, 40.0);

  EXPECT_EQ(r.shaderCompiles, 14);
  EXPECT_EQ(r.interactiveShaderCompiles, 0);
  EXPECT_EQ(r.uploads, 101);
  EXPECT_EQ(r.interactiveUploads, 1);
  EXPECT_EQ(r.streamed, 40);
  double lastStart = 0.700 + 18.0 / 60 + 0.040;
  EXPECT_NEAR(r.seconds, lastStart + 0.004 - 0.100, 1e-9);
}

TEST(FrameStatistics, TheReportReadsAsTheFiguresItHolds) {
  FrameReport r = sampleRun().report();
  r.peakMemoryBytes = 150ull * 1024 * 1024;
  std::string text = formatFrameReport(r);
  for (const char* want : {"frame statistics: 22 frames in ", "20 from the first interactive frame on",
                           "first frame presented 0.250 s after start, first interactive frame 0.704 s",
                           "shader compiles 14 (0 from the first interactive frame on), uploads 101 (1)",
                           "streamed meshes 40", "peak memory 150.0 MB"})
    EXPECT_NE(text.find(want), std::string::npos) << "missing '" << want << "' in\n" << text;
  // The interactive interval row: 19 gaps, p50 16.67, p95 and max 40, one over 16.7 and 33, none over 50.
  EXPECT_NE(text.find("interval, interactive       19   16.67   40.00   40.00    40.00      1     1     0"),
            std::string::npos)
      << text;

  FrameReport none = FrameStatistics().report();
  EXPECT_NE(formatFrameReport(none).find("first frame presented never"), std::string::npos);
}

// The overdraw line takes the counted frames from the first interactive one on: the loading's
// frames and the frames whose counts had not come back are left out.
TEST(FrameStatistics, OverdrawIsTheCountedInteractiveFramesMedianAndPeak) {
  FrameStatistics stats;
  auto frame = [&](double at, bool interactive, double opaque, double all) {
    FrameSample s{at, 0.004, interactive, 0, 0, 0};
    s.opaqueOverdraw = opaque;
    s.allOverdraw = all;
    stats.add(s);
  };
  frame(0.0, false, 5.0, 6.0);  // a loading screen: not the scene the goal is about
  frame(0.1, true, -1, -1);     // counts not back yet
  for (int i = 0; i < 9; ++i) frame(0.2 + i / 60.0, true, 1.0 + 0.01 * i, 1.5);
  frame(0.4, true, 2.0, 2.5);
  FrameReport r = stats.report();
  EXPECT_EQ(r.overdraw.frames, 10u);
  EXPECT_NEAR(r.overdraw.p50, 1.04, 0.006);
  EXPECT_DOUBLE_EQ(r.overdraw.max, 2.0);
  EXPECT_NEAR(r.overdraw.allMean, (9 * 1.5 + 2.5) / 10, 1e-9);
  std::string text = formatFrameReport(r);
  EXPECT_NE(text.find("\noverdraw 1.0"), std::string::npos) << text;
  EXPECT_NE(text.find("max 2.00 over 10 frames"), std::string::npos) << text;

  FrameStatistics uncounted;
  uncounted.add({0.0, 0.004, true, 0, 0, 0});
  EXPECT_EQ(uncounted.report().overdraw.frames, 0u);
  EXPECT_EQ(formatFrameReport(uncounted.report()).find("overdraw"), std::string::npos)
      << "no line when nothing was counted";
}

TEST(FrameStatistics, RecentFiguresCoverTheLastStretchOnly) {
  FrameStatistics stats = sampleRun();
  double fps = 0, work = 0, worst = 0;
  // The last 0.09 s: the last six frames, all on the 1/60 s beat.
  stats.recent(0.09, fps, work, worst);
  EXPECT_NEAR(fps, 60.0, 1e-6);
  EXPECT_NEAR(work, 4.0, 1e-9);
  EXPECT_NEAR(worst, 1000.0 / 60, 1e-6);
  stats.recent(0.2, fps, work, worst);
  EXPECT_NEAR(worst, 40.0, 1e-6) << "the late frame's gap is in the last 0.2 s";

  FrameStatistics empty;
  empty.recent(1.0, fps, work, worst);
  EXPECT_EQ(fps, 0);
  EXPECT_EQ(work, 0);

  // Forgetting the old frames leaves the recent figures as they were.
  stats.forgetBefore(0.95);
  EXPECT_EQ(stats.frames(), 6u) << "the last six began at 0.957 s and after";
  stats.recent(0.09, fps, work, worst);
  EXPECT_NEAR(fps, 60.0, 1e-6);
  stats.forgetBefore(10.0);
  EXPECT_EQ(stats.frames(), 0u);
}

TEST(FrameStatistics, PeakMemoryIsThisProcesssResidentHighWaterMark) {
  uint64_t before = peakMemoryBytes();
  EXPECT_GT(before, 1024u * 1024u) << "a running test holds more than a megabyte";
  // Every page touched through a volatile pointer, so it is resident and an optimiser cannot leave
  // the block out. Larger than all held so far: a browser module starts with memory it has not
  // used yet, which a smaller block could fit into.
  const size_t kBlock = static_cast<size_t>(before) + 64u * 1024u * 1024u;
  std::unique_ptr<char[]> block(new char[kBlock]);
  volatile char* pages = block.get();
  for (size_t i = 0; i < kBlock; i += 4096) pages[i] = 1;
  uint64_t after = peakMemoryBytes();
  EXPECT_GE(after, before + 48u * 1024u * 1024u) << kBlock / (1024 * 1024) << " MB more were resident at once";
  EXPECT_EQ(pages[12288], 1);
}

}  // namespace
}  // namespace ax

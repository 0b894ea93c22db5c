/*
 * Drives ScreenOptimizer with frames of a chosen length and checks the resolution it sets. A
 * measurement begins with CheckFPS, gathers samples while frames run, and raises scrn once it has
 * changed the resolution. The scale comes from the measured rate against 30 fps, while the
 * fixed-percentage methods work at once and leave the measurement state alone. Screen is static,
 * so the fixture sets a known native size before each test and restores the default afterwards.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/screen.h"
#include "engine/render/text_label.h"
#include "engine/scene/world.h"
#include "game/av/ScreenOptimizer.h"

using namespace ax;

namespace {

class ScreenOptimizerTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::setNativeSize(1080, 1920); }
  void TearDown() override { Screen::setNativeSize(Screen::kDefaultNative.width, Screen::kDefaultNative.height); }

  // An optimiser whose smoothed frame time already sits at 1 / fps (the designer's start value).
  ScreenOptimizer* make(float fps, bool labels = false) {
    GameObject* go = world.createObject("Optimizer");
    auto* o = go->addComponent<ScreenOptimizer>();
    // Starting the smoothed value at the target rate removes the settling time, so the average
    // equals the given rate from the first sample.
    o->deltaTime = 1.0f / fps;
    if (labels) {
      o->fpsText = label("FPS");
      o->avgFpsText = label("AVG");
      o->reso = label("Reso");
      o->resoAfter = label("ResoAfter");
    }
    return o;
  }
  TextLabel* label(const char* name) { return world.createObject(name)->addComponent<TextLabel>(); }
  static std::string text(const Ref<TextLabel>& l) { return l ? l->text : "<none>"; }
  // Frames at a steady rate until the measurement has changed the resolution.
  int measure(ScreenOptimizer* o, float fps) {
    o->CheckFPS();
    int frames = 0;
    // The flag scrn marks the end of a measurement; the bound of 10000 frames keeps a measurement
    // that does not finish from hanging the test.
    while (!o->scrn && frames < 10000) {
      world.frame(1.0f / fps);
      ++frames;
    }
    return frames;
  }

  World world;
};

TEST_F(ScreenOptimizerTest, TheMeasuredRateScalesTheResolutionBetween40And100Percent) {
  struct Case {
    float fps;
    int w, h;
    int nativeW = 1080, nativeH = 1920;
  };
  // The scale is the rate over 30, held between 0.4 and 1, and each side is rounded up. At 16 fps
  // a height of 2560 becomes 1365.33 and so 1366.
  const Case cases[] = {
      {24, 864, 1536},      // 0.8
      {13, 468, 832},       // 13 / 30
      {12, 432, 768},       // the 40 % floor itself
      {5, 432, 768},        // below the floor
      {30, 1080, 1920},     // no change
      {29.5f, 1080, 1920},  // rounded up to 30
      {90, 1080, 1920},     // never above the native size
      // 16 / 30 of 720 is exactly 384; a float product lands just above it and rounds up to 385.
      {16, 384, 683, 720, 1280},
      {16, 768, 1366, 1440, 2560},
  };
  for (const Case& c : cases) {
    Screen::setNativeSize(c.nativeW, c.nativeH);
    // Clears the resolution set by the case before, so a case expecting no change cannot pass or
    // fail on old values.
    Screen::resetResolution();
    ScreenOptimizer* o = make(c.fps);
    // One frame for start-up, in which the optimiser reads the screen size, before the measurement
    // begins.
    world.frame(1.0f / c.fps);
    measure(o, c.fps);
    ASSERT_TRUE(o->scrn) << c.fps;
    EXPECT_EQ(Screen::width(), c.w) << c.fps << " fps on " << c.nativeW;
    EXPECT_EQ(Screen::height(), c.h) << c.fps << " fps on " << c.nativeH;
    EXPECT_TRUE(Screen::fullScreen());
    EXPECT_FALSE(o->checkFPS);
    world.destroy(o->gameObject());
  }
}

TEST_F(ScreenOptimizerTest, StartUpReadsTheScreenAndTheLabelsShowTheNumbers) {
  ScreenOptimizer* o = make(24, true);
  world.frame(1 / 24.f);
  EXPECT_EQ(o->scrWidth, 1080);
  EXPECT_EQ(o->scrHeight, 1920);
  EXPECT_EQ(text(o->reso), "Resolution\n1080x1920");
  EXPECT_EQ(text(o->fpsText), "FPS: 24");
  measure(o, 24);
  EXPECT_EQ(text(o->avgFpsText), "AVGFPS:\n24");
  EXPECT_EQ(text(o->resoAfter), "ResoAfter\n864x1536");
}

TEST_F(ScreenOptimizerTest, AMeasurementSmoothesTwiceAFrameAndCountsFromStartUp) {
  ScreenOptimizer* o = make(60);
  o->CheckFPS();  // before the first frame: t starts at 0
  int frames = measure(o, 60);
  // Three seconds of t at two frame times per frame: 90 frames of 1/60 s.
  EXPECT_NEAR(frames, 90, 1);
  EXPECT_EQ(o->fCount, frames);
  // aFps is the running sum of the samples and fCount their number, so the average is their
  // quotient.
  EXPECT_NEAR(o->aFps / static_cast<float>(o->fCount), 60, 0.01f);

  auto* late = world.createObject("Late")->addComponent<ScreenOptimizer>();
  late->deltaTime = 1 / 60.f;
  world.runFor(4);
  EXPECT_FALSE(late->checkFPS) << "nothing measures until asked";
  // While idle, t grows by one frame time per frame, not two, so 4 s of frames give about 4.
  EXPECT_NEAR(late->t, 4, 0.02f);
  late->CheckFPS();
  world.frame(1 / 60.f);
  EXPECT_TRUE(late->scrn) << "asked after 3 s: done in its first frame";
  EXPECT_EQ(late->fCount, 1);
}

TEST_F(ScreenOptimizerTest, OnlyTheFirstRequestEverMeasures) {
  ScreenOptimizer* o = make(24);
  world.frame(1 / 24.f);
  o->CheckFPS();
  world.frame(1 / 24.f);
  int samples = o->fCount;
  o->CheckFPS();  // during the measurement: nothing restarts
  EXPECT_EQ(o->fCount, samples);
  measure(o, 24);
  ASSERT_TRUE(o->scrn);
  // A size that no scaling of 1080x1920 gives, so any later change would show; a new measurement
  // at 10 fps would set the width to 432.
  Screen::setResolution(1000, 1000);
  o->CheckFPS();  // after it finished
  EXPECT_FALSE(o->checkFPS);
  world.runFor(4, 1 / 10.f);
  EXPECT_EQ(Screen::width(), 1000) << "no second change, even at 10 fps";
}

TEST_F(ScreenOptimizerTest, FixedStepsRoundUpFromTheNativeSizeAndLeaveTheMeasurementAlone) {
  // Odd sizes make the rounding visible: 75% of 1081 is 810.75 and becomes 811, and half of it is
  // 540.5 and becomes 541.
  Screen::setNativeSize(1081, 1921);
  ScreenOptimizer* o = make(60, true);
  world.frame(1 / 60.f);
  struct Case {
    // A pointer to a member function, so one table can run all three fixed steps in a chosen
    // order.
    void (ScreenOptimizer::*step)();
    int w, h;
    const char* text;
  };
  const Case cases[] = {
      {&ScreenOptimizer::ChangeResolutionTo75, 811, 1441, "ResoAfter\n811x1441\n75%"},
      {&ScreenOptimizer::ChangeResolution50, 541, 961, "ResoAfter\n541x961\n50%"},
      {&ScreenOptimizer::ChangeResolutionNormal, 1081, 1921, "ResoAfter\n1081x1921\n100%"},
      {&ScreenOptimizer::ChangeResolution50, 541, 961, "ResoAfter\n541x961\n50%"},  // from the native, not the last
  };
  for (const Case& c : cases) {
    (o->*c.step)();
    EXPECT_EQ(Screen::width(), c.w);
    EXPECT_EQ(Screen::height(), c.h);
    EXPECT_EQ(text(o->resoAfter), c.text);
  }
  EXPECT_FALSE(o->checkFPS);
  EXPECT_FALSE(o->firstCheck);
  EXPECT_FALSE(o->scrn);
  EXPECT_EQ(o->fCount, 0);
}

TEST_F(ScreenOptimizerTest, WithoutLabelsEverythingWorksAndNothingIsLogged) {
  LogCapture logs;
  ScreenOptimizer* o = make(20);
  measure(o, 20);
  o->ChangeResolutionTo75();
  o->ChangeResolution50();
  // Half of the native 1080. The measurement at 20 fps had already lowered the width to 720, and
  // half of that would be 360.
  EXPECT_EQ(Screen::width(), 540);
  EXPECT_EQ(logs.lines().size(), 0u);
}

TEST_F(ScreenOptimizerTest, PreloadWaitsOneFixedStep) {
  ScreenOptimizer* o = make(60);
  bool done = false;
  struct Host : Component {};
  auto* host = world.createObject("Host")->addComponent<Host>();
  // The pointers are parameters and not captures, because a coroutine keeps its parameters in its
  // own frame while captures stay in the lambda object.
  auto wrapper = [](ScreenOptimizer* s, bool* flag) -> Task {
    co_await s->Preload();
    *flag = true;
  };
  host->startTask(wrapper(o, &done));
  EXPECT_FALSE(done);
  world.frame(0.01f);
  EXPECT_FALSE(done) << "no fixed step yet";
  // Together the two frames make 0.025 s, enough for one fixed step of 0.02 s; the first 0.01 s
  // alone was not.
  world.frame(0.015f);
  EXPECT_TRUE(done);
}

}  // namespace

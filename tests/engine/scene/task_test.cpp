/*
 * Checks the coroutine tasks that a component starts with startTask(): what each kind of wait
 * counts, when a task resumes, and what ends it early. Small task functions report through
 * references to locals of the test, which therefore have to outlive the last resume. Host is an
 * empty component that owns the tasks, and frames() advances the world by a number of equal steps.
 * Guard shows whether the frame of a stopped coroutine was really freed.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/world.h"

using namespace ax;

namespace {

struct Host : Component {};

// Counts live instances, so a test sees whether a dead task's frame was freed.
struct Guard {
  static inline int alive = 0;
  Guard() { ++alive; }
  ~Guard() { --alive; }
  // A copied Guard would count down when destroyed without having counted up.
  Guard(const Guard&) = delete;
};

Task waitScaled(float s, int& done) {
  co_await WaitSeconds{s};
  ++done;
}
Task waitReal(float s, int& done) {
  co_await WaitRealSeconds{s};
  ++done;
}
Task waitFixed(int& steps) {
  for (;;) {
    co_await NextFixedStep{};
    ++steps;
  }
}
Task guarded(int& reached) {
  // Lives in the coroutine frame across the wait, so it is destroyed either when the task finishes
  // or when its suspended frame is destroyed.
  Guard g;
  co_await WaitSeconds{1};
  ++reached;
}
Task child(std::vector<std::string>& log) {
  log.push_back("child begins");
  co_await NextFrame{};
  log.push_back("child ends");
}
Task parent(std::vector<std::string>& log) {
  log.push_back("parent begins");
  co_await child(log);
  log.push_back("parent resumes");
}
Task thrower(int& before) {
  ++before;
  // Moves the throw into a later frame, so it comes out of a resume and not out of startTask.
  co_await NextFrame{};
  throw std::runtime_error("boom");
}

class TaskTest : public ::testing::Test {
 protected:
  World world;
  // Needs world, so it must stay declared after it.
  Host* host = world.createObject("host")->addComponent<Host>();
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) world.frame(dt);
  }
};

}  // namespace

TEST_F(TaskTest, ScaledWaitsStopAtTimeScaleZeroRealWaitsDoNot) {
  int scaled = 0, real = 0;
  host->startTask(waitScaled(1, scaled));
  host->startTask(waitReal(1, real));
  Time::setTimeScale(0);
  frames(90);
  EXPECT_EQ(scaled, 0);
  EXPECT_EQ(real, 1) << "real time ran for 1.5 s";
  Time::setTimeScale(1);
  // 59 frames are about 0.983 s and 61 about 1.017 s. Checking on both sides of the sixtieth keeps
  // rounding out of the result.
  frames(59);
  EXPECT_EQ(scaled, 0) << "not yet one second of game time";
  frames(2);
  EXPECT_EQ(scaled, 1);
}

TEST_F(TaskTest, AZeroWaitNeverResumesInTheSameFrame) {
  int done = 0;
  host->startTask(waitScaled(0, done));
  EXPECT_EQ(done, 0);
  frames(1);
  EXPECT_EQ(done, 1);
}

TEST_F(TaskTest, FixedStepWaitsFollowFixedSteps) {
  int steps = 0;
  host->startTask(waitFixed(steps));
  frames(60);
  EXPECT_EQ(steps, static_cast<int>(Time::fixedStepCount()));
  EXPECT_EQ(steps, 50);
  Time::setTimeScale(0);
  frames(30);
  EXPECT_EQ(steps, 50);
}

TEST_F(TaskTest, ATaskDiesWithItsComponentAndFreesItsFrame) {
  int reached = 0;
  host->startTask(guarded(reached));
  EXPECT_EQ(Guard::alive, 1);
  world.destroy(host->gameObject());
  // Two seconds, well past the one second wait. host points to a destroyed component from here on.
  frames(120);
  EXPECT_EQ(reached, 0) << "the continuation never runs";
  EXPECT_EQ(Guard::alive, 0) << "the coroutine frame was destroyed";
  EXPECT_EQ(world.taskCount(), 0u);
}

TEST_F(TaskTest, DeactivatingTheObjectStopsItsTasksAndInactiveObjectsRefuseNewOnes) {
  int reached = 0;
  host->startTask(guarded(reached));
  host->gameObject()->setActive(false);
  // No frame has run: deactivating frees the coroutine at once.
  EXPECT_EQ(Guard::alive, 0);
  LogCapture logs;
  TaskHandle h = host->startTask(guarded(reached));
  EXPECT_FALSE(h.running());
  EXPECT_EQ(Guard::alive, 0) << "a refused task does not leak";
  EXPECT_EQ(logs.count(LogLevel::Error), 1u);
  host->gameObject()->setActive(true);
  // Activating the object again does not bring back the tasks it lost.
  frames(120);
  EXPECT_EQ(reached, 0);
}

TEST_F(TaskTest, StopOneOrAll) {
  int a = 0, b = 0;
  TaskHandle ha = host->startTask(waitScaled(0.5f, a));
  TaskHandle hb = host->startTask(waitScaled(0.5f, b));
  host->stopTask(ha);
  EXPECT_FALSE(ha.running());
  EXPECT_TRUE(hb.running());
  frames(60);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  int c = 0, d = 0;
  host->startTask(waitScaled(0.5f, c));
  host->startTask(waitReal(0.5f, d));
  host->stopAllTasks();
  frames(60);
  EXPECT_EQ(c + d, 0);
}

TEST_F(TaskTest, NestedTasksRunInlineAndTheParentResumesAfterTheChild) {
  std::vector<std::string> log;
  host->startTask(parent(log));
  EXPECT_EQ(log, (std::vector<std::string>{"parent begins", "child begins"})) << "start runs to the first wait";
  // One frame is enough for both entries, so the parent resumes in the same step in which the
  // child ends.
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"parent begins", "child begins", "child ends", "parent resumes"}));
}

TEST_F(TaskTest, WaitingForAnotherTaskAndStartingOneFromInsideATask) {
  std::vector<int> order;
  // The coroutine reads its captures through the lambda object, so the lambda must be a named
  // local that outlives the task; a temporary would leave them dangling.
  auto inner = [&]() -> Task {
    co_await WaitSeconds{0.25f};
    order.push_back(1);
  };
  auto outer = [&]() -> Task {
    TaskHandle h = host->startTask(inner());  // started from inside this task's step
    co_await h;
    order.push_back(2);
  };
  host->startTask(outer());
  frames(30);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(TaskTest, AThrowingTaskLogsAndEndsAlone) {
  LogCapture logs;
  int before = 0, other = 0;
  host->startTask(thrower(before));
  host->startTask(waitScaled(0.1f, other));
  frames(10);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(other, 1);
  EXPECT_TRUE(logs.contains(LogLevel::Error, "boom"));
  EXPECT_EQ(world.taskCount(), 0u);
}

TEST_F(TaskTest, ATaskThatStopsItselfEndsAtItsNextWait) {
  int after = 0;
  auto self = [&]() -> Task {
    // Starting runs up to the first wait, so this stops the task while its own code is still
    // executing. It can only be ended once it suspends.
    host->stopAllTasks();
    co_await NextFrame{};
    ++after;
  };
  host->startTask(self());
  frames(5);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(world.taskCount(), 0u);
}

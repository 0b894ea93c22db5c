/*
 * Checks coroutine tasks that a component starts and the world advances frame by frame. Starting a
 * task runs it straight to its first wait, and a later frame resumes it once that wait is over. A
 * nested task runs inside its parent, which goes on when the nested one ends or throws. The tests
 * step frames by hand, mostly at a sixtieth of a second, and follow progress through counters and
 * logs passed by reference, which must outlive the tasks writing to them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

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
  // A copy would be destroyed without having been counted, and the tally would fall below the real
  // number.
  Guard(const Guard&) = delete;
};

// The coroutine frame stores only the reference to done, so the counter has to live as long as the
// task may still resume.
Task waitScaled(float s, int& done) {
  co_await WaitSeconds{s};
  ++done;
}
Task waitReal(float s, int& done) {
  co_await WaitRealSeconds{s};
  ++done;
}
// This never finishes on its own; it ends only when it is stopped or its owner goes away.
Task waitFixed(int& steps) {
  for (;;) {
    co_await NextFixedStep{};
    ++steps;
  }
}
// The guard lives in the coroutine frame across the wait, so it is released either when the body
// ends or when the waiting frame is destroyed.
Task guarded(int& reached) {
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
// The wait moves the throw out of startTask and into a later world frame.
Task thrower(int& before) {
  ++before;
  co_await NextFrame{};
  throw std::runtime_error("boom");
}

class TaskTest : public ::testing::Test {
 protected:
  World world;
  // The world must be declared first, since members are initialised in order and this one is
  // created from it.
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
  // Ninety frames are 1.5 seconds of real time and none of game time.
  frames(90);
  EXPECT_EQ(scaled, 0);
  EXPECT_EQ(real, 1) << "real time ran for 1.5 s";
  Time::setTimeScale(1);
  // Sixty steps of 1/60 reach one second only up to float rounding, so the checks sit at 59 and 61
  // frames.
  frames(59);
  EXPECT_EQ(scaled, 0) << "not yet one second of game time";
  frames(2);
  EXPECT_EQ(scaled, 1);
}

TEST_F(TaskTest, AZeroWaitNeverResumesInTheSameFrame) {
  int done = 0;
  // Even a wait of zero seconds suspends, so the counter is still 0 when startTask returns.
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
  // Sixty frames are one second, so 50 steps mean a fixed step of 0.02 seconds. At time scale zero
  // no further steps come.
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
  // Two seconds are well past the one-second wait, so a task that had survived would have counted
  // by now.
  frames(120);
  EXPECT_EQ(reached, 0) << "the continuation never runs";
  EXPECT_EQ(Guard::alive, 0) << "the coroutine frame was destroyed";
  EXPECT_EQ(world.taskCount(), 0u);
}

TEST_F(TaskTest, DeactivatingTheObjectStopsItsTasksAndInactiveObjectsRefuseNewOnes) {
  int reached = 0;
  host->startTask(guarded(reached));
  // Deactivating frees the waiting frame at once, with no world frame needed in between.
  host->gameObject()->setActive(false);
  EXPECT_EQ(Guard::alive, 0);
  LogCapture logs;
  TaskHandle h = host->startTask(guarded(reached));
  EXPECT_FALSE(h.running());
  EXPECT_EQ(Guard::alive, 0) << "a refused task does not leak";
  EXPECT_EQ(logs.count(LogLevel::Error), 1u);
  // Activating the object again does not revive the task that was stopped.
  host->gameObject()->setActive(true);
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
  // One task waits on game time and the other on real time, so the sum shows that stopping all
  // covers both.
  EXPECT_EQ(c + d, 0);
}

TEST_F(TaskTest, NestedTasksRunInlineAndTheParentResumesAfterTheChild) {
  std::vector<std::string> log;
  host->startTask(parent(log));
  EXPECT_EQ(log, (std::vector<std::string>{"parent begins", "child begins"})) << "start runs to the first wait";
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"parent begins", "child begins", "child ends", "parent resumes"}));
}

// A chain of nested tasks, each level either ending without a wait or waiting a frame before and
// after its child: every step lands in the frame it should, in order, however the levels mix.
Task level(int depth, const std::vector<bool>& waits, std::vector<std::string>& log) {
  // The name is held in the coroutine frame and so survives the waits, while waits and log are
  // references that the caller keeps alive.
  const std::string name = "L" + std::to_string(depth);
  log.push_back(name + " begins @" + std::to_string(Time::frameCount()));
  if (waits[depth]) co_await NextFrame{};
  if (depth + 1 < int(waits.size())) co_await level(depth + 1, waits, log);
  if (waits[depth]) co_await NextFrame{};
  log.push_back(name + " ends @" + std::to_string(Time::frameCount()));
}

TEST(NestedTaskTest, NestedTasksHandBackInTheFrameTheyEndWhetherOrNotTheyWaited) {
  struct Case {
    std::vector<bool> waits;
    std::vector<std::string> want;
  };
  // In the fourth case L1 waits into frame 1 before starting L2 and L3. L3 then waits twice and
  // ends in frame 3, L2 ends with it, L1 needs one more frame and ends in 4, and L0 follows in
  // that same frame.
  const std::vector<Case> cases = {
      {{false, false, false},
       {"L0 begins @0", "L1 begins @0", "L2 begins @0", "L2 ends @0", "L1 ends @0", "L0 ends @0"}},
      {{false, false, true},
       {"L0 begins @0", "L1 begins @0", "L2 begins @0", "L2 ends @2", "L1 ends @2", "L0 ends @2"}},
      {{true, false, false},
       {"L0 begins @0", "L1 begins @1", "L2 begins @1", "L2 ends @1", "L1 ends @1", "L0 ends @2"}},
      {{false, true, false, true},
       {"L0 begins @0", "L1 begins @0", "L2 begins @1", "L3 begins @1", "L3 ends @3", "L2 ends @3", "L1 ends @4",
        "L0 ends @4"}},
      {{true, true, true}, {"L0 begins @0", "L1 begins @1", "L2 begins @2", "L2 ends @4", "L1 ends @5", "L0 ends @6"}},
  };
  for (const Case& c : cases) {
    // The expected labels count from frame 0, so each case gets a new world.
    World w;
    Host* h = w.createObject("host")->addComponent<Host>();
    std::vector<std::string> log;
    TaskHandle t = h->startTask(level(0, c.waits, log));
    // Eight frames are enough for the longest case, which ends in frame 6.
    for (int i = 0; i < 8; ++i) w.frame(1.0f / 60);
    std::string shape;
    for (bool b : c.waits) shape += b ? 'w' : '-';
    EXPECT_EQ(log, c.want) << "levels " << shape;
    EXPECT_FALSE(t.running()) << "levels " << shape;
    EXPECT_EQ(w.taskCount(), 0u) << "levels " << shape;
  }
}

// The co_return is what makes this a coroutine, since it has no wait of its own.
Task endsAtOnce(long& count) {
  ++count;
  co_return;
}
Task waitsAFrame(long& count) {
  co_await NextFrame{};
  ++count;
}

// Where the stack stands in the caller: a plain function's own frame (a coroutine's locals live in
// its heap frame, not on the stack).
[[gnu::noinline]] uintptr_t stackHere() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

TEST_F(TaskTest, AwaitingManyNestedTasksInALoopKeepsTheStackFlat) {
  // Each nested task that ends without waiting returns into its parent's co_await; were it to
  // resume the parent from inside itself instead, every one would leave the parent a few calls
  // deeper (and a hundred thousand would overflow a browser's stack).
  long atOnce = 0, framed = 0;
  // Starting from the opposite extremes lets the first sample set both bounds.
  uintptr_t lowest = UINTPTR_MAX, highest = 0;
  // The coroutine reads its captures through the lambda object, so the lambda has to be a named
  // local that outlives the task; a temporary would be gone after the first wait.
  auto many = [&]() -> Task {
    for (int i = 0; i < 100000; ++i) {
      co_await endsAtOnce(atOnce);
      uintptr_t here = stackHere();
      lowest = std::min(lowest, here);
      highest = std::max(highest, here);
    }
    for (int i = 0; i < 300; ++i) co_await waitsAFrame(framed);
    co_await WaitSeconds{0.5f};
    ++atOnce;
  };
  TaskHandle t = host->startTask(many());
  EXPECT_EQ(atOnce, 100000) << "all of them ran inside the start";
  EXPECT_EQ(highest, lowest) << "the parent went on at the same depth after every one";
  frames(300);
  EXPECT_EQ(framed, 300) << "one a frame";
  EXPECT_TRUE(t.running()) << "the half-second wait after them is the parent's own";
  // Half a second is thirty frames, so the task is still waiting after 29 and finished after 31.
  frames(29);
  EXPECT_TRUE(t.running());
  frames(2);
  EXPECT_FALSE(t.running());
  EXPECT_EQ(atOnce, 100001);
}

Task throwsAfter(bool wait) {
  if (wait) co_await NextFrame{};
  throw std::runtime_error(wait ? "late" : "early");
}

TEST_F(TaskTest, ANestedTaskThrowsIntoItsParentBeforeOrAfterItsFirstWait) {
  std::vector<std::string> caught;
  auto catcher = [&]() -> Task {
    // The first pass throws within startTask and is caught there. The second waits, throws in
    // frame 1, and the last wait ends in frame 2.
    for (bool wait : {false, true}) {
      try {
        co_await throwsAfter(wait);
        caught.push_back("no error");
      } catch (const std::runtime_error& e) {
        caught.push_back(e.what());
      }
    }
    co_await NextFrame{};
    caught.push_back("parent goes on");
  };
  LogCapture logs;
  host->startTask(catcher());
  EXPECT_EQ(caught, (std::vector<std::string>{"early"}));
  frames(2);
  EXPECT_EQ(caught, (std::vector<std::string>{"early", "late", "parent goes on"}));
  EXPECT_EQ(logs.count(LogLevel::Error), 0u) << "the parent handled both";
}

// Only depth 0 waits on time; the levels above wait for their child. A depth of 3 therefore holds
// four guards at once.
Task guardedChain(int depth, int& reached) {
  Guard g;
  if (depth > 0) co_await guardedChain(depth - 1, reached);
  else co_await WaitSeconds{1};
  ++reached;
}

TEST_F(TaskTest, StoppingATaskWhileANestedTaskWaitsFreesEveryLevel) {
  int reached = 0;
  TaskHandle t = host->startTask(guardedChain(3, reached));
  EXPECT_EQ(Guard::alive, 4);
  frames(10);
  // The handle belongs to the outermost task, yet stopping it also has to release the nested
  // frames it is waiting on.
  host->stopTask(t);
  EXPECT_EQ(Guard::alive, 0) << "the innermost wait and the three levels above it";
  frames(120);
  EXPECT_EQ(reached, 0);
  host->startTask(guardedChain(3, reached));
  frames(61);
  EXPECT_EQ(reached, 4) << "left alone, the chain ends level by level";
  EXPECT_EQ(Guard::alive, 0);
}

TEST_F(TaskTest, WaitingForAnotherTaskAndStartingOneFromInsideATask) {
  std::vector<int> order;
  auto inner = [&]() -> Task {
    co_await WaitSeconds{0.25f};
    order.push_back(1);
  };
  auto outer = [&]() -> Task {
    TaskHandle h = host->startTask(inner());  // started from inside this task's step
    // Here the wait is on the handle of a separately started task, not on a nested one. The
    // quarter second takes about 15 of the 30 frames, and only then does the outer task go on.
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
  // The throw comes in the first frame and the other wait needs about six, so ten frames show that
  // the error neither escapes from the world's frame nor ends the neighbour.
  frames(10);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(other, 1);
  EXPECT_TRUE(logs.contains(LogLevel::Error, "boom"));
  EXPECT_EQ(world.taskCount(), 0u);
}

TEST_F(TaskTest, ATaskThatStopsItselfEndsAtItsNextWait) {
  int after = 0;
  auto self = [&]() -> Task {
    // The task is still running its own code here, so its frame cannot be freed on the spot. It
    // goes on to the next co_await and never returns from it.
    host->stopAllTasks();
    co_await NextFrame{};
    ++after;
  };
  host->startTask(self());
  frames(5);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(world.taskCount(), 0u);
}

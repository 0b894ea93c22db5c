#pragma once
// A child role played in lockstep with the test: the child plays a frame only on the parent's go
// and sends a report after it (a plain struct of its own, starting with the frame's number and
// ending in a done flag), so the parent always knows how far the child has got. To kill it, the
// parent's go for the chosen frame tells the child to stop after that frame: it reports the frame
// and then waits to be killed, never ending by itself, so the kill lands inside that frame's work
// (where a save may be cut) or just after it, and never after the child's end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/prefs/pref_store.h"
#include "tests/support/child_role.h"

namespace axtest {

/// What the parent sends the child before each of its frames.
enum class Go : char {
  Play = 1,          // play the frame and report it
  PlayThenHold = 2,  // play it, report it, then wait to be killed
  Stop = 3,          // end cleanly (after a report that was done)
};

/// A report as it goes down the pipe: with the size of the app store's write-ahead log after the
/// frame. Every flush appends to the log (nothing in a kill test's short life checkpoints it
/// back), so a frame after which it grew is a frame that saved.
template <class Report>
struct FrameMessage {
  Report report;
  int64_t storeLog = 0;
};

/// The size of the app store's write-ahead log; 0 when it has none.
inline int64_t storeLogBytes() {
  struct stat st {};
  const std::string log = ax::PrefStore::main().path() + "-wal";
  return ::stat(log.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

/// Child side: plays frames 1, 2, ... on the parent's go, until it says stop. step(f, report)
/// plays frame f and fills the report (its frame is set already); a step that returns false stops
/// the child with code 6. Returns 0 when stopped, 5 when the parent is gone, 7 when the frames
/// run out at maxFrames.
template <class Report, class Step>
int reportEachFrame(int out, int in, long maxFrames, Step step) {
  FrameMessage<Report> m;
  Report& r = m.report;
  for (long f = 1;; ++f) {
    Go go{};
    if (!readAll(in, &go, 1)) return 5;
    if (go == Go::Stop) return 0;
    if (f >= maxFrames) return 7;
    r.frame = static_cast<int32_t>(f);
    if constexpr (std::is_void_v<std::invoke_result_t<Step&, long, Report&>>) {
      step(f, r);
    } else {
      if (!step(f, r)) return 6;
    }
    m.storeLog = storeLogBytes();
    if (!writeAll(out, &m, sizeof m)) return 5;
    if (go == Go::PlayThenHold) {
      // Held until the kill: the parent sends nothing more, so this read ends only if it is gone.
      char none;
      while (readAll(in, &none, 1)) {
      }
      return 5;
    }
  }
}

/// A moment to kill the child at: delayUs microseconds after the go for frame `frame`, which the
/// child plays and then holds at. Frame 0 lets it run to its end.
struct KillMoment {
  long frame = 0;
  int delayUs = 0;

  std::string name() const {
    return "kill in frame " + std::to_string(frame) + " + " + std::to_string(delayUs) + " us";
  }
};

/// How a lockstep run went, as the parent saw it.
template <class Report>
struct LockstepRun {
  Report last;                     // the last report read: the last frame the child is known to have played
  bool killed = false;             // killed at the moment asked for
  bool inFrame = false;            // the kill cut the frame's work (no report of it came)
  std::vector<int> frameUs;        // how long each frame took from its go to its report, by frame
  std::vector<long> savingFrames;  // the frames that wrote to the store
};

/// Called with each report and the one before it (a default one at first).
template <class Report>
using ReportNote = void (*)(const Report&, const Report&);

/// Parent side: starts the role and plays it to its end (moment.frame 0) or kills it with SIGKILL
/// at the moment. note(report, previous) sees each report, to learn the frames of a run's moments.
/// A child that ends before the moment, ends other than as asked, or goes silent is a failure.
template <class Report, class Note = ReportNote<Report>>
LockstepRun<Report> runLockstep(const std::string& role, const std::vector<std::string>& args, KillMoment moment,
                                Note note = nullptr) {
  LockstepRun<Report> run;
  Child c = startChildRole(role, args);
  if (c.pid <= 0) {
    ADD_FAILURE() << "the child " << role << " did not start";
    return run;
  }
  int64_t storeLog = 0;
  auto seen = [&](const FrameMessage<Report>& m) {
    if constexpr (std::is_pointer_v<Note>) {
      if (note) note(m.report, run.last);
    } else {
      note(m.report, run.last);
    }
    run.last = m.report;
    if (m.storeLog != storeLog) run.savingFrames.push_back(m.report.frame);
    storeLog = m.storeLog;
  };
  bool stopped = false, stuck = false;
  FrameMessage<Report> m;
  for (long next = 1;;) {
    const Go go = next == moment.frame ? Go::PlayThenHold : Go::Play;
    if (!writeAll(c.toChild, &go, 1)) break;
    if (go == Go::PlayThenHold) {
      std::this_thread::sleep_for(std::chrono::microseconds(moment.delayUs));
      ::kill(c.pid, SIGKILL);
      run.killed = true;
      // The held frame's report is in the pipe when the frame ended before the kill.
      run.inFrame = readWithin(c.fromChild, &m, sizeof m, kReportTimeout) != Read::Whole;
      if (!run.inFrame) seen(m);
      break;
    }
    const auto sentAt = std::chrono::steady_clock::now();
    const Read got = readWithin(c.fromChild, &m, sizeof m, kReportTimeout);
    if (got == Read::TimedOut) {
      ADD_FAILURE() << role << " sent no report for " << kReportTimeout.count() / 1000 << " s after frame "
                    << run.last.frame;
      stuck = true;
      break;
    }
    if (got == Read::Ended) break;
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sentAt);
    run.frameUs.resize(size_t(m.report.frame) + 1);
    run.frameUs[size_t(m.report.frame)] = int(took.count());
    seen(m);
    if (m.report.done) {
      if (moment.frame > m.report.frame)
        ADD_FAILURE() << role << " came to its end at frame " << m.report.frame << ", before the " << moment.name();
      const Go stop = Go::Stop;
      stopped = writeAll(c.toChild, &stop, 1);
      break;
    }
    next = m.report.frame + 1;
  }
  if (stuck) ::kill(c.pid, SIGKILL);
  const int status = reap(c);
  if (run.killed)
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << role << " ended by itself (" << describeStatus(status) << ") before the " << moment.name();
  else if (!stuck && moment.frame == 0)
    EXPECT_TRUE(stopped && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << role << " did not come to a clean end after frame " << run.last.frame << " (" << describeStatus(status)
        << ")";
  else if (!stuck && !stopped)
    ADD_FAILURE() << role << " stopped at frame " << run.last.frame << " (" << describeStatus(status) << ") before the "
                  << moment.name();
  return run;
}

/// Kill moments over frames [from, to] of a learned run: `spread` of them evenly apart, each up to
/// 1.5 ms after its go (most land between frames: a frame without a save is over in tens of
/// microseconds), and two in each frame that saved, at random points of the first and the second
/// half of the time it took, so kills cut the saves themselves and land between two of them. A
/// window without a save is a failure: its kills would prove little.
template <class Report>
std::vector<KillMoment> killMoments(const LockstepRun<Report>& learned, long from, long to, int spread,
                                    std::mt19937& rng) {
  std::vector<KillMoment> moments;
  for (int k = 0; k < spread; ++k) moments.push_back({from + (to - from) * k / (spread - 1), int(rng() % 1500)});
  size_t saves = 0;
  for (long f : learned.savingFrames) {
    if (f < from || f > to) continue;
    const unsigned half = unsigned(learned.frameUs.at(size_t(f))) / 2 + 1;
    moments.push_back({f, int(rng() % half)});
    moments.push_back({f, int(half + rng() % half)});
    ++saves;
  }
  EXPECT_GT(saves, 0u) << "the learned run saved nothing in frames " << from << " to " << to;
  return moments;
}

}  // namespace axtest

#include "engine/platform/frame_pacer.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/startup.h"

namespace ax {

namespace {
// The last stretch of a wait is spun: sleeps end up to a few tenths of a millisecond late. The
// spin does not yield: on a busy machine a yield can hand the core away for a whole time slice.
constexpr double kSpin = 0.0002;
}  // namespace

double FramePacer::next(double start, double end, double budget) {
  if (budget <= 0) {
    started_ = false;
    return end;
  }
  if (swapWaits_) {
    if (started_) {
      gaps_[gapCount_ % kWatched] = start - lastStart_;
      ++gapCount_;
    }
    started_ = true;
    lastStart_ = start;
    if (gapCount_ >= kWatched) {
      std::array<double, kWatched> sorted = gaps_;
      std::nth_element(sorted.begin(), sorted.begin() + kWatched / 2, sorted.end());
      if (sorted[kWatched / 2] < budget * 0.85) {
        swapWaits_ = false;
        log::info("frames: the swap does not wait for the display; pacing by deadlines");
        deadline_ = start;
        return std::max(end, start + budget);
      }
    }
    return end;
  }
  if (!started_) {
    started_ = true;
    deadline_ = start;
  }
  deadline_ += budget;
  // More than a whole frame late: begin a new series rather than run frames back to back.
  if (end > deadline_ + budget) deadline_ = end;
  return deadline_;
}

void FramePacer::waitUntil(double t) {
#ifdef __linux__
  static const bool kFineTimer = [] {
    // A 1 microsecond timer slack instead of the default 50: sleeps end close to when asked.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
    return true;
  }();
  (void)kFineTimer;
#endif
  double left = t - Startup::secondsSinceStart();
  if (left <= 0) return;
  if (left > kSpin) std::this_thread::sleep_for(std::chrono::duration<double>(left - kSpin));
  while (Startup::secondsSinceStart() < t) {
  }
}

}  // namespace ax

#pragma once
// Paces a windowed frame loop. Frames begin on fixed deadlines: each deadline
// is the previous one plus the budget, so a sleep that overshoots one frame
// is made up in the next, and a frame that ends late is followed at once by
// one that lands on the series again. A frame more than a whole budget late
// starts a new series from its own end instead of rushing to catch up.
//
// Where the window's swap waits for the display, the swap paces the loop and
// the pacer only watches; if frames then come clearly faster than the budget
// (drivers that accept a swap interval but never wait, virtual displays,
// screens faster than the target), it goes back to its deadlines for good.
// Times are seconds on the Startup clock.
#include <array>
#include <cstddef>

namespace ax {

class FramePacer {
 public:
  /// swapWaits: the window's swap interval was accepted, so the swap should wait for the display.
  explicit FramePacer(bool swapWaits = false) : swapWaits_(swapWaits) {}

  /// The frame that began at `start` was presented at `end`; returns when the next frame should
  /// begin, for frames of `budget` seconds (0 or less: no pacing, at once).
  double next(double start, double end, double budget);
  /// True while the swap is trusted to pace the frames.
  bool pacedBySwap() const { return swapWaits_; }

  /// Sleeps until the Startup clock reads t: a plain sleep most of the way, then a short spin,
  /// so the sleep's coarseness does not make the frame late.
  static void waitUntil(double t);

 private:
  // Frame-start gaps watched while the swap paces; the median decides whether it really waits.
  static constexpr size_t kWatched = 30;
  bool swapWaits_;
  bool started_ = false;
  double deadline_ = 0;  // when the frame that just ended was due to begin
  double lastStart_ = 0;
  std::array<double, kWatched> gaps_{};
  size_t gapCount_ = 0;
};

}  // namespace ax

#pragma once
// The windowed frame loop as the platform runs it.
//
// On the desktop it is a plain loop of frames; each frame, its work done, waits for its deadline
// (FramePacer) before it presents, unless the window's swap waits for the display, so what the
// player sees keeps the beat; run() returns when a frame says it was the last. A browser page may not block: there
// every frame is a callback of the browser's animation frames, which the display paces, and run() never returns: the
// caller's stack is gone once it is called, so whatever the frames use must live on the heap, and what follows the loop
// is handed to run() as `after`. When the last frame has run, the page hears the exit status
// (Module.onGameEnd).
#include <functional>

namespace ax {

class MainLoop {
 public:
  /// One frame, begun at `start` (seconds on the Startup clock); false when it was the last.
  using Frame = std::function<bool(double start)>;
  /// What follows the last frame; returns the exit status.
  using After = std::function<int()>;

  struct Options {
    bool paced = true;       // frames on deadlines of 1 / Time::targetFrameRate(); false: back to back
    bool swapWaits = false;  // the window's swap was asked to wait for the display and accepted
  };

  /// Runs frame until it returns false, then after, and returns what after returned. In the
  /// browser it never returns (see above).
  static int run(const Options& options, Frame frame, After after);

  /// Called by a frame that began at `start` once its work is done (at `ready`) and before it
  /// presents: on the desktop, waits for the frame's deadline (the first frame goes up at once);
  /// in the browser, for unpaced frames and outside run(), returns at once.
  static void waitToPresent(double start, double ready);

  /// True while the display paces the running loop's frames (a swap that waits for it, or the
  /// browser), so the loop adds no wait of its own; false outside run().
  static bool pacedByDisplay();
};

}  // namespace ax

#pragma once
// The app's start and the moment it becomes interactive. The clock starts as
// the program's static data is set up, as near the process start as the
// program can see. The game raises the interactive signal when its first
// screen takes touches (after the loading screen); frame statistics and the
// renderer's counters use it to tell loading frames from the frames a player
// plays.
namespace ax {

class Startup {
 public:
  /// Seconds since the program started, on a steady clock.
  static double secondsSinceStart();
  /// Raised by the game once its first screen takes touches; later calls change nothing.
  static void markInteractive();
  /// True once the current world's game raised the signal.
  static bool interactive();
  /// Seconds since start at which the signal was raised (negative before).
  static double interactiveAt();
};

}  // namespace ax

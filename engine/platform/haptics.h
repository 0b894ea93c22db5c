#pragma once
// Short vibration pulses. Every pulse is counted (tests read the count); with a window open and a
// game controller connected it also rumbles the controller, and in the browser it vibrates the
// phone where the browser lets a page do so (navigator.vibrate). A global switch drops pulses while
// vibration is off. Main thread only. A new world starts with vibration on and the count at 0.
#include <cstdint>

namespace ax {

class Haptics {
 public:
  static constexpr int kMaxPulseMs = 10000;

  /// A pulse of ms milliseconds (1 to kMaxPulseMs; others are refused with a warning).
  /// Dropped, and not counted, while disabled.
  static void pulse(int ms);
  /// Switches vibration on or off.
  static void setEnabled(bool enabled);
  static bool enabled();
  /// Pulses given (not dropped) since the current world was created.
  static uint64_t pulseCount();
  /// Length of the last pulse given, in milliseconds; 0 before the first.
  static int lastPulseMs();
  /// True while a game controller is open for rumbling.
  static bool controllerOpen();
  /// Closes the controller and the controller subsystem (before the window goes).
  static void shutdown();
};

}  // namespace ax

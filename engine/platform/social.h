#pragma once
// The social service: a start-up with a completion and a visibility callback, and the app's
// activation. On the desktop the initialisation completes on a later frame, the activation is
// logged, and the visibility follows the window: hidden or minimised calls it with false, shown
// or restored again with true. Callbacks are delivered on the main thread at the frame's platform
// callback step, never inside these calls. A new world starts with the service not initialised.
#include <functional>

namespace ax {

class Social {
 public:
  /// Starts the service; onInitComplete runs on a later frame, onVisibility(shown) whenever the
  /// window is hidden or shown again. A second call while one is under way changes nothing.
  static void init(std::function<void()> onInitComplete, std::function<void(bool isShown)> onVisibility);
  static bool isInitialized();
  /// Tells the service the app is active (logged). Refused with a warning before the start-up.
  static void activateApp();
  /// Activations since the world was created.
  static int activations();
};

}  // namespace ax

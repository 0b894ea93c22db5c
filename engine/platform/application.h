#pragma once
// The app's own life: game code asks to quit here (the leave prompt's confirm),
// and the executable's frame loop honours the request after the frame it was
// made in, then shuts down the usual way (saves flushed, exit status 0).
// A new world starts without a request.
namespace ax {

class Application {
 public:
  /// Asks the app to quit after the current frame; later calls change nothing.
  static void quit();
  /// True once quit() was called in the current world.
  static bool quitRequested();
};

}  // namespace ax

#pragma once
// The app's own life: game code asks to quit here (the leave prompt's confirm),
// and the executable's frame loop honours the request after the frame it was
// made in, then shuts down the usual way (saves flushed, exit status 0).
// A new world starts without a request.
//
// The platform layer names the game's own things after what the game calls itself: the data
// folder ($XDG_DATA_HOME/<dataFolder>, with its lock file <dataFolder>.lock) and the window's
// title. The game says it once at start-up, before any of them is used.
#include <string>

namespace ax {

class Application {
 public:
  /// Names the data folder and the window's default title; the game calls it once at start-up.
  static void setIdentity(std::string dataFolder, std::string title);
  /// The data folder's name (empty until the game has named it).
  static const std::string& dataFolderName();
  /// The window's default title (empty until the game has named it).
  static const std::string& title();

  /// Asks the app to quit after the current frame; later calls change nothing.
  static void quit();
  /// True once quit() was called in the current world.
  static bool quitRequested();
};

}  // namespace ax

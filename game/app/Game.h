#pragma once
// The executable's composition root: command line, platform start-up, the
// main scene, the frame loop and shutdown.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct GameOptions {
  bool headless = false;
  double seconds = -1;  // quit after this much game clock (real time when windowed); <0 = never
  std::optional<uint64_t> seed;
  std::string dataDir;
  std::string assetsDir;
  bool startRun = false;  // after the boot, start a run as the menu's play button does
  std::string stateOut;   // at exit, write the session as JSON here
  int windowWidth = 540, windowHeight = 960;
  std::string screenshot;   // at exit, write the last drawn frame here as PNG
  std::string inputScript;  // scripted pointer and back-key events, frame by frame
  bool stats = false;       // at exit, print the frame statistics of the run on stderr
};

namespace ax {
class World;
class Window;
class InputScript;
class Renderer;
class FrameStatistics;
}  // namespace ax

class Game {
 public:
  /// Runs the game with the given arguments; returns the process exit code.
  static int Main(int argc, char** argv);
  /// Parses arguments; false with a message when they are not understood.
  static bool ParseArgs(const std::vector<std::string>& args, GameOptions& out, std::string& error, bool& help,
                        bool& version);
  static std::string Usage();

  /// The template of the main scene: the services, the camera, the stage parent.
  static inline const std::string MAIN_SCENE = "Prefabs/Scenes/Main";
  /// Builds the main scene in the world and starts the boot; false (logged) when it cannot.
  static bool BuildWorld(ax::World& world, const GameOptions& options);
  /// Runs frames until the --seconds budget is spent (forever without one).
  /// Windowed, it pumps the window's events, paces the frames and stops when the window is closed;
  /// F3 shows the frame-statistics overlay. Each frame goes into `stats` when given.
  static void RunLoop(ax::World& world, const GameOptions& options, ax::Window* window = nullptr,
                      const ax::InputScript* script = nullptr, ax::FrameStatistics* stats = nullptr,
                      const ax::Renderer* renderer = nullptr);
  /// The session as one JSON object: the profile, the run values, the time scale, the runner.
  static std::string SessionState();
  /// Writes SessionState() to path; false (logged) when it cannot.
  static bool WriteSessionState(const std::string& path);
};

#pragma once
// The executable's composition root: command line, platform start-up, the
// main scene, the frame loop and shutdown.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input_script.h"
#include "engine/ui/script_runner.h"

struct GameOptions {
  bool headless = false;
  double seconds = -1;  // quit after this much game clock (real time when windowed); <0 or inf = never
  std::optional<uint64_t> seed;
  std::string dataDir;
  std::string assetsDir;
  bool startRun = false;  // after the boot, start a run as the menu's play button does
  std::string stateOut;   // at exit, write the session as JSON here
  int windowWidth = 540, windowHeight = 960;
  std::string screenshot;              // at exit, write the last drawn frame here as PNG
  std::string inputScript;             // scripted pointer and back-key events, frame by frame
  std::string playScript;              // scripted play by name (taps on targets, state and read lines)
  std::string ads = "fill";            // how the ad network fills: fill, none, fail, skip
  bool stats = false;                  // at exit, print the frame statistics of the run on stderr
  bool fixedClock = false;             // windowed: every frame is 1/60 s of game clock, drawn unpaced
  double slowBoot = 0;                 // seconds the loading screen stays up beyond the boot's own
  float autoplay = -1;                 // --autoplay: the player's skill, 0 to 1 (below 0: nobody plays)
  bool monkey = false;                 // --monkey: random taps, drags and keys
  std::optional<uint64_t> monkeySeed;  // its own seed (else the session's)
  std::string record;                  // --record: the player's or the monkey's actions as a play script
};

namespace ax {
class World;
class Window;
class Renderer;
class FrameStatistics;
}  // namespace ax

/// What the options name that must be read before the run starts.
struct GameInputs {
  ax::InputScript script;  // --input
  ax::ScriptRunner play;   // --script
};

class Game {
 public:
  /// Runs the game with the given arguments; returns the process exit code.
  static int Main(int argc, char** argv);
  /// Parses arguments; false with a message when they are not understood.
  static bool ParseArgs(const std::vector<std::string>& args, GameOptions& out, std::string& error, bool& help,
                        bool& version);
  /// Checks what the options name (folders, files) and reads the files, before anything is created
  /// or opened; false with a message when one cannot be used.
  static bool LoadInputs(const GameOptions& options, GameInputs& out, std::string& error);
  /// The largest --input script read.
  static constexpr size_t MAX_INPUT_BYTES = 64u << 20;
  /// The largest --script read: far more steps than any session plays.
  static constexpr size_t MAX_SCRIPT_BYTES = 4u << 20;
  /// The state names a play script's wait state may use: the screen states and LOADING.
  static std::vector<std::string> ScriptStateNames();
  /// The state a play script sees: LOADING until the boot has brought the menu up, then the
  /// screen state of the last completed switch.
  static std::string ScriptStateName();
  /// What keeps the interface from being idle for a play script ("" when nothing): the boot, a
  /// pending switch, the input blocker, the transition's cover.
  static std::string ScriptPending();
  static std::string Usage();

  /// The template of the main scene: the services, the camera, the stage parent.
  static inline const std::string MAIN_SCENE = "Prefabs/Scenes/Main";
  /// Builds the main scene in the world (its screen manager boots the game) and, for --start-run,
  /// presses play once the menu is up; false (logged) when the scene cannot be loaded.
  static bool BuildWorld(ax::World& world, const GameOptions& options);
  /// Runs frames until the --seconds budget is spent (forever without one).
  /// Windowed, it pumps the window's events, paces the frames and stops when the window is closed;
  /// F3 shows the frame-statistics overlay. Each frame goes into `stats` when given. Paced by
  /// deadlines, each frame's drawing is finished before the wait for the next.
  /// A play script runs its steps before each frame; headless, the run ends with it.
  /// After the last frame it calls after(code), code 0, or 3 when a script step failed, and
  /// returns what that returns (the code itself without one). Windowed in the browser the frames
  /// run after it has been called and it never returns (ax::MainLoop): what they use must outlive
  /// the caller's stack.
  static int RunLoop(ax::World& world, const GameOptions& options, ax::Window* window = nullptr,
                     const ax::InputScript* script = nullptr, ax::ScriptRunner* play = nullptr,
                     ax::FrameStatistics* stats = nullptr, ax::Renderer* renderer = nullptr,
                     std::function<int(int)> after = nullptr);
  /// The game's members of a play script's state line (screen state, screens, blocker, profile,
  /// run values, the skin and house flags, runner with the skin he wears, ads), as a JSON object's text.
  static std::string ScriptState();
  /// The session as one JSON object: the profile, the run values, the time scale, the screens, the runner.
  static std::string SessionState();
  /// Writes SessionState() to path; false (logged) when it cannot.
  static bool WriteSessionState(const std::string& path);
};

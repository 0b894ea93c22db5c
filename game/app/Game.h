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
};

class Game {
 public:
  /// Runs the game with the given arguments; returns the process exit code.
  static int Main(int argc, char** argv);
  /// Parses arguments; false with a message when they are not understood.
  static bool ParseArgs(const std::vector<std::string>& args, GameOptions& out, std::string& error, bool& help,
                        bool& version);
  static std::string Usage();
};

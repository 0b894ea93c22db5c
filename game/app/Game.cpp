#include "game/app/Game.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/platform/data_dir.h"
#include "engine/scene/world.h"

#ifndef AX_GAME_VERSION
#define AX_GAME_VERSION "0.1.0"
#endif

std::string Game::Usage() {
  return "usage: axeway [options]\n"
         "  --help              show this help and exit\n"
         "  --version           show the version and exit\n"
         "  --headless          no window, no drawing, no sound device; a 60 fps clock as fast as possible\n"
         "  --seconds N         quit after N seconds (game clock when headless, real time when windowed)\n"
         "  --seed N            seed the random generator (a run with the same seed repeats itself)\n"
         "  --data-dir DIR      where saves live (default $XDG_DATA_HOME/axeway or ~/.local/share/axeway)\n"
         "  --assets DIR        where the game's assets are (default: next to the executable)\n";
}

namespace {
bool parseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && out == out;
}
bool parseUnsigned(const std::string& s, uint64_t& out) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 19) return false;
  out = std::strtoull(s.c_str(), nullptr, 10);
  return true;
}
}  // namespace

bool Game::ParseArgs(const std::vector<std::string>& args, GameOptions& o, std::string& error, bool& help,
                     bool& version) {
  help = version = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--seconds") {
      double d;
      if (!value(v)) return false;
      if (!parseNumber(v, d) || d < 0) return error = "--seconds needs a number of seconds, not '" + v + "'", false;
      o.seconds = d;
    } else if (a == "--seed") {
      uint64_t s;
      if (!value(v)) return false;
      if (!parseUnsigned(v, s)) return error = "--seed needs a whole number, not '" + v + "'", false;
      o.seed = s;
    } else if (a == "--data-dir") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--data-dir needs a folder", false;
      o.dataDir = v;
    } else if (a == "--assets") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--assets needs a folder", false;
      o.assetsDir = v;
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  return true;
}

int Game::Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  GameOptions opt;
  std::string error;
  bool help = false, version = false;
  if (!ParseArgs(args, opt, error, help, version)) {
    std::fprintf(stderr, "axeway: %s\n%s", error.c_str(), Usage().c_str());
    return 2;
  }
  if (help) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (version) {
    std::printf("axeway %s\n", AX_GAME_VERSION);
    return 0;
  }

  uint64_t seed = opt.seed ? *opt.seed
                           : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  ax::Random::seed(seed);
  ax::log::info("seed " + std::to_string(seed));
  ax::AssetStore::setRoot(opt.assetsDir.empty() ? ax::AssetStore::defaultRoot(argv[0]) : opt.assetsDir);
  std::string dataDir = opt.dataDir.empty() ? ax::defaultDataDir() : opt.dataDir;
  if (!ax::ensureDir(dataDir)) ax::log::error("cannot create the data folder " + dataDir);

  ax::World world(ax::WorldOptions{opt.headless});
  const float frame = 1.0f / 60.0f;
  if (opt.headless) {
    // The manual clock: every frame is exactly 1/60 s, as fast as the machine goes.
    long frames = opt.seconds < 0 ? -1 : static_cast<long>(opt.seconds * 60.0 + 0.5);
    for (long f = 0; frames < 0 || f < frames; ++f) world.frame(frame);
  } else {
    using clock = std::chrono::steady_clock;
    auto start = clock::now(), last = start;
    for (;;) {
      auto now = clock::now();
      float dt = std::chrono::duration<float>(now - last).count();
      last = now;
      world.frame(dt);
      if (opt.seconds >= 0 && std::chrono::duration<double>(now - start).count() >= opt.seconds) break;
      int fps = ax::Time::targetFrameRate();
      auto budget = std::chrono::duration<double>(1.0 / (fps > 0 ? fps : 60));
      auto spent = clock::now() - now;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }
  return 0;
}

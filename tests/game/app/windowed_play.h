#pragma once
// The game as a player sees it, for the screenshot checks: the real executable in a window on
// SDL's offscreen driver plays one script on a data folder of its own and takes every screenshot
// a test file needs in that one session. The run keeps a fixed clock (1/60 s a frame, drawn as
// fast as the machine goes), and its script waits on what the game shows (wait until, wait state),
// so a busy machine changes how long the run takes, never which frame a picture shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/image.h"

namespace axtest {

namespace fs = std::filesystem;

/// A finished windowed session: its folder (the pictures, the script, the data folder, stderr).
struct WindowedRun {
  fs::path dir;
  int rc = -1;
  int width = 0, height = 0;

  /// The picture the script's "shot NAME" took, at the window's size; a failure when it is missing.
  std::optional<ax::Image> get(const std::string& name) const {
    auto img = ax::readPng((dir / (name + ".png")).string());
    EXPECT_TRUE(img.has_value()) << name << ".png was not written";
    if (img) {
      EXPECT_EQ(img->width, width) << name;
      EXPECT_EQ(img->height, height) << name;
    }
    return img;
  }
  fs::path data() const { return dir / "data"; }
  /// The lines the script's state and read steps printed, in order (null for one that is not JSON).
  std::vector<nlohmann::json> printed() const {
    std::ifstream out(dir / "out.txt");
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return lines;
  }

  ~WindowedRun() {
    // For a look at them: AX_SHOT_DIR keeps a copy of the pictures.
    if (const char* keep = std::getenv("AX_SHOT_DIR"); keep && *keep) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".png")
          fs::copy_file(e.path(), fs::path(keep) / (dir.filename().string() + "-" + e.path().filename().string()),
                        fs::copy_options::overwrite_existing, ec);
    }
    fs::remove_all(dir);
  }
};

/// A fresh folder for a session named `what` at the size, with its empty data folder (for saves
/// a test writes before the run).
inline std::unique_ptr<WindowedRun> PrepareWindowedRun(const std::string& what, int width, int height) {
  auto r = std::make_unique<WindowedRun>();
  r->width = width;
  r->height = height;
  r->dir = fs::temp_directory_path() / ("axeway-" + what + "-" + std::to_string(width) + "x" + std::to_string(height) +
                                        "-" + std::to_string(::getpid()));
  fs::remove_all(r->dir);
  fs::create_directories(r->data());
  return r;
}

/// Plays the script's lines in the prepared session ("shot NAME" lines become screenshots in its
/// folder; a quit is added at the end) with the options given (seed, ads mode). A run that does
/// not exit 0 is a failure that quotes the game's own error lines; what it printed is printed().
inline void PlayWindowed(WindowedRun& r, const std::vector<std::string>& lines, const std::string& options = "") {
  std::ofstream script(r.dir / "script.txt");
  for (const std::string& l : lines)
    script << (l.rfind("shot ", 0) == 0 ? "screenshot " + (r.dir / l.substr(5)).string() + ".png" : l) << "\n";
  script << "quit\n";
  script.close();
  // The game clock bound only stops a run that hangs; a script's own waits time out long before.
  std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + AX_AXEWAY_EXE +
                    " --fixed-clock --seconds 900 --window " + std::to_string(r.width) + "x" +
                    std::to_string(r.height) + " " + options + " --data-dir " + r.data().string() + " --script " +
                    (r.dir / "script.txt").string() + " >" + (r.dir / "out.txt").string() + " 2>" +
                    (r.dir / "err.txt").string();
  r.rc = std::system(cmd.c_str());
  if (r.rc != 0) {
    std::ifstream err(r.dir / "err.txt");
    std::string line, tail;
    while (std::getline(err, line))
      if (line.rfind("[error]", 0) == 0 || line.rfind("axeway:", 0) == 0) tail += line + "\n";
    ADD_FAILURE() << r.dir.filename().string() << " exited with " << r.rc << ":\n" << tail;
  }
}

/// Prepares and plays a session in one go.
inline std::unique_ptr<WindowedRun> RunWindowed(const std::string& what, int width, int height,
                                                const std::vector<std::string>& lines,
                                                const std::string& options = "--seed 2") {
  auto r = PrepareWindowedRun(what, width, height);
  PlayWindowed(*r, lines, options);
  return r;
}

inline float Lum(ax::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
inline std::string Rgb(ax::Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

/// Samples a picture at points given for 540x960, scaled to its width (a taller screen keeps the
/// reference layout's scale, set by its width).
struct Sampler {
  const ax::Image& img;
  ax::Color at(int x, int y) const { return img.pixel(x * img.width / 540, y * img.width / 540); }
  /// The share of a row's pixels from x0 to x1 that pass a test.
  template <class F>
  float share(int x0, int x1, int y, F test) const {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += test(at(x, y));
    return float(n) / float(x1 - x0);
  }
  /// The share of a rectangle's pixels that pass a test.
  template <class F>
  float area(int x0, int y0, int x1, int y1, F test) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(at(x, y));
    return float(n) / float((x1 - x0) * (y1 - y0));
  }
  /// Points measured from the bottom edge (for what is anchored there on a taller screen).
  ax::Color fromBottom(int x, int up) const {
    int k = img.width / 540;
    return img.pixel(x * k, img.height - up * k);
  }
};

}  // namespace axtest

#define EXPECT_AT(test, s, x, y, what) \
  EXPECT_TRUE(test(s.at(x, y))) << what << " at " << x << ", " << y << ": " << axtest::Rgb(s.at(x, y))

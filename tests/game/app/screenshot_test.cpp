// Runs the real executable in a window on SDL's offscreen driver and looks at
// the frame it wrote: a drawn stage, not a blank or a single colour.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/render/image.h"
#include "tests/support/platform_needs.h"

namespace fs = std::filesystem;

namespace {
// The process id keeps test processes running at the same time out of each other's folders, and
// wiping first means a leftover picture can't pass for a new one.
std::string tempDir(const std::string& name) {
  fs::path p = fs::temp_directory_path() / ("axeway-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}
// Gives back the raw status from std::system, where 0 means the shell ran the command and it
// exited with 0. The arguments reach the shell unquoted, so a space in a path would split it.
int run(const std::string& args) {
  std::string cmd =
      std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + AX_AXEWAY_EXE + " " + args + " 2>/dev/null";
  return std::system(cmd.c_str());
}
}  // namespace

TEST(Screenshot, AWindowedRunWritesTheStageAsItWasDrawn) {
  AX_NEEDS(axtest::Need::Window);
  std::string dir = tempDir("shot");
  std::string png = dir + "/frame.png";
  // Half a second into the run, however long the boot took.
  std::ofstream(dir + "/script.txt") << "wait state INGAME\nwait 0.5\nquit\n";
  ASSERT_EQ(run("--start-run --fixed-clock --seconds 600 --seed 3 --window 270x480 --data-dir " + dir +
                "/data --script " + dir + "/script.txt --screenshot " + png),
            0);
  std::optional<ax::Image> read = ax::readPng(png);
  // Has to stop the test here, since the next line dereferences the optional.
  ASSERT_TRUE(read.has_value()) << "no readable PNG at " << png;
  const ax::Image& img = *read;
  EXPECT_EQ(img.width, 270);
  EXPECT_EQ(img.height, 480);
  std::set<uint32_t> colours;
  for (int y = 0; y < img.height; y += 4)
    for (int x = 0; x < img.width; x += 4) {
      ax::Color c = img.pixel(x, y);
      // Five bits a channel, cut down to 0..31, so near-equal shades count once: 0.50 and 0.51
      // both give 15.
      colours.insert((uint32_t(c.r * 31) << 10) | (uint32_t(c.g * 31) << 5) | uint32_t(c.b * 31));
    }
  EXPECT_GT(colours.size(), 40u) << "a lit stage has many shades, not a cleared screen";
  // At 270x480 these are column 135, rows 2 and 476.
  ax::Color top = img.pixel(img.width / 2, 2), ground = img.pixel(img.width / 2, img.height - 4);
  EXPECT_GT(std::abs(top.r - ground.r) + std::abs(top.g - ground.g) + std::abs(top.b - ground.b), 0.2f)
      << "the far end and the track under the runner differ";
  fs::remove_all(dir);
}

TEST(Screenshot, HeadlessRunsDrawNothing) {
  AX_NEEDS(axtest::Need::ChildProcesses);
  std::string dir = tempDir("headless-shot");
  std::string png = dir + "/frame.png";
  EXPECT_EQ(run("--headless --seconds 1 --data-dir " + dir + "/data --screenshot " + png), 0);
  // Means something only because the run exited with 0 and the folder started empty.
  EXPECT_FALSE(fs::exists(png));
  fs::remove_all(dir);
}

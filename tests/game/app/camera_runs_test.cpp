// The view at the start of every run, as a player sees it through five runs in one session: the
// real executable in a window on SDL's offscreen driver wins level 1 and level 2 (the progress
// screen's continue rebuilds the stage into the menu), falls off level 3, retries it (the rebuild
// straight into a run), falls again and goes home (the rebuild into the menu) and plays it once
// more. A second into each run the runner stands in the lower half of the screen, seen from
// behind, and the state line has the camera at the follow distance behind him.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/game/app/windowed_play.h"

namespace {

using axtest::Rgb;
using axtest::WindowedRun;

// Where each run starts: from the menu, or from the lose screen's retry.
const char* const kRuns[] = {"menu", "menu", "menu", "retry", "menu"};

std::vector<std::string> FiveRuns(const WindowedRun& r) {
  auto shot = [&](int run) { return "screenshot " + (r.dir / ("run" + std::to_string(run) + ".png")).string(); };
  // A second into a run: the run is in play once the transition's cover (after a retry) is gone.
  auto oneSecondIn = [&](int run) {
    return std::vector<std::string>{"wait state INGAME", "wait until Transition gone", "wait 1", shot(run), "state"};
  };
  auto win = std::vector<std::string>{
      "wait state WIN timeout 120", "wait until UIWin.cont interactable",        "tap UIWin.cont",
      "wait state PROGRESS_SKIN",   "wait until UIGetSkin.cont[0] interactable", "tap UIGetSkin.cont[0]"};
  auto fall = std::vector<std::string>{"wait 0.5", "drag 4000 0 2.5", "wait state LOSE",
                                       "wait until UILose.retry interactable"};
  std::vector<std::string> l;
  auto add = [&](const std::vector<std::string>& steps) { l.insert(l.end(), steps.begin(), steps.end()); };
  const std::string play[] = {"wait until UIMenu.play interactable", "tap UIMenu.play"};
  for (int run = 1; run <= 2; ++run) {
    add({play[0], play[1]});
    add(oneSecondIn(run));
    add(win);
  }
  add({play[0], play[1]});
  add(oneSecondIn(3));
  add(fall);
  add({"tap UILose.retry"});
  add(oneSecondIn(4));
  add(fall);
  add({"tap UILose.cont", play[0], play[1]});
  add(oneSecondIn(5));
  return l;
}

// The runner's own shirt, a deep teal that neither the sand, the water nor a tree has.
bool Shirt(ax::Color c) { return c.r < 0.3f && c.g > 0.5f && c.b > c.r + 0.25f && c.g > c.b + 0.05f; }

void CheckSession(int w, int h) {
  auto r = axtest::PrepareWindowedRun("camera", w, h);
  std::ofstream script(r->dir / "script.txt");
  for (const std::string& line : FiveRuns(*r)) script << line << "\n";
  script << "quit\n";
  script.close();
  const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + AX_AXEWAY_EXE +
                          " --fixed-clock --seconds 900 --seed 2 --window " + std::to_string(w) + "x" +
                          std::to_string(h) + " --data-dir " + r->data().string() + " --script " +
                          (r->dir / "script.txt").string() + " >" + (r->dir / "out.txt").string() + " 2>" +
                          (r->dir / "err.txt").string();
  r->rc = std::system(cmd.c_str());
  ASSERT_EQ(r->rc, 0) << "the session failed; see " << (r->dir / "err.txt").string();

  std::ifstream out(r->dir / "out.txt");
  std::vector<nlohmann::json> states;
  for (std::string line; std::getline(out, line);) states.push_back(nlohmann::json::parse(line, nullptr, false));
  ASSERT_EQ(states.size(), 5u);
  for (int run = 1; run <= 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run) + " (from the " + kRuns[run - 1] + ")");
    const nlohmann::json& s = states[size_t(run - 1)];
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["state"], "INGAME");
    EXPECT_TRUE(s["run"]["IsGameplay"].get<bool>());
    ASSERT_TRUE(s["runner"].is_object());
    ASSERT_TRUE(s["camera"].is_array()) << "the state line names the camera";
    const float runnerZ = s["runner"]["position"][2], camX = s["camera"][0], camY = s["camera"][1],
                camZ = s["camera"][2];
    EXPECT_GT(runnerZ, 3.0f) << "a second into the run he is on his way";
    EXPECT_NEAR(runnerZ - camZ, 6.82f, 0.01f) << "the camera at the follow distance behind him";
    EXPECT_FLOAT_EQ(camX, 0);
    EXPECT_NEAR(camY, 11.56f, 1e-3f);

    auto img = r->get("run" + std::to_string(run));
    if (!img) continue;
    // His shirt, counted in the upper and the lower half; the lower half holds him, whole.
    long upper = 0, lower = 0, sumY = 0;
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x)
        if (Shirt(img->pixel(x, y))) {
          (y < img->height / 2 ? upper : lower) += 1;
          sumY += y;
        }
    const long area = long(img->width) * img->height;
    EXPECT_GT(lower, area / 400) << "the runner is seen in the lower half";
    EXPECT_LT(upper, lower / 20) << "and not in the upper half";
    if (lower + upper > 0) {
      const double y = double(sumY) / double(lower + upper) / img->height;
      EXPECT_GT(y, 0.6) << "his shirt's middle, as a share of the height";
      EXPECT_LT(y, 0.9);
    }
  }
}

TEST(CameraRunsAt540, EveryRunOfTheSessionStartsWithTheRunnerSeenFromBehind) { CheckSession(540, 960); }

TEST(CameraRunsAt1080, TheSameAtFullSize) { CheckSession(1080, 1920); }

}  // namespace

// Five runs in one session as a player sees them: the real executable in a window on SDL's
// offscreen driver wins level 1 with the rewarded video on its win screen and level 2 without (the
// progress screen's continue rebuilds the stage into the menu), falls off level 3, whose lose
// screen (the third finish screen) comes with an interstitial, retries it (the rebuild straight
// into a run), falls again and goes home (the rebuild into the menu) and plays it once more. A
// second into each run the runner stands in the lower half of the screen, seen from behind, and the
// state line has the camera at the follow distance behind him; the win screen, the video, the lose
// screen and the interstitial are sampled where each part must be (at 540x960 the reference units
// halved, y from the top).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/app/windowed_play.h"
#include "tests/support/platform_needs.h"

namespace {

using axtest::Lum;
using axtest::Rgb;
using axtest::Sampler;
using axtest::WindowedRun;

// Where each run starts: from the menu, or from the lose screen's retry.
const char* const kRuns[] = {"menu", "menu", "menu", "retry", "menu"};

std::unique_ptr<WindowedRun> FiveRuns(int w, int h) {
  // A second into a run: the run is in play once the transition's cover (after a retry) is gone.
  auto oneSecondIn = [](int run) {
    return std::vector<std::string>{"wait state INGAME", "wait until Transition gone", "wait 1",
                                    "shot run" + std::to_string(run), "state"};
  };
  const std::vector<std::string> play = {"wait until UIMenu.play interactable", "tap UIMenu.play"};
  const std::vector<std::string> toTheMenu = {"wait state PROGRESS_SKIN", "wait until UIGetSkin.cont[0] interactable",
                                              "tap UIGetSkin.cont[0]"};
  const std::vector<std::string> fall = {"wait 0.5", "drag 4000 0 2.5", "wait state LOSE"};
  std::vector<std::string> l;
  auto add = [&](const std::vector<std::string>& steps) { l.insert(l.end(), steps.begin(), steps.end()); };
  // Run 1, won; its win screen's video offer (the double and the triple offers share one spot,
  // where the press lands whichever the run's draws chose) 5 s into its 15 and at its end (the
  // ad's own timeline, on the run's fixed clock); its coins, the progress screen, the menu.
  add(play);
  add(oneSecondIn(1));
  add({"wait state WIN timeout 120", "wait until UIWin.cont interactable", "wait idle", "shot win", "press 540 1104",
       "release", "wait until Ad", "wait 5", "shot video", "wait 10.4", "shot ended", "tap Ad/Close"});
  add(toTheMenu);
  // Run 2, won without the video.
  add(play);
  add(oneSecondIn(2));
  add({"wait state WIN timeout 120", "wait until UIWin.cont interactable", "tap UIWin.cont"});
  add(toTheMenu);
  // Run 3, off the track: the interstitial comes up with the lose screen, shot a second into its
  // countdown and once it may be closed.
  add(play);
  add(oneSecondIn(3));
  add(fall);
  add({"wait until Ad", "wait 1", "shot countdown", "wait 4.1", "shot interstitial", "tap Ad/Close",
       "wait until UILose.retry interactable", "tap UILose.retry"});
  // Run 4, from the retry, off the track again: the lose screen as it is without an ad; home.
  add(oneSecondIn(4));
  add(fall);
  add({"wait until UILose.retry interactable", "wait idle", "shot lose", "tap UILose.cont"});
  // Run 5, from the menu.
  add(play);
  add(oneSecondIn(5));
  return axtest::RunWindowed("runs", w, h, l);
}

bool Green(ax::Color c) { return c.g > c.r + 0.2f && c.g > c.b + 0.2f; }
bool Teal(ax::Color c) { return c.b > c.r + 0.3f && c.g > c.r + 0.3f; }
bool Orange(ax::Color c) { return c.r > 0.85f && c.g > 0.4f && c.g < 0.75f && c.b < 0.35f; }
bool Red(ax::Color c) { return c.r > 0.8f && c.g < 0.5f && c.b < 0.5f; }
bool Gold(ax::Color c) { return c.r > 0.8f && c.g > 0.55f && c.b < 0.65f && c.r > c.b + 0.3f; }
bool Cream(ax::Color c) { return c.r > 0.9f && c.g > 0.85f && c.b > 0.7f && c.b < c.r; }
bool Sky(ax::Color c) { return c.b > c.r + 0.2f && c.b > 0.6f; }
bool White(ax::Color c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }
bool Dark(ax::Color c) { return Lum(c) < 0.3f; }

void CheckWin(const WindowedRun& shots) {
  auto win = shots.get("win"), video = shots.get("video"), ended = shots.get("ended");
  if (!win || !video || !ended) return;
  Sampler s{*win};
  EXPECT_AT(Green, s, 45, 262, "the ribbon");
  EXPECT_AT(Gold, s, 270, 200, "the middle star");
  EXPECT_AT(Cream, s, 75, 460, "the card");
  EXPECT_AT(Gold, s, 172, 425, "the payout's coin");
  EXPECT_AT(Dark, s, 300, 432, "the payout's figures");
  EXPECT_AT(Orange, s, 115, 560, "the video offer");
  EXPECT_AT(White, s, 160, 551, "its video icon");
  EXPECT_AT(Green, s, 150, 700, "continue");
  EXPECT_AT(Gold, s, 383, 61, "the balance's coin");
  EXPECT_GT(Lum(s.at(270, 120)), 0.8f) << "the glow behind the stars";

  Sampler v{*video};
  EXPECT_AT(Gold, v, 52, 38, "the Ad marker");
  EXPECT_AT(Dark, v, 460, 55, "the close button");
  EXPECT_AT(White, v, 485, 55, "its cross");
  EXPECT_AT(Dark, v, 140, 45, "the timer");
  EXPECT_AT(Sky, v, 20, 480, "the sky");
  EXPECT_AT(Red, v, 300, 390, "the house's roof");
  EXPECT_AT(Green, v, 150, 790, "the call to action");
  // A third of the way: the bar is gold to about a third of its width, dark after.
  EXPECT_TRUE(Gold(v.at(100, 946))) << Rgb(v.at(100, 946));
  EXPECT_FALSE(Gold(v.at(400, 946))) << Rgb(v.at(400, 946));
  Sampler e{*ended};
  EXPECT_TRUE(Gold(e.at(500, 946))) << "the bar is full at the end " << Rgb(e.at(500, 946));
}

void CheckLossAndInterstitial(const WindowedRun& shots) {
  auto lose = shots.get("lose"), countdown = shots.get("countdown"), inter = shots.get("interstitial");
  if (!lose || !countdown || !inter) return;
  Sampler s{*lose};
  EXPECT_AT(Red, s, 70, 228, "the ribbon");
  EXPECT_AT(Cream, s, 75, 470, "the card");
  EXPECT_AT(Red, s, 300, 398, "the cross over the lost wood");
  EXPECT_AT(Gold, s, 198, 497, "the payout's coin");
  EXPECT_AT(Green, s, 150, 612, "retry");
  EXPECT_AT(Teal, s, 150, 712, "home");
  EXPECT_AT(Gold, s, 383, 61, "the balance's coin");
  EXPECT_LT(Lum(s.at(20, 900)), 0.45f) << "the stage is dimmed";

  Sampler c{*countdown};
  EXPECT_AT(Gold, c, 52, 38, "the Ad marker");
  EXPECT_AT(Dark, c, 460, 55, "the countdown");
  EXPECT_FALSE(Gold(c.fromBottom(100, 14))) << "an interstitial has no progress bar";
  EXPECT_AT(Green, c, 150, 790, "the call to action");
  Sampler i{*inter};
  EXPECT_AT(White, i, 485, 55, "the close button's cross, once the countdown has run");
  EXPECT_GT(i.share(120, 470, 135, White), 0.2f) << "the white letters of the name";
}

// The runner's own shirt, a deep teal that neither the sand, the water nor a tree has.
bool Shirt(ax::Color c) { return c.r < 0.3f && c.g > 0.5f && c.b > c.r + 0.25f && c.g > c.b + 0.05f; }

// A second into every run: the camera at the follow distance behind him, and he in the lower half.
void CheckRunStarts(const WindowedRun& r) {
  std::vector<nlohmann::json> states = r.printed();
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

    auto img = r.get("run" + std::to_string(run));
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

void CheckSession(const WindowedRun& r) {
  EXPECT_EQ(r.rc, 0);
  {
    SCOPED_TRACE("the view a second into each of the five runs");
    CheckRunStarts(r);
  }
  {
    SCOPED_TRACE("the win screen, its video and the video's end");
    CheckWin(r);
  }
  {
    SCOPED_TRACE("the lose screen, and the interstitial on the third finish screen");
    CheckLossAndInterstitial(r);
  }
}

TEST(RunsAt540, EachRunStartsBehindTheRunnerAndEachResultScreenAndAdLooksItsPart) {
  AX_NEEDS(axtest::Need::Window);
  CheckSession(*FiveRuns(540, 960));
}

TEST(RunsAt1080, TheSameAtFullSize) {
  AX_NEEDS(axtest::Need::Window);
  CheckSession(*FiveRuns(1080, 1920));
}

}  // namespace

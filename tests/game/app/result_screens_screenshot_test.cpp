// The result screens and the ads as a player sees them: the real executable in a window on SDL's
// offscreen driver plays one session through a win with its rewarded video and two lost runs, the
// second of which comes with an interstitial, taking screenshots; the pictures are sampled where
// each part must be (at 540x960 the reference units halved, y from the top).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/app/windowed_play.h"

namespace {

using axtest::Lum;
using axtest::Rgb;
using axtest::Sampler;
using axtest::WindowedRun;

// One session: a won run, the video on its offer (the double and the triple offers share one
// spot, where the press lands whichever the run's draws chose) 5 s into its 15 and at its end
// (the ads' own timelines, on the run's fixed clock), its coins,
// the progress screen and the menu; then two runs off the track, the second lose screen being the
// third finish screen, which comes with the interstitial.
std::unique_ptr<WindowedRun> WinVideoAndTwoLosses(int w, int h) {
  std::vector<std::string> l = {"wait until UIMenu.play interactable",
                                "tap UIMenu.play",
                                "wait state WIN timeout 120",
                                "wait until UIWin.cont interactable",
                                "wait idle",
                                "shot win",
                                "press 540 1104",
                                "release",
                                "wait until Ad",
                                "wait 5",
                                "shot video",
                                "wait 10.4",
                                "shot ended",
                                "tap Ad/Close",
                                "wait state PROGRESS_SKIN",
                                "wait until UIGetSkin.cont[0] interactable",
                                "tap UIGetSkin.cont[0]",
                                "wait until UIMenu.play interactable",
                                "tap UIMenu.play"};
  for (int run = 1; run <= 2; ++run) {
    for (const char* step : {"wait state INGAME", "wait 1.5", "drag 4000 0 2.5", "wait state LOSE"}) l.push_back(step);
    if (run == 1)
      l.insert(l.end(), {"wait until UILose.retry interactable", "wait idle", "shot lose", "tap UILose.retry"});
  }
  // The ad comes up with the lose screen: a second into its countdown, and once it may be closed.
  l.insert(l.end(), {"wait until Ad", "wait 1", "shot countdown", "wait 4.1", "shot interstitial"});
  return axtest::RunWindowed("results", w, h, l);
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

void CheckSession(const WindowedRun& r) {
  EXPECT_EQ(r.rc, 0);
  {
    SCOPED_TRACE("the win screen, its video and the video's end");
    CheckWin(r);
  }
  {
    SCOPED_TRACE("the lose screen, and the interstitial on the third finish screen");
    CheckLossAndInterstitial(r);
  }
}

TEST(ResultScreensAt540, TheWinScreenItsRewardedVideoTheLoseScreenAndTheInterstitial) {
  CheckSession(*WinVideoAndTwoLosses(540, 960));
}

TEST(ResultScreensAt1080, TheSameAtFullSize) { CheckSession(*WinVideoAndTwoLosses(1080, 1920)); }

}  // namespace

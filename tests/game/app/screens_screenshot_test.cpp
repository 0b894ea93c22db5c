// The first screens as a player sees them: the real executable in a window on SDL's offscreen
// driver plays a script that stops at each screen and takes a screenshot; the pictures are
// sampled where each screen's parts must be (reference units halved at 540x960, y from the top).
#include <gtest/gtest.h>

#include <string>

#include "tests/game/app/windowed_play.h"
#include "tests/support/platform_needs.h"

namespace {

using axtest::Lum;
using axtest::Rgb;
using axtest::Sampler;
using axtest::WindowedRun;

// One windowed session through the screens: each shot once the screen has settled.
std::unique_ptr<WindowedRun> TakeShots(int w, int h) {
  return axtest::RunWindowed(
      "screens", w, h,
      // The loading screen is read in the background: on a busy machine the first frames may
      // come before it.
      {"wait until Loading", "wait 0.5", "shot loading",  // the bar part way
       "wait until UIMenu.play interactable", "wait idle", "shot menu", "back",
       "wait until UILeave.cancel interactable", "wait idle", "shot leave", "tap UILeave.cancel",
       "wait until UIMenu.settings interactable", "tap UIMenu.settings", "wait until UISettings.accept interactable",
       "wait idle", "shot settings", "tap UISettings.accept", "wait until UIMenu.play interactable", "tap UIMenu.play",
       "wait state INGAME", "wait 1.5", "shot run",  // the run a moment in
       "tap UIGameplay.pause", "wait until UIPause.home interactable", "wait idle", "shot pause",
       // Home to the menu, and leave the game there: the window closes at the confirm.
       "tap UIPause.home", "wait until UIMenu.play interactable", "back", "wait until UILeave.confirm interactable",
       "tap UILeave.confirm", "wait 3", "shot after"});
}

bool Green(ax::Color c) { return c.g > c.r + 0.2f && c.g > c.b + 0.2f; }
bool Teal(ax::Color c) { return c.b > c.r + 0.3f && c.g > c.r + 0.3f; }
bool Orange(ax::Color c) { return c.r > 0.85f && c.g > 0.4f && c.g < 0.75f && c.b < 0.35f; }
bool Red(ax::Color c) { return c.r > 0.8f && c.g < 0.5f && c.b < 0.5f; }
bool Gold(ax::Color c) { return c.r > 0.8f && c.g > 0.55f && c.b < 0.65f && c.r > c.b + 0.3f; }
bool Cream(ax::Color c) { return c.r > 0.9f && c.g > 0.85f && c.b > 0.7f && c.b < c.r; }
bool Sky(ax::Color c) { return c.b > c.r + 0.2f && c.b > 0.6f; }
bool White(ax::Color c) { return c.r > 0.92f && c.g > 0.92f && c.b > 0.92f; }

void CheckLoading(const Sampler& s) {
  EXPECT_AT(Sky, s, 270, 20, "the sky");
  EXPECT_AT(Sky, s, 10, 900, "the sky to the screen's corners");
  EXPECT_GT(s.share(60, 480, 385, White), 0.25f) << "the white letters of the name";
  EXPECT_GT(s.share(60, 480, 385, [](ax::Color c) { return Lum(c) < 0.45f; }), 0.05f) << "with their outline";
  // The bar: green fill from its left end, the dark track after it (how far depends on the boot).
  EXPECT_AT(Green, s, 95, 826, "the bar's fill");
  EXPECT_GT(s.share(95, 445, 826, [](ax::Color c) { return Green(c) || Lum(c) < 0.4f; }), 0.95f)
      << "the bar's row is fill or track";
}

void CheckMenu(const Sampler& s) {
  EXPECT_AT(Green, s, 160, 885, "play");
  EXPECT_AT(Orange, s, 32, 851, "shop");
  EXPECT_AT(Teal, s, 415, 851, "houses");
  EXPECT_AT(Teal, s, 40, 75, "settings");
  EXPECT_AT(Gold, s, 383, 61, "the coin");
  EXPECT_LT(Lum(s.at(190, 61)), 0.45f) << "the level pill " << Rgb(s.at(190, 61));
  EXPECT_GT(s.share(190, 300, 61, White), 0.08f) << "its white caption";
  // Between the bars the stage shows: the sandy track around the runner.
  ax::Color track = s.at(150, 560);
  EXPECT_TRUE(track.r > 0.9f && track.g > 0.8f && track.b < 0.8f) << "the track " << Rgb(track);
}

void CheckLeave(const Sampler& menu, const Sampler& s) {
  for (auto [x, y] : {std::pair{10, 480}, {530, 700}, {270, 940}})
    EXPECT_LT(Lum(s.at(x, y)), 0.7f * Lum(menu.at(x, y))) << "dimmed at " << x << ", " << y;
  EXPECT_AT(Cream, s, 95, 470, "the panel");
  EXPECT_AT(Red, s, 200, 310, "the red ribbon");
  EXPECT_AT(Green, s, 95, 530, "stay");
  EXPECT_AT(Red, s, 295, 530, "quit");
}

void CheckSettings(const Sampler& s) {
  EXPECT_AT(Teal, s, 140, 302, "the ribbon");
  EXPECT_AT(Cream, s, 95, 600, "the panel");
  EXPECT_AT(Green, s, 372, 427, "sound on");
  EXPECT_AT(Green, s, 372, 522, "vibration on");
  EXPECT_AT(Red, s, 468, 336, "the close button");
}

void CheckRun(const Sampler& s) {
  EXPECT_AT(Teal, s, 470, 75, "pause");
  EXPECT_LT(Lum(s.at(380, 126)), 0.45f) << "the rest of the track to run " << Rgb(s.at(380, 126));
  EXPECT_AT(Gold, s, 98, 126, "the start of the progress");
  EXPECT_LT(Lum(s.at(190, 61)), 0.45f) << "the level pill";
  EXPECT_FALSE(Gold(s.at(77, 820)) || Orange(s.at(77, 820))) << "the menu is gone";
}

void CheckPause(const Sampler& run, const Sampler& s) {
  EXPECT_AT(Orange, s, 200, 167, "the ribbon");
  EXPECT_AT(Green, s, 372, 287, "sound on");
  EXPECT_AT(Green, s, 372, 457, "vibration on");
  EXPECT_AT(Green, s, 150, 555, "resume");
  EXPECT_AT(Teal, s, 150, 655, "home");
  EXPECT_LT(Lum(s.at(20, 900)), 0.7f * Lum(run.at(20, 900))) << "the run is dimmed";
}

// Every screen of one session; at 1080x1920 each point lands where it does at 540x960, doubled.
void CheckEveryScreen(const WindowedRun& r) {
  EXPECT_EQ(r.rc, 0);
  EXPECT_FALSE(std::filesystem::exists(r.dir / "after.png")) << "the run went on after the confirm";
  EXPECT_TRUE(std::filesystem::exists(r.data() / "prefs.sqlite"));
  auto loading = r.get("loading"), menu = r.get("menu"), leave = r.get("leave"), settings = r.get("settings"),
       run = r.get("run"), pause = r.get("pause");
  if (!loading || !menu || !leave || !settings || !run || !pause) return;
  {
    SCOPED_TRACE("the loading screen");
    CheckLoading(Sampler{*loading});
  }
  {
    SCOPED_TRACE("the menu over the live stage");
    CheckMenu(Sampler{*menu});
  }
  {
    SCOPED_TRACE("the leave prompt dims the menu under its panel");
    CheckLeave(Sampler{*menu}, Sampler{*leave});
  }
  {
    SCOPED_TRACE("the settings panel with both switches on");
    CheckSettings(Sampler{*settings});
  }
  {
    SCOPED_TRACE("the run: level, progress and the pause button");
    CheckRun(Sampler{*run});
  }
  {
    SCOPED_TRACE("the pause panel over the stopped run");
    CheckPause(Sampler{*run}, Sampler{*pause});
  }
}

TEST(ScreensAt540, FromTheLoadingScreenThroughEveryFirstScreenToTheLeavePromptClosingTheWindow) {
  AX_NEEDS(axtest::Need::Window);
  CheckEveryScreen(*TakeShots(540, 960));
}

TEST(ScreensAt1080, EveryFirstScreenKeepsItsLayoutAtFullSize) {
  AX_NEEDS(axtest::Need::Window);
  CheckEveryScreen(*TakeShots(1080, 1920));
}

}  // namespace

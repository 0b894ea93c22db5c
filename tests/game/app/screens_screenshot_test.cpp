// The first screens as a player sees them: the real executable in a window on SDL's offscreen
// driver plays a script that stops at each screen and takes a screenshot; the pictures are
// sampled where each screen's parts must be (reference units halved at 540x960, y from the top).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/image.h"

namespace fs = std::filesystem;

namespace {

// Plain data that can be returned and copied, with no cleanup of its own: whoever called TakeShots
// removes the folder. get() reports nothing when a picture is missing and leaves that to the
// caller.
struct Shots {
  fs::path dir;
  int rc = -1;
  std::optional<ax::Image> get(const std::string& name) const { return ax::readPng((dir / (name + ".png")).string()); }
};

// One windowed run through the screens.
Shots TakeShots(const std::string& size) {
  // Runs the game once at the given window size and returns when it has ended. The folder name
  // carries the size and the process id, so runs of different sizes do not share files.
  Shots s;
  s.dir = fs::temp_directory_path() / ("axeway-screens-" + size + "-" + std::to_string(::getpid()));
  fs::remove_all(s.dir);
  fs::create_directories(s.dir);
  auto shot = [&](const char* n) { return "screenshot " + (s.dir / n).string() + ".png\n"; };
  // Each picture depends on the step before it: back on the menu opens the leave prompt, cancel
  // returns to the menu, and settings, play and pause are reached from there. The loading picture
  // comes at 0.7 s, before the menu is up. The last picture and the quit line lie beyond the
  // confirm that closes the window, so a correct run does not get to them.
  std::string script = "wait 0.7\n" + shot("loading") + "wait 2.5\n" + shot("menu") + "back\nwait 0.6\n" +
                       shot("leave") + "tap UILeave.cancel\nwait 0.6\ntap UIMenu.settings\nwait 0.6\n" +
                       shot("settings") + "tap UISettings.accept\nwait 0.8\ntap UIMenu.play\nwait 1.5\n" + shot("run") +
                       "tap UIGameplay.pause\nwait 0.6\n" + shot("pause") +
                       // Home to the menu, and leave the game there: the window closes at the confirm.
                       "tap UIPause.home\nwait 2\nback\nwait 0.6\ntap UILeave.confirm\nwait 3\n" + shot("after") +
                       "quit\n";
  // The stream is a temporary that closes at the end of this statement, so the script is complete
  // on disk before the game starts.
  std::ofstream(s.dir / "script.txt") << script;
  std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + AX_AXEWAY_EXE + " --window " +
                    size + " --seconds 60 --seed 2 --data-dir " + (s.dir / "data").string() + " --script " +
                    (s.dir / "script.txt").string() + " >/dev/null 2>" + (s.dir / "err.txt").string();
  s.rc = std::system(cmd.c_str());
  return s;
}

float Lum(ax::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
bool Green(ax::Color c) { return c.g > c.r + 0.2f && c.g > c.b + 0.2f; }
bool Teal(ax::Color c) { return c.b > c.r + 0.3f && c.g > c.r + 0.3f; }
bool Orange(ax::Color c) { return c.r > 0.85f && c.g > 0.4f && c.g < 0.75f && c.b < 0.35f; }
bool Red(ax::Color c) { return c.r > 0.8f && c.g < 0.5f && c.b < 0.5f; }
// Overlaps with Orange: a colour of 0.9, 0.6, 0.2 passes both. A check that a spot has neither
// colour must therefore ask for both, as the one for the vanished menu does.
bool Gold(ax::Color c) { return c.r > 0.8f && c.g > 0.55f && c.b < 0.65f && c.r > c.b + 0.3f; }
// Blue must be below red, which keeps pure white out, though a slightly warm white can pass both
// this and White.
bool Cream(ax::Color c) { return c.r > 0.9f && c.g > 0.85f && c.b > 0.7f && c.b < c.r; }
bool Sky(ax::Color c) { return c.b > c.r + 0.2f && c.b > 0.6f; }
bool White(ax::Color c) { return c.r > 0.92f && c.g > 0.92f && c.b > 0.92f; }
// The share of a row segment's pixels that pass a test.
template <class F>
float Share(const ax::Image& img, int x0, int x1, int y, F test) {
  // Counts from x0 up to but not including x1, which must be the greater, since their difference
  // is the divisor.
  int n = 0;
  for (int x = x0; x < x1; ++x) n += test(img.pixel(x, y));
  return float(n) / float(x1 - x0);
}
std::string Rgb(ax::Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// One run of the game serves the whole suite. The tests only read its files, so they can run in
// any order or alone.
class ScreensAt540 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shots = new Shots(TakeShots("540x960")); }
  static void TearDownTestSuite() {
    fs::remove_all(shots->dir);
    delete shots;
  }
  static Shots* shots;
  // A picture of the run, or a failure.
  ax::Image get(const std::string& name) {
    // Returns a picture and so cannot use the fatal ASSERT macros, which need a void function. A
    // missing file gives an empty image instead, and each test stops when it sees a width of 0.
    auto img = shots->get(name);
    EXPECT_TRUE(img.has_value()) << name << ".png was not written";
    if (!img) return ax::Image{};
    EXPECT_EQ(img->width, 540);
    EXPECT_EQ(img->height, 960);
    return *img;
  }
};
Shots* ScreensAt540::shots = nullptr;

TEST_F(ScreensAt540, TheScriptRanThroughEveryScreenAndTheLeavePromptClosedTheWindow) {
  EXPECT_EQ(shots->rc, 0);
  // The absence of this picture is the proof that the confirm ended the game, since the script
  // asks for it 3 s later.
  EXPECT_FALSE(fs::exists(shots->dir / "after.png")) << "the run went on after the confirm";
  EXPECT_TRUE(fs::exists(shots->dir / "data" / "prefs.sqlite"));
}

TEST_F(ScreensAt540, TheLoadingScreenShowsTheSkyTheNameAndTheBar) {
  ax::Image img = get("loading");
  if (img.width == 0) return;
  EXPECT_TRUE(Sky(img.pixel(270, 20))) << Rgb(img.pixel(270, 20));
  EXPECT_TRUE(Sky(img.pixel(10, 900))) << "the sky fills the screen to its corners";
  EXPECT_GT(Share(img, 60, 480, 385, White), 0.25f) << "the white letters of the name";
  EXPECT_GT(Share(img, 60, 480, 385, [](ax::Color c) { return Lum(c) < 0.45f; }), 0.05f) << "with their outline";
  // The bar: green fill from its left end, the dark track after it (how far depends on the boot).
  EXPECT_TRUE(Green(img.pixel(95, 826))) << Rgb(img.pixel(95, 826));
  // The border between fill and track can fall anywhere, so either colour counts. Of the 350
  // pixels at least 333 must be one or the other.
  EXPECT_GT(Share(img, 95, 445, 826, [](ax::Color c) { return Green(c) || Lum(c) < 0.4f; }), 0.95f)
      << "the bar's row is fill or track";
}

TEST_F(ScreensAt540, TheMenuShowsItsBarsOverTheLiveStage) {
  ax::Image img = get("menu");
  if (img.width == 0) return;
  EXPECT_TRUE(Green(img.pixel(160, 885))) << "play " << Rgb(img.pixel(160, 885));
  EXPECT_TRUE(Orange(img.pixel(32, 851))) << "shop " << Rgb(img.pixel(32, 851));
  EXPECT_TRUE(Teal(img.pixel(415, 851))) << "houses " << Rgb(img.pixel(415, 851));
  EXPECT_TRUE(Teal(img.pixel(40, 75))) << "settings " << Rgb(img.pixel(40, 75));
  EXPECT_TRUE(Gold(img.pixel(383, 61))) << "the coin " << Rgb(img.pixel(383, 61));
  EXPECT_LT(Lum(img.pixel(190, 61)), 0.45f) << "the level pill " << Rgb(img.pixel(190, 61));
  EXPECT_GT(Share(img, 190, 300, 61, White), 0.08f) << "its white caption";
  // Between the bars the stage shows: the sandy track around the runner.
  ax::Color track = img.pixel(150, 560);
  EXPECT_TRUE(track.r > 0.9f && track.g > 0.8f && track.b < 0.8f) << "the track " << Rgb(track);
}

TEST_F(ScreensAt540, TheLeavePromptDimsTheMenuUnderItsPanel) {
  ax::Image menu = get("menu"), img = get("leave");
  if (img.width == 0 || menu.width == 0) return;
  // Compared with the menu picture at the same points instead of a fixed brightness, because the
  // stage behind differs from place to place. The points lie near the left, right and bottom
  // edges, clear of the panel: a spot of brightness 0.8 in the menu must be below 0.56 here.
  for (auto [x, y] : {std::pair{10, 480}, {530, 700}, {270, 940}})
    EXPECT_LT(Lum(img.pixel(x, y)), 0.7f * Lum(menu.pixel(x, y))) << "dimmed at " << x << ", " << y;
  EXPECT_TRUE(Cream(img.pixel(95, 470))) << "the panel " << Rgb(img.pixel(95, 470));
  EXPECT_TRUE(Red(img.pixel(200, 310))) << "the red ribbon " << Rgb(img.pixel(200, 310));
  EXPECT_TRUE(Green(img.pixel(95, 530))) << "stay " << Rgb(img.pixel(95, 530));
  EXPECT_TRUE(Red(img.pixel(295, 530))) << "quit " << Rgb(img.pixel(295, 530));
}

TEST_F(ScreensAt540, TheSettingsPanelShowsBothSwitchesOn) {
  ax::Image img = get("settings");
  if (img.width == 0) return;
  EXPECT_TRUE(Teal(img.pixel(140, 302))) << "the ribbon " << Rgb(img.pixel(140, 302));
  EXPECT_TRUE(Cream(img.pixel(95, 600))) << "the panel " << Rgb(img.pixel(95, 600));
  EXPECT_TRUE(Green(img.pixel(372, 427))) << "sound on " << Rgb(img.pixel(372, 427));
  EXPECT_TRUE(Green(img.pixel(372, 522))) << "vibration on " << Rgb(img.pixel(372, 522));
  EXPECT_TRUE(Red(img.pixel(468, 336))) << "the close button " << Rgb(img.pixel(468, 336));
}

TEST_F(ScreensAt540, TheRunShowsTheLevelTheProgressAndThePauseButton) {
  ax::Image img = get("run");
  if (img.width == 0) return;
  EXPECT_TRUE(Teal(img.pixel(470, 75))) << "pause " << Rgb(img.pixel(470, 75));
  EXPECT_LT(Lum(img.pixel(380, 126)), 0.45f) << "the rest of the track to run " << Rgb(img.pixel(380, 126));
  // The picture is taken 1.5 s into the run, so the bar is gold at its left end and still dark
  // further along.
  EXPECT_TRUE(Gold(img.pixel(98, 126))) << "the start of the progress " << Rgb(img.pixel(98, 126));
  EXPECT_LT(Lum(img.pixel(190, 61)), 0.45f) << "the level pill";
  EXPECT_FALSE(Gold(img.pixel(77, 820)) || Orange(img.pixel(77, 820))) << "the menu is gone";
}

TEST_F(ScreensAt540, ThePausePanelCoversTheStoppedRun) {
  ax::Image run = get("run"), img = get("pause");
  // Both pictures are needed, since the dimming is measured against the run as it looked just
  // before the pause.
  if (img.width == 0 || run.width == 0) return;
  EXPECT_TRUE(Orange(img.pixel(200, 167))) << "the ribbon " << Rgb(img.pixel(200, 167));
  EXPECT_TRUE(Green(img.pixel(372, 287))) << "sound on " << Rgb(img.pixel(372, 287));
  EXPECT_TRUE(Green(img.pixel(372, 457))) << "vibration on " << Rgb(img.pixel(372, 457));
  EXPECT_TRUE(Green(img.pixel(150, 555))) << "resume " << Rgb(img.pixel(150, 555));
  EXPECT_TRUE(Teal(img.pixel(150, 655))) << "home " << Rgb(img.pixel(150, 655));
  EXPECT_LT(Lum(img.pixel(20, 900)), 0.7f * Lum(run.pixel(20, 900))) << "the run is dimmed";
}

// Makes a run of its own, separate from the shared one, and removes its folder itself at the end.
TEST(ScreensAt1080, TheMenuKeepsItsLayoutAtFullSize) {
  Shots s = TakeShots("1080x1920");
  EXPECT_EQ(s.rc, 0);
  auto img = s.get("menu");
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->width, 1080);
  // The same places as at 540x960, doubled.
  EXPECT_TRUE(Green(img->pixel(320, 1770))) << Rgb(img->pixel(320, 1770));
  EXPECT_TRUE(Orange(img->pixel(154, 1640))) << Rgb(img->pixel(154, 1640));
  // The coin of the smaller menu, at 383, 61, with both coordinates doubled.
  EXPECT_TRUE(Gold(img->pixel(766, 122))) << Rgb(img->pixel(766, 122));
  auto pause = s.get("pause");
  ASSERT_TRUE(pause.has_value());
  EXPECT_TRUE(Orange(pause->pixel(400, 334))) << Rgb(pause->pixel(400, 334));
  fs::remove_all(s.dir);
}

}  // namespace

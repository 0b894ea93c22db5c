// The result screens and the ads as a player sees them: the real executable in a window on SDL's
// offscreen driver plays a script to the win screen and its rewarded video, and another through
// three lost runs to the interstitial on the third, taking screenshots; the pictures are sampled
// where each part must be (at 540x960 the reference units halved, y from the top).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/render/image.h"

namespace fs = std::filesystem;

namespace {

struct Shots {
  fs::path dir;
  int rc = -1;
  int width = 0, height = 0;
  std::optional<ax::Image> get(const std::string& name) const {
    auto img = ax::readPng((dir / (name + ".png")).string());
    EXPECT_TRUE(img.has_value()) << name << ".png was not written";
    if (img) {
      EXPECT_EQ(img->width, width);
      EXPECT_EQ(img->height, height);
    }
    return img;
  }
  ~Shots() { fs::remove_all(dir); }
};

// One windowed run of the script's lines; "shot NAME" lines become screenshots in the run's folder.
std::unique_ptr<Shots> Run(const std::string& what, int w, int h, const std::vector<std::string>& lines) {
  auto s = std::make_unique<Shots>();
  s->width = w;
  s->height = h;
  std::string size = std::to_string(w) + "x" + std::to_string(h);
  s->dir = fs::temp_directory_path() / ("axeway-results-" + what + "-" + size + "-" + std::to_string(::getpid()));
  fs::remove_all(s->dir);
  fs::create_directories(s->dir);
  std::ofstream script(s->dir / "script.txt");
  for (const std::string& l : lines)
    script << (l.rfind("shot ", 0) == 0 ? "screenshot " + (s->dir / l.substr(5)).string() + ".png" : l) << "\n";
  script << "quit\n";
  script.close();
  std::string cmd = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + AX_AXEWAY_EXE + " --window " +
                    size + " --seconds 120 --seed 2 --data-dir " + (s->dir / "data").string() + " --script " +
                    (s->dir / "script.txt").string() + " >/dev/null 2>" + (s->dir / "err.txt").string();
  s->rc = std::system(cmd.c_str());
  if (s->rc != 0) {
    // The run's own account of what went wrong, before its folder goes.
    std::ifstream err(s->dir / "err.txt");
    std::string line, tail;
    while (std::getline(err, line))
      if (line.rfind("[error]", 0) == 0 || line.rfind("axeway:", 0) == 0) tail += line + "\n";
    ADD_FAILURE() << what << " at " << size << " exited with " << s->rc << ":\n" << tail;
  }
  return s;
}

// The win screen, the video on its offer (the double and the triple offers share one spot, where the
// press lands whichever a windowed run's draws chose) 5 s in and at its end.
std::unique_ptr<Shots> WinAndVideo(int w, int h) {
  return Run("win", w, h,
             {"wait 3", "tap UIMenu.play", "wait 44", "shot win", "press 540 1104", "release", "wait 5", "shot video",
              "wait 10.4", "shot ended"});
}

// Three runs off the track; the third lose screen comes with the interstitial.
std::unique_ptr<Shots> LossesAndInterstitial(int w, int h) {
  std::vector<std::string> l = {"wait 3", "tap UIMenu.play"};
  for (int run = 1; run <= 3; ++run) {
    for (const char* step : {"wait 1.5", "drag 4000 0 2.5", "wait 2.5"}) l.push_back(step);
    if (run == 1) l.push_back("shot lose");
    if (run < 3) l.insert(l.end(), {"tap UILose.retry", "wait 2.5"});
  }
  // The ad came up with the third loss, some seconds ago: its countdown is still running.
  l.insert(l.end(), {"shot countdown", "wait 5.1", "shot interstitial"});
  return Run("lose", w, h, l);
}

float Lum(ax::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
bool Green(ax::Color c) { return c.g > c.r + 0.2f && c.g > c.b + 0.2f; }
bool Teal(ax::Color c) { return c.b > c.r + 0.3f && c.g > c.r + 0.3f; }
bool Orange(ax::Color c) { return c.r > 0.85f && c.g > 0.4f && c.g < 0.75f && c.b < 0.35f; }
bool Red(ax::Color c) { return c.r > 0.8f && c.g < 0.5f && c.b < 0.5f; }
bool Gold(ax::Color c) { return c.r > 0.8f && c.g > 0.55f && c.b < 0.65f && c.r > c.b + 0.3f; }
bool Cream(ax::Color c) { return c.r > 0.9f && c.g > 0.85f && c.b > 0.7f && c.b < c.r; }
bool Sky(ax::Color c) { return c.b > c.r + 0.2f && c.b > 0.6f; }
bool White(ax::Color c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }
bool Dark(ax::Color c) { return Lum(c) < 0.3f; }
std::string Rgb(ax::Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Samples a picture at points given for 540x960, scaled to its size.
struct Sampler {
  const ax::Image& img;
  ax::Color at(int x, int y) const { return img.pixel(x * img.width / 540, y * img.width / 540); }
  // The share of a row's pixels from x0 to x1 that pass a test.
  template <class F>
  float share(int x0, int x1, int y, F test) const {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += test(at(x, y));
    return float(n) / float(x1 - x0);
  }
  // Points measured from the bottom edge (for what is anchored there on a taller screen).
  ax::Color fromBottom(int x, int up) const {
    int k = img.width / 540;
    return img.pixel(x * k, img.height - up * k);
  }
};

#define EXPECT_AT(test, s, x, y, what) \
  EXPECT_TRUE(test(s.at(x, y))) << what << " at " << x << ", " << y << ": " << Rgb(s.at(x, y))

void CheckWin(const Shots& shots) {
  EXPECT_EQ(shots.rc, 0) << "see " << (shots.dir / "err.txt");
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

void CheckLossesAndInterstitial(const Shots& shots) {
  EXPECT_EQ(shots.rc, 0) << "see " << (shots.dir / "err.txt");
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

TEST(ResultScreensAt540, TheWinScreenWithItsOfferAndTheRewardedVideo) { CheckWin(*WinAndVideo(540, 960)); }

TEST(ResultScreensAt540, TheLoseScreenAndTheInterstitialOnTheThirdLoss) {
  CheckLossesAndInterstitial(*LossesAndInterstitial(540, 960));
}

TEST(ResultScreensAt1080, TheSameAtFullSize) {
  CheckWin(*WinAndVideo(1080, 1920));
  CheckLossesAndInterstitial(*LossesAndInterstitial(1080, 1920));
}

}  // namespace

// The shop, the progress screen and the house collection as a player sees them: the real
// executable in a window on SDL's offscreen driver plays a script from saves with coins, two houses
// built and a seventh one too, and 45 planks saved: the shop before, during and after a roulette,
// each page of the collection, then a win whose planks fill the progress bar, shot while it fills
// and once it is full, and the collection afterwards. The pictures are sampled where each part
// must be (at 540x960, y from the top).
#include <gtest/gtest.h>

#include <string>

#include "engine/prefs/pref_store.h"
#include "game/session/PrefStoreExt.h"
#include "game/session/UserData.h"
#include "tests/game/app/windowed_play.h"
#include "tests/support/platform_needs.h"

namespace {

using axtest::Lum;
using axtest::Rgb;
using axtest::Sampler;
using axtest::WindowedRun;

std::unique_ptr<WindowedRun> PlayTheScreens() {
  auto r = axtest::PrepareWindowedRun("collection", 540, 960);
  {
    ax::PrefStore store(r->data().string());
    UserData d;
    d.money = 40000;
    d.savedWood = 45;
    d.latestFill = 45;
    d.completedHouse = 3;
    d.randomHouse = 2;
    store.setString(PrefStoreExt::DATA_KEY, d.ToJson());
    for (int built : {0, 1, 6}) store.setInt(PrefStoreExt::FlagKey(PrefStoreExt::HOUSE_COLLECTED_KEY, built), 1);
    EXPECT_TRUE(store.flush());
  }
  axtest::PlayWindowed(*r,
                       {"wait until UIMenu.shop interactable",
                        "tap UIMenu.shop",
                        "wait until UIShop.buySkin interactable",
                        "wait idle",
                        "shot shop",
                        "tap UIShop.buySkin",
                        "wait 1.5",
                        "shot roulette",  // the roulette a moment in
                        "wait until UIShop.backHome interactable",
                        "wait idle",
                        "shot bought",
                        "tap UIShop.backHome",
                        "wait until UIMenu.house interactable",
                        "tap UIMenu.house",
                        "wait until UIHouseView.next interactable",
                        "wait idle",
                        "shot page0",
                        "tap UIHouseView.next",
                        "wait until UIHouseView.houseToggle[4] interactable",
                        "tap UIHouseView.houseToggle[4]",
                        "wait idle",
                        "shot page1",
                        "tap UIHouseView.next",
                        "wait until UIHouseView.houseToggle[6] interactable",
                        "tap UIHouseView.houseToggle[6]",
                        "wait idle",
                        "shot page2",
                        "tap UIHouseView.close",
                        "wait until UIMenu.play interactable",
                        "tap UIMenu.play",
                        "wait state WIN timeout 120",
                        "wait until UIWin.cont interactable",
                        "tap UIWin.cont",
                        "wait state PROGRESS_SKIN",
                        "wait 1",
                        "shot filling",  // half a second into the bar's fill
                        "wait until UIGetSkin.cont[1] interactable",
                        "wait idle",
                        "shot full",
                        "tap UIGetSkin.cont[1]",
                        "wait until UIMenu.house interactable",
                        "tap UIMenu.house",
                        "wait until UIHouseView.prev interactable",
                        "tap UIHouseView.prev",
                        "wait idle",
                        "tap UIHouseView.prev",
                        "wait until UIHouseView.houseToggle[2] interactable",
                        "tap UIHouseView.houseToggle[2]",
                        "wait idle",
                        "shot collected"},
                       "--seed 2 --ads none");
  return r;
}

// The cell backgrounds: owned, worn or built (cream), selected (pale green), locked (slate), the
// roulette's highlight (pale gold).
bool Cream(ax::Color c) { return c.r > 0.95f && c.g > 0.9f && c.b > 0.8f; }
bool Chosen(ax::Color c) { return c.g > c.r + 0.1f && c.g > c.b + 0.2f && c.g > 0.85f; }
bool Slate(ax::Color c) { return c.b > c.r + 0.08f && c.r > 0.45f && c.r < 0.7f; }
bool Highlight(ax::Color c) { return c.r > 0.9f && c.g > 0.75f && c.b < 0.65f; }
bool Teal(ax::Color c) { return c.b > c.r + 0.4f && c.g > c.r + 0.4f; }
bool Green(ax::Color c) { return c.g > c.r + 0.2f && c.g > c.b + 0.2f; }
bool Gold(ax::Color c) { return c.r > 0.85f && c.g > 0.6f && c.b < 0.4f; }
bool Sky(ax::Color c) { return c.b > c.r + 0.2f && Lum(c) > 0.8f; }
bool Dark(ax::Color c) { return Lum(c) < 0.25f; }

// The inner left edge of each shop cell, in skin order: rows of three.
ax::Color Cell(const Sampler& s, int skin) {
  // The column is the remainder by three and the row the quotient: skin 5 is column 2, row 1,
  // sampled at 364, 717.
  static constexpr int xs[3] = {60, 212, 364}, ys[2] = {563, 717};
  return s.at(xs[skin % 3], ys[skin / 3]);
}

void CheckShop(const WindowedRun& run) {
  auto shop = run.get("shop"), roulette = run.get("roulette"), bought = run.get("bought");
  if (!shop || !roulette || !bought) return;
  Sampler s{*shop};
  EXPECT_TRUE(Chosen(Cell(s, 0))) << "the worn skin's cell: " << Rgb(Cell(s, 0));
  for (int k = 1; k < 6; ++k) EXPECT_TRUE(Slate(Cell(s, k))) << "locked cell " << k << ": " << Rgb(Cell(s, k));
  EXPECT_AT(Sky, s, 140, 210, "the preview's stage");
  EXPECT_GT(s.area(220, 250, 320, 420, Dark), 0.08f) << "the runner stands on the stage";
  EXPECT_AT(Green, s, 70, 860, "the buy button");
  EXPECT_AT(Gold, s, 101, 857, "its coin");

  Sampler r{*roulette};
  EXPECT_TRUE(Cream(Cell(r, 0))) << "no cell is marked worn during the roulette: " << Rgb(Cell(r, 0));
  int lit = 0;
  for (int k = 1; k < 6; ++k) {
    ax::Color c = Cell(r, k);
    lit += Highlight(c);
    EXPECT_TRUE(Highlight(c) || Slate(c)) << "cell " << k << ": " << Rgb(c);
  }
  EXPECT_EQ(lit, 1) << "one locked cell is lit at a time";
  EXPECT_AT(Gold, r, 70, 860, "the buy button turned to its unlocking look");

  Sampler b{*bought};
  EXPECT_TRUE(Chosen(Cell(b, 3))) << "the first purchase wears skin 3: " << Rgb(Cell(b, 3));
  for (int k : {0}) EXPECT_TRUE(Cream(Cell(b, k))) << "owned cell " << k << ": " << Rgb(Cell(b, k));
  for (int k : {1, 2, 4, 5}) EXPECT_TRUE(Slate(Cell(b, k))) << "locked cell " << k << ": " << Rgb(Cell(b, k));
  EXPECT_GT(b.area(230, 180, 310, 230, Dark), 0.2f) << "the top hat on the preview";
  EXPECT_AT(Green, b, 70, 860, "the buy button again");
}

// A house cell on its page: its background and its frame, green when it is the one selected.
struct HouseCell {
  int x0;  // the cell's left edge
  // Independent of each other: a locked house can be selected too, as house 4 is on page 1.
  bool built, selected;
};

// Takes two samples from each cell, 8 pixels in from its left edge for the background and 2 pixels
// in for the frame. A cell at 107 is read at 115, 640 and at 109, 680.
void CheckCells(const Sampler& s, int page, std::initializer_list<HouseCell> cells) {
  for (const HouseCell& c : cells) {
    ax::Color fill = s.at(c.x0 + 8, 640), frame = s.at(c.x0 + 2, 680);
    std::string where = "page " + std::to_string(page) + ", the cell at " + std::to_string(c.x0) + ": ";
    // A selected locked cell may be tinted green instead of plain slate, so a slight lead of green
    // over red is accepted there, but only when it is selected.
    if (c.built) EXPECT_TRUE(c.selected ? Chosen(fill) : Cream(fill)) << where << "built, " << Rgb(fill);
    else EXPECT_TRUE(Slate(fill) || (c.selected && fill.g > fill.r + 0.03f)) << where << "locked, " << Rgb(fill);
    // Compared as equal and not just tested for green, so a green frame on an unselected cell
    // fails as well.
    EXPECT_EQ(Green(frame), c.selected) << where << "selected " << c.selected << ", frame " << Rgb(frame);
  }
}

void CheckPages(const WindowedRun& run) {
  auto p0 = run.get("page0"), p1 = run.get("page1"), p2 = run.get("page2");
  if (!p0 || !p1 || !p2) return;
  const int dots[3] = {240, 270, 300};
  auto checkDots = [&](const Sampler& s, int page) {
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(Teal(s.at(dots[k], 772)), k == page)
          << "page " << page << ", dot " << k << ": " << Rgb(s.at(dots[k], 772));
  };
  // The stage's blue sky is pale; a house's blue is deeper.
  auto blue = [](ax::Color c) { return c.b > c.r + 0.15f && Lum(c) < 0.75f; };
  auto red = [](ax::Color c) { return c.r > c.g + 0.3f && c.r > 0.45f; };

  Sampler a{*p0};
  checkDots(a, 0);
  CheckCells(a, 0, {{107, true, true}, {221, true, false}, {335, false, false}});
  EXPECT_AT(Cream, a, 60, 695, "no back arrow on the first page");
  EXPECT_AT(Teal, a, 465, 695, "the next arrow");
  EXPECT_GT(a.area(200, 300, 340, 460, blue), 0.3f) << "the townhouse turns in its blue";

  Sampler b{*p1};
  checkDots(b, 1);
  CheckCells(b, 1, {{107, false, false}, {221, false, true}, {335, false, false}});
  EXPECT_AT(Teal, b, 60, 695, "the back arrow");
  EXPECT_AT(Teal, b, 465, 695, "the next arrow");
  EXPECT_GT(b.area(200, 340, 340, 460, Dark), 0.5f) << "the unbuilt farmhouse is a silhouette";

  Sampler c{*p2};
  checkDots(c, 2);
  CheckCells(c, 2, {{164, true, true}, {278, false, false}});
  EXPECT_AT(Teal, c, 60, 695, "the back arrow");
  EXPECT_AT(Cream, c, 480, 690, "no next arrow on the last page");
  EXPECT_GT(c.area(200, 380, 330, 460, red), 0.2f) << "the pagoda turns in its red";
}

void CheckProgress(const WindowedRun& run) {
  auto filling = run.get("filling"), full = run.get("full"), collected = run.get("collected");
  if (!filling || !full || !collected) return;
  // The bar's lower half, below the counter's figures, from its left end to its right.
  Sampler f{*filling};
  float bar = f.share(148, 448, 562, Green);
  EXPECT_GT(bar, 0.7f) << "the bar is past the 45 of 70 it started from";
  EXPECT_LT(bar, 0.97f) << "and not full yet";
  EXPECT_FALSE(Gold(f.at(200, 620))) << "no celebration yet: " << Rgb(f.at(200, 620));
  auto flagRed = [](ax::Color c) { return c.r > c.g + 0.2f; };
  EXPECT_GT(f.area(255, 210, 290, 230, Dark), 0.3f) << "the tower's flag is still its silhouette";
  EXPECT_LT(f.area(255, 210, 290, 230, flagRed), 0.05f) << "and not yet red";
  EXPECT_GT(f.area(210, 250, 330, 330, [](ax::Color c) { return c.b > c.r + 0.3f; }), 0.2f)
      << "its roof below the fill line in its colours";

  Sampler u{*full};
  EXPECT_GT(u.share(148, 448, 562, Green), 0.95f) << "the bar is full";
  EXPECT_AT(Gold, u, 200, 620, "the house-built ribbon");
  EXPECT_AT(Green, u, 150, 727, "continue");
  EXPECT_GT(u.area(255, 210, 290, 230, flagRed), 0.2f) << "the tower's flag in its red";

  Sampler c{*collected};
  CheckCells(c, 0, {{107, true, false}, {221, true, false}, {335, true, true}});
  EXPECT_GT(c.area(200, 260, 340, 460, [](ax::Color p) { return p.b > p.r + 0.3f && Lum(p) < 0.75f; }), 0.03f)
      << "the tower turns in its colours";
}

// One windowed session (over a minute of play) serves the three screens.
TEST(CollectionScreensAt540, TheShopTheCollectionAndTheProgressScreen) {
  AX_NEEDS(axtest::Need::Window);
  std::unique_ptr<WindowedRun> run = PlayTheScreens();
  EXPECT_EQ(run->rc, 0);
  {
    SCOPED_TRACE("the shop before, during and after a roulette");
    CheckShop(*run);
  }
  {
    SCOPED_TRACE("each page of the collection");
    CheckPages(*run);
  }
  {
    SCOPED_TRACE("the progress screen filling and full, then the collection");
    CheckProgress(*run);
  }
}

}  // namespace

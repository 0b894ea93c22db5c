// The house progress screen: the counter and the bar on their timeline, the full bar's
// celebration and the house it adds to the collection (once, and durably), the hand-over to the
// menu, and the house collection that shows what the flags say.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/toggle.h"
#include "game/gameplay/SkinPreview.h"
#include "game/ui/HouseButton.h"
#include "game/ui/HousePreview.h"
#include "game/ui/UIGetSkin.h"
#include "game/ui/UIHouseView.h"
#include "game/ui/UIMenu.h"
#include "tests/game/ui/game_fixture.h"

namespace {

using axtest::GameTest;

class ProgressTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    boot();
    screen = ui->uiProgress.get();
    ASSERT_NE(screen, nullptr);
  }
  // Shows the screen for wood saved before the run (T) and now (P), the bar last at latest.
  void show(int T, int P, float latest) {
    gm->SetTempSavedWood(T);
    gm->SetSavedWood(P);
    gm->SetLatestFill(latest);
    ui->UIState(UISTATE::PROGRESS_SKIN, 0);
    frames(1);
    ASSERT_EQ(ui->currState, UISTATE::PROGRESS_SKIN);
  }
  // The counter's value from its text ("<sprite=12> 43/70" gives 43).
  int counter() const {
    const std::string& t = screen->percent->text;
    size_t space = t.find(' '), slash = t.find('/');
    return std::stoi(t.substr(space + 1, slash - space - 1));
  }
  bool shown(const ax::Ref<ax::GameObject>& g) const { return g && g->activeInHierarchy(); }
  bool shown(const ax::Ref<ax::Button>& b) const { return b && b->gameObject()->activeInHierarchy(); }
  UIGetSkin* screen = nullptr;
};

// The counter counts from T to P in ten steps a tenth of a second apart and always ends on P; the
// bar moves from where it stopped last time to P / N (held at full, downwards after a loss).
TEST_F(ProgressTest, TheCounterCountsToTheWoodSavedAndTheBarMovesFromWhereItStopped) {
  struct Case {
    const char* name;
    int T, P;
    float latest;
    std::vector<int> counts;  // the counter at 0.55 s, 0.65 s, ... 1.45 s, then 1.6 s
    float barEnd;
  } cases[] = {
      {"WorkedExample", 40, 75, 40, {40, 43, 47, 50, 54, 57, 61, 64, 68, 71, 75}, 1.0f},
      {"NoPlanksSaved", 50, 50, 50, {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}, 50 / 70.0f},
      {"AnOddStep", 0, 33, 0, {0, 3, 6, 9, 13, 16, 19, 23, 26, 29, 33}, 33 / 70.0f},
      {"AfterALoss", 0, 20, 60, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}, 20 / 70.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(c.T, c.P, c.latest);
    EXPECT_EQ(screen->percent->text, UIGetSkin::Counter(c.T, 70));
    EXPECT_NEAR(screen->fill->fillAmount, c.latest / 70.0f, 1e-5f) << "the bar starts where it stopped";
    EXPECT_FALSE(shown(screen->cont[0]));
    EXPECT_FALSE(shown(screen->cont[1]));
    EXPECT_TRUE(shown(screen->wood));
    seconds(0.55f);
    std::vector<int> seen;
    float barMid = screen->fill->fillAmount;
    for (int k = 0; k < 10; ++k) {
      seen.push_back(counter());
      seconds(0.1f);
    }
    seconds(0.05f);
    seen.push_back(counter());
    EXPECT_EQ(seen, c.counts);
    EXPECT_NEAR(screen->fill->fillAmount, c.barEnd, 0.02f);
    if (c.latest / 70.0f != c.barEnd) {
      bool onTheWay = (barMid - c.latest / 70.0f) * (c.barEnd - c.latest / 70.0f) >= 0;
      EXPECT_TRUE(onTheWay) << "the bar moves towards the new amount";
    }
    EXPECT_TRUE(shown(screen->cont[0]));
    EXPECT_TRUE(shown(screen->cont[1]));
    EXPECT_EQ(gm->LatestFill(), float(c.P)) << "where the bar stops";
    seconds(1);
    EXPECT_EQ(shown(screen->fullBar), c.P >= 70);
    EXPECT_EQ(gm->LatestFill(), c.P < 70 ? float(c.P) : 0.0f) << "a full bar starts again from nothing";
    // The picture of the house fills with the bar over its silhouette.
    EXPECT_NEAR(screen->skinImg[1]->fillAmount, screen->fill->fillAmount, 1e-5f);
    EXPECT_EQ(screen->skinImg[0]->sprite, screen->skinImgSilhouette[0]);
    EXPECT_EQ(screen->skinImg[1]->sprite, screen->skinImgSpr[0]);
    // Reset for the next case.
    gm->houseCollected.fill(false);
    gm->SaveHouseCollected();
    gm->SetRandomHouse(0);
  }
}

// A full bar: the flash, the celebration and the house in the collection, stored at once; the
// wood it cost comes off once. More than two houses' worth records one house and keeps the rest.
TEST_F(ProgressTest, AFullBarCelebratesAndRecordsOneHouseDurably) {
  gm->houseCollected[0] = gm->houseCollected[1] = true;
  gm->SaveHouseCollected();
  gm->SetRandomHouse(2);
  show(60, 160, 60);
  EXPECT_EQ(screen->skinImg[0]->sprite, screen->skinImgSilhouette[2]) << "the next house is the one pictured";
  seconds(1.45f);
  EXPECT_FALSE(shown(screen->cont[0]));
  EXPECT_FALSE(shown(screen->transition));
  seconds(0.15f);
  EXPECT_TRUE(shown(screen->cont[0])) << "the buttons once the count is done";
  EXPECT_TRUE(shown(screen->transition)) << "and at once the flash";
  EXPECT_FALSE(gm->houseCollected[2]) << "not yet";
  seconds(0.35f);
  EXPECT_FALSE(shown(screen->cont[0]));
  EXPECT_TRUE(shown(screen->cont[1]));
  EXPECT_TRUE(shown(screen->fullBar));
  EXPECT_TRUE(shown(screen->tadaa));
  EXPECT_FALSE(shown(screen->wood));
  EXPECT_FALSE(screen->percent->gameObject()->activeSelf());
  EXPECT_EQ(screen->background->sprite, screen->backgroundSpr[1]);
  EXPECT_TRUE(gm->houseCollected[2]);
  EXPECT_EQ(gm->RandomHouse(), 3);
  EXPECT_EQ(gm->SavedWood(), 90);
  EXPECT_EQ(gm->LatestFill(), 0.0f);
  UserData disk = storedProfile();
  EXPECT_EQ(disk.randomHouse, 3);
  EXPECT_EQ(disk.savedWood, 90);
  EXPECT_EQ(stored("SaveHouseCollected2"), "1");
  seconds(0.6f);
  EXPECT_FALSE(shown(screen->transition)) << "the flash is over";
  EXPECT_EQ(screen->skinImg[1]->sprite, screen->skinImgSpr[2]) << "the house just built stays on show";

  // Continue: the covered rebuild into the menu, and the house stays recorded once.
  tap(screen->cont[1]->gameObject());
  seconds(2);
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_EQ(gm->SavedWood(), 90);
  EXPECT_EQ(gm->RandomHouse(), 3);
  start();
  boot();
  EXPECT_TRUE(gm->houseCollected[2]);
  EXPECT_FALSE(gm->houseCollected[3]);
  EXPECT_EQ(gm->SavedWood(), 90);
}

// Continue pressed the moment it shows, before the full bar's changes: they are still made, once.
TEST_F(ProgressTest, ContinueAtOnceStillRecordsTheHouseAndTakesItsWoodOnce) {
  show(40, 75, 40);
  ASSERT_TRUE(app->world.runUntil([&] { return screen->cont[1]->gameObject()->activeInHierarchy(); }, 200));
  tap(screen->cont[1]->gameObject());
  seconds(2.5f);
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_TRUE(gm->houseCollected[0]);
  EXPECT_EQ(gm->RandomHouse(), 1);
  EXPECT_EQ(gm->SavedWood(), 5);
  EXPECT_EQ(gm->TempSavedWood(), 5) << "the next stage starts from it";
  EXPECT_EQ(storedProfile().savedWood, 5);
}

class HouseViewTest : public ProgressTest {
 protected:
  void open() {
    tap(ui->uiMenu->house->gameObject());
    frames(1);
    ASSERT_EQ(ui->currState, UISTATE::HOUSE);
    view = ui->houseView->getComponent<UIHouseView>();
    ASSERT_NE(view, nullptr);
  }
  void close() {
    tap(view->close->gameObject());
    frames(2);
    ASSERT_EQ(ui->currState, UISTATE::MENU);
  }
  HouseButton* cell(int id) { return view->houseToggle[size_t(id)]->getComponent<HouseButton>(); }
  // The house model the preview shows, and its look.
  int modelShown(bool* real) {
    SkinPreview* p = gm->skinPreviewHouse.get();
    for (size_t k = 0; k < p->skins.size(); ++k)
      if (p->skins[k]->activeSelf()) {
        HousePreview* h = p->skins[k]->getComponent<HousePreview>();
        *real = h->render->material == h->real;
        return int(k);
      }
    return -1;
  }
  void drag(float dx) {
    ax::Vec2 at = ax::UiSystem::centreOf(view->swipe->gameObject());
    ax::Input::feedPointerDown(0, at);
    frames(1);
    for (int s = 1; s <= 6; ++s) {
      ax::Input::feedPointerMove(0, at + ax::Vec2{dx * float(s) / 6.0f * ui->canvas->localScale().x, 0});
      frames(1);
    }
    ax::Input::feedPointerUp(0, at + ax::Vec2{dx * ui->canvas->localScale().x, 0});
    frames(2);
  }
  UIHouseView* view = nullptr;
};

TEST_F(HouseViewTest, LockedHousesShowTheirSilhouetteAndABuiltOneItsColoursOnceTheBarRecordsIt) {
  open();
  bool real = true;
  for (int id = 0; id < 8; ++id) {
    EXPECT_TRUE(cell(id)->locked->activeSelf()) << id;
    EXPECT_EQ(view->houseLockedImg[size_t(id)]->sprite, view->gridSpr[id == 0 ? 3 : 2]) << id;
  }
  EXPECT_EQ(modelShown(&real), 0);
  EXPECT_FALSE(real) << "a silhouette";
  EXPECT_TRUE(gm->housePreviewCamera->enabled());
  // Selecting an unbuilt house still shows its model.
  tap(view->houseToggle[2]->gameObject());
  EXPECT_EQ(modelShown(&real), 2);
  EXPECT_FALSE(real);
  EXPECT_EQ(view->houseName->text, view->names[2]);
  EXPECT_EQ(view->houseStatus->text, "Not built yet");
  EXPECT_EQ(view->houseLockedImg[2]->sprite, view->gridSpr[3]);
  EXPECT_EQ(view->houseLockedImg[0]->sprite, view->gridSpr[2]);
  close();
  EXPECT_FALSE(gm->housePreviewCamera->enabled());

  // The bar records house 2 (the next one, as the counter says): the view shows it built.
  gm->SetRandomHouse(2);
  show(40, 75, 40);
  seconds(3);
  ASSERT_TRUE(gm->houseCollected[2]);
  tap(screen->cont[1]->gameObject());
  seconds(2);
  open();
  EXPECT_FALSE(cell(2)->locked->activeSelf());
  EXPECT_TRUE(cell(0)->locked->activeSelf());
  EXPECT_EQ(modelShown(&real), 2) << "the selection is kept";
  EXPECT_TRUE(real) << "in its own colours now";
  EXPECT_EQ(view->houseImg[2]->sprite, view->gridSpr[1]);
  EXPECT_EQ(view->houseStatus->text, "Built");
}

TEST_F(HouseViewTest, PagesTurnOneAtATimeAndTheViewReopensWhereItWasClosed) {
  open();
  auto dots = [&] {
    std::vector<int> on;
    for (auto& d : view->pages) on.push_back(d->sprite == view->pagesSpr[1]);
    return on;
  };
  EXPECT_EQ(view->page, 0);
  EXPECT_FALSE(view->prev->gameObject()->activeSelf());
  EXPECT_TRUE(view->next->gameObject()->activeSelf());
  // Two quick presses: one page.
  tap(view->next->gameObject());
  tap(view->next->gameObject());
  seconds(0.6f);
  EXPECT_EQ(view->page, 1);
  EXPECT_EQ(dots(), (std::vector<int>{0, 1, 0}));
  EXPECT_TRUE(view->prev->gameObject()->activeSelf());
  EXPECT_TRUE(view->next->gameObject()->activeSelf());
  EXPECT_EQ(view->containerSkin[1]->anchoredPosition, (ax::Vec2{0, 0}));
  EXPECT_EQ(view->containerSkin[0]->offsetMin(), (ax::Vec2{-UIHouseView::PAGE_WIDTH, 0}));
  // Closed on page 1, reopened on page 1 with both arrows.
  close();
  open();
  EXPECT_EQ(view->page, 1);
  EXPECT_TRUE(view->prev->gameObject()->activeSelf());
  EXPECT_TRUE(view->next->gameObject()->activeSelf());
  // A swipe to the left turns forward to the last page, where next goes; past it nothing moves.
  drag(-300);
  seconds(0.6f);
  EXPECT_EQ(view->page, 2);
  EXPECT_FALSE(view->next->gameObject()->activeSelf());
  EXPECT_EQ(dots(), (std::vector<int>{0, 0, 1}));
  drag(-300);
  seconds(0.6f);
  EXPECT_EQ(view->page, 2);
  // A short drag is no swipe; a long one to the right goes back.
  drag(60);
  seconds(0.6f);
  EXPECT_EQ(view->page, 2);
  drag(300);
  seconds(0.6f);
  EXPECT_EQ(view->page, 1);
  tap(view->prev->gameObject());
  seconds(0.6f);
  EXPECT_EQ(view->page, 0);
  EXPECT_FALSE(view->prev->gameObject()->activeSelf());
  // The cells of a page take taps once it is in the window.
  tap(view->houseToggle[0]->gameObject());
  EXPECT_TRUE(view->houseToggle[0]->isOn);
}

// House flags beyond the counters (more houses than the finish line built, one past RandomHouse):
// the view shows what the flags say, and the next full bar adds an unbuilt house.
TEST_F(HouseViewTest, FlagsBeyondTheCountersAreShownAsTheySay) {
  UserData d;
  d.completedHouse = 1;
  d.randomHouse = 1;
  startWith(d, {{"SaveHouseCollected1", 1}, {"SaveHouseCollected5", 1}});
  boot();
  screen = ui->uiProgress.get();
  open();
  for (int id = 0; id < 8; ++id) EXPECT_EQ(cell(id)->locked->activeSelf(), id != 1 && id != 5) << id;
  close();
  show(0, 70, 0);
  EXPECT_EQ(screen->skinImg[1]->sprite, screen->skinImgSpr[0]) << "RandomHouse names a built house: the first unbuilt";
  seconds(3);
  EXPECT_TRUE(gm->houseCollected[0]);
  EXPECT_EQ(gm->RandomHouse(), 1);
}

}  // namespace

// A rewarded video's reward, with the app quit at every moment after the network grants it: in
// the very call that ends the video (before the game's success has run a frame later), once the
// success has run, while its coins fly, after they have landed. Whatever the moment, the next
// start finds the whole reward paid, once: on the win screen the multiplied payout, in the shop
// the 2500 coins.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/platform/ads.h"
#include "engine/ui/button.h"
#include "game/session/PrefStoreExt.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UIShop.h"
#include "game/ui/UIWin.h"
#include "tests/game/ui/game_fixture.h"

namespace {

enum class Where { WinScreen, Shop };
enum class Moment { AsTheVideoEnds, AfterTheSuccess, DuringTheCoinFly, AfterTheCoinFly };

struct RewardAtQuit {
  const char* name;
  Where where;
  Moment moment;
};

void PrintTo(const RewardAtQuit& c, std::ostream* os) { *os << c.name; }

class RewardAtQuitTest : public axtest::GameTest, public ::testing::WithParamInterface<RewardAtQuit> {
 protected:
  void SetUp() override {
    ax::Random::seed(21);
    GameTest::SetUp();
  }
  void launch() {
    start();
    ax::Ads::setMode(ax::AdMode::Fill);
    boot();
  }
  // Brings up the video the case is about; returns the coins it should pay on top of the balance.
  int startVideo() {
    const int before = gm->Money();
    if (GetParam().where == Where::Shop) {
      tap(ui->uiMenu->shop->gameObject());
      frames(1);
      EXPECT_EQ(ui->currState, UISTATE::SHOP);
      EXPECT_TRUE(ui->uiShop->changeBtn->isInteractable()) << "a video is ready";
      tap(ui->uiShop->changeBtn->gameObject());
      return before + UIShop::GIFT;
    }
    tap(ui->uiMenu->play->gameObject());
    gm->FinishGame(true, 0, false);
    EXPECT_TRUE(app->world.runUntil([&] { return ui->currState == UISTATE::WIN; }, 60 * 6));
    frames(1);
    UIWin* win = ui->uiWin.get();
    ax::Button* offer = win->watchAds[win->tripleAds ? 1 : 0].get();
    EXPECT_TRUE(offer->isInteractable()) << "a video is ready";
    const int plain = gm->TempMoney();
    const int m = win->tripleAds ? 3 : 2;
    tap(offer->gameObject());
    return before + plain * m;
  }
  std::pair<int, int> stored() {
    ax::PrefStore& s = ax::PrefStore::main();
    UserData d = UserData::FromJson(s.getString(PrefStoreExt::DATA_KEY)).value_or(UserData{});
    return {d.money, s.getInt(PrefStoreExt::PAYOUT_KEY, 0)};
  }
};

TEST_P(RewardAtQuitTest, TheNextStartPaysTheWholeRewardOnce) {
  launch();
  const int expected = startVideo();
  ASSERT_EQ(ax::Ads::showing(), ax::AdShowing::RewardedVideo);
  // The video plays to its end and its end card is closed: the network grants the reward now,
  // and the game hears of it at the next frame's callback step.
  ASSERT_TRUE(ax::Ads::finishShowing());
  switch (GetParam().moment) {
    case Moment::AsTheVideoEnds:
      EXPECT_EQ(ax::Ads::pendingEvents() > 0, true) << "the success has not run yet";
      break;
    case Moment::AfterTheSuccess:
      frames(1);
      break;
    case Moment::DuringTheCoinFly:
      seconds(0.75f);
      EXPECT_LT(gm->Money(), expected) << "some coins are still in the air";
      break;
    case Moment::AfterTheCoinFly:
      seconds(3);
      EXPECT_EQ(gm->Money(), expected);
      break;
  }
  // Balance and owed coins together hold the whole reward from the grant on.
  auto [money, owed] = stored();
  EXPECT_EQ(money + owed, expected) << "balance " << money << " + owed " << owed;

  app.reset();  // the app quits: no further frame
  launch();
  EXPECT_EQ(gm->Money(), expected);
  EXPECT_EQ(gm->PayoutOwed(), 0);
  EXPECT_EQ(stored(), std::make_pair(expected, 0));
  launch();
  EXPECT_EQ(gm->Money(), expected) << "paid once";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewardAtQuitTest,
    ::testing::Values(RewardAtQuit{"WinQuitAsTheVideoEnds", Where::WinScreen, Moment::AsTheVideoEnds},
                      RewardAtQuit{"WinQuitAfterTheSuccess", Where::WinScreen, Moment::AfterTheSuccess},
                      RewardAtQuit{"WinQuitDuringTheCoinFly", Where::WinScreen, Moment::DuringTheCoinFly},
                      RewardAtQuit{"WinQuitAfterTheCoinFly", Where::WinScreen, Moment::AfterTheCoinFly},
                      RewardAtQuit{"ShopQuitAsTheVideoEnds", Where::Shop, Moment::AsTheVideoEnds},
                      RewardAtQuit{"ShopQuitAfterTheSuccess", Where::Shop, Moment::AfterTheSuccess},
                      RewardAtQuit{"ShopQuitDuringTheCoinFly", Where::Shop, Moment::DuringTheCoinFly},
                      RewardAtQuit{"ShopQuitAfterTheCoinFly", Where::Shop, Moment::AfterTheCoinFly}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

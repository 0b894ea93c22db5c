// The win and lose screens as a player meets them, headless on the real game: the payout and its
// coin fly, the video offer on the local ad network in each of its modes, the hand-overs, the
// interstitials between finished runs, and the app sent to the background.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/platform/ads.h"
#include "engine/platform/haptics.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/services/AdsManager.h"
#include "game/session/PrefStoreExt.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UILose.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UIPause.h"
#include "game/ui/UIWin.h"
#include "tests/game/ui/game_fixture.h"

namespace {

using axtest::GameTest;
using Events = std::vector<std::pair<std::string, std::string>>;

// Ends runs on demand and checks what the result screens pay, save and lead to. A test calls
// launch first, to boot the game in a chosen ad mode, then finish, which goes through
// GameManager's own finish and waits for the win or lose screen. A tap on continue, retry or the
// video offer then starts the payout, and settle gives the coins time to land. Results are read
// from the live game and, through stored, from the preference store, so a payout that is shown but
// not saved fails too. A second launch within a test continues on the same saves.
class ResultTest : public GameTest {
 protected:
  void SetUp() override {
    // Seeded ahead of the base set-up, so that draws made from ax::Random during it already follow
    // the fixed sequence.
    ax::Random::seed(21);
    GameTest::SetUp();
  }
  // Starts the app (again) on the same saves with the ad network in a mode, and boots it.
  void launch(ax::AdMode mode = ax::AdMode::Fill) {
    start();
    // Set between start and boot because the boot already asks for ads: a mode set later would
    // miss those first requests.
    ax::Ads::setMode(mode);
    boot();
  }
  void play() {
    tap(ui->uiMenu->play->gameObject());
    // A fatal assertion in a void helper returns from the helper only; the calling test carries on
    // with its next line.
    ASSERT_EQ(ui->currState, UISTATE::INGAME);
  }
  // A run (from the menu, or the one under way) that ends at once as a win or a loss, through the
  // real finish sequence.
  void finish(bool won) {
    // After a retry the next run is already in play, so the menu's button is pressed only when the
    // menu is up.
    if (ui->currState == UISTATE::MENU) play();
    gm->FinishGame(won, 0, false);
    UISTATE want = won ? UISTATE::WIN : UISTATE::LOSE;
    ASSERT_TRUE(app->world.runUntil([&] { return ui->currState == want; }, 60 * 6));
    frames(1);  // the screen takes its first frame: its buttons are bound
  }
  UIWin* win() { return ui->uiWin.get(); }
  UILose* lose() { return ui->uiLose.get(); }
  // The offer on display, or null when neither button is active in the hierarchy. The tests that
  // expect one assert that it isn't null before using it or go on to press it directly.
  ax::Button* offer() {
    for (auto& b : win()->watchAds)
      if (b->gameObject()->activeInHierarchy()) return b.get();
    return nullptr;
  }
  // Runs until the coins have landed and the screen has handed over.
  void settle(float s = 2.5f) { seconds(s); }
  // What the store holds: the balance, and the coins owed.
  std::pair<int, int> stored() {
    ax::PrefStore& s = ax::PrefStore::main();
    // A profile that does not parse reads as a default UserData, and an absent payout key as 0, so
    // a caller sees a wrong number and not a crash.
    UserData d = UserData::FromJson(s.getString(PrefStoreExt::DATA_KEY)).value_or(UserData{});
    return {d.money, s.getInt(PrefStoreExt::PAYOUT_KEY, 0)};
  }
};

TEST_F(ResultTest, APlainWinFromAFreshProfilePaysItsPayoutCoinByCoinAndHandsOverToTheProgressScreen) {
  launch();
  finish(true);
  const int payout = gm->TempMoney();
  // The plain payout lies in 200 to 499. It is drawn, so the checks below are built from the value
  // read here and not from a constant.
  ASSERT_GE(payout, 200);
  ASSERT_LT(payout, 500);
  EXPECT_EQ(screensUp(), std::vector<std::string>{"Win"});
  EXPECT_EQ(win()->reward->text, "<sprite=14> +" + std::to_string(payout));
  EXPECT_EQ(win()->playerCoin->text, "100");
  EXPECT_EQ(win()->title->text, "LEVEL 1 COMPLETE!");
  ASSERT_NE(offer(), nullptr);
  // Compares the buttons' own flags: they must differ, so both on and both off fail alike.
  EXPECT_NE(win()->watchAds[0]->gameObject()->activeSelf(), win()->watchAds[1]->gameObject()->activeSelf())
      << "exactly one offer";
  EXPECT_TRUE(offer()->isInteractable()) << "a video was ready";
  EXPECT_FALSE(win()->noVideo->activeSelf());
  EXPECT_EQ(stored(), std::make_pair(100, payout)) << "the payout is owed since the finish line";
  back();
  EXPECT_EQ(ui->currState, UISTATE::WIN) << "the back key does nothing here";

  // Read before the press, so that the press's own pulse counts towards the seven expected below.
  uint64_t pulses = ax::Haptics::pulseCount();
  tap(win()->cont->gameObject());
  EXPECT_TRUE(ui->Blocked()) << "the coin fly holds the blocker";
  EXPECT_EQ(win()->reward->text, "<sprite=14> " + std::to_string(payout));
  // One coin's share, by integer division: a payout of 250 gives 41, and six of those make only
  // 246. The check of the final balance, 350 in that case, is what proves the remainder is paid
  // too.
  EXPECT_EQ(win()->temp, payout / 6);
  EXPECT_EQ(win()->tempTotalCoin, 100 + payout);
  settle();
  EXPECT_EQ(gm->Money(), 100 + payout);
  EXPECT_EQ(win()->playerCoin->text, std::to_string(100 + payout));
  EXPECT_EQ(stored(), std::make_pair(100 + payout, 0));
  EXPECT_EQ(ax::Haptics::pulseCount(), pulses + 7) << "the press and six landings";
  EXPECT_EQ(ui->currState, UISTATE::PROGRESS_SKIN);
  EXPECT_FALSE(ui->win->activeSelf());
  EXPECT_EQ(gm->Level(), 2);
  // The event carries the level that was won, though Level() has moved on to 2 by now.
  EXPECT_EQ(events().back(), (std::pair<std::string, std::string>{"level_end", "1"}));

  // Saved: a new start of the app finds the balance, and nothing owed.
  launch();
  EXPECT_EQ(gm->Money(), 100 + payout);
  EXPECT_EQ(gm->PayoutOwed(), 0);
}

TEST_F(ResultTest, AVideoDoublesOrTriplesThePayoutAndItsExtraIsOwedBeforeACoinFlies) {
  launch();
  finish(true);
  // The multiplier is read from the screen after it has come up, since the double or triple is
  // drawn then. With a payout of 250 and the triple, 750 is owed, the target balance is 850 and
  // each coin carries 125.
  const int payout = gm->TempMoney(), m = win()->tripleAds ? 3 : 2;
  ASSERT_NE(offer(), nullptr);
  EXPECT_EQ(offer() == win()->watchAds[1].get(), win()->tripleAds);
  tap(offer()->gameObject());
  // The event reports the plain payout, not the multiplied one.
  EXPECT_EQ(events().back(), (std::pair<std::string, std::string>{"WatchAdsRewarded", std::to_string(payout)}));
  ASSERT_EQ(ax::Ads::showing(), ax::AdShowing::RewardedVideo);
  EXPECT_FALSE(ui->Blocked()) << "nothing of the screen is blocked while the video plays";
  seconds(3);
  EXPECT_EQ(gm->Money(), 100) << "nothing is paid while the video plays";
  ASSERT_TRUE(ax::Ads::finishShowing());
  frames(1);  // the reward arrives
  // Checked before settle: the balance is still 100 while the store already owes the full amount,
  // so a kill during the coin fly cannot lose the extra.
  EXPECT_EQ(stored(), std::make_pair(100, payout * m)) << "the whole multiplied payout is owed, saved";
  EXPECT_EQ(win()->reward->text, "<sprite=14> " + std::to_string(payout * m));
  EXPECT_EQ(win()->tempTotalCoin, 100 + payout * m);
  EXPECT_EQ(win()->temp, payout * m / 6);
  settle();
  EXPECT_EQ(gm->Money(), 100 + payout * m);
  EXPECT_EQ(stored(), std::make_pair(100 + payout * m, 0));
  EXPECT_EQ(ui->currState, UISTATE::PROGRESS_SKIN);
  EXPECT_EQ(ax::Ads::counts().rewardsGranted, 1);
}

TEST_F(ResultTest, AVideoClosedEarlyOrSkippedPaysNothingAndLeavesTheScreenAsItWas) {
  for (ax::AdMode mode : {ax::AdMode::Fill, ax::AdMode::Skip}) {
    SCOPED_TRACE(ax::Ads::modeName(mode));
    launch(mode);
    // Read on every pass, because the second launch starts from the balance that the first pass's
    // payout left.
    const int money = gm->Money();
    finish(true);
    const int payout = gm->TempMoney();
    tap(offer()->gameObject());
    ASSERT_EQ(ax::Ads::showing(), ax::AdShowing::RewardedVideo);
    seconds(1);
    // In Fill mode the video would otherwise play on, so the test closes it; in Skip mode it goes
    // away without help.
    if (mode == ax::AdMode::Fill) ax::Ads::closeShowing();
    seconds(2);  // Skip mode: the viewer has closed it by now
    EXPECT_EQ(ax::Ads::showing(), ax::AdShowing::Nothing);
    EXPECT_EQ(ax::Ads::counts().rewardsGranted, 0);
    EXPECT_EQ(gm->Money(), money);
    EXPECT_EQ(ui->currState, UISTATE::WIN);
    EXPECT_FALSE(ui->Blocked());
    EXPECT_EQ(win()->reward->text, "<sprite=14> +" + std::to_string(payout)) << "unchanged";
    // The plain payout is still there to take.
    tap(win()->cont->gameObject());
    settle();
    EXPECT_EQ(gm->Money(), money + payout);
    EXPECT_EQ(gm->PayoutOwed(), 0);
  }
}

TEST_F(ResultTest, AVideoThatFailsToShowPaysThePlainPayoutAndLeaves) {
  launch(ax::AdMode::Fail);
  finish(true);
  const int payout = gm->TempMoney();
  ASSERT_TRUE(offer()->isInteractable()) << "a video loads in this mode, and fails only as it shows";
  tap(offer()->gameObject());
  EXPECT_EQ(ax::Ads::showing(), ax::AdShowing::Nothing);
  // The blocker is the sign that the coin fly has begun, with no tap on continue.
  EXPECT_TRUE(ui->Blocked()) << "the failure paid at once";
  settle();
  EXPECT_EQ(gm->Money(), 100 + payout);
  EXPECT_EQ(ui->currState, UISTATE::PROGRESS_SKIN);
}

TEST_F(ResultTest, WithoutAVideoTheOfferShowsButCannotBeTaken) {
  launch(ax::AdMode::None);
  finish(true);
  ax::Button* b = offer();
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->isInteractable());
  EXPECT_TRUE(win()->noVideo->activeSelf());
  // A non-empty answer means that something stops a tap on the button; the press below then shows
  // that it starts neither a video nor a payout.
  EXPECT_NE(ax::ScriptRunner::tapBlocker(app->world, b->gameObject()), "");
  tap(b->gameObject(), false);
  EXPECT_EQ(ax::Ads::counts().rewardedShown, 0);
  EXPECT_FALSE(ui->Blocked());
  EXPECT_EQ(gm->Money(), 100);
}

TEST_F(ResultTest, TheOfferIsTheDoubleOrTheTripleAboutHalfTheTimeEachNeverBoth) {
  launch();
  finish(true);
  int triple = 0;
  const int kShowings = 200;
  for (int i = 0; i < kShowings; ++i) {
    // Each call draws the offer again, which saves playing 200 runs to their end.
    win()->EnableUI();
    bool a = win()->watchAds[0]->gameObject()->activeSelf(), c = win()->watchAds[1]->gameObject()->activeSelf();
    ASSERT_NE(a, c);
    ASSERT_EQ(c, win()->tripleAds);
    triple += c;
  }
  // The bounds are strict: 71 to 129 triples out of 200 pass. An even draw averages 100 with a
  // standard deviation of about 7, so the limits lie more than four deviations away.
  EXPECT_GT(triple, kShowings * 35 / 100);
  EXPECT_LT(triple, kShowings * 65 / 100);
}

TEST_F(ResultTest, AWinWithEveryHouseBuiltGoesThroughTheCoverToTheMenu) {
  launch();
  // Set before the finish because it changes where the screen hands over: to the menu here, to the
  // progress screen in the plain win above.
  gm->houseCollected.fill(true);
  finish(true);
  const int payout = gm->TempMoney();
  tap(win()->cont->gameObject());
  bool covered = false;
  for (int f = 0; f < 60 * 4; ++f) {
    frames(1);
    // Latched frame by frame, since the cover is down again by the end and a single look there
    // would miss it.
    covered = covered || ui->transition->activeSelf();
  }
  EXPECT_TRUE(covered);
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_EQ(screensUp(), std::vector<std::string>{"MainMenu"});
  EXPECT_EQ(gm->Money(), 100 + payout);
  EXPECT_EQ(ui->uiMenu->level->text, "2") << "the stage of the level after the one won";
}

TEST_F(ResultTest, RetryPaysTheConsolationAndGoesStraightIntoARunOfTheSameLevel) {
  launch();
  finish(false);
  EXPECT_EQ(screensUp(), std::vector<std::string>{"Lose"});
  EXPECT_EQ(lose()->reward->text, "<sprite=14> +50");
  EXPECT_EQ(lose()->playerCoin->text, "100");
  EXPECT_EQ(lose()->title->text, "LEVEL 1 FAILED");
  back();
  EXPECT_EQ(ui->currState, UISTATE::LOSE) << "the back key does nothing here";
  tap(lose()->retry->gameObject());
  EXPECT_EQ(lose()->reward->text, "<sprite=14> 50");
  bool menuSeen = false;
  // Stops at the first frame in play, so every state on the way from retry to the run is sampled
  // for the menu.
  for (int f = 0; f < 60 * 4 && !gm->IsGameplay(); ++f) {
    frames(1);
    menuSeen = menuSeen || ui->currState == UISTATE::MENU;
  }
  EXPECT_FALSE(menuSeen) << "never through the menu";
  EXPECT_TRUE(gm->IsGameplay());
  EXPECT_EQ(ui->currState, UISTATE::INGAME);
  EXPECT_EQ(gm->Level(), 1) << "a loss never advances the level";
  EXPECT_EQ(gm->Money(), 150);
  EXPECT_EQ(stored(), std::make_pair(150, 0));
  // The whole log is compared, so a duplicate or an additional event fails as well.
  EXPECT_EQ(events(), (Events{{"level_start", "1"}, {"level_fail", "1"}, {"level_start", "1"}}));
  seconds(1);
  EXPECT_GT(gm->Player()->position().z, 1) << "the runner is off";

  // Home, from a second loss: the same payout, then the menu.
  gm->FinishGame(false, 0, false);
  ASSERT_TRUE(app->world.runUntil([&] { return ui->currState == UISTATE::LOSE; }, 60 * 2));
  frames(1);
  tap(lose()->cont->gameObject());
  seconds(3);
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  // Two consolations of 50 on top of the starting 100.
  EXPECT_EQ(gm->Money(), 200);
}

TEST_F(ResultTest, AnInterstitialComesOnTheThirdFinishScreenAndNotBefore) {
  launch();
  seconds(1.6f);
  ASSERT_TRUE(ax::Ads::isInterstitialReady()) << "the boot asked for the first one";
  // Losses are used because retry leads straight into the next run, without a trip through the
  // menu between finishes.
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("finish " + std::to_string(run));
    finish(false);
    EXPECT_EQ(ax::Ads::counts().interstitialsShown, run == 3 ? 1 : 0);
    if (run == 3) {
      EXPECT_EQ(ax::Ads::showing(), ax::AdShowing::Interstitial);
      // It covers the lose screen: its buttons cannot be reached until it is closed.
      EXPECT_NE(ax::ScriptRunner::tapBlocker(app->world, lose()->retry->gameObject()), "");
      // The extra tenth of a second takes the wait past the close countdown before the close
      // button is pressed.
      seconds(ax::Ads::kCloseCountdown + 0.1f);
      tap(element("Ad/Close"));
      EXPECT_EQ(ax::Ads::showing(), ax::AdShowing::Nothing);
    }
    tap(lose()->retry->gameObject());
    // The next finish needs a run in play, so the loop waits here for the retry to get there.
    ASSERT_TRUE(app->world.runUntil([&] { return gm->IsGameplay(); }, 60 * 4));
  }
}

TEST_F(ResultTest, WithNoFillOnTheThirdFinishTheInterstitialComesOnTheFirstLaterOneThatFindsOneReady) {
  launch(ax::AdMode::None);
  // Interstitials shown so far, indexed by run - 1. Runs 1 to 3 find no fill. The network fills
  // again just before run 4, but none is ready by that finish, so the count stays 0; run 5 shows
  // the one that was due since the third.
  const int shownAfter[] = {0, 0, 0, 0, 1};
  for (int run = 1; run <= 5; ++run) {
    SCOPED_TRACE("finish " + std::to_string(run));
    if (run == 4) ax::Ads::setMode(ax::AdMode::Fill);  // the network fills again
    finish(false);
    EXPECT_EQ(ax::Ads::counts().interstitialsShown, shownAfter[run - 1]);
    // Closed at once, or the interstitial would cover the retry button pressed next.
    if (ax::Ads::showing() != ax::AdShowing::Nothing) ax::Ads::finishShowing();
    tap(lose()->retry->gameObject());
    ASSERT_TRUE(app->world.runUntil([&] { return gm->IsGameplay(); }, 60 * 4));
  }
}

TEST_F(ResultTest, TheAppInTheBackgroundStopsTheGameAndAPausedRunStaysPausedWhenItComesBack) {
  launch();
  // On the menu: hidden stops the time, shown starts it again.
  ax::Input::feedHidden(true);
  frames(1);
  EXPECT_EQ(ax::Time::timeScale(), 0.0f);
  ax::Input::feedHidden(false);
  frames(1);
  EXPECT_EQ(ax::Time::timeScale(), 1.0f);

  // In a run: minimised, the pause panel comes up; restored, the run stays stopped behind it.
  play();
  seconds(1);
  ax::Input::feedHidden(true);
  frames(3);
  ASSERT_EQ(ui->currState, UISTATE::PAUSE);
  EXPECT_EQ(ax::Time::timeScale(), 0.0f);
  // Taken once the game has stopped, so the position must match exactly after the two seconds
  // below.
  float z = gm->Player()->position().z;
  ax::Input::feedHidden(false);
  frames(1);
  EXPECT_EQ(ax::Time::timeScale(), 0.0f) << "the runner must not run behind the panel";
  seconds(2);
  EXPECT_EQ(gm->Player()->position().z, z);
  EXPECT_TRUE(ui->pause->activeSelf());
  // The player resumes: 3, 2, 1 and the run goes on.
  tap(ui->uiPause->resume->gameObject());
  // Longer than the countdown's 3.5 seconds: half a second's wait, then one second for each
  // number.
  seconds(4);
  EXPECT_EQ(ax::Time::timeScale(), 1.0f);
  seconds(0.5f);
  EXPECT_GT(gm->Player()->position().z, z);
}

}  // namespace

// A purchase killed at any moment: the game boots in a child process on a profile with coins,
// opens the shop and presses buy, and is killed with SIGKILL at moments spread from just before
// the press to after the unlock. The store must hold the purchase either not at all (the coins,
// the count, the flag and the skin worn as they were) or whole, never a part of it. The shop's
// video is killed the same way from its grant to its last coin: its 2500 coins are never lost
// and never paid twice.
#include <gtest/gtest.h>

#include <random>

#include "engine/input/input.h"
#include "engine/platform/ads.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"
#include "game/session/GameManager.h"
#include "game/session/PrefStoreExt.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIShop.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/game_in_child.h"
#include "tests/support/lockstep_child.h"
#include "tests/support/platform_needs.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kStartMoney = 30000;
const char* const kBuyRole = "buy-a-skin";
const char* const kVideoRole = "watch-the-shop-video";

struct Report {
  int32_t frame = 0;
  int32_t pressed = 0;  // the buy press went in
  int32_t unlocked = 0;
  int32_t done = 0;
};

// The child: boots, opens the shop once the menu is up, presses buy on its button, and plays on
// for a second after the unlock.
int buyASkin(const std::vector<std::string>& args, int out, int in) {
  if (args.size() != 1) return 2;
  return axtest::playGameInChild(args[0], {.seed = 3, .touchScreen = true}, [&](ax::World& world) {
    long openAt = -1, pressAt = -1, unlockAt = -1;
    return axtest::reportEachFrame<Report>(out, in, 60 * 30, [&](long f, Report& r) {
      UIManager* ui = UIManager::Instance().get();
      UIShop* shop = ui->uiShop.get();
      if (openAt < 0 && ui->isFinishLoading) {
        ui->UIState(UISTATE::SHOP, 0);
        openAt = f;
      }
      if (shop && openAt > 0 && f == openAt + 20)
        ax::Input::feedPointerDown(0, ax::UiSystem::centreOf(shop->buySkin->gameObject()));
      if (shop && openAt > 0 && f == openAt + 21) {
        ax::Input::feedPointerUp(0, ax::UiSystem::centreOf(shop->buySkin->gameObject()));
        pressAt = f;
      }
      world.frame(kFrame);
      auto gm = GameManager::Instance();
      r.pressed = pressAt > 0 && shop && (shop->Purchasing() || gm->TotalSkin() > 0);
      if (!r.unlocked && gm->TotalSkin() > 0) {
        r.unlocked = 1;
        unlockAt = f;
      }
      r.done = unlockAt > 0 && f > unlockAt + 60;
    });
  });
}

const bool registered = axtest::registerChildRole(kBuyRole, buyASkin);

// The child for the video: boots with a filling ad network, opens the shop once a video is ready,
// presses the video button, plays the video to its end and lets the six coins land.
struct VideoReport {
  int32_t frame = 0;
  int32_t granted = 0;  // the gift is owed
  int32_t coins = 0;    // coins landed so far
  int32_t done = 0;
};

int watchTheShopVideo(const std::vector<std::string>& args, int out, int in) {
  if (args.size() != 1) return 2;
  return axtest::playGameInChild(args[0], {.seed = 3, .touchScreen = true}, [&](ax::World& world) {
    ax::Ads::setMode(ax::AdMode::Fill);
    long openAt = -1, pressAt = -1, lastAt = -1;
    int start = -1;
    return axtest::reportEachFrame<VideoReport>(out, in, 60 * 60, [&](long f, VideoReport& r) {
      UIManager* ui = UIManager::Instance().get();
      UIShop* shop = ui->uiShop.get();
      auto gm = GameManager::Instance();
      if (openAt < 0 && ui->isFinishLoading && ax::Ads::isRewardedVideoAvailable()) {
        ui->UIState(UISTATE::SHOP, 0);
        openAt = f;
        start = gm->Money();
      }
      if (shop && openAt > 0 && f == openAt + 20)
        ax::Input::feedPointerDown(0, ax::UiSystem::centreOf(shop->changeBtn->gameObject()));
      if (shop && openAt > 0 && f == openAt + 21) {
        ax::Input::feedPointerUp(0, ax::UiSystem::centreOf(shop->changeBtn->gameObject()));
        pressAt = f;
      }
      if (pressAt > 0 && f == pressAt + 30 && !ax::Ads::finishShowing()) return false;  // no video was up
      world.frame(kFrame);
      r.granted = r.granted || gm->PayoutOwed() > 0;
      int landed = 0;
      for (int paid = gm->Money() - start, k = 1; k <= 6; ++k)
        if (paid >= (k < 6 ? 416 * k : 2500)) landed = k;
      r.coins = start >= 0 ? landed : 0;
      if (r.coins == 6 && lastAt < 0) lastAt = f;
      r.done = lastAt > 0 && f > lastAt + 30;
      return true;
    });
  });
}

const bool registeredVideo = axtest::registerChildRole(kVideoRole, watchTheShopVideo);

void writeStart(const std::string& dir) {
  UserData d;
  d.money = kStartMoney;
  axtest::writeStartProfile(dir, d);
}

// Runs the buying child to its end (frame 0) or kills it at the moment; notes the frames of the
// press and of the unlock.
axtest::LockstepRun<Report> runChild(const std::string& dir, axtest::KillMoment at, long* pressAt = nullptr,
                                     long* unlockAt = nullptr) {
  return axtest::runLockstep<Report>(kBuyRole, {dir}, at, [&](const Report& r, const Report& last) {
    if (pressAt && r.pressed && !last.pressed) *pressAt = r.frame;
    if (unlockAt && r.unlocked && !last.unlocked) *unlockAt = r.frame;
  });
}

// The same for the video child; notes the frames of the grant and of the last coin.
axtest::LockstepRun<VideoReport> runVideoChild(const std::string& dir, axtest::KillMoment at, long* grantAt = nullptr,
                                               long* lastCoinAt = nullptr) {
  return axtest::runLockstep<VideoReport>(kVideoRole, {dir}, at, [&](const VideoReport& r, const VideoReport& last) {
    if (grantAt && r.granted && !last.granted) *grantAt = r.frame;
    if (lastCoinAt && r.coins == 6 && last.coins < 6) *lastCoinAt = r.frame;
  });
}

// Boots the game on the folder as the executable does: the balance it then plays with, nothing
// left owed.
int bootBalance(const std::string& dir) {
  axtest::Booted b = axtest::bootGame(dir);
  EXPECT_EQ(b.owed, 0);
  return b.money;
}

}  // namespace

TEST(ShopPurchaseKill, AKilledPurchaseIsStoredWholeOrNotAtAll) {
  AX_NEEDS(axtest::Need::ChildProcesses);
  axtest::TempDir whole;
  writeStart(whole.str());
  long pressAt = 0, unlockAt = 0;
  const auto learned = runChild(whole.str(), {}, &pressAt, &unlockAt);
  const Report& end = learned.last;
  ASSERT_TRUE(end.done) << "the reference run never unlocked a skin";
  ASSERT_GT(pressAt, 0);
  ASSERT_GT(unlockAt, pressAt + 60 * 4) << "a roulette of four seconds or more";
  const axtest::Stored bought = axtest::readStored(whole.str());
  ASSERT_EQ(bought.profile.totalSkin, 1);
  ASSERT_EQ(bought.profile.money, kStartMoney - 4000);
  ASSERT_EQ(bought.profile.skinUsed, 3) << "the first purchase unlocks skin 3";
  ASSERT_EQ(bought.skins[3], 1);

  std::mt19937 rng(20240612);
  const int kKills = 16;
  int before = 0, after = 0, inFrame = 0;
  // From just before the press through the roulette to just after the unlock, and inside its save.
  for (const axtest::KillMoment& at : axtest::killMoments(learned, pressAt - 3, unlockAt + 3, kKills, rng)) {
    SCOPED_TRACE(at.name());
    axtest::TempDir dir;
    writeStart(dir.str());
    const auto run = runChild(dir.str(), at);
    ASSERT_TRUE(run.killed);
    inFrame += run.inFrame;
    const Report& seen = run.last;
    const axtest::Stored s = axtest::readStored(dir.str());
    if (s.profile.totalSkin == 0) {
      EXPECT_FALSE(seen.unlocked) << "an unlock reported done was lost";
      EXPECT_EQ(s.profile.money, kStartMoney);
      EXPECT_EQ(s.profile.skinUsed, 0);
      for (int i = 1; i < PrefStoreExt::SKIN_COUNT; ++i) EXPECT_EQ(s.skins[i], 0) << i;
      ++before;
    } else {
      EXPECT_EQ(s.profile.totalSkin, 1);
      EXPECT_EQ(s.profile.money, kStartMoney - 4000);
      EXPECT_EQ(s.profile.skinUsed, 3);
      EXPECT_EQ(s.skins[3], 1);
      for (int i : {1, 2, 4, 5}) EXPECT_EQ(s.skins[i], 0) << i;
      ++after;
    }
  }
  EXPECT_GE(before, kKills / 2) << "too few kills landed during the roulette";
  EXPECT_GE(after, 1) << "no kill landed after the unlock";
  RecordProperty("killsInsideAFrame", inFrame);
}

// The video's 2500 coins killed at any moment from the grant to the last coin: the store always
// holds the gift whole, as balance plus coins owed, and a start pays what is owed once.
TEST(ShopVideoKill, TheVideosGiftIsPaidOnceWhereverTheAppIsKilled) {
  AX_NEEDS(axtest::Need::ChildProcesses);
  axtest::TempDir whole;
  writeStart(whole.str());
  long grantAt = 0, lastCoinAt = 0;
  const auto learned = runVideoChild(whole.str(), {}, &grantAt, &lastCoinAt);
  const VideoReport& end = learned.last;
  ASSERT_TRUE(end.done) << "the reference run never paid the video";
  ASSERT_GT(grantAt, 0);
  ASSERT_GT(lastCoinAt, grantAt + 30) << "the coins fly for a while";
  const axtest::Stored paid = axtest::readStored(whole.str());
  ASSERT_EQ(paid.profile.money, kStartMoney + 2500);
  ASSERT_EQ(paid.owed, 0);

  std::mt19937 rng(20240614);
  const int kKills = 12;
  int midFlight = 0, inFrame = 0;
  for (const axtest::KillMoment& at : axtest::killMoments(learned, grantAt - 2, lastCoinAt + 2, kKills, rng)) {
    SCOPED_TRACE(at.name());
    axtest::TempDir dir;
    writeStart(dir.str());
    const auto run = runVideoChild(dir.str(), at);
    ASSERT_TRUE(run.killed);
    inFrame += run.inFrame;
    const VideoReport& seen = run.last;
    const axtest::Stored s = axtest::readStored(dir.str());
    const int held = s.profile.money + s.owed;
    if (held == kStartMoney) {
      EXPECT_FALSE(seen.granted) << "a granted gift was lost";
    } else {
      EXPECT_EQ(held, kStartMoney + 2500) << "the gift whole, as balance " << s.profile.money << " and owed " << s.owed;
      midFlight += s.owed > 0 && s.owed < 2500;
    }
    int first = bootBalance(dir.str());
    EXPECT_EQ(first, held) << "the start pays what is owed";
    EXPECT_EQ(bootBalance(dir.str()), first) << "and only once";
  }
  EXPECT_GE(midFlight, 2) << "too few kills landed while the coins flew";
  RecordProperty("killsInsideAFrame", inFrame);
}

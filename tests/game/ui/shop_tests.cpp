// The skin shop as a player uses it: prices and the not-enough-coins mark, the roulette and what
// each purchase unlocks, charges and equips, sold out, equipping an owned skin by its cell, and
// profiles whose flags and counters disagree.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/random.h"
#include "engine/platform/ads.h"
#include "engine/platform/haptics.h"
#include "engine/render/camera.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/toggle.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/gameplay/SkinPreview.h"
#include "game/session/LevelController.h"
#include "game/ui/SkinButton.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UIShop.h"
#include "tests/game/ui/game_fixture.h"

namespace {

using axtest::GameTest;

std::string Coins(int n) { return "<sprite=14> " + std::to_string(n); }

class ShopTest : public GameTest {
 protected:
  // Starts on a profile with these coins and skins bought (the flags) and counted (TotalSkin).
  void startShop(int money, std::vector<int> bought, int counted = -1) {
    UserData d;
    d.money = money;
    d.totalSkin = counted >= 0 ? counted : static_cast<int>(bought.size());
    std::vector<std::pair<std::string, int>> keys;
    for (int k : bought) keys.push_back({PrefStoreExt::FlagKey(PrefStoreExt::SKIN_BOUGHT_KEY, k), 1});
    startWith(d, keys);
    boot();
    shop = ui->uiShop.get();
    ASSERT_NE(shop, nullptr);
  }
  void openShop() {
    tap(ui->uiMenu->shop->gameObject());
    frames(1);
    ASSERT_EQ(ui->currState, UISTATE::SHOP);
  }
  bool shown(const ax::Ref<ax::GameObject>& g) const { return g && g->activeInHierarchy(); }
  // Presses buy and plays the purchase out; the skin unlocked, or -1.
  int buy() {
    std::array<bool, 6> before = gm->skinBought;
    tap(shop->buySkin->gameObject(), false);
    if (!shop->Purchasing()) return -1;
    EXPECT_TRUE(world().runUntil([&] { return !shop->Purchasing(); }, 60 * 8));
    frames(1);
    for (int k = 0; k < 6; ++k)
      if (gm->skinBought[size_t(k)] != before[size_t(k)]) return k;
    return -1;
  }
  ax::World& world() { return app->world; }
  // The skin the runner of the loaded stage wears (0: none of the five).
  int runnerSkin() {
    PlayerMovement* p = gm->LevelController()->playerMovement();
    for (size_t k = 0; k < p->skins.size(); ++k)
      if (p->skins[k]->activeSelf()) return int(k) + 1;
    return 0;
  }
  int previewSkin() {
    SkinPreview* p = gm->skinPreview.get();
    for (size_t k = 0; k < p->skins.size(); ++k)
      if (p->skins[k]->activeSelf()) return int(k) + 1;
    return 0;
  }
  UIShop* shop = nullptr;
};

// Whatever count a damaged save brings (the boot clamps it, but the price does not rely on that),
// a price is never below the first skin's and never wraps around.
TEST(ShopPrices, FollowTheCountWithinTheIntRange) {
  const std::pair<int, int> cases[] = {{0, 4000},
                                       {1, 6000},
                                       {4, 12000},
                                       {5, 14000},
                                       {-1, 4000},
                                       {-3, 4000},
                                       {INT32_MIN, 4000},
                                       {1 << 30, INT32_MAX},
                                       {1073739, 2147482000},
                                       {1073740, INT32_MAX},
                                       {INT32_MAX, INT32_MAX}};
  for (auto [n, price] : cases) EXPECT_EQ(UIShop::Price(n), price) << n;
}

// The price shown and charged is 4000 + 2000 x n; the mark follows it; a press short of it does
// nothing at all.
TEST_F(ShopTest, ThePriceShownIsThePriceChargedAndAPressShortOfItIsIgnored) {
  struct Case {
    const char* name;
    int money;
    std::vector<int> bought;
    int price;
    bool mark, buys;
  } cases[] = {
      {"FreshProfile", 100, {}, 4000, true, false},
      {"OneBoughtFiveThousandFiveHundred", 5500, {3}, 6000, true, false},
      {"OneBoughtExactlyTheCharge", 6000, {3}, 6000, false, true},
      {"ThreeBoughtOneShort", 9999, {3, 2, 4}, 10000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startShop(c.money, c.bought);
    openShop();
    EXPECT_EQ(shop->price->text, Coins(c.price));
    EXPECT_EQ(shown(shop->notEnoughMoney), c.mark);
    EXPECT_EQ(shop->money->text, std::to_string(c.money));
    EXPECT_TRUE(shop->buySkin->isInteractable());
    uint64_t pulses = ax::Haptics::pulseCount();
    tap(shop->buySkin->gameObject());
    EXPECT_EQ(shop->Purchasing(), c.buys);
    EXPECT_EQ(ui->Blocked(), c.buys);
    if (!c.buys) {
      EXPECT_EQ(ax::Haptics::pulseCount(), pulses) << "no feedback for a press that buys nothing";
      EXPECT_EQ(shop->money->text, std::to_string(c.money));
      EXPECT_FALSE(shown(shop->purchasing));
      continue;
    }
    // The labels show the charge and the balance after it; nothing is stored before the unlock.
    EXPECT_EQ(shop->money->text, std::to_string(c.money - c.price));
    EXPECT_TRUE(shown(shop->purchasing));
    EXPECT_FALSE(shop->buySkin->isInteractable());
    EXPECT_EQ(gm->Money(), c.money);
    EXPECT_EQ(storedProfile().money, c.money);
  }
}

// From a fresh profile with every coin the five skins cost: skins 3, 2, 4, 1 and 5, each charged,
// counted, equipped on the runner and the preview and stored; then sold out.
TEST_F(ShopTest, FivePurchasesUnlockThreeTwoFourOneFiveEachChargedAndEquippedThenSoldOut) {
  const int all = 4000 + 6000 + 8000 + 10000 + 12000;
  startShop(all + 123, {});
  openShop();
  ax::Random::seed(7);
  const int order[5] = {3, 2, 4, 1, 5};
  int money = all + 123;
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE("purchase " + std::to_string(n + 1));
    const int price = 4000 + 2000 * n;
    EXPECT_EQ(shop->price->text, Coins(price));
    EXPECT_FALSE(shown(shop->notEnoughMoney));
    // The roulette: one gold frame at a time, only on locked cells, slowing down.
    double start = ax::Time::unscaledTime();
    tap(shop->buySkin->gameObject());
    ASSERT_TRUE(shop->Purchasing());
    std::set<int> lit;
    while (shop->Purchasing()) {
      int litNow = 0;
      for (int k = 0; k < 6; ++k) {
        ax::GameObject* cell = shop->skin[size_t(k)].get();
        auto* frame = cell->transform()->child(1)->gameObject();
        if (frame->activeInHierarchy() && frame->getComponent<ax::ImageView>()->sprite == shop->selectedLockedSkin) {
          ++litNow;
          lit.insert(k);
          EXPECT_FALSE(gm->skinBought[size_t(k)]) << "an owned cell lit up";
        }
      }
      EXPECT_LE(litNow, 1);
      EXPECT_TRUE(ui->Blocked());
      frames(1);
    }
    double took = ax::Time::unscaledTime() - start;
    if (n < 4) {
      EXPECT_GT(took, 4.0) << "thirteen to nineteen steps";
      EXPECT_LT(took, 4.8);
    } else {
      EXPECT_NEAR(took, 1.0, 0.1) << "the last skin unlocks after one step";
      EXPECT_EQ(lit, std::set<int>{5});
    }
    frames(1);
    int skin = order[n];
    EXPECT_TRUE(gm->skinBought[size_t(skin)]);
    money -= price;
    EXPECT_EQ(gm->Money(), money);
    EXPECT_EQ(gm->TotalSkin(), n + 1);
    EXPECT_EQ(gm->SkinUsed(), skin);
    EXPECT_EQ(runnerSkin(), skin);
    EXPECT_EQ(previewSkin(), skin);
    EXPECT_EQ(shop->money->text, std::to_string(money));
    EXPECT_TRUE(shop->skinBtn[size_t(skin)]->isOn) << "its own toggle is on";
    EXPECT_EQ(shop->skinImg[size_t(skin)]->sprite, shop->skinSpr[1]);
    EXPECT_FALSE(shown(shop->skinButton[size_t(skin)]->locked));
    EXPECT_TRUE(shown(shop->skinButton[size_t(skin)]->particle));
    EXPECT_FALSE(ui->Blocked());
    // All of it on disk: the flag, the coins, the count and the skin worn.
    UserData disk = storedProfile();
    EXPECT_EQ(disk.money, money);
    EXPECT_EQ(disk.totalSkin, n + 1);
    EXPECT_EQ(disk.skinUsed, skin);
    EXPECT_EQ(stored(PrefStoreExt::FlagKey(PrefStoreExt::SKIN_BOUGHT_KEY, skin)), "1");
    // One mark of the skin worn, on its cell.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(shop->skinBtn[size_t(k)]->graphic->enabled(), k == skin) << k;
  }
  EXPECT_TRUE(shown(shop->soldOut));
  EXPECT_FALSE(shop->buySkin->isInteractable());
  EXPECT_FALSE(shown(shop->notEnoughMoney));
  EXPECT_EQ(gm->Money(), 123);
  // The sixth press lands on the sold-out stamp and buys nothing.
  tap(shop->buySkin->gameObject(), false);
  EXPECT_FALSE(shop->Purchasing());
  EXPECT_EQ(gm->Money(), 123);
}

// Tapping an owned cell equips it at once on the stage's runner and the preview, and it is still
// worn after a restart; a locked cell cannot be equipped.
TEST_F(ShopTest, AnOwnedSkinIsEquippedByItsCellAndStaysOnAfterARestart) {
  startShop(50, {2, 4});
  openShop();
  EXPECT_EQ(gm->SkinUsed(), 0);
  EXPECT_TRUE(shop->skinBtn[0]->isOn);
  uint64_t pulses = ax::Haptics::pulseCount();
  tap(shop->skin[4].get());
  EXPECT_EQ(gm->SkinUsed(), 4);
  EXPECT_EQ(runnerSkin(), 4);
  EXPECT_EQ(previewSkin(), 4);
  EXPECT_EQ(ax::Haptics::pulseCount(), pulses + 1);
  EXPECT_EQ(shop->skinImg[4]->sprite, shop->skinSpr[1]);
  EXPECT_EQ(shop->skinImg[0]->sprite, shop->skinSpr[0]);
  EXPECT_EQ(shop->skinName->text, "King");
  EXPECT_EQ(storedProfile().skinUsed, 4);
  tap(shop->skin[3].get(), false);  // locked
  EXPECT_EQ(gm->SkinUsed(), 4);
  EXPECT_EQ(shop->skinImg[3]->sprite, shop->skinSpr[2]);

  start();
  boot();
  shop = ui->uiShop.get();
  EXPECT_EQ(gm->SkinUsed(), 4);
  EXPECT_EQ(runnerSkin(), 4);
  EXPECT_TRUE(shop->skinBtn[4]->isOn);
  EXPECT_FALSE(shop->skinBtn[0]->isOn);
  EXPECT_EQ(shop->skinImg[4]->sprite, shop->skinSpr[1]);
  EXPECT_EQ(previewSkin(), 4);
  // The preview's camera draws only while the shop is up.
  EXPECT_FALSE(gm->skinPreviewCamera->enabled());
  openShop();
  EXPECT_TRUE(gm->skinPreviewCamera->enabled());
  tap(shop->backHome->gameObject());
  seconds(0.5f);
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_FALSE(gm->skinPreviewCamera->enabled());
}

// Flags and counters that disagree: the cells show what the flags say, the roulette only lands on
// a cell that is still locked, and nothing indexes outside the six.
TEST_F(ShopTest, FlagsThatSayMoreThanTheCountAreShownAndTheRouletteLandsOnALockedCell) {
  struct Case {
    const char* name;
    std::vector<int> bought;
    int counted;
    int money;
    int unlocks;  // -1: sold out
  } cases[] = {
      {"ThreeOwnedNoneCounted", {1, 2, 3}, 0, 4000, 5},  // the first pick's place (2) is past the two locked
      {"AllOwnedTwoCounted", {1, 2, 3, 4, 5}, 2, 90000, -1},
      {"FiveCountedOneOwned", {3}, 5, 90000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startShop(c.money, c.bought, c.counted);
    openShop();
    for (int k = 1; k < 6; ++k) {
      bool owned = std::find(c.bought.begin(), c.bought.end(), k) != c.bought.end();
      EXPECT_EQ(shown(shop->skinButton[size_t(k)]->locked), !owned) << k;
      EXPECT_EQ(shop->skinBtn[size_t(k)]->interactable, owned) << k;
    }
    EXPECT_EQ(shop->price->text, Coins(4000 + 2000 * c.counted));
    if (c.unlocks < 0) {
      EXPECT_TRUE(shown(shop->soldOut));
      EXPECT_FALSE(shop->buySkin->isInteractable());
      EXPECT_EQ(buy(), -1);
      continue;
    }
    EXPECT_EQ(buy(), c.unlocks);
    EXPECT_EQ(gm->Money(), c.money - (4000 + 2000 * c.counted));
    EXPECT_EQ(gm->TotalSkin(), c.counted + 1);
  }
}

// The video's gift: offered only while a video is ready, owed in the store the moment it is
// granted, then paid by six coins, 416 five times and 420 last; a failed video pays nothing and
// refreshes the shop, a video closed early changes nothing.
TEST_F(ShopTest, TheVideoPaysExactlyTwentyFiveHundredInSixCoinsOwedFromTheGrant) {
  UserData d;
  d.money = 1000;
  startWith(d);
  ax::Ads::setMode(ax::AdMode::None);  // the network's mode starts over with each world
  boot();
  shop = ui->uiShop.get();
  openShop();
  EXPECT_FALSE(shop->changeBtn->isInteractable()) << "no video to offer";
  tap(shop->backHome->gameObject());
  seconds(0.5f);

  ax::Ads::setMode(ax::AdMode::Fill);
  ASSERT_TRUE(app->world.runUntil([] { return ax::Ads::isRewardedVideoAvailable(); }, 60 * 30));
  openShop();
  ASSERT_TRUE(shop->changeBtn->isInteractable());
  tap(shop->changeBtn->gameObject());
  ASSERT_EQ(ax::Ads::showing(), ax::AdShowing::RewardedVideo);
  seconds(1);
  EXPECT_EQ(gm->Money(), 1000) << "nothing before the reward";
  ASSERT_TRUE(ax::Ads::finishShowing());
  std::vector<int> balances;
  int last = gm->Money();
  bool owedSeen = false;
  for (int f = 0; f < 120; ++f) {
    frames(1);
    if (!owedSeen && gm->PayoutOwed() == 2500) {
      owedSeen = true;
      EXPECT_EQ(stored(PrefStoreExt::PAYOUT_KEY), "2500") << "the gift is owed in the store before a coin lands";
      EXPECT_EQ(storedProfile().money, 1000);
      EXPECT_TRUE(ui->Blocked());
    }
    if (gm->Money() != last) {
      balances.push_back(gm->Money() - last);
      last = gm->Money();
      EXPECT_EQ(shop->money->text, std::to_string(last));
    }
  }
  EXPECT_TRUE(owedSeen);
  EXPECT_EQ(balances, (std::vector<int>{416, 416, 416, 416, 416, 420}));
  EXPECT_EQ(gm->Money(), 3500);
  EXPECT_EQ(gm->PayoutOwed(), 0);
  EXPECT_EQ(storedProfile().money, 3500);
  EXPECT_EQ(stored(PrefStoreExt::PAYOUT_KEY), "");
  EXPECT_FALSE(ui->Blocked()) << "the last coin lowers the blocker";
  EXPECT_EQ(ui->currState, UISTATE::SHOP) << "the shop stays";
  EXPECT_FALSE(shown(shop->notEnoughMoney) && gm->Money() >= 4000);

  // A video that fails to show: the shop is refreshed, no coin. One closed early: nothing at all.
  for (ax::AdMode mode : {ax::AdMode::Fail, ax::AdMode::Skip}) {
    SCOPED_TRACE(ax::Ads::modeName(mode));
    ax::Ads::setMode(ax::AdMode::Fill);
    ASSERT_TRUE(app->world.runUntil([] { return ax::Ads::isRewardedVideoAvailable(); }, 60 * 30));
    tap(shop->backHome->gameObject());
    seconds(0.5f);
    openShop();
    ASSERT_TRUE(shop->changeBtn->isInteractable());
    ax::Ads::setMode(mode);
    tap(shop->changeBtn->gameObject());
    seconds(3);
    if (ax::Ads::showing() != ax::AdShowing::Nothing) ax::Ads::closeShowing();
    seconds(1);
    EXPECT_EQ(gm->Money(), 3500);
    EXPECT_EQ(gm->PayoutOwed(), 0);
    EXPECT_EQ(shop->CoinsFlying(), 0);
  }
  ax::Ads::setMode(ax::AdMode::Fill);
}

}  // namespace

// The shared coin fly on a small interface of its own: six coins in a row on a canvas, the balance's
// coin icon in a corner, the session controller made on demand on a scratch store.
#include "game/ui/CoinFly.h"

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/haptics.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image_view.h"
#include "game/session/GameManager.h"
#include "game/session/PrefStoreExt.h"
#include "game/session/UserData.h"
#include "game/ui/UIManager.h"
#include "tests/engine/prefs/prefs_test_util.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class CoinFlyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ax::PrefStore::openMain(dir.str()));
    ax::Input::feedScreenSize({540, 960});
    ax::GameObject* canvas = world.createObject("Canvas");
    canvas->addComponent<ax::Canvas>();
    screen = element("Screen", canvas->transform(), {0.5f, 0.5f}, {0, 0}, {1080, 1920});
    ax::GameObject* from = element("Payout", screen->transform(), {0.5f, 0.5f}, {0, 100}, {400, 120});
    for (int i = 0; i < CoinFly::kCoins; ++i) {
      ax::GameObject* c = element("Coin" + std::to_string(i), from->transform(), {0.5f, 0.5f}, {0, 0}, {110, 110});
      c->addComponent<ax::ImageView>()->raycastTarget = false;
      c->setActive(false);
      fly.coins.push_back(c->getComponent<ax::RectTransform>());
    }
    ax::GameObject* icon = element("CoinIcon", screen->transform(), {1, 1}, {-120, -100}, {100, 100});
    fly.target = icon;
    fly.balance = element("Balance", screen->transform(), {1, 1}, {-300, -100}, {200, 100})->addComponent<ax::Label>();
    gm = GameManager::Instance().get();
    ui = UIManager::Instance().get();
    ui->raycast = element("Raycast", canvas->transform(), {0.5f, 0.5f}, {0, 0}, {1080, 1920});
    ui->raycast->setActive(false);
    world.frame(kFrame);
  }
  void TearDown() override {
    ax::PrefStore::closeMain();
    ax::PrefStore::main().deleteAll();
  }
  ax::GameObject* element(const std::string& name, ax::Transform* parent, ax::Vec2 anchor, ax::Vec2 at, ax::Vec2 size) {
    ax::GameObject* go = world.createObject(name);
    go->transform()->setParent(parent, false);
    auto* r = go->addComponent<ax::RectTransform>();
    r->setAnchors(anchor, anchor);
    r->setPivot({0.5f, 0.5f});
    r->setSizeDelta(size);
    r->setAnchoredPosition(at);
    return go;
  }
  // The stored balance and payout owed, as the next start would find them.
  std::pair<int, int> stored() {
    ax::PrefStore& s = ax::PrefStore::main();
    UserData d = UserData::FromJson(s.getString(PrefStoreExt::DATA_KEY)).value_or(UserData{});
    return {d.money, s.getInt(PrefStoreExt::PAYOUT_KEY, 0)};
  }

  axtest::TempDir dir;
  ax::World world;
  CoinFly fly;
  ax::GameObject* screen = nullptr;
  GameManager* gm = nullptr;
  UIManager* ui = nullptr;
};

TEST_F(CoinFlyTest, SixLandingsPayTheShareFiveTimesAndTheRestLastThroughThePayoutOwed) {
  struct Case {
    int total, share, last;
  };
  // A plain win, a tripled one, the loss's consolation, the largest tripled win, the shop's video.
  for (Case c : {Case{437, 72, 77}, {1311, 218, 221}, {50, 8, 10}, {1497, 249, 252}, {2500, 416, 420}}) {
    SCOPED_TRACE("a payout of " + std::to_string(c.total));
    gm->OwePayout(c.total);  // what the finish line (or a granted video) declares before the fly
    const int before = gm->Money();
    ASSERT_EQ(stored(), std::make_pair(before, c.total));
    int lastCalls = 0, balanceAtLast = 0;
    fly.onLastCoin = [&] {
      ++lastCalls;
      balanceAtLast = gm->Money();
    };
    uint64_t pulses = ax::Haptics::pulseCount();
    const double start = ax::Time::time();
    fly.Fly(c.share, c.total);
    EXPECT_TRUE(ui->Blocked()) << "no second payout while the coins fly";
    EXPECT_EQ(fly.Pending(), 6);

    std::vector<int> credits;
    std::vector<double> times;
    int seen = before;
    for (int f = 0; f < 120 && fly.Pending() > 0; ++f) {
      world.frame(kFrame);
      if (gm->Money() != seen) {
        credits.push_back(gm->Money() - seen);
        times.push_back(ax::Time::time() - start);
        seen = gm->Money();
        // After every landing the store holds the balance plus the coins still owed, unchanged.
        auto [money, owed] = stored();
        EXPECT_EQ(money, gm->Money());
        EXPECT_EQ(money + owed, before + c.total);
        EXPECT_EQ(fly.balance->text, std::to_string(gm->Money()));
      }
    }
    EXPECT_EQ(credits, (std::vector<int>{c.share, c.share, c.share, c.share, c.share, c.last}));
    ASSERT_EQ(times.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(times[i], 0.6 + 0.1 * double(i), 1.5 * kFrame) << "coin " << i;
    EXPECT_EQ(gm->Money(), before + c.total);
    EXPECT_EQ(gm->PayoutOwed(), 0);
    EXPECT_EQ(stored().second, 0);
    EXPECT_EQ(lastCalls, 1);
    EXPECT_EQ(balanceAtLast, before + c.total) << "the hook runs after the last credit";
    EXPECT_EQ(ax::Haptics::pulseCount(), pulses + 6);
    for (auto& coin : fly.coins) EXPECT_FALSE(coin->gameObject()->activeSelf()) << "hidden once landed";
    ui->RaycastTarget(false);
  }
}

TEST_F(CoinFlyTest, TheCoinsScatterFromTheirRestThenLandOnTheTarget) {
  ax::Random::seed(11);
  gm->OwePayout(300);
  fly.Fly(50, 300);
  const ax::Vec3 rest = fly.coins[0]->transform()->position();
  for (auto& coin : fly.coins) {
    EXPECT_TRUE(coin->gameObject()->activeSelf());
    EXPECT_LT(ax::distance(coin->transform()->position(), rest), 1.0f) << "every coin starts where the payout is";
  }
  world.runFor(0.25f);
  // 540x960 is the reference halved: a scatter of up to 80 x 120 units is 40 x 60 pixels.
  int moved = 0;
  for (auto& coin : fly.coins) {
    ax::Vec3 d = coin->transform()->position() - rest;
    EXPECT_LE(std::fabs(d.x), 40.5f);
    EXPECT_LE(std::fabs(d.y), 60.5f);
    moved += ax::length(d) > 2;
  }
  EXPECT_GE(moved, 4) << "they spread out";
  world.runFor(1.0f);
  const ax::Vec3 icon = fly.target->transform()->position();
  for (auto& coin : fly.coins) EXPECT_LT(ax::distance(coin->transform()->position(), icon), 1.0f);
  EXPECT_EQ(gm->Money(), 100 + 300);
}

TEST_F(CoinFlyTest, AFlightGoesOnBehindAHiddenScreenAndStaysWholeWithACoinMissing) {
  // The next screen takes over at 1 s, before the last coin lands at 1.1 s.
  gm->OwePayout(437);
  fly.coins[3] = {};  // a screen built without one of its pictures
  fly.Fly(72, 437);
  world.runFor(1.05f);
  screen->setActive(false);
  EXPECT_EQ(fly.Pending(), 1);
  world.runFor(0.3f);
  EXPECT_EQ(fly.Pending(), 0);
  EXPECT_EQ(gm->Money(), 100 + 437);
  EXPECT_EQ(gm->PayoutOwed(), 0);
}

TEST_F(CoinFlyTest, TheFlightWaitsWhileTheGameIsStopped) {
  gm->OwePayout(50);
  fly.Fly(8, 50);
  world.runFor(0.3f);
  ax::Time::setTimeScale(0);  // the app was sent to the background
  world.runFor(2.0f);
  EXPECT_EQ(gm->Money(), 100);
  EXPECT_EQ(fly.Pending(), 6);
  ax::Time::setTimeScale(1);
  world.runFor(1.0f);
  EXPECT_EQ(gm->Money(), 150);
}

}  // namespace

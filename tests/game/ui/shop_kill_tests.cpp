// A purchase killed at any moment: the game boots in a child process on a profile with coins,
// opens the shop and presses buy, and is killed with SIGKILL at moments spread from just before
// the press to after the unlock. The store must hold the purchase either not at all (the coins,
// the count, the flag and the skin worn as they were) or whole, never a part of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"
#include "game/app/Game.h"
#include "game/session/GameManager.h"
#include "game/session/PrefStoreExt.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIShop.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/child_role.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kStartMoney = 30000;

struct Report {
  int32_t frame = 0;
  int32_t pressed = 0;  // the buy press went in
  int32_t unlocked = 0;
  int32_t done = 0;
};

bool writeAll(int fd, const void* p, size_t n) { return ::write(fd, p, n) == static_cast<ssize_t>(n); }
bool readAll(int fd, void* p, size_t n) {
  auto* c = static_cast<char*>(p);
  while (n > 0) {
    ssize_t r = ::read(fd, c, n);
    if (r <= 0) return false;
    c += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// The child: boots, opens the shop once the menu is up, presses buy on its button, and plays on
// for a second after the unlock, reporting each frame and waiting for the parent's go.
int buyASkin(const std::vector<std::string>& args, int out, int in) {
  if (args.size() != 1) return 2;
  ax::log::setQuiet(true);
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  if (!ax::PrefStore::openMain(args[0])) return 3;
  ax::Random::seed(3);
  ax::Audio::open(true);
  int rc = 0;
  {
    ax::World world(ax::WorldOptions{true});
    ax::Input::feedScreenSize({540, 960});
    GameOptions options;
    options.headless = true;
    if (!Game::BuildWorld(world, options)) return 4;
    Report r;
    long openAt = -1, pressAt = -1, unlockAt = -1;
    for (long f = 1; f < 60 * 30 && !r.done; ++f) {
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
      r.frame = static_cast<int32_t>(f);
      r.pressed = pressAt > 0 && shop && (shop->Purchasing() || gm->TotalSkin() > 0);
      if (!r.unlocked && gm->TotalSkin() > 0) {
        r.unlocked = 1;
        unlockAt = f;
      }
      r.done = unlockAt > 0 && f > unlockAt + 60;
      char go = 0;
      if (!writeAll(out, &r, sizeof r) || !readAll(in, &go, 1)) {
        rc = 5;
        break;
      }
    }
  }
  ax::Audio::close();
  ax::PrefStore::closeMain();
  return rc;
}

const bool registered = axtest::registerChildRole("buy-a-skin", buyASkin);

struct Stored {
  UserData profile;
  int flags[PrefStoreExt::SKIN_COUNT] = {};
};

Stored readStore(const std::string& dir) {
  ax::LogCapture quiet;
  ax::PrefStore s(dir);
  Stored out;
  out.profile = UserData::FromJson(s.getString(PrefStoreExt::DATA_KEY)).value_or(UserData{});
  for (int i = 0; i < PrefStoreExt::SKIN_COUNT; ++i)
    out.flags[i] = s.getInt(PrefStoreExt::FlagKey(PrefStoreExt::SKIN_BOUGHT_KEY, i), 0);
  return out;
}

void writeStart(const std::string& dir) {
  ax::PrefStore s(dir);
  UserData d;
  d.money = kStartMoney;
  s.setString(PrefStoreExt::DATA_KEY, d.ToJson());
  ASSERT_TRUE(s.flush());
}

// Runs the child, killing it once it has reported killAt frames (and delayUs more), or to its end.
Report runChild(const std::string& dir, long killAt, int delayUs, long* pressAt = nullptr, long* unlockAt = nullptr) {
  axtest::Child c = axtest::startChildRole("buy-a-skin", {dir});
  EXPECT_GT(c.pid, 0);
  Report last, r;
  bool killed = false;
  while (readAll(c.fromChild, &r, sizeof r)) {
    if (pressAt && r.pressed && !last.pressed) *pressAt = r.frame;
    if (unlockAt && r.unlocked && !last.unlocked) *unlockAt = r.frame;
    last = r;
    char go = 1;
    if (::write(c.toChild, &go, 1) != 1) break;
    if (killAt > 0 && r.frame >= killAt) {
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
      ::kill(c.pid, SIGKILL);
      killed = true;
      break;
    }
  }
  ::close(c.fromChild);
  ::close(c.toChild);
  int status = 0;
  EXPECT_EQ(::waitpid(c.pid, &status, 0), c.pid);
  if (killed) EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "it ended by itself first";
  else EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return last;
}

}  // namespace

TEST(ShopPurchaseKill, AKilledPurchaseIsStoredWholeOrNotAtAll) {
  axtest::TempDir whole;
  writeStart(whole.str());
  long pressAt = 0, unlockAt = 0;
  Report end = runChild(whole.str(), 0, 0, &pressAt, &unlockAt);
  ASSERT_TRUE(end.done) << "the reference run never unlocked a skin";
  ASSERT_GT(pressAt, 0);
  ASSERT_GT(unlockAt, pressAt + 60 * 4) << "a roulette of four seconds or more";
  const Stored bought = readStore(whole.str());
  ASSERT_EQ(bought.profile.totalSkin, 1);
  ASSERT_EQ(bought.profile.money, kStartMoney - 4000);
  ASSERT_EQ(bought.profile.skinUsed, 3) << "the first purchase unlocks skin 3";
  ASSERT_EQ(bought.flags[3], 1);

  std::mt19937 rng(20240612);
  const int kKills = 16;
  int before = 0, after = 0;
  for (int k = 0; k < kKills; ++k) {
    // From just before the press through the roulette to just after the unlock.
    long at = pressAt - 3 + (unlockAt - pressAt + 6) * k / (kKills - 1);
    int delayUs = int(rng() % 1500);
    SCOPED_TRACE("kill after frame " + std::to_string(at) + " + " + std::to_string(delayUs) + " us");
    axtest::TempDir dir;
    writeStart(dir.str());
    Report seen = runChild(dir.str(), at, delayUs);
    Stored s = readStore(dir.str());
    if (s.profile.totalSkin == 0) {
      EXPECT_FALSE(seen.unlocked && seen.frame > unlockAt) << "an unlock reported done was lost";
      EXPECT_EQ(s.profile.money, kStartMoney);
      EXPECT_EQ(s.profile.skinUsed, 0);
      for (int i = 1; i < PrefStoreExt::SKIN_COUNT; ++i) EXPECT_EQ(s.flags[i], 0) << i;
      ++before;
    } else {
      EXPECT_EQ(s.profile.totalSkin, 1);
      EXPECT_EQ(s.profile.money, kStartMoney - 4000);
      EXPECT_EQ(s.profile.skinUsed, 3);
      EXPECT_EQ(s.flags[3], 1);
      for (int i : {1, 2, 4, 5}) EXPECT_EQ(s.flags[i], 0) << i;
      ++after;
    }
  }
  EXPECT_GE(before, kKills / 2) << "too few kills landed during the roulette";
  EXPECT_GE(after, 1) << "no kill landed after the unlock";
}

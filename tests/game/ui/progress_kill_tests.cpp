// A full progress bar killed at any moment: the game plays level 1 in a child process from a
// profile whose saved wood and the run's planks fill the bar, takes the plain payout on the win
// screen, lets the progress screen fill, celebrate and hand over to the menu, and is killed with
// SIGKILL at moments spread over the whole progress screen. The house was stored with the win at
// the finish line, so every kill must find the collection holding that one house, its wood taken
// off once, and every later start must keep it so.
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
#include "game/ui/UIGetSkin.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIWin.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/child_role.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kStartMoney = 1000, kStartWood = 60;  // 60 and the run's wood fill the bar

struct Report {
  int32_t frame = 0;
  int32_t progressShown = 0;
  int32_t full = 0;  // the celebration is up
  int32_t menuBack = 0;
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

void press(ax::GameObject* g, bool down) {
  ax::Vec2 at = ax::UiSystem::centreOf(g);
  if (down) ax::Input::feedPointerDown(0, at);
  else ax::Input::feedPointerUp(0, at);
}

// The child: plays the run, presses the win screen's plain continue a second after it shows, then
// the progress screen's remaining continue 2.5 s after that screen shows, and plays on for a
// second once the menu is back. Each frame it reports and waits for the parent's go.
int winToTheCollection(const std::vector<std::string>& args, int out, int in) {
  if (args.size() != 1) return 2;
  ax::log::setQuiet(true);
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  if (!ax::PrefStore::openMain(args[0])) return 3;
  ax::Random::seed(1);
  ax::Audio::open(true);
  int rc = 0;
  {
    ax::World world(ax::WorldOptions{true});
    ax::Input::feedScreenSize({540, 960});
    GameOptions options;
    options.headless = true;
    options.startRun = true;
    if (!Game::BuildWorld(world, options)) return 4;
    Report r;
    long winAt = -1, progressAt = -1, menuAt = -1;
    for (long f = 1; f < 60 * 120 && !r.done; ++f) {
      UIManager* ui = UIManager::Instance().get();
      UIWin* win = ui->uiWin.get();
      UIGetSkin* progress = ui->uiProgress.get();
      if (winAt > 0 && win && (f == winAt + 60 || f == winAt + 61)) press(win->cont->gameObject(), f == winAt + 60);
      if (progressAt > 0 && progress && (f == progressAt + 150 || f == progressAt + 151))
        press(progress->cont[1]->gameObject(), f == progressAt + 150);
      world.frame(kFrame);
      r.frame = static_cast<int32_t>(f);
      if (winAt < 0 && ui->currState == UISTATE::WIN) winAt = f;
      if (progressAt < 0 && ui->currState == UISTATE::PROGRESS_SKIN) {
        progressAt = f;
        r.progressShown = 1;
      }
      if (progress && progress->fullBar && progress->fullBar->activeSelf()) r.full = 1;
      if (progressAt > 0 && menuAt < 0 && ui->currState == UISTATE::MENU) {
        menuAt = f;
        r.menuBack = 1;
      }
      r.done = menuAt > 0 && f > menuAt + 60;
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

const bool registered = axtest::registerChildRole("win-to-the-collection", winToTheCollection);

struct Stored {
  UserData profile;
  int owed = 0;
  int houses[PrefStoreExt::HOUSE_COUNT] = {};  // -1: no key
};

Stored readStore(const std::string& dir) {
  ax::LogCapture quiet;
  ax::PrefStore s(dir);
  Stored out;
  out.profile = UserData::FromJson(s.getString(PrefStoreExt::DATA_KEY)).value_or(UserData{});
  out.owed = s.getInt(PrefStoreExt::PAYOUT_KEY, 0);
  for (int i = 0; i < PrefStoreExt::HOUSE_COUNT; ++i)
    out.houses[i] = s.getInt(PrefStoreExt::FlagKey(PrefStoreExt::HOUSE_COLLECTED_KEY, i), -1);
  return out;
}

void writeStart(const std::string& dir) {
  ax::PrefStore s(dir);
  UserData d;
  d.money = kStartMoney;
  d.savedWood = kStartWood;
  d.latestFill = kStartWood;
  s.setString(PrefStoreExt::DATA_KEY, d.ToJson());
  ASSERT_TRUE(s.flush());
}

// What a start on the folder plays with: the profile and the collection's flags.
struct Booted {
  UserData profile;
  PrefStoreExt::HouseFlags houses{};
};

Booted boot(const std::string& dir) {
  ax::LogCapture quiet;
  std::string root = ax::AssetStore::root();
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  ax::AssetStore::clearCache();
  EXPECT_TRUE(ax::PrefStore::openMain(dir));
  Booted b;
  {
    ax::World world(ax::WorldOptions{true});
    GameOptions options;
    options.headless = true;
    EXPECT_TRUE(Game::BuildWorld(world, options));
    world.runFor(2.5f);
    auto gm = GameManager::Instance();
    b.profile = gm->Profile();
    b.houses = gm->houseCollected;
    ax::AssetStore::drain();
  }
  ax::PrefStore::closeMain();
  ax::PrefStore::main().deleteAll();
  ax::AssetStore::clearCache();
  ax::AssetStore::setRoot(root);
  return b;
}

// Runs the child, killing it once it has reported killAt frames (and delayUs more), or to its end.
Report runChild(const std::string& dir, long killAt, int delayUs, long* progressAt = nullptr, long* menuAt = nullptr) {
  axtest::Child c = axtest::startChildRole("win-to-the-collection", {dir});
  EXPECT_GT(c.pid, 0);
  Report last, r;
  bool killed = false;
  while (readAll(c.fromChild, &r, sizeof r)) {
    if (progressAt && r.progressShown && !last.progressShown) *progressAt = r.frame;
    if (menuAt && r.menuBack && !last.menuBack) *menuAt = r.frame;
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

TEST(ProgressFillKill, AKilledProgressScreenNeverAddsAHouseTwiceNorTakesItsWoodTwice) {
  // The whole way once: what the collection holds at the end.
  axtest::TempDir whole;
  writeStart(whole.str());
  long progressAt = 0, menuAt = 0;
  Report end = runChild(whole.str(), 0, 0, &progressAt, &menuAt);
  ASSERT_TRUE(end.done) << "the reference run never got back to the menu";
  ASSERT_TRUE(end.full) << "the bar is meant to fill";
  ASSERT_GT(progressAt, 0);
  ASSERT_GT(menuAt, progressAt);
  const Stored built = readStore(whole.str());
  const UserData& w = built.profile;
  ASSERT_EQ(w.level, 2);
  ASSERT_EQ(built.owed, 0);
  ASSERT_EQ(built.houses[0], 1);
  for (int i = 1; i < PrefStoreExt::HOUSE_COUNT; ++i) ASSERT_NE(built.houses[i], 1) << i;
  ASSERT_EQ(w.randomHouse, 1);
  ASSERT_EQ(w.latestFill, 0.0f);
  const int planks = w.savedWood + 70 - kStartWood;
  ASSERT_GT(planks, 10) << "the run saves wood of its own";
  ASSERT_LT(w.savedWood, 70) << "one house's wood is taken off";

  // Kills from just before the progress screen shows to after the menu is back, some of them
  // inside a save.
  std::mt19937 rng(20240613);
  const int kKills = 16;
  for (int k = 0; k < kKills; ++k) {
    long at = progressAt - 2 + (menuAt - progressAt + 30) * k / (kKills - 1);
    int delayUs = int(rng() % 1500);
    SCOPED_TRACE("kill after frame " + std::to_string(at) + " + " + std::to_string(delayUs) + " us");
    axtest::TempDir dir;
    writeStart(dir.str());
    runChild(dir.str(), at, delayUs);
    Stored s = readStore(dir.str());
    const UserData& p = s.profile;
    EXPECT_EQ(p.level, 2);
    EXPECT_EQ(p.savedWood, w.savedWood) << "the house's wood is taken off once";
    EXPECT_EQ(p.randomHouse, 1);
    EXPECT_EQ(p.latestFill, 0.0f);
    EXPECT_EQ(p.completedHouse, w.completedHouse);
    EXPECT_EQ(s.houses[0], 1);
    for (int i = 1; i < PrefStoreExt::HOUSE_COUNT; ++i) EXPECT_NE(s.houses[i], 1) << "one house for one bar: " << i;
    EXPECT_EQ(p.money + s.owed, w.money) << "the payout once";

    // Two starts on what the kill left: the same single house, the same wood.
    for (int start = 0; start < 2; ++start) {
      Booted b = boot(dir.str());
      EXPECT_EQ(b.profile.savedWood, w.savedWood) << "start " << start;
      EXPECT_EQ(b.profile.randomHouse, 1) << "start " << start;
      EXPECT_TRUE(b.houses[0]) << "start " << start;
      for (int i = 1; i < PrefStoreExt::HOUSE_COUNT; ++i) EXPECT_FALSE(b.houses[i]) << "start " << start << ": " << i;
      EXPECT_EQ(b.profile.money, w.money) << "start " << start;
    }
  }
}

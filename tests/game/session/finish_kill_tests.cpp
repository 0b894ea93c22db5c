// A win killed at any moment of its finish sequence: the game plays level 1 in a child process
// (headless, seeded, so every run is the same run) through the finish line, the house build, the
// win screen, a tripled payout's coin fly and the level advance, and is killed with SIGKILL at
// moments spread over all of it. The next start must find the level, the saved wood, the house
// count and the coins each either untouched or credited exactly once, never twice, never lost.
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
#include "engine/prefs/pref_store.h"
#include "engine/scene/world.h"
#include "game/app/Game.h"
#include "game/session/GameManager.h"
#include "game/session/PrefStoreExt.h"
#include "game/ui/UIManager.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/child_role.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kStartMoney = 1000, kStartWood = 60;  // 60 and the run's wood build a house

// What the child reports after each frame.
struct Report {
  int32_t frame = 0;
  int32_t finished = 0;  // the runner crossed the finish line
  int32_t winShown = 0;
  int32_t bonusOwed = 0;  // the video's bonus was granted
  int32_t coins = 0;      // coins of the fly that landed
  int32_t levelShown = 0;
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

// The child: plays the run as the executable does, then pays the win the way the win screen's coin
// fly will: half a second after the screen a tripled payout, its bonus owed, six coins landing
// 0.6 to 1.1 s later. Each frame it reports and waits for the parent's go.
int playAWin(const std::vector<std::string>& args, int out, int in) {
  if (args.size() != 1) return 2;
  ax::log::setQuiet(true);
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  if (!ax::PrefStore::openMain(args[0])) return 3;
  ax::Random::seed(1);
  ax::Audio::open(true);
  int rc = 0;
  {
    ax::World world(ax::WorldOptions{true});
    GameOptions options;
    options.headless = true;
    options.startRun = true;
    if (!Game::BuildWorld(world, options)) return 4;
    Report r;
    long winAt = -1, pressAt = -1;
    int total = 0, share = 0;
    for (long f = 1; f < 60 * 90 && !r.done; ++f) {
      world.frame(kFrame);
      auto gm = GameManager::Instance();
      r.frame = static_cast<int32_t>(f);
      r.finished = gm->RunFinished();
      if (!r.winShown && UIManager::Instance()->currState == UISTATE::WIN) {
        r.winShown = 1;
        winAt = f;
      }
      if (winAt > 0 && f == winAt + 30) {
        pressAt = f;
        total = gm->TempMoney() * 3;
        share = total / 6;
        gm->OwePayout(total - gm->TempMoney());
        r.bonusOwed = 1;
      }
      if (pressAt > 0 && r.coins < 6 && f == pressAt + 36 + 6 * r.coins) {
        gm->CreditPayout(r.coins < 5 ? share : total - 5 * share);
        ++r.coins;
      }
      r.levelShown = gm->Level() == 2;
      r.done = r.coins == 6 && r.levelShown;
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

const bool registered = axtest::registerChildRole("play-a-win", playAWin);

// What a start finds in the store: the profile, the coins owed beside it.
struct Stored {
  UserData profile;
  int owed = 0;
  int houses[PrefStoreExt::HOUSE_COUNT] = {};  // the collection's flags (-1: no key)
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
  s.setString(PrefStoreExt::DATA_KEY, d.ToJson());
  ASSERT_TRUE(s.flush());
}

// Boots the game on the folder as the executable does; what it then plays with.
UserData boot(const std::string& dir, int* owedAfter) {
  ax::LogCapture quiet;
  std::string root = ax::AssetStore::root();
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  ax::AssetStore::clearCache();
  EXPECT_TRUE(ax::PrefStore::openMain(dir));
  UserData played;
  {
    ax::World world(ax::WorldOptions{true});
    GameOptions options;
    options.headless = true;
    EXPECT_TRUE(Game::BuildWorld(world, options));
    world.runFor(2.5f);
    auto gm = GameManager::Instance();
    played = gm->Profile();
    *owedAfter = gm->PayoutOwed();
    ax::AssetStore::drain();
  }
  ax::PrefStore::closeMain();
  ax::PrefStore::main().deleteAll();
  ax::AssetStore::clearCache();
  ax::AssetStore::setRoot(root);
  return played;
}

// Runs the child, killing it once it has reported `killAt` frames (and a few microseconds more),
// or letting it finish when killAt is 0. Returns the last report.
Report runChild(const std::string& dir, long killAt, int delayUs) {
  axtest::Child c = axtest::startChildRole("play-a-win", {dir});
  EXPECT_GT(c.pid, 0);
  Report last;
  Report r;
  bool killed = false;
  while (readAll(c.fromChild, &r, sizeof r)) {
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

TEST(FinishSequenceKill, AWinIsCreditedExactlyOnceWhereverTheAppIsKilled) {
  // The whole run once, to learn where its moments fall and what it earns.
  axtest::TempDir whole;
  writeStart(whole.str());
  Report end = runChild(whole.str(), 0, 0);
  ASSERT_TRUE(end.done) << "the reference run did not get to the end of its coin fly";
  const Stored won = readStore(whole.str());
  const UserData& w = won.profile;
  EXPECT_EQ(won.owed, 0);
  ASSERT_EQ(w.level, 2);
  ASSERT_EQ(w.completedHouse, 2) << "the run is meant to build a house";
  // Its wood fills the progress bar: the house it adds to the collection is stored with the win.
  ASSERT_EQ(won.houses[0], 1);
  ASSERT_EQ(w.randomHouse, 1);
  ASSERT_GE(w.savedWood, 0);
  ASSERT_LT(w.savedWood, kStartWood) << "the house's wood is taken off";
  const int tripled = w.money - kStartMoney, payout = tripled / 3;
  ASSERT_EQ(tripled, payout * 3);
  ASSERT_GE(payout, 200);
  ASSERT_LE(payout, 499);

  // Where the moments are: a report per frame, noted as they change.
  long finishAt = 0, lastAt = end.frame;
  {
    axtest::TempDir probe;
    writeStart(probe.str());
    axtest::Child c = axtest::startChildRole("play-a-win", {probe.str()});
    Report r;
    while (readAll(c.fromChild, &r, sizeof r)) {
      if (r.finished && !finishAt) finishAt = r.frame;
      char go = 1;
      if (::write(c.toChild, &go, 1) != 1) break;
    }
    ::close(c.fromChild);
    ::close(c.toChild);
    ::waitpid(c.pid, nullptr, 0);
  }
  ASSERT_GT(finishAt, 0);

  // Kills spread over the finish sequence, from just before the finish line to the last coin,
  // each a little after the frame it waits for, so some land inside a save.
  std::mt19937 rng(20240611);
  const int kKills = 24;
  int before = 0, after = 0;
  for (int k = 0; k < kKills; ++k) {
    long at = finishAt - 2 + (lastAt - finishAt + 2) * k / (kKills - 1);
    int delayUs = int(rng() % 1500);
    SCOPED_TRACE("kill after frame " + std::to_string(at) + " + " + std::to_string(delayUs) + " us");
    axtest::TempDir dir;
    writeStart(dir.str());
    Report seen = runChild(dir.str(), at, delayUs);
    Stored s = readStore(dir.str());
    const UserData& p = s.profile;
    if (p.level == 1) {
      // Killed before the finish was saved: nothing of the run is in the store, nothing lost.
      EXPECT_FALSE(seen.finished && seen.frame > finishAt) << "a finish reported done was lost";
      EXPECT_EQ(p.savedWood, kStartWood);
      EXPECT_EQ(p.completedHouse, 1);
      EXPECT_EQ(p.randomHouse, 0);
      EXPECT_NE(s.houses[0], 1);
      EXPECT_EQ(p.money, kStartMoney);
      EXPECT_EQ(s.owed, 0);
      ++before;
    } else {
      // The whole win, once: the level, the wood and the house, and the coins as balance plus owed.
      EXPECT_EQ(p.level, 2);
      EXPECT_EQ(p.savedWood, w.savedWood);
      EXPECT_EQ(p.completedHouse, 2);
      EXPECT_EQ(p.randomHouse, 1);
      EXPECT_EQ(p.latestFill, 0.0f);
      EXPECT_EQ(s.houses[0], 1);
      EXPECT_NE(s.houses[1], 1) << "one house for one win";
      int coins = p.money + s.owed - kStartMoney;
      if (seen.bonusOwed) EXPECT_EQ(coins, tripled);
      else EXPECT_TRUE(coins == payout || coins == tripled) << coins;
      EXPECT_GE(p.money, kStartMoney);
      ++after;
    }
    // The next start credits what is owed, once, and plays on from there.
    int owed = -1;
    UserData first = boot(dir.str(), &owed);
    EXPECT_EQ(owed, 0);
    EXPECT_EQ(first.money, p.money + s.owed);
    EXPECT_EQ(first.level, p.level);
    EXPECT_EQ(first.savedWood, p.savedWood);
    EXPECT_EQ(first.completedHouse, p.completedHouse);
    EXPECT_EQ(first.randomHouse, p.randomHouse);
    UserData second = boot(dir.str(), &owed);
    EXPECT_EQ(second.money, first.money) << "credited twice";
    EXPECT_EQ(readStore(dir.str()).owed, 0);
  }
  EXPECT_GE(before, 1) << "no kill landed before the finish was saved";
  EXPECT_GE(after, kKills / 2) << "too few kills landed after the finish";
}

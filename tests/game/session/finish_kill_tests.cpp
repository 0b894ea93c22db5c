// A win killed at any moment of its finish sequence: the game plays level 1 in a child process
// (headless, seeded, so every run is the same run) through the finish line, the house build, the
// win screen, a tripled payout's coin fly and the level advance, and is killed with SIGKILL at
// moments spread over all of it. The next start must find the level, the saved wood, the house
// count and the coins each either untouched or credited exactly once, never twice, never lost.
#include <gtest/gtest.h>

#include <random>

#include "engine/scene/world.h"
#include "game/session/GameManager.h"
#include "game/session/PrefStoreExt.h"
#include "game/ui/UIManager.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/game_in_child.h"
#include "tests/support/lockstep_child.h"
#include "tests/support/platform_needs.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kStartMoney = 1000, kStartWood = 60;  // 60 and the run's wood build a house
const char* const kRole = "play-a-win";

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

// The child: plays the run as the executable does, then pays the win the way the win screen's coin
// fly will: half a second after the screen a tripled payout, its bonus owed, six coins landing
// 0.6 to 1.1 s later.
int playAWin(const std::vector<std::string>& args, int out, int in) {
  if (args.size() != 1) return 2;
  return axtest::playGameInChild(args[0], {.seed = 1, .startRun = true}, [&](ax::World& world) {
    long winAt = -1, pressAt = -1;
    int total = 0, share = 0;
    return axtest::reportEachFrame<Report>(out, in, 60 * 90, [&](long f, Report& r) {
      world.frame(kFrame);
      auto gm = GameManager::Instance();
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
    });
  });
}

const bool registered = axtest::registerChildRole(kRole, playAWin);

void writeStart(const std::string& dir) {
  UserData d;
  d.money = kStartMoney;
  d.savedWood = kStartWood;
  axtest::writeStartProfile(dir, d);
}

// Runs the child to its end (frame 0) or kills it at the moment.
axtest::LockstepRun<Report> runChild(const std::string& dir, axtest::KillMoment at, long* finishAt = nullptr) {
  return axtest::runLockstep<Report>(kRole, {dir}, at, [&](const Report& r, const Report&) {
    if (finishAt && r.finished && !*finishAt) *finishAt = r.frame;
  });
}

}  // namespace

TEST(FinishSequenceKill, AWinIsCreditedExactlyOnceWhereverTheAppIsKilled) {
  AX_NEEDS(axtest::Need::ChildProcesses);
  // The whole run once, to learn where its moments fall and what it earns.
  axtest::TempDir whole;
  writeStart(whole.str());
  long finishAt = 0;
  const auto learned = runChild(whole.str(), {}, &finishAt);
  const Report& end = learned.last;
  ASSERT_TRUE(end.done) << "the reference run did not get to the end of its coin fly";
  const long lastAt = end.frame;
  const axtest::Stored won = axtest::readStored(whole.str());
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
  ASSERT_GT(finishAt, 0);

  // Kills spread over the finish sequence, from just before the finish line to the last coin, and
  // inside each of its saves.
  std::mt19937 rng(20240611);
  const int kKills = 24;
  int before = 0, after = 0, inFrame = 0;
  for (const axtest::KillMoment& at : axtest::killMoments(learned, finishAt - 2, lastAt, kKills, rng)) {
    SCOPED_TRACE(at.name());
    axtest::TempDir dir;
    writeStart(dir.str());
    const auto run = runChild(dir.str(), at);
    ASSERT_TRUE(run.killed);
    inFrame += run.inFrame;
    const Report& seen = run.last;
    axtest::Stored s = axtest::readStored(dir.str());
    const UserData& p = s.profile;
    if (p.level == 1) {
      // Killed before the finish was saved: nothing of the run is in the store, nothing lost.
      EXPECT_FALSE(seen.finished) << "a finish reported done was lost";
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
    axtest::Booted start = axtest::bootGame(dir.str());
    const UserData& first = start.profile;
    EXPECT_EQ(start.owed, 0);
    EXPECT_EQ(first.money, p.money + s.owed);
    EXPECT_EQ(first.level, p.level);
    EXPECT_EQ(first.savedWood, p.savedWood);
    EXPECT_EQ(first.completedHouse, p.completedHouse);
    EXPECT_EQ(first.randomHouse, p.randomHouse);
    EXPECT_EQ(axtest::bootGame(dir.str()).profile.money, first.money) << "credited twice";
    EXPECT_EQ(axtest::readStored(dir.str()).owed, 0);
  }
  EXPECT_GE(before, 1) << "no kill landed before the finish was saved";
  EXPECT_GE(after, kKills / 2) << "too few kills landed after the finish";
  RecordProperty("killsInsideAFrame", inFrame);
}

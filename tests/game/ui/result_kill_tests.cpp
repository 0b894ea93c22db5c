// The result screens' payouts killed at any moment: the game runs in a child process (headless,
// seeded, so every run is the same run) from a finished run through its result screen: a win
// whose payout a rewarded video multiplies (the offer pressed, the video played to its end on the
// local ad network, the coin fly), or a loss retried. It is killed with SIGKILL at moments spread
// over all of it; the next start must find the coins either owed or credited, exactly once.
#include <gtest/gtest.h>

#include <random>

#include "engine/platform/ads.h"
#include "engine/scene/world.h"
#include "game/session/GameManager.h"
#include "game/ui/UILose.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIWin.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/game_in_child.h"
#include "tests/support/lockstep_child.h"
#include "tests/support/platform_needs.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kStartMoney = 1000;
const char* const kRole = "play-a-result";

// What the child reports after each frame.
struct Report {
  int32_t frame = 0;
  int32_t screenUp = 0;  // the result screen is up
  int32_t payout = 0;    // the run's payout, as the screen shows it
  int32_t pressed = 0;   // the offer, or retry
  int32_t rewarded = 0;  // the video granted its reward
  int32_t money = 0;
  int32_t done = 0;  // every coin landed and the next screen took over
};

// The child: boots the game, starts a run and finishes it at once (a win or a loss), then plays its
// result screen as a player: half a second later the offer (win) or retry (loss); a video shown
// is watched for a second and played to its end.
int playAResult(const std::vector<std::string>& args, int out, int in) {
  if (args.size() != 2) return 2;
  const bool won = args[1] == "win";
  return axtest::playGameInChild(args[0], {.seed = 4, .startRun = true}, [&](ax::World& world) {
    long shownAt = -1, videoAt = -1;
    bool finished = false;
    const UISTATE screen = won ? UISTATE::WIN : UISTATE::LOSE;
    return axtest::reportEachFrame<Report>(out, in, 60 * 60, [&](long f, Report& r) {
      world.frame(kFrame);
      auto gm = GameManager::Instance();
      auto ui = UIManager::Instance();
      if (!finished && gm->IsGameplay()) {
        gm->FinishGame(won, 0, false);
        finished = true;
      }
      if (!r.screenUp && ui->currState == screen) {
        r.screenUp = 1;
        r.payout = gm->TempMoney();
        shownAt = f;
      }
      if (shownAt > 0 && f == shownAt + 30) {
        if (won) ui->uiWin->WatchAds();
        else ui->uiLose->Retry();
        r.pressed = 1;
      }
      if (videoAt < 0 && ax::Ads::showing() == ax::AdShowing::RewardedVideo) videoAt = f;
      if (videoAt > 0 && f == videoAt + 60) ax::Ads::finishShowing();
      r.rewarded = ax::Ads::counts().rewardsGranted;
      r.money = gm->Money();
      bool handedOver = won ? ui->currState == UISTATE::PROGRESS_SKIN : gm->IsGameplay() && r.pressed;
      r.done = handedOver && gm->PayoutOwed() == 0 && r.pressed;
    });
  });
}

const bool registered = axtest::registerChildRole(kRole, playAResult);

void writeStart(const std::string& dir) {
  UserData d;
  d.money = kStartMoney;
  axtest::writeStartProfile(dir, d);
}

// The frames of the run's moments, learnt from a whole run: the screen up, and the end.
struct Moments {
  long shown = 0, end = 0;
  axtest::LockstepRun<Report> run;
};
Moments learn(const std::string& kind) {
  axtest::TempDir dir;
  writeStart(dir.str());
  Moments m;
  m.run = axtest::runLockstep<Report>(kRole, {dir.str(), kind}, {}, [&](const Report& r, const Report&) {
    if (r.screenUp && !m.shown) m.shown = r.frame;
  });
  m.end = m.run.last.frame;
  return m;
}

}  // namespace

TEST(ResultScreenKill, AVideoWinAndARetriedLossPayExactlyOnceWhereverTheAppIsKilled) {
  AX_NEEDS(axtest::Need::ChildProcesses);
  struct Case {
    const char* kind;
    int kills;
  };
  for (Case c : {Case{"win", 16}, Case{"lose", 10}}) {
    SCOPED_TRACE(c.kind);
    const bool won = std::string(c.kind) == "win";
    Moments m = learn(c.kind);
    ASSERT_TRUE(m.run.last.done) << "the whole run did not get to its end";
    const int payout = m.run.last.payout, credited = m.run.last.money - kStartMoney;
    if (won) {
      ASSERT_TRUE(credited == 2 * payout || credited == 3 * payout) << credited << " for a payout of " << payout;
      ASSERT_EQ(m.run.last.rewarded, 1);
    } else {
      ASSERT_EQ(credited, 50);
    }
    // Kills from the screen's coming up to the last coin, and inside each of its saves.
    std::mt19937 rng(7 + c.kills);
    int before = 0, during = 0, inFrame = 0;
    for (const axtest::KillMoment& at : axtest::killMoments(m.run, m.shown, m.end, c.kills, rng)) {
      SCOPED_TRACE(at.name());
      axtest::TempDir dir;
      writeStart(dir.str());
      const auto run = axtest::runLockstep<Report>(kRole, {dir.str(), c.kind}, at);
      ASSERT_TRUE(run.killed);
      inFrame += run.inFrame;
      const Report& seen = run.last;
      const axtest::Stored s = axtest::readStored(dir.str());
      const int money = s.profile.money, coins = money + s.owed - kStartMoney;
      // Killed between frames: the store holds the balance the last frame showed.
      if (!run.inFrame) {
        EXPECT_EQ(money, seen.money) << "a coin shown landed was lost";
      }
      // Whatever moment: balance plus owed is the run's payout (multiplied once the video has
      // granted it), never more, never less; the balance never falls.
      if (seen.rewarded) EXPECT_EQ(coins, credited);
      else EXPECT_TRUE(coins == payout || (won && coins == credited)) << coins;
      EXPECT_GE(money, kStartMoney);
      EXPECT_LE(money, kStartMoney + credited);
      (money == kStartMoney ? before : during) += 1;
      // The next start credits what is owed, once.
      axtest::Booted first = axtest::bootGame(dir.str());
      EXPECT_EQ(first.money, money + s.owed);
      EXPECT_EQ(first.owed, 0);
      EXPECT_EQ(axtest::bootGame(dir.str()).money, money + s.owed) << "credited twice";
      EXPECT_EQ(axtest::readStored(dir.str()).owed, 0);
    }
    EXPECT_GE(before, 1) << "no kill landed before the first coin";
    EXPECT_GE(during, 1) << "no kill landed after the first coin";
    RecordProperty(std::string("killsInsideAFrame.") + c.kind, inFrame);
  }
}

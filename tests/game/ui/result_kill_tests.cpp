// The result screens' payouts killed at any moment: the game runs in a child process (headless,
// seeded, so every run is the same run) from a finished run through its result screen: a win
// whose payout a rewarded video multiplies (the offer pressed, the video played to its end on the
// local ad network, the coin fly), or a loss retried. It is killed with SIGKILL at moments spread
// over all of it; the next start must find the coins either owed or credited, exactly once.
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
#include "engine/platform/ads.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/world.h"
#include "game/app/Game.h"
#include "game/session/GameManager.h"
#include "game/session/PrefStoreExt.h"
#include "game/ui/UILose.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIWin.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/child_role.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kStartMoney = 1000;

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

// The child: boots the game, starts a run and finishes it at once (a win or a loss), then plays its
// result screen as a player: half a second later the offer (win) or retry (loss); a video shown
// is watched for a second and played to its end. Each frame it reports and waits for the go.
int playAResult(const std::vector<std::string>& args, int out, int in) {
  if (args.size() != 2) return 2;
  const bool won = args[1] == "win";
  ax::log::setQuiet(true);
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  if (!ax::PrefStore::openMain(args[0])) return 3;
  ax::Random::seed(4);
  ax::Audio::open(true);
  int rc = 0;
  {
    ax::World world(ax::WorldOptions{true});
    GameOptions options;
    options.headless = true;
    options.startRun = true;
    if (!Game::BuildWorld(world, options)) return 4;
    Report r;
    long shownAt = -1, videoAt = -1;
    bool finished = false;
    const UISTATE screen = won ? UISTATE::WIN : UISTATE::LOSE;
    for (long f = 1; f < 60 * 60 && !r.done; ++f) {
      world.frame(kFrame);
      auto gm = GameManager::Instance();
      auto ui = UIManager::Instance();
      if (!finished && gm->IsGameplay()) {
        gm->FinishGame(won, 0, false);
        finished = true;
      }
      r.frame = static_cast<int32_t>(f);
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

const bool registered = axtest::registerChildRole("play-a-result", playAResult);

struct Stored {
  int money = 0, owed = 0;
};

Stored readStore(const std::string& dir) {
  ax::LogCapture quiet;
  ax::PrefStore s(dir);
  UserData d = UserData::FromJson(s.getString(PrefStoreExt::DATA_KEY)).value_or(UserData{});
  return {d.money, s.getInt(PrefStoreExt::PAYOUT_KEY, 0)};
}

void writeStart(const std::string& dir) {
  ax::PrefStore s(dir);
  UserData d;
  d.money = kStartMoney;
  s.setString(PrefStoreExt::DATA_KEY, d.ToJson());
  ASSERT_TRUE(s.flush());
}

// Boots the game on the folder as the executable does; the balance it plays with, and what it owes.
int bootMoney(const std::string& dir, int* owedAfter) {
  ax::LogCapture quiet;
  std::string root = ax::AssetStore::root();
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  ax::AssetStore::clearCache();
  EXPECT_TRUE(ax::PrefStore::openMain(dir));
  int money = 0;
  {
    ax::World world(ax::WorldOptions{true});
    GameOptions options;
    options.headless = true;
    EXPECT_TRUE(Game::BuildWorld(world, options));
    world.runFor(2.5f);
    auto gm = GameManager::Instance();
    money = gm->Money();
    *owedAfter = gm->PayoutOwed();
    ax::AssetStore::drain();
  }
  ax::PrefStore::closeMain();
  ax::PrefStore::main().deleteAll();
  ax::AssetStore::clearCache();
  ax::AssetStore::setRoot(root);
  return money;
}

// Runs the child to its end (killAt 0) or kills it once it has reported killAt frames and a few
// microseconds more; the last report.
Report runChild(const std::string& dir, const std::string& kind, long killAt, int delayUs) {
  axtest::Child c = axtest::startChildRole("play-a-result", {dir, kind});
  EXPECT_GT(c.pid, 0);
  Report last, r;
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

// The frames of the run's moments, learnt from a whole run: the screen up, and the end.
struct Moments {
  long shown = 0, end = 0;
  Report last;
};
Moments learn(const std::string& kind) {
  axtest::TempDir dir;
  writeStart(dir.str());
  Moments m;
  axtest::Child c = axtest::startChildRole("play-a-result", {dir.str(), kind});
  Report r;
  while (readAll(c.fromChild, &r, sizeof r)) {
    if (r.screenUp && !m.shown) m.shown = r.frame;
    m.last = r;
    char go = 1;
    if (::write(c.toChild, &go, 1) != 1) break;
  }
  ::close(c.fromChild);
  ::close(c.toChild);
  ::waitpid(c.pid, nullptr, 0);
  m.end = m.last.frame;
  return m;
}

}  // namespace

TEST(ResultScreenKill, AVideoWinAndARetriedLossPayExactlyOnceWhereverTheAppIsKilled) {
  struct Case {
    const char* kind;
    int kills;
  };
  for (Case c : {Case{"win", 16}, Case{"lose", 10}}) {
    SCOPED_TRACE(c.kind);
    const bool won = std::string(c.kind) == "win";
    Moments m = learn(c.kind);
    ASSERT_TRUE(m.last.done) << "the whole run did not get to its end";
    const int payout = m.last.payout, credited = m.last.money - kStartMoney;
    if (won) {
      ASSERT_TRUE(credited == 2 * payout || credited == 3 * payout) << credited << " for a payout of " << payout;
      ASSERT_EQ(m.last.rewarded, 1);
    } else {
      ASSERT_EQ(credited, 50);
    }
    // Kills from the screen's coming up to the last coin, each a little after its frame.
    std::mt19937 rng(7 + c.kills);
    int before = 0, during = 0;
    for (int k = 0; k < c.kills; ++k) {
      long at = m.shown + (m.end - m.shown) * k / (c.kills - 1);
      int delayUs = int(rng() % 1500);
      SCOPED_TRACE("kill after frame " + std::to_string(at) + " + " + std::to_string(delayUs) + " us");
      axtest::TempDir dir;
      writeStart(dir.str());
      Report seen = runChild(dir.str(), c.kind, at, delayUs);
      Stored s = readStore(dir.str());
      const int coins = s.money + s.owed - kStartMoney;
      // Whatever moment: balance plus owed is the run's payout (multiplied once the video has
      // granted it), never more, never less; the balance never falls.
      if (seen.rewarded) EXPECT_EQ(coins, credited);
      else EXPECT_TRUE(coins == payout || (won && coins == credited)) << coins;
      EXPECT_GE(s.money, kStartMoney);
      EXPECT_LE(s.money, kStartMoney + credited);
      (s.money == kStartMoney ? before : during) += 1;
      // The next start credits what is owed, once.
      int owed = -1;
      EXPECT_EQ(bootMoney(dir.str(), &owed), s.money + s.owed);
      EXPECT_EQ(owed, 0);
      EXPECT_EQ(bootMoney(dir.str(), &owed), s.money + s.owed) << "credited twice";
      EXPECT_EQ(readStore(dir.str()).owed, 0);
    }
    EXPECT_GE(before, 1) << "no kill landed before the first coin";
    EXPECT_GE(during, 1) << "no kill landed after the first coin";
  }
}

// A full progress bar killed at any moment: the game plays level 1 in a child process from a
// profile whose saved wood and the run's planks fill the bar, takes the plain payout on the win
// screen, lets the progress screen fill, celebrate and hand over to the menu, and is killed with
// SIGKILL at moments spread over the whole progress screen. The house was stored with the win at
// the finish line, so every kill must find the collection holding that one house, its wood taken
// off once, and every later start must keep it so.
#include <gtest/gtest.h>

#include <random>

#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"
#include "game/session/PrefStoreExt.h"
#include "game/ui/UIGetSkin.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIWin.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/game_in_child.h"
#include "tests/support/lockstep_child.h"
#include "tests/support/platform_needs.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kStartMoney = 1000, kStartWood = 60;  // 60 and the run's wood fill the bar
const char* const kRole = "win-to-the-collection";

struct Report {
  int32_t frame = 0;
  int32_t progressShown = 0;
  int32_t full = 0;  // the celebration is up
  int32_t menuBack = 0;
  int32_t done = 0;
};

void press(ax::GameObject* g, bool down) {
  ax::Vec2 at = ax::UiSystem::centreOf(g);
  if (down) ax::Input::feedPointerDown(0, at);
  else ax::Input::feedPointerUp(0, at);
}

// The child: plays the run, presses the win screen's plain continue a second after it shows, then
// the progress screen's remaining continue 2.5 s after that screen shows, and plays on for a
// second once the menu is back.
int winToTheCollection(const std::vector<std::string>& args, int out, int in) {
  if (args.size() != 1) return 2;
  return axtest::playGameInChild(args[0], {.seed = 1, .startRun = true, .touchScreen = true}, [&](ax::World& world) {
    long winAt = -1, progressAt = -1, menuAt = -1;
    return axtest::reportEachFrame<Report>(out, in, 60 * 120, [&](long f, Report& r) {
      UIManager* ui = UIManager::Instance().get();
      UIWin* win = ui->uiWin.get();
      UIGetSkin* progress = ui->uiProgress.get();
      if (winAt > 0 && win && (f == winAt + 60 || f == winAt + 61)) press(win->cont->gameObject(), f == winAt + 60);
      if (progressAt > 0 && progress && (f == progressAt + 150 || f == progressAt + 151))
        press(progress->cont[1]->gameObject(), f == progressAt + 150);
      world.frame(kFrame);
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
    });
  });
}

const bool registered = axtest::registerChildRole(kRole, winToTheCollection);

void writeStart(const std::string& dir) {
  UserData d;
  d.money = kStartMoney;
  d.savedWood = kStartWood;
  d.latestFill = kStartWood;
  axtest::writeStartProfile(dir, d);
}

// Runs the child to its end (frame 0) or kills it at the moment; notes the frames the progress
// screen shows and the menu is back.
axtest::LockstepRun<Report> runChild(const std::string& dir, axtest::KillMoment at, long* progressAt = nullptr,
                                     long* menuAt = nullptr) {
  return axtest::runLockstep<Report>(kRole, {dir}, at, [&](const Report& r, const Report& last) {
    if (progressAt && r.progressShown && !last.progressShown) *progressAt = r.frame;
    if (menuAt && r.menuBack && !last.menuBack) *menuAt = r.frame;
  });
}

}  // namespace

TEST(ProgressFillKill, AKilledProgressScreenNeverAddsAHouseTwiceNorTakesItsWoodTwice) {
  AX_NEEDS(axtest::Need::ChildProcesses);
  // The whole way once: what the collection holds at the end.
  axtest::TempDir whole;
  writeStart(whole.str());
  long progressAt = 0, menuAt = 0;
  const auto learned = runChild(whole.str(), {}, &progressAt, &menuAt);
  const Report& end = learned.last;
  ASSERT_TRUE(end.done) << "the reference run never got back to the menu";
  ASSERT_TRUE(end.full) << "the bar is meant to fill";
  ASSERT_GT(progressAt, 0);
  ASSERT_GT(menuAt, progressAt);
  const axtest::Stored built = axtest::readStored(whole.str());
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

  // Kills from just before the progress screen shows to after the menu is back, and inside each
  // save on the way.
  std::mt19937 rng(20240613);
  const int kKills = 16;
  int inFrame = 0;
  for (const axtest::KillMoment& at : axtest::killMoments(learned, progressAt - 2, menuAt + 28, kKills, rng)) {
    SCOPED_TRACE(at.name());
    axtest::TempDir dir;
    writeStart(dir.str());
    const auto run = runChild(dir.str(), at);
    ASSERT_TRUE(run.killed);
    inFrame += run.inFrame;
    const axtest::Stored s = axtest::readStored(dir.str());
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
      axtest::Booted b = axtest::bootGame(dir.str());
      EXPECT_EQ(b.profile.savedWood, w.savedWood) << "start " << start;
      EXPECT_EQ(b.profile.randomHouse, 1) << "start " << start;
      EXPECT_TRUE(b.houses[0]) << "start " << start;
      for (int i = 1; i < PrefStoreExt::HOUSE_COUNT; ++i) EXPECT_FALSE(b.houses[i]) << "start " << start << ": " << i;
      EXPECT_EQ(b.profile.money, w.money) << "start " << start;
    }
  }
  RecordProperty("killsInsideAFrame", inFrame);
}

// A run from the menu and back: play, the in-run display, the pause panel and its countdown, the
// window losing the focus, the covered rebuilds of the stage and the leave prompt's quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/platform/application.h"
#include "engine/platform/haptics.h"
#include "engine/scene/animator.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/session/LevelController.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UILeave.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UIPause.h"
#include "game/ui/UITransition.h"
#include "tests/game/ui/game_fixture.h"

namespace {

using axtest::GameTest;

float RunnerZ(GameManager* gm) { return gm->Player() ? gm->Player()->position().z : -1e9f; }

class RunFlowTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    boot();
  }
  // Play from the menu, and let the display come up.
  void play() {
    tap(ui->uiMenu->play->gameObject());
    frames(1);
    ASSERT_EQ(ui->currState, UISTATE::INGAME);
  }
};

TEST_F(RunFlowTest, PlayStartsTheRunAtOnceAndTheDisplayFollowsTheRunner) {
  uint64_t pulses = ax::Haptics::pulseCount();
  ax::GameObject* button = ui->uiMenu->play->gameObject();
  ax::Vec2 at = ax::UiSystem::centreOf(button);
  ax::Input::feedPointerDown(0, at);
  frames(1);
  ax::Input::feedPointerUp(0, at);
  frames(1);  // the click: the run is in play in this very frame, the display comes on a later one
  EXPECT_TRUE(gm->IsGameplay());
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_TRUE(ui->Blocked());
  EXPECT_EQ(ax::Haptics::pulseCount(), pulses + 1);
  // A second press before the switch lands is swallowed by the blocker.
  tap(button, false);
  EXPECT_EQ(ui->currState, UISTATE::INGAME);
  EXPECT_EQ(events(), (std::vector<std::pair<std::string, std::string>>{{"level_start", "1"}}));
  EXPECT_EQ(screensUp(), (std::vector<std::string>{"Gameplay", "Tutorial"})) << "with the first run's steering hint";

  UIGameplay* hud = ui->uiGameplay.get();
  EXPECT_EQ(hud->level->text, "1");
  float z0 = RunnerZ(gm);
  seconds(2);
  EXPECT_GT(RunnerZ(gm), z0 + 1) << "the runner is off";
  EXPECT_GT(hud->fillBar->fillAmount, 0.0f);
  EXPECT_NEAR(hud->fillBar->fillAmount, gm->FillBar(), 0.02f);
  EXPECT_TRUE(hud->pause->isInteractable());
}

TEST_F(RunFlowTest, PauseStopsTheRunAndResumeCountsDownInRealTime) {
  play();
  seconds(1);
  tap(ui->uiGameplay->pause->gameObject());
  ASSERT_EQ(ui->currState, UISTATE::PAUSE);
  EXPECT_EQ(ax::Time::timeScale(), 0.0f);
  EXPECT_TRUE(ui->pause->activeSelf());
  float z = RunnerZ(gm);
  seconds(1);
  EXPECT_EQ(RunnerZ(gm), z) << "nothing moves while paused";

  UIPause* p = ui->uiPause.get();
  tap(p->resume->gameObject());
  EXPECT_TRUE(ui->pause->getComponent<ax::Animator>()->isPlaying("Close"));
  // Sample the countdown: "3" at 0.5 s, "2" at 1.5 s, "1" at 2.5 s, play at 3.5 s, all real time.
  std::vector<std::pair<double, std::string>> shown;
  double t0 = ax::Time::unscaledTime() - kFrame;  // the press's frame
  std::string last = p->countdown->text;
  while (ax::Time::timeScale() == 0.0f && ax::Time::unscaledTime() - t0 < 5) {
    frames(1);
    if (p->countdown->text != last) shown.emplace_back(ax::Time::unscaledTime() - t0, last = p->countdown->text);
  }
  double resumedAt = ax::Time::unscaledTime() - t0;
  ASSERT_EQ(shown.size(), 3u);
  const char* numbers[] = {"3", "2", "1"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(shown[i].second, numbers[i]);
    EXPECT_NEAR(shown[i].first, 0.5 + double(i), 2 * kFrame) << numbers[i];
  }
  EXPECT_NEAR(resumedAt, 3.5, 2 * kFrame);
  EXPECT_EQ(ax::Time::timeScale(), 1.0f);
  EXPECT_EQ(ui->currState, UISTATE::INGAME) << "set by the countdown itself";
  EXPECT_FALSE(ui->pause->activeSelf());
  seconds(0.5f);
  EXPECT_GT(RunnerZ(gm), z) << "play goes on";
}

TEST_F(RunFlowTest, ResumeAgainRestartsTheCountdownAndAReopeningClearsIt) {
  play();
  tap(ui->uiGameplay->pause->gameObject());
  UIPause* p = ui->uiPause.get();
  tap(p->resume->gameObject());
  seconds(1.2f);
  EXPECT_EQ(p->countdown->text, "3");
  // The panel is closed by now, but its invisible dim still takes the touches: resume is pressed
  // from code, as its button would.
  p->Resume();
  seconds(0.45f);
  EXPECT_EQ(p->countdown->text, "3") << "back to the half-second wait: the first countdown would show 2 by now";
  seconds(2.5f);
  EXPECT_EQ(ax::Time::timeScale(), 0.0f) << "3.5 s from the second press, not the first";
  seconds(0.8f);
  EXPECT_EQ(ax::Time::timeScale(), 1.0f);
  // An opening stops a countdown and clears the label.
  tap(ui->uiGameplay->pause->gameObject());
  tap(p->resume->gameObject());
  seconds(1.0f);
  ui->UIState(UISTATE::PAUSE, 0);
  frames(1);
  EXPECT_EQ(p->countdown->text, "");
  EXPECT_FALSE(p->CountingDown());
  seconds(4);
  EXPECT_EQ(ax::Time::timeScale(), 0.0f) << "no countdown is left to resume the run";
  ax::Time::setTimeScale(1);
}

TEST_F(RunFlowTest, TheWindowLosingTheFocusPausesARunAndNothingElse) {
  // On the menu: nothing.
  ax::Input::feedFocus(false);
  frames(1);
  ax::Input::feedFocus(true);
  seconds(0.2f);
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_EQ(ax::Time::timeScale(), 1.0f);

  play();
  ax::Input::feedFocus(false);
  frames(2);
  EXPECT_EQ(ui->currState, UISTATE::PAUSE);
  EXPECT_EQ(ax::Time::timeScale(), 0.0f);
  EXPECT_TRUE(ui->pause->activeSelf());
  ax::Input::feedFocus(true);
  frames(1);
  EXPECT_EQ(ui->currState, UISTATE::PAUSE) << "coming back leaves the game paused";

  // Minimised in the countdown: paused again, the countdown stopped.
  tap(ui->uiPause->resume->gameObject());
  seconds(1);
  ax::Input::feedHidden(true);
  frames(2);
  EXPECT_FALSE(ui->uiPause->CountingDown());
  EXPECT_EQ(ui->uiPause->countdown->text, "");
  seconds(4);
  EXPECT_EQ(ax::Time::timeScale(), 0.0f) << "the run waits for the player";
  EXPECT_TRUE(ui->pause->activeSelf());
  ax::Input::feedHidden(false);
  ax::Time::setTimeScale(1);
}

TEST_F(RunFlowTest, HomeRebuildsTheStageUnderTheCoverAndEndsInTheMenu) {
  play();
  seconds(1);
  tap(ui->uiGameplay->pause->gameObject());
  // The stage by its id, not its address: the new stage may be built where the old one was.
  const ax::ObjectId stage = gm->environment.id();
  float ranTo = RunnerZ(gm);
  ASSERT_TRUE(gm->environment);
  tap(ui->uiPause->home->gameObject());
  EXPECT_EQ(ax::Time::timeScale(), 1.0f);
  EXPECT_TRUE(ui->transition->activeSelf());
  ax::ImageView* cover = ui->uiTransition->background.get();
  // Opaque before the old stage goes, the menu switch under it, then clear and down.
  bool opaqueWhenRebuilt = false, menuUnderCover = false;
  for (int f = 0; f < 240 && ui->transition->activeSelf(); ++f) {
    frames(1);
    if (!opaqueWhenRebuilt && gm->environment && !(gm->environment.id() == stage))
      opaqueWhenRebuilt = cover->alpha() > 0.99f;
    if (ui->currState == UISTATE::MENU && cover->alpha() > 0.9f) menuUnderCover = true;
  }
  EXPECT_TRUE(opaqueWhenRebuilt);
  EXPECT_TRUE(menuUnderCover);
  EXPECT_FALSE(ui->transition->activeSelf());
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_EQ(screensUp(), std::vector<std::string>{"MainMenu"}) << "the pause panel is gone with the run";
  EXPECT_FALSE(gm->IsGameplay());
  EXPECT_LT(RunnerZ(gm), ranTo - 1) << "a new stage, its runner back at the start";
  EXPECT_EQ(gm->Level(), 1);
}

// Home leaves the run for good: whatever would have ended it under the cover, while the time runs
// again, neither loses it, pays for it, reports it nor banks its wood, and no lose screen comes up
// over the menu afterwards.
TEST_F(RunFlowTest, HomeLeavesTheRunForGoodWhateverBefallsTheRunnerUnderTheCover) {
  enum Fate { FallsOff, IsStruck, ReachesTheFinish };
  for (Fate fate : {FallsOff, IsStruck, ReachesTheFinish}) {
    SCOPED_TRACE(fate == FallsOff ? "falls off" : fate == IsStruck ? "is struck" : "reaches the finish");
    UserData saved;
    saved.savedWood = 30;
    saved.tutorial = false;
    startWith(saved);
    boot();
    play();
    seconds(1);
    tap(ui->uiGameplay->pause->gameObject());
    ASSERT_EQ(ui->currState, UISTATE::PAUSE);
    PlayerMovement* runner = gm->LevelController()->playerMovement();
    ASSERT_NE(runner, nullptr);
    runner->totalWood = 12;
    ax::Transform* t = runner->transform();
    if (fate == FallsOff) t->setPosition({-6, 0.45f, t->position().z});  // over the water, on his way down
    if (fate == ReachesTheFinish) {
      ax::Vec3 line = gm->LevelController()->finish->position();
      t->setPosition({0, 0.55f, line.z - 1.5f});  // a few steps from the line, running at it
    }
    tap(ui->uiPause->home->gameObject());
    EXPECT_FALSE(gm->IsGameplay()) << "out of play at once";
    if (fate == IsStruck) runner->Attacked(20);
    for (int f = 0; f < 240 && ui->transition->activeSelf(); ++f) frames(1);
    seconds(6);
    EXPECT_EQ(ui->currState, UISTATE::MENU);
    EXPECT_EQ(screensUp(), std::vector<std::string>{"MainMenu"}) << "no lose or win screen over the menu";
    for (const auto& [name, value] : events()) EXPECT_EQ(name, "level_start") << "the left run reports nothing";
    EXPECT_EQ(stored(PrefStoreExt::PAYOUT_KEY), "") << "and owes nothing";
    EXPECT_EQ(storedProfile().savedWood, 30) << "the saved wood neither lost nor added to";
    EXPECT_EQ(storedProfile().level, 1);
    EXPECT_EQ(gm->TempMoney(), 0);
  }
}

// The runner struck down in the frame the pause was tapped, or the app sent away in it: the run is
// over before the panel's switch comes, so no panel comes up over it (a panel there stopped the
// time under the lost run's way to its screen, and its home then brought the lose screen up over
// the menu with the consolation left owed); the lose screen follows as for any loss.
TEST_F(RunFlowTest, ARunThatEndsAsItsPauseIsAskedForGoesOnToItsResult) {
  for (bool byTap : {true, false}) {
    SCOPED_TRACE(byTap ? "the pause button" : "the app sent away");
    start();
    boot();
    play();
    seconds(1);
    PlayerMovement* runner = gm->LevelController()->playerMovement();
    ASSERT_NE(runner, nullptr);
    ax::Vec2 at = ax::UiSystem::centreOf(ui->uiGameplay->pause->gameObject());
    if (byTap) {
      ax::Input::feedPointerDown(0, at);
      frames(1);
      ax::Input::feedPointerUp(0, at);
    } else {
      ax::Input::feedHidden(true);
    }
    frames(1);  // the pause is asked for; its switch is still to come
    ASSERT_TRUE(ui->Blocked());
    runner->Attacked(20);
    ASSERT_FALSE(gm->IsGameplay());
    if (!byTap) {
      frames(2);
      ax::Input::feedHidden(false);
    }
    bool paused = false;
    for (int f = 0; f < 600 && ui->currState != UISTATE::LOSE; ++f) {
      frames(1);
      paused = paused || ui->currState == UISTATE::PAUSE || ui->pause->activeSelf();
    }
    EXPECT_FALSE(paused) << "a pause panel came up over the ended run";
    EXPECT_EQ(ui->currState, UISTATE::LOSE);
    EXPECT_EQ(ax::Time::timeScale(), 1.0f);
    int fails = 0;
    for (const auto& [name, value] : events()) fails += name == "level_fail";
    EXPECT_EQ(fails, byTap ? 1 : 2) << "one loss reported for each run";
  }
}

// The app sent away and brought back while home's cover rebuilds the stage: the run is left, so
// nothing keeps the time stopped, and the rebuild goes on to the menu.
TEST_F(RunFlowTest, TheAppHiddenAndShownUnderHomesCoverStillEndsInTheMenu) {
  play();
  seconds(1);
  tap(ui->uiGameplay->pause->gameObject());
  ASSERT_EQ(ui->currState, UISTATE::PAUSE);
  tap(ui->uiPause->home->gameObject());
  ASSERT_TRUE(ui->transition->activeSelf());
  ax::Input::feedHidden(true);
  frames(2);
  EXPECT_EQ(ax::Time::timeScale(), 0.0f) << "away, nothing runs";
  seconds(1);
  ax::Input::feedHidden(false);
  frames(2);
  EXPECT_EQ(ax::Time::timeScale(), 1.0f) << "back, the time runs for the rebuild";
  for (int f = 0; f < 600 && ui->transition->activeSelf(); ++f) frames(1);
  EXPECT_FALSE(ui->transition->activeSelf()) << "the cover is still up";
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_EQ(screensUp(), std::vector<std::string>{"MainMenu"});
  tap(ui->uiMenu->play->gameObject());
  EXPECT_EQ(ui->currState, UISTATE::INGAME) << "and the menu takes a tap";
}

TEST_F(RunFlowTest, ATransitionByHandRebuildsTheCurrentLevelAndCanGoStraightIntoARun) {
  const ax::ObjectId stage = gm->environment.id();
  ui->StartTransition(0.0f, false);
  seconds(2);
  EXPECT_TRUE(gm->environment && !(gm->environment.id() == stage)) << "a new stage";
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_FALSE(ui->transition->activeSelf());

  // Into the run: the runner goes, and "level_start" is sent, only once the cover is gone.
  ui->StartTransition(true, 0.0f);
  bool startedUnderCover = false;
  while (ui->transition->activeSelf()) {
    frames(1);
    if (gm->IsGameplay() && ui->transition->activeSelf()) startedUnderCover = true;
  }
  EXPECT_FALSE(startedUnderCover);
  EXPECT_TRUE(gm->IsGameplay());
  EXPECT_EQ(ui->currState, UISTATE::INGAME);
  EXPECT_EQ(events(), (std::vector<std::pair<std::string, std::string>>{{"level_start", "1"}}));
}

TEST_F(RunFlowTest, TheLeavePromptCancelsToTheMenuAndConfirmQuits) {
  back();
  frames(1);
  ASSERT_EQ(ui->currState, UISTATE::LEAVE);
  uint64_t pulses = ax::Haptics::pulseCount();
  tap(ui->uiLeave->cancel->gameObject());
  EXPECT_EQ(ax::Haptics::pulseCount(), pulses + 1);
  seconds(0.4f);
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_FALSE(ui->leave->activeSelf());
  back();
  frames(1);
  ASSERT_TRUE(ui->leave->activeSelf());
  EXPECT_TRUE(ui->leave->getComponent<ax::Animator>()->isPlaying("Open")) << "every showing opens";
  EXPECT_FALSE(ax::Application::quitRequested());
  tap(ui->uiLeave->confirm->gameObject());
  EXPECT_TRUE(ax::Application::quitRequested());
}

TEST_F(RunFlowTest, LevelOneIsWonAndATransitionByHandLeadsToASecondRunOfLevelTwo) {
  play();
  for (int f = 0; f < 60 * 45 && ui->currState != UISTATE::WIN; ++f) frames(1);
  ASSERT_EQ(ui->currState, UISTATE::WIN);
  EXPECT_TRUE(ui->win->activeSelf());
  EXPECT_FALSE(ui->gameplay->activeSelf());
  seconds(1.5f);
  EXPECT_EQ(gm->Level(), 2) << "the level advances after the win screen";

  // Until the win screen hands over by itself, a transition by hand: the stage of level 2 and its
  // menu, then a second run in the same process that ends in a result screen of level 2.
  ui->StartTransition(0.0f, true);
  seconds(2);
  ASSERT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_EQ(screensUp(), std::vector<std::string>{"MainMenu"});
  EXPECT_EQ(ui->uiMenu->level->text, "2");
  EXPECT_EQ(gm->environment->name().rfind("Stage2", 0), 0u) << gm->environment->name();
  play();
  for (int f = 0; f < 60 * 60 && ui->currState == UISTATE::INGAME; ++f) frames(1);
  EXPECT_TRUE(ui->currState == UISTATE::WIN || ui->currState == UISTATE::LOSE) << UIManager::StateName(ui->currState);
  auto log = events();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], (std::pair<std::string, std::string>{"level_start", "2"}));
  EXPECT_TRUE(log[3] == (std::pair<std::string, std::string>{"level_end", "2"}) ||
              log[3] == (std::pair<std::string, std::string>{"level_fail", "2"}));
}

}  // namespace

namespace {

TEST_F(RunFlowTest, TheDisplaysWoodCounterFollowsTheWoodHeCarries) {
  play();
  UIGameplay* hud = ui->uiGameplay.get();
  ASSERT_TRUE(hud->wood);
  PlayerMovement* runner = gm->Player()->gameObject()->getComponent<PlayerMovement>();
  EXPECT_EQ(hud->wood->text, std::to_string(runner->totalWood));
  std::set<int> shown;
  for (int f = 0; f < 60 * 12 && gm->IsGameplay(); ++f) {
    frames(1);
    EXPECT_EQ(hud->wood->text, std::to_string(std::max(0, runner->totalWood))) << "frame " << f;
    shown.insert(runner->totalWood);
  }
  EXPECT_GE(shown.size(), 3u) << "the trees he chopped on the way changed it";
}

}  // namespace

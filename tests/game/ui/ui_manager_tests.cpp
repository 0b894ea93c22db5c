/*
 * Checks that a requested UI state change lands on a later frame, once its own delay has run out,
 * and what a state does to the global time scale. A switch test asks for a state, steps the world
 * by a frame or by seconds, then reads the current state, the completed count or the time scale.
 * The request alone changes nothing, so an expectation placed before the step still sees the old
 * state.
 */
#include "game/ui/UIManager.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"

using ax::Time;

namespace {
class UIManagerTest : public ::testing::Test {
 protected:
  // Declared before ui so that the world is constructed before the instance is looked up.
  ax::World world;
  UIManager* ui = UIManager::Instance().get();
};
}  // namespace

TEST_F(UIManagerTest, ASwitchWithoutDelayCompletesOnALaterFrame) {
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  ui->UIState(UISTATE::WIN, 0);
  EXPECT_EQ(ui->currState, UISTATE::MENU) << "never inside the call";
  EXPECT_EQ(ui->CompletedSwitches(), 0);
  world.frame(1.0f / 60);
  EXPECT_EQ(ui->currState, UISTATE::WIN);
  EXPECT_EQ(ui->CompletedSwitches(), 1);
}

TEST_F(UIManagerTest, TheDelayIsRealTimeAndPassesWhileTheGameIsStopped) {
  Time::setTimeScale(0);
  ui->UIState(UISTATE::MENU, 0.4f);
  ui->UIState(UISTATE::SONGSELECT, 0.5f);
  // The waits add up to 0.3, 0.45 and 0.55 s, on either side of the deadlines at 0.4 and 0.5, so
  // the checks see no switch, then the first, then the second.
  world.runFor(0.3f);
  EXPECT_EQ(ui->CompletedSwitches(), 0);
  world.runFor(0.15f);
  EXPECT_EQ(ui->CompletedSwitches(), 1);
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  world.runFor(0.1f);
  EXPECT_EQ(ui->currState, UISTATE::SONGSELECT);
  EXPECT_EQ(Time::timeScale(), 0.0f) << "neither state sets the time scale";
}

TEST_F(UIManagerTest, ALaterRequestWithAShorterDelayCompletesFirst) {
  ui->UIState(UISTATE::SETTINGS, 1.0f);
  ui->UIState(UISTATE::LEAVE, 0);
  world.frame(1.0f / 60);
  EXPECT_EQ(ui->currState, UISTATE::LEAVE);
  world.runFor(1.1f);
  EXPECT_EQ(ui->currState, UISTATE::SETTINGS);
}

TEST_F(UIManagerTest, EachStateSetsItsTimeScale) {
  struct Case {
    UISTATE state;
    float before, after;
  };
  // Where a state sets the scale, before holds the opposite value, so a switch that left it alone
  // would fail. MENU from 0.5 tells keeping the scale apart from forcing it to 0.
  for (Case c : {Case{UISTATE::INGAME, 0, 1}, Case{UISTATE::WIN, 0, 1}, Case{UISTATE::LOSE, 0, 1},
                 Case{UISTATE::SHOP, 0, 1}, Case{UISTATE::PAUSE, 1, 0}, Case{UISTATE::MENU, 0, 0},
                 Case{UISTATE::MENU, 0.5f, 0.5f}, Case{UISTATE::HOUSE, 0, 0}, Case{UISTATE::PROGRESS_SKIN, 0, 0}}) {
    Time::setTimeScale(c.before);
    ui->UIState(c.state, 0);
    world.frame(1.0f / 60);
    EXPECT_EQ(ui->currState, c.state);
    EXPECT_EQ(Time::timeScale(), c.after) << "state " << static_cast<int>(c.state) << " from " << c.before;
  }
}

TEST_F(UIManagerTest, PauseThenInGameRestoresTheTimeScale) {
  ui->UIState(UISTATE::PAUSE, 0);
  world.frame(1.0f / 60);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  ui->UIState(UISTATE::INGAME, 0);
  world.frame(1.0f / 60);
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(UIManagerTest, ASwitchPendingWhenTheServiceGoesIsDropped) {
  ui->UIState(UISTATE::WIN, 0.1f);
  world.destroy(ui->gameObject());
  world.runFor(0.3f);  // the deferred body finds no service and does nothing
  EXPECT_EQ(world.countObjectsOfType<UIManager>(), 0);
}

TEST_F(UIManagerTest, TheTutorialOverlayShowsAndHides) {
  ax::GameObject* overlay = world.createObject("Tutorial");
  overlay->setActive(false);
  ui->tutorial = overlay;
  ui->SetActiveTutorial(true);
  EXPECT_TRUE(overlay->activeSelf());
  ui->SetActiveTutorial(false);
  EXPECT_FALSE(overlay->activeSelf());
  ui->tutorial = nullptr;
  ui->SetActiveTutorial(true);  // no overlay in this scene: nothing to do
}

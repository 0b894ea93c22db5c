// The steering hint of a new player's first run, played through the real game: it comes up as
// the runner starts, goes at his first drag (or after four seconds) and never comes back.
#include <gtest/gtest.h>

#include "game/gameplay/PlayerMovement.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UIPause.h"
#include "tests/game/ui/game_fixture.h"

namespace {

using axtest::GameTest;

class FirstRunHintTest : public GameTest {
 protected:
  bool hintUp() const { return ui->tutorial && ui->tutorial->activeSelf(); }
  bool listed() const {
    for (const std::string& n : screensUp())
      if (n == "Tutorial") return true;
    return false;
  }
  // Play from the menu; true when the hint was up on the first frame of the run.
  bool play() {
    tap(ui->uiMenu->play->gameObject());
    EXPECT_TRUE(gm->IsGameplay());
    return hintUp();
  }
  // A drag across a tenth of the screen, low down where no button is.
  void drag() {
    ax::Vec2 size = ax::Input::screenSize();
    ax::Vec2 at{size.x * 0.5f, size.y * 0.8f};
    ax::Input::feedPointerDown(0, at);
    frames(1);
    for (int i = 1; i <= 6; ++i) {
      ax::Input::feedPointerMove(0, at + ax::Vec2{size.x * 0.1f * float(i) / 6, 0});
      frames(1);
    }
    ax::Input::feedPointerUp(0, at + ax::Vec2{size.x * 0.1f, 0});
    frames(1);
  }
  // Back to the menu through the pause panel's home.
  void home() {
    tap(ui->uiGameplay->pause->gameObject());
    frames(2);
    ASSERT_EQ(ui->currState, UISTATE::PAUSE);
    tap(ui->uiPause->home->gameObject());
    ASSERT_TRUE(app->world.runUntil([&] { return ui->currState == UISTATE::MENU && !ui->Blocked(); }, 600));
    seconds(1);
  }
};

TEST_F(FirstRunHintTest, AFreshProfilesFirstRunShowsTheHintUntilTheFirstDragAndNoLaterRunDoes) {
  boot();
  ASSERT_TRUE(gm->Profile().tutorial);
  EXPECT_FALSE(hintUp()) << "not on the menu";
  EXPECT_TRUE(play()) << "up from the moment the runner starts";
  frames(2);
  EXPECT_TRUE(listed()) << "the state line lists it";
  seconds(2);
  EXPECT_TRUE(hintUp()) << "it waits for the player";
  float x = gm->Player()->position().x;
  drag();
  EXPECT_FALSE(hintUp()) << "gone at the first drag";
  EXPECT_FALSE(listed());
  EXPECT_GT(gm->Player()->position().x, x + 0.2f) << "the drag steered him (the hint takes no touches)";
  EXPECT_FALSE(gm->Profile().tutorial);
  seconds(1);
  EXPECT_FALSE(hintUp());

  home();
  EXPECT_FALSE(play()) << "the second run shows no hint";
  seconds(5);
  EXPECT_FALSE(hintUp());

  // And the next start of the app, on the saves the runs left, shows none either.
  home();
  start();
  boot();
  EXPECT_FALSE(gm->Profile().tutorial) << "stored with a later save";
  EXPECT_FALSE(play());
  seconds(5);
  EXPECT_FALSE(hintUp());
}

TEST_F(FirstRunHintTest, WithoutADragTheHintGoesAfterFourSecondsOfPlay) {
  boot();
  EXPECT_TRUE(play());
  seconds(3.8f);
  EXPECT_TRUE(hintUp());
  seconds(0.4f);
  EXPECT_FALSE(hintUp());
  EXPECT_FALSE(gm->Profile().tutorial);
}

TEST_F(FirstRunHintTest, PausingPutsTheHintAwayAndTheNextRunShowsItAgain) {
  boot();
  EXPECT_TRUE(play());
  seconds(1);
  tap(ui->uiGameplay->pause->gameObject());
  frames(2);
  ASSERT_EQ(ui->currState, UISTATE::PAUSE);
  EXPECT_FALSE(hintUp()) << "not under the pause panel";
  tap(ui->uiPause->resume->gameObject());
  seconds(4);
  ASSERT_EQ(ui->currState, UISTATE::INGAME);
  EXPECT_FALSE(hintUp()) << "nor back in this run";
  EXPECT_TRUE(gm->Profile().tutorial) << "he has not steered yet";
  home();
  EXPECT_TRUE(play()) << "so the next run shows it";
}

TEST_F(FirstRunHintTest, AProfileThatFinishedTheTutorialNeverSeesTheHint) {
  UserData done;
  done.tutorial = false;
  startWith(done);
  boot();
  EXPECT_FALSE(play());
  for (int i = 0; i < 5 * 60; ++i) {
    frames(1);
    ASSERT_FALSE(hintUp()) << "frame " << i;
  }
  drag();
  EXPECT_FALSE(hintUp());
}

}  // namespace

// The autoplayer in the game as the executable starts it: from whatever screen is up when he
// takes the phone, he finds his way into a run and wins it, and on the screens that follow he
// taps on as a player does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "game/app/AutoPlayer.h"
#include "game/app/Game.h"
#include "tests/game/ui/game_fixture.h"

namespace {

using axtest::GameTest;

class AutoPlayerTest : public GameTest {
 protected:
  AutoPlayer* takeOver(float skill = 1, uint64_t seed = 4) {
    return AutoPlayer::Start(app->world, skill, seed, {Game::ScriptStateName, Game::ScriptPending},
                             [this](const std::string& line) { recorded.push_back(line); });
  }
  // Frames until the condition holds, at most the given seconds of game time.
  bool until(const std::function<bool()>& done, float seconds) {
    return app->world.runUntil(done, static_cast<int>(seconds * 60));
  }
  // What he tapped, for a failure.
  std::string notes() const {
    std::string out;
    for (const std::string& l : recorded)
      if (l.find('#') != std::string::npos) out += "\n  " + l;
    return out;
  }
  std::vector<std::string> recorded;
};

struct Start {
  const char* screen;
  const char* state;
};
const Start kStarts[] = {{"the menu after the boot", "MENU"}, {"the shop", "SHOP"},
                         {"the collection", "HOUSE"},         {"the settings", "SETTINGS"},
                         {"the leave prompt", "LEAVE"},       {"a paused run", "PAUSE"}};

class FromAnyScreen : public AutoPlayerTest, public ::testing::WithParamInterface<int> {
 protected:
  // Taps there as a player would, before the autoplayer takes the phone.
  void reach(int k) {
    switch (k) {
      case 1:
        return tap(ui->uiMenu->shop->gameObject());
      case 2:
        return tap(ui->uiMenu->house->gameObject());
      case 3:
        return tap(ui->uiMenu->settings->gameObject());
      case 4:
        return back();
      case 5:
        tap(ui->uiMenu->play->gameObject());
        seconds(1.5f);
        return tap(ui->uiGameplay->pause->gameObject());
      default:
        return;
    }
  }
};

TEST_P(FromAnyScreen, HeFindsHisWayIntoARunAndWinsIt) {
  const Start& s = kStarts[GetParam()];
  boot();
  reach(GetParam());
  ASSERT_TRUE(until([&] { return !ui->Blocked() && ui->PendingSwitches() == 0; }, 5));
  ASSERT_EQ(Game::ScriptStateName(), s.state) << s.screen;
  AutoPlayer* player = takeOver();
  ASSERT_TRUE(until([&] { return gm->Level() == 2; }, 120))
      << "from " << s.screen << " he never won level 1; the state is " << Game::ScriptStateName();
  EXPECT_EQ(player->Wins(), 1);
  EXPECT_EQ(player->Losses(), 0);
  EXPECT_EQ(storedProfile().level, 2);
  // And he goes on past the win screen, as a player would.
  EXPECT_TRUE(until([&] { return Game::ScriptStateName() == "INGAME" && gm->IsGameplay(); }, 60))
      << "stuck on " << Game::ScriptStateName();
  // His note of the run: most of the trees on the line (a paused run was under way without him).
  int wood = -1;
  const std::string note = "# autoplay: level 1 won with ";
  for (const std::string& l : recorded)
    if (l.rfind(note, 0) == 0) wood = std::atoi(l.c_str() + note.size());
  EXPECT_GE(wood, 35) << notes();
}

INSTANTIATE_TEST_SUITE_P(Screens, FromAnyScreen, ::testing::Range(0, int(std::size(kStarts))));

TEST_F(AutoPlayerTest, HeBuysASkinWhenTheCoinsAreThereAndWearsIt) {
  UserData rich;
  rich.money = 9000;
  rich.tutorial = false;
  startWith(rich);
  boot();
  takeOver(1, 9);
  ASSERT_TRUE(until([&] { return gm->TotalSkin() == 1; }, 60)) << "he never bought one: " << notes();
  EXPECT_EQ(gm->Money(), 5000) << "the first skin's price";
  EXPECT_NE(gm->SkinUsed(), 0) << "and wears it";
  // The next skin costs 6000: out of reach, so he goes to play.
  EXPECT_TRUE(until([&] { return Game::ScriptStateName() == "INGAME"; }, 60));
  EXPECT_EQ(gm->TotalSkin(), 1);
}

}  // namespace

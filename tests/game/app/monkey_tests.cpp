// The monkey in the game as the executable starts it: it presses all over the leave prompt and the
// screens behind it but never its quit, and its draws are its seed's alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/application.h"
#include "game/app/Game.h"
#include "game/app/Monkey.h"
#include "tests/game/ui/game_fixture.h"

namespace {

using axtest::GameTest;

class MonkeyTest : public GameTest {
 protected:
  Monkey* loose(uint64_t seed) {
    recorded.clear();
    return Monkey::Start(app->world, seed, [this](const std::string& line) { recorded.push_back(line); });
  }
  int count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& l : recorded) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  std::vector<std::string> recorded;
};

TEST_F(MonkeyTest, ItPressesAllOverTheLeavePromptButNeverQuits) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    start();
    boot();
    back();
    ASSERT_TRUE(app->world.runUntil([&] { return !ui->Blocked() && ui->PendingSwitches() == 0; }, 300));
    ASSERT_EQ(Game::ScriptStateName(), "LEAVE");
    Monkey* m = loose(seed);
    int onPrompt = 0;
    // Whenever it has closed the prompt, the back key opens it again between its actions.
    for (int i = 0; i < 90 * 60 && !ax::Application::quitRequested(); ++i) {
      if (Game::ScriptStateName() == "LEAVE") ++onPrompt;
      if (Game::ScriptStateName() == "MENU" && !ui->Blocked() && m->finger.ready() && !m->finger.down()) back();
      seconds(1.0f / 60);
    }
    EXPECT_FALSE(ax::Application::quitRequested()) << "seed " << seed;
    EXPECT_GT(onPrompt, 60 * 30) << "the prompt was up for less than half the time (seed " << seed << ")";
    EXPECT_GT(m->Actions(), 100) << "seed " << seed;
    EXPECT_GT(count("press "), 50) << "seed " << seed;
  }
}

TEST_F(MonkeyTest, TheSameSeedDoesTheSameThingsAndAnotherOtherThings) {
  std::vector<std::vector<std::string>> runs;
  for (uint64_t seed : {5u, 5u, 6u}) {
    start();
    boot();
    loose(seed);
    seconds(30);
    runs.push_back(recorded);
  }
  ASSERT_GT(runs[0].size(), 30u);
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_NE(runs[0], runs[2]);
  EXPECT_EQ(runs[0][0], "# monkey: seed 5");
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdlib>

#include "game/app/GameInit.h"
#include "tests/support/child_role.h"

int main(int argc, char** argv) {
  // No test may reach a real display or sound card by accident.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  InitGame();
  int code = 0;
  if (axtest::runChildRole(argc, argv, &code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

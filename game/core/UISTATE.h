#pragma once
// The states of the screen state machine.
enum class UISTATE {
  MENU = 0,
  LEAVE = 1,
  SONGSELECT = 2,
  INGAME = 3,
  SETTINGS = 4,
  WIN = 5,
  LOSE = 6,
  SHOP = 7,
  PAUSE = 8,
  HOUSE = 9,
  PROGRESS_SKIN = 10,
};

#pragma once
// Sound effects; the value is the clip's slot in the sound service.
enum class SFX {
  ACCEPT = 0,
  BUY = 1,
  COIN = 2,
  DECLINE = 3,
  WIN = 4,
  LOSE = 5,
  GETSKIN = 6,
  RANDOM = 7,
  CRASH = 8,
  DISASSEMBLE = 9,
  FINISH_CHEER = 10,
  FINISH_LINE = 11,
  MERGE = 12,
  PUNCH = 13,
  DIE = 14,
  AXE = 15,
  BUILD = 16,
  STOMP = 17,
  ROAR = 18,
  COUNT = 19,  // not a sound: the number of slots
};

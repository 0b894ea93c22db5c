/*
 * Fixed strings and numbers without changing state; the folder prefixes end in a slash, so a name
 * can follow directly.
 */
#pragma once
// Resource path prefixes and totals shared by the whole game.
#include <string>

struct Const {
  static inline const std::string UI_PATH = "Prefabs/UI/";
  static inline const std::string SFX_PATH = "Audio/SFX/";
  static inline const std::string BGM_PATH = "Audio/BGM/";
  static inline const std::string PARTICLE_PATH = "Prefabs/VFX/";
  static inline const std::string STAGE_PATH = "Prefabs/Stages/Stage";
  static inline const std::string HOUSE_PATH = "Prefabs/Props/";
  // Equals SFX::COUNT; change both together when adding a sound.
  static constexpr int TOTAL_SFX = 19;
  static constexpr int TOTAL_BGM = 1;
  static constexpr int TOTAL_LEVEL = 20;
};

#pragma once
// The tags contact handlers tell things apart by, and the physics layers the sight queries
// select. The game, the stage generator and the tests read them from here.
#include <cstdint>
#include <string>

struct Layers {
  // Tags.
  static inline const std::string PLAYER_TAG = "Player";
  static inline const std::string OBSTACLE_TAG = "Obstacle";  // rocks and barriers: a solid hit costs wood
  static inline const std::string WOOD_TAG = "Wood";          // a choppable tree
  static inline const std::string FINISH_TAG = "Finish";
  static inline const std::string NPC_TAG = "NPC";      // a bystander: joins the runner
  static inline const std::string ENEMY_TAG = "Enemy";  // a small monster: bursts on the runner

  // Physics layers (0 is everything else: the track, the finish line).
  static constexpr int PLAYER = 6;
  static constexpr int OBSTACLE = 7;
  static constexpr int TREE = 8;
  static constexpr int CHARACTER = 9;  // monsters and bystanders
  static constexpr int AXE = 10;       // the runner's blade
  static constexpr int PREVIEW = 11;   // the shop's and the collection's turning models, seen only by their cameras

  /// The mask that selects one layer.
  static constexpr uint32_t Mask(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

  /// What shadows lie on: the track's layer (not the colliders of whoever casts them).
  static constexpr uint32_t GROUND_MASK = 1u << 0;

  // Masks of the characters' eyes: whom they look for, and what hides him.
  static constexpr uint32_t TARGET_MASK = 1u << PLAYER;
  static constexpr uint32_t SIGHT_BLOCKER_MASK = (1u << OBSTACLE) | (1u << TREE);
  // What the main camera draws: everything but the previews.
  static constexpr int MAIN_CAMERA_MASK = ~static_cast<int>(1u << PREVIEW);
  static constexpr int PREVIEW_MASK = static_cast<int>(1u << PREVIEW);
};

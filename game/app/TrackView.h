#pragma once
// What the autoplayer sees of the track ahead of the runner, as a player reads the screen: where
// the road is (rays straight down onto the track's layer: a ray that meets nothing, or something
// standing high such as a fence, is not road), and what stands on it (sphere queries on the
// obstacle, tree and character layers, told apart by their tags), with each monster's view cone
// as its eyes show it. It knows nothing of how the stage was laid out: only what the queries
// and the stage's objects show, now.
//
// The road is read row by row as it comes into view and kept (the track does not move); what
// stands on it is looked at afresh every time, since monsters move, trees fall and walls break.
#include <bitset>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/object.h"

class TrackView {
 public:
  // The grid the road is read on: lateral cells across the track, rows along it.
  static constexpr float CELL = 0.1f;
  static constexpr float ROW = 0.25f;
  static constexpr float HALF_WIDTH = 6;
  static constexpr int CELLS = 121;  // -6 .. 6 in steps of CELL

  enum class Kind { Obstacle, Tree, SmallMonster, BigMonster, Bystander };

  /// A thing on the track: its footprint on the road (world x and z bounds), and for characters
  /// where it stands and where its eyes look.
  struct Thing {
    Kind kind = Kind::Obstacle;
    ax::ObjectId id;  // the collider's object
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    ax::Vec3 at;                 // the object's position
    ax::Vec3 velocity;           // as seen over the last looks (units per second)
    ax::Vec3 forward{0, 0, -1};  // where its eyes look (characters)
    float viewRadius = 0;        // how far they see
    float viewAngle = 0;         // the whole opening, degrees
    bool moving = false;         // it moved since the last look (a monster on the chase)
  };

  /// Forgets everything (a new stage).
  void Reset();
  /// Looks from the runner's position: reads the rows of road from behind him to `ahead` units in
  /// front that were not read yet, and lists what stands within that stretch. `seconds` is the
  /// game time since the last look (for the characters' speeds).
  void Look(ax::Vec3 runner, float ahead, float seconds);

  /// A player who reads the screen less well places what stands on the track a little off: each
  /// thing sideways by up to `amount` units, by the same amount at every look (salt picks whose).
  void Misjudge(float amount, uint64_t salt);

  /// Whether the road carries the runner at world (x, z): false off the grid, in the water, or on
  /// something standing high; rows not read yet count as road.
  bool Road(float x, float z) const;
  /// What stands on the stretch looked at last.
  const std::vector<Thing>& Things() const { return things_; }
  /// Rays cast so far (how much the eyes cost).
  uint64_t Rays() const { return rays_; }

  static int CellOf(float x);
  static float XOf(int cell) { return -HALF_WIDTH + CELL * static_cast<float>(cell); }
  static int RowOf(float z);

 private:
  void ReadRow(int row);

  std::unordered_map<int, std::bitset<CELLS>> road_;
  std::vector<Thing> things_;
  std::unordered_map<uint64_t, ax::Vec3> lastSeen_;  // characters' positions at the last look
  uint64_t rays_ = 0;
};

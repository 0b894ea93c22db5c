#pragma once
// The autoplayer's judgement on the track: from what it sees (TrackView), the line across the
// rows ahead that keeps the runner on the road, out of obstacles, clear of the monsters' eyes and
// reach, and through the trees and bystanders worth having. Each cell of a grid over the stretch
// ahead is priced by what is there; the cheapest line from the runner's place, moving at most a
// few cells sideways a row as a finger can carry him, is found row by row from the far end.
#include <vector>

#include "game/app/TrackView.h"

class RunPlanner {
 public:
  /// The runner as the player sees him.
  struct Runner {
    float x = 0, z = 0;
    float halfWidth = 0.375f;  // his body's half width (it grows with bystanders)
    int planks = 0;            // the planks on his back: his wood, roughly
    bool chopping = false;
  };
  /// How the player plays.
  struct Style {
    float ahead = 12;         // units of track looked at
    int shift = 5;            // cells he can move sideways a row
    float coneMargin = 0.5f;  // room kept from a view cone's edge (units; a quarter of it in degrees x 10)
    float margin = 0.3f;      // room kept from obstacles
  };

  // What things cost on a line (relative: a line takes the cheapest mix).
  static constexpr float FALL = 1e6f;
  static constexpr float HIT = 20000;
  static constexpr float FATAL_HIT = 200000;
  static constexpr float SEEN_SMALL = 4000;
  static constexpr float SEEN_BIG = 12000;
  static constexpr float STRIKE = 15000;
  static constexpr float TOUCH_SMALL = 8000;
  static constexpr float TREE = -400;
  static constexpr float TREE_UNDER_THREAT = 3000;
  static constexpr float BYSTANDER = -150;
  static constexpr float EDGE = 150;
  static constexpr float NEAR = 300;
  static constexpr float MOVE = 3;  // per cell moved sideways

  /// A planned line: an x for every row from where the runner stood.
  struct Line {
    float z0 = 0, x0 = 0;
    std::vector<float> xs;
    /// The x at world z: the runner's own x before the first row, the last row's after it.
    float XAt(float z) const;
  };

  /// Plans from the runner's place through what the view shows now.
  void Plan(const TrackView& view, const Runner& runner, const Style& style);
  /// The line planned last.
  const Line& Best() const { return line_; }
  /// What the planned line costs (0 for an empty plan).
  float Cost() const { return cost_; }
  /// The rows planned.
  int Rows() const { return rows_; }

 private:
  void PriceRoad(const TrackView& view, const Runner& r);
  void PriceThings(const TrackView& view, const Runner& r, const Style& s);
  void Add(int row, int cell, float c) { price_[static_cast<size_t>(row * TrackView::CELLS + cell)] += c; }
  float RowZ(int row) const { return z0_ + TrackView::ROW * static_cast<float>(row); }

  int rows_ = 0;
  float z0_ = 0, cost_ = 0;
  std::vector<float> price_, value_;
  Line line_;
};

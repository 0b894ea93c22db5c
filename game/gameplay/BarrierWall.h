#pragma once
// A barrier wall across the track: one obstacle, however many boards it is built of. Each
// stretch of boards beside the opening is one collider tagged "Obstacle" on this object, so a
// runner crossing a seam between two boards touches one collider, not two. When the runner's
// hit switches one of them off, the wall switches off the rest before the next physics step
// (a hard sideways drag through the opening cannot be charged for the same wall twice) and
// comes down: the boards he ran into fly apart ahead of him, the others topple over, and all
// of them end up lying flat on the road. Children with a particle system are its splinters and
// dust, burst where he broke through; every other child is a board.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace ax {
class Collider;
class ParticleSystem;
}  // namespace ax

class BarrierWall : public ax::Component {
  AX_COMPONENT(BarrierWall)

 public:
  float flyTime = 0.55f;     // seconds a board that was run into is in the air
  float toppleTime = 0.45f;  // seconds a board beside the hit takes to fall flat
  float lieHeight = 0.15f;   // height of a fallen board's middle over the road (half its thickness)

  /// True once the wall has been hit.
  bool broken() const { return broken_; }
  /// Brings the wall down as if the runner had run into it at world x; switches its colliders off.
  void Break(float hitX);

  void onStart() override;
  void onFixedUpdate() override;
  void onUpdate() override;

 private:
  // One board's way from standing to lying on the road, in the wall's space.
  struct Piece {
    ax::Ref<ax::Transform> board;
    ax::Vec3 from;                         // where its foot stood
    bool flies = false;                    // run into: thrown ahead; else it topples where it stands
    ax::Vec3 velocity;                     // of its middle, at the start of a flight
    float spinX = 0, spinY = 0, time = 0;  // total turns over the fall (degrees) and its length
  };
  void Place(Piece& p, float t) const;

  std::vector<ax::Ref<ax::Collider>> colliders_;
  std::vector<Piece> pieces_;
  std::vector<ax::Ref<ax::ParticleSystem>> debris_;
  float left_ = 0, right_ = 0;  // the wall's extent across the track, in its space
  float elapsed_ = 0;
  bool broken_ = false;
  bool settled_ = false;
};

#pragma once
// A house being built at the finish: from the moment it is added it stands sunk under the
// plaza, then rises out of the ground in hops on the hammer blows of the build sound, with a
// puff of dust ("Build_Dust") at its foot for each, and settles with a bounce once it stands.
// The session adds it to the house it builds; the collection's previews show theirs as they are.
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class HouseRise : public ax::Component {
  AX_COMPONENT(HouseRise)

 public:
  // When, in seconds from the start, each hop lifts the house by an equal share: the hammer
  // blows of the build sound, whose two-second loop knocks three times at its start.
  std::vector<float> hops{0.05f, 0.35f, 0.65f, 2.05f, 2.35f, 2.65f};
  float hopTime = 0.22f;  // length of one hop
  float depth = 0;        // how far under the ground it starts; 0: its own height
  float bounce = 0.12f;   // how far the scale punches out when it stands

  /// Where it stands once built.
  ax::Vec3 restPosition() const { return rest_; }
  /// True once it stands at its rest position.
  bool built() const { return built_; }

  void onAwake() override;
  void onUpdate() override;

 private:
  float Risen(float t) const;  // the share of the depth risen by time t, 0 to 1

  ax::Vec3 rest_;
  float sink_ = 0;
  float elapsed_ = 0;
  size_t puffs_ = 0;
  bool built_ = false;
};

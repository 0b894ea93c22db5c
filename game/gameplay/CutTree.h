#pragma once
// The runner's axe. The chop calls StartCut, which swings a hidden blade once across the
// front of the runner; a tree the blade touches is cut into wood for him.
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class PlayerMovement;

class CutTree : public ax::Component {
  AX_COMPONENT(CutTree)

 public:
  static constexpr int WOOD_PER_TREE = 5;
  static constexpr float SWING_TIME = 0.165f;

  ax::Ref<PlayerMovement> playerMove;  // found before the first frame: on this object or a parent
  ax::Ref<ax::Transform> parent;       // the blade; inactive except during a swing

  /// Swings the blade once, from -89 to 89 degrees (a new swing restarts an unfinished one).
  void StartCut();

  void onStart() override;
  void onTriggerEnter(const ax::Collision& collision) override;
};

#pragma once
// A bystander: it dances until the runner comes within 1.2 units, then runs to him while it
// sees him. Touching him makes it join him (the runner's contact), and he grows.
// Movement is a fixed distance per frame, not scaled by the frame time.
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace ax {
class Animator;
class MeshRenderer;
}  // namespace ax
class FieldOfView;

class NPC : public ax::Component {
  AX_COMPONENT(NPC)

 public:
  static constexpr float VIEW_RADIUS = 1.2f;
  static constexpr float RUN_SPEED = 0.2f;  // units per frame
  static constexpr float TURN = 0.25f;
  static constexpr int DANCES = 4;

  ax::Ref<ax::Animator> anim;      // found before the first frame
  ax::Ref<ax::MeshRenderer> mesh;  // the body: the first renderer on the bystander or its children
  ax::Ref<FieldOfView> fov;
  bool isRun = false;

  void onStart() override;
  void onUpdate() override;
};

#pragma once
// Marks a tree and names its rigid body; it has no behaviour.
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class TreeCell : public ax::Component {
  AX_COMPONENT(TreeCell)

 public:
  ax::Ref<ax::Rigidbody> rb;
};

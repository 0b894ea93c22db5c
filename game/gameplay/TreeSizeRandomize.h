#pragma once
// Gives a tree a random uniform size before its first frame.
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class TreeSizeRandomize : public ax::Component {
  AX_COMPONENT(TreeSizeRandomize)

 public:
  void onStart() override;
};

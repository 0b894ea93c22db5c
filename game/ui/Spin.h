#pragma once
// Turns its element round and round on real time (the glow behind the win screen's stars), so it
// also turns over a stopped game.
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class Spin : public ax::Component {
  AX_COMPONENT(Spin)

 public:
  float speed = 20;  // degrees a second, anticlockwise

  void onUpdate() override;
};

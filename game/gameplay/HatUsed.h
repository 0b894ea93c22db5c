#pragma once
// Dresses any object that carries a set of skin objects in the equipped skin, whenever the
// object is activated.
#include <vector>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class HatUsed : public ax::Component {
  AX_COMPONENT(HatUsed)

 public:
  std::vector<ax::Ref<ax::GameObject>> skins;  // entry k-1 is skin k

  void onEnable() override;
};

#pragma once
// On each cell of the house collection: whenever the cell is shown (once the boot has finished),
// the lock overlay is up exactly while the house is not built.
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class HouseButton : public ax::Component {
  AX_COMPONENT(HouseButton)

 public:
  ax::Ref<ax::GameObject> locked;  // the lock overlay
  int id = 0;                      // the house of the collection, 0 to 7

  /// Shows or hides the lock for the house's flag now.
  void Refresh();

  void onEnable() override;
};

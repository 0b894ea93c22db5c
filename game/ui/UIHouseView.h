#pragma once
// The house collection view. Still to be built: its screen is an empty root; the view will work
// on its own (the screen manager only shows and hides its root).
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class UIHouseView : public ax::Component {
  AX_COMPONENT(UIHouseView)
};

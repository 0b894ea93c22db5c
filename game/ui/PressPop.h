#pragma once
// A short scale punch when the button on the same object is clicked, on real time so that it
// also plays over a stopped game. Put it beside a Button in a screen template.
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class PressPop : public ax::Component {
  AX_COMPONENT(PressPop)

 public:
  float strength = 0.12f;  // added to the scale at the punch's peak
  float duration = 0.25f;  // seconds

  /// Punches the object's scale now (the click does it).
  void Pop();

  void onStart() override;
};

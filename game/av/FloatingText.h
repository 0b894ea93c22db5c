#pragma once
// A text effect that pops up, rises and fades out: the hit, merge and wood
// texts over the runner. It moves its own object within its parent (the
// effect's root, which the spawner places), fades every label below it, and
// turns to face the main camera however the object it hangs on turns (without
// a camera it holds a fixed world orientation tilted towards where the
// following camera would be). A text over a runner in an outer lane would
// leave the narrow view at its side: it slides back in sideways, so the whole
// of it stays on the screen whatever the screen's shape.
#include "engine/core/math.h"
#include "engine/scene/registry.h"

class FloatingText : public ax::Component {
  AX_COMPONENT(FloatingText)

 public:
  ax::Vec3 rise{0, 1, 0};  // local offset travelled over the duration
  float duration = 0.7f;
  float fadeDelay = 0.3f;  // seconds at full strength before the fade starts
  float pop = 0.35f;       // how far the scale punches out when the text appears
  bool holdWorldRotation = true;
  ax::Quat worldRotation = ax::Quat::euler(50, 0, 0);  // used without a camera: tilted back, up and behind
  float screenMargin = 0.03f;                          // share of the screen's width kept free at each side

  void onStart() override;
  void onLateUpdate() override;

 private:
  void Face();
  void KeepOnScreen();
};

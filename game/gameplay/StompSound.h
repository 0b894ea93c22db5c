#pragma once
// The big monster's model calls these from its animation events: a footstep with its ground
// wave, the roar, and the strike that lands on the runner wherever he is at that moment.
#include "engine/scene/animator.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class StompSound : public ax::AnimationEventReceiver {
  AX_COMPONENT(StompSound)

 public:
  /// A heavy footstep: the stomp sound and a wave on the ground at the model.
  void Stomp();
  /// The roar sound.
  void Roar();
  /// The strike: the runner loses 10 wood, with a hit mark where he stands.
  void Attack();

  /// "Stomp", "Roar" and "Attack" call the handlers of those names; others are not for it.
  void onAnimationEvent(const ax::AnimationEvent& event) override;
};

#pragma once
// The banner that tells the player, once a session, that progress cannot be saved (the saves
// could only be read, the disk is full, another program holds them): it slides in under the top
// bar, stays five seconds and fades away, taking no touches. The screen manager shows it.
#include "engine/scene/animator.h"
#include "engine/scene/registry.h"

class UISaveNotice : public ax::AnimationEventReceiver {
  AX_COMPONENT(UISaveNotice)

 public:
  ax::Ref<ax::GameObject> banner;  // the slate banner with its two lines (designer)

  /// Shows the banner and plays it in and out; the screen goes again at the end.
  void Show();

  void onAnimationEvent(const ax::AnimationEvent& event) override;
};

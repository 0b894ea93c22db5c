#pragma once
// The leave prompt the back key opens over the main menu: cancel returns to the menu, confirm
// quits the app (the executable's loop ends, the saves are flushed and closed, exit status 0).
#include "engine/scene/animator.h"
#include "engine/scene/registry.h"
#include "engine/ui/button.h"

class UILeave : public ax::AnimationEventReceiver {
  AX_COMPONENT(UILeave)

 public:
  ax::Ref<ax::Animator> anim;
  ax::Ref<ax::Button> cancel, confirm;  // stay in the game, quit (designer)

  /// Closes the prompt and returns to the menu; the back key on the prompt does the same.
  void Cancel();
  /// Quits the app.
  void Confirm();
  /// Switches the prompt's animator off (the end of its opening).
  void AnimationDone();

  void onStart() override;
  void onEnable() override;
  void onAnimationEvent(const ax::AnimationEvent& event) override;
};

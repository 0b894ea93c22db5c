#pragma once
// The main menu: the coin balance and the level, and the buttons that start a run or open the
// settings panel, the shop and the house collection. Each button plays its sound and a 25 ms
// pulse and asks the screen manager for its state; a button whose screen is missing does nothing.
#include "engine/scene/animator.h"
#include "engine/scene/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/core/UISTATE.h"

class UIMenu : public ax::AnimationEventReceiver {
  AX_COMPONENT(UIMenu)

 public:
  ax::Ref<ax::Animator> anim;
  ax::Ref<ax::Label> money;  // the coin balance (designer)
  ax::Ref<ax::Label> level;  // the level about to be played (designer)
  ax::Ref<ax::Button> settings, play, shop, house;

  /// Shows the balance and the level as they are now; called by every switch to the menu.
  void EnableUI();
  /// Starts the run of the current level.
  void Play();
  void Setting();
  void Shop();
  void House();
  /// Switches the menu's animator off (the end of its opening).
  void AnimationDone();

  void onStart() override;
  void onEnable() override;
  void onAnimationEvent(const ax::AnimationEvent& event) override;

 private:
  void Open(UISTATE state);
};

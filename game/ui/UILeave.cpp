/*
 * Plays the leave prompt's opening and closing and answers its two buttons. The AnimationDone
 * event switches the animator off, so onEnable and Cancel switch it on again before they call
 * play. Cancel then asks for the menu after a delay, while Confirm quits at once.
 */
#include "game/ui/UILeave.h"

#include "engine/platform/application.h"
#include "engine/platform/haptics.h"
#include "engine/scene/registry_fields.h"
#include "game/av/AudioManager.h"
#include "game/ui/UIManager.h"

AX_REGISTER(UILeave, cancel, confirm)
AX_OPERATIONS(UILeave, Cancel)

void UILeave::onStart() {
  anim = getComponent<ax::Animator>();
  if (ax::Button* b = cancel.get()) b->onClick.addListener([this] { Cancel(); });
  if (ax::Button* b = confirm.get()) b->onClick.addListener([this] { Confirm(); });
}

void UILeave::onEnable() {
  // The first showing opens as the animator's default; later ones replay the opening.
  if (ax::Animator* a = anim.get()) {
    a->setEnabled(true);
    a->play("Open");
  }
}

void UILeave::onAnimationEvent(const ax::AnimationEvent& event) {
  if (event.name == "AnimationDone") AnimationDone();
}

void UILeave::AnimationDone() {
  if (ax::Animator* a = anim.get()) a->setEnabled(false);
}

void UILeave::Cancel() {
  AudioManager::Instance()->PlaySFX(SFX::DECLINE);
  ax::Haptics::pulse(25);
  if (ax::Animator* a = anim.get()) {
    a->setEnabled(true);
    a->play("Close");
  }
  // The 0.33 s give "Close" time to be seen before the menu takes over.
  UIManager::Instance()->UIState(UISTATE::MENU, 0.33f);
}

void UILeave::Confirm() { ax::Application::quit(); }

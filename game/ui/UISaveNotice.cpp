/*
 * Switches the banner's object on to play its animation, and off again when the NoticeDone event
 * arrives.
 */
#include "game/ui/UISaveNotice.h"

#include "engine/scene/registry_fields.h"

AX_REGISTER(UISaveNotice, banner)

void UISaveNotice::Show() {
  gameObject()->setActive(true);
  if (auto* a = getComponent<ax::Animator>()) a->play("Show");
}

void UISaveNotice::onAnimationEvent(const ax::AnimationEvent& event) {
  if (event.name == "NoticeDone") gameObject()->setActive(false);
}

#include "game/ui/UISettings.h"

#include "engine/platform/haptics.h"
#include "engine/scene/registry_fields.h"
#include "engine/ui/ui_tween.h"
#include "game/av/AudioManager.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

AX_REGISTER(UISettings, accept, toggleData)

ax::Toggle* UISettings::ToggleAt(size_t entry) const {
  return entry < toggleData.size() ? toggleData[entry].toggle.get() : nullptr;
}

void UISettings::Init() {
  if (!anim) anim = getComponent<ax::Animator>();
  if (ax::Button* b = accept.get()) b->onClick.addListener([this] { Accept(); });
  if (ax::Toggle* t = ToggleAt(0)) t->onValueChanged.addListener([this](bool v) { Sound(v); });
  if (ax::Toggle* t = ToggleAt(1)) t->onValueChanged.addListener([this](bool v) { Vibrate(v); });
  // A handler runs only for a stored value that differs from the switch's designed position.
  auto gm = GameManager::Instance();
  if (ax::Toggle* t = ToggleAt(0)) t->setIsOn(gm->Sound());
  if (ax::Toggle* t = ToggleAt(1)) t->setIsOn(gm->Vibrate());
}

void UISettings::onEnable() {
  // Each opening pops the panel in (the first one as the animator's default state).
  if (ax::Animator* a = anim.get()) a->play("Open");
}

void UISettings::onAnimationEvent(const ax::AnimationEvent& event) {
  if (event.name == "DisableUI") DisableUI();
}

void UISettings::Feedback(size_t entry, bool active) {
  // No sound or pulse while the boot sets the switches on the hidden panel.
  if (gameObject()->activeInHierarchy()) {
    AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
    ax::Haptics::pulse(25);
  }
  if (entry >= toggleData.size()) return;
  float alpha = active ? 1.0f : 0.0f;
  // Real time: the pause panel's switches set these while the game is stopped.
  if (ax::ImageView* h = toggleData[entry].handleOn.get()) ax::tween::fade(h, alpha, 0.3f).setUnscaled();
  if (ax::ImageView* b = toggleData[entry].backgroundOn.get()) ax::tween::fade(b, alpha, 0.3f).setUnscaled();
}

void UISettings::Sound(bool active) {
  Feedback(0, active);
  AudioManager::Instance()->MuteSound(!active);
}

void UISettings::Vibrate(bool active) {
  // The pulse comes first: switching vibration off still gives one, switching it on gives none.
  Feedback(1, active);
  GameManager::Instance()->SetVibrate(active);
  ax::Haptics::setEnabled(active);
}

void UISettings::Accept() {
  ax::Haptics::pulse(25);
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  if (ax::Animator* a = anim.get()) a->play("Close");
  UIManager::Instance()->UIState(UISTATE::SONGSELECT, 0.5f);
}

void UISettings::DisableUI() { gameObject()->setActive(false); }

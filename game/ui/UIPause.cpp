/*
 * Runs the panel that lies over a stopped run. Init binds the controls; EnableUI then readies the
 * panel for an opening by clearing an old countdown and copying the switches. A switch flipped on
 * the visible panel hands its value to the settings panel's toggle or the sound service, then
 * slides its own knob. Resume leaves through Countdown, which restarts time and hides the panel
 * itself; Home abandons the run and asks for the covering transition.
 */
#include "game/ui/UIPause.h"

#include "engine/core/time.h"
#include "engine/platform/haptics.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/tween.h"
#include "engine/ui/ui_tween.h"
#include "game/av/AudioManager.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UISettings.h"

AX_REGISTER(UIPause, resume, home, toggleData, countdown)

ax::Toggle* UIPause::ToggleAt(size_t entry) const {
  return entry < toggleData.size() ? toggleData[entry].toggle.get() : nullptr;
}

void UIPause::Init() {
  if (!anim) anim = getComponent<ax::Animator>();
  if (ax::Button* b = resume.get()) b->onClick.addListener([this] { Resume(); });
  if (ax::Button* b = home.get()) b->onClick.addListener([this] { Home(); });
  if (ax::Toggle* t = ToggleAt(0)) t->onValueChanged.addListener([this](bool v) { Sound(v); });
  if (ax::Toggle* t = ToggleAt(1)) t->onValueChanged.addListener([this](bool v) { Music(v); });
  if (ax::Toggle* t = ToggleAt(2)) t->onValueChanged.addListener([this](bool v) { Vibrate(v); });
  // Copied after the listeners are bound, so a switch that changes here also slides its knob into
  // place.
  CopySwitches();
}

void UIPause::CopySwitches() {
  // Sound and vibration as the settings panel shows them; music as it is stored.
  auto gm = GameManager::Instance();
  // Without a settings panel or its toggle, the stored values stand in.
  UISettings* s = UIManager::Instance()->uiSettings.get();
  ax::Toggle* sound = s ? s->ToggleAt(0) : nullptr;
  ax::Toggle* vibrate = s ? s->ToggleAt(1) : nullptr;
  if (ax::Toggle* t = ToggleAt(0)) t->setIsOn(sound ? sound->isOn : gm->Sound());
  if (ax::Toggle* t = ToggleAt(1)) t->setIsOn(gm->BGM());
  if (ax::Toggle* t = ToggleAt(2)) t->setIsOn(vibrate ? vibrate->isOn : gm->Vibrate());
}

void UIPause::EnableUI() {
  if (ax::Label* c = countdown.get()) {
    c->setText("");
    // A punch cut short would leave the label at an odd size, hence the reset to full scale after
    // the kill.
    ax::tween::kill(c->transform()->id());
    c->transform()->setLocalScale(ax::Vec3::one());
  }
  // A countdown left running would restart time and hide the newly opened panel.
  if (UnPause.running()) stopTask(UnPause);
  UnPause = {};
  // The settings may have changed since the last opening.
  CopySwitches();
  if (ax::Animator* a = anim.get()) a->play("Open");
}

void UIPause::Slide(size_t entry, bool active) {
  if (entry >= toggleData.size()) return;
  // Real time: the game is stopped while the panel is up.
  if (ax::RectTransform* h = toggleData[entry].handle.get())
    ax::tween::anchorPos(h, {active ? kHandleX : -kHandleX, h->anchoredPosition.y}, 0.3f).setUnscaled();
  if (ax::ImageView* b = toggleData[entry].backgroundOn.get())
    ax::tween::fade(b, active ? 1.0f : 0.0f, 0.3f).setUnscaled();
}

void UIPause::PassOn(size_t settingsEntry, bool active) {
  UISettings* s = UIManager::Instance()->uiSettings.get();
  if (ax::Toggle* t = s ? s->ToggleAt(settingsEntry) : nullptr) t->setIsOn(active);
}

void UIPause::Sound(bool active) {
  // On a hidden panel the change comes from copying, so only the knob moves and nothing is passed
  // on.
  if (gameObject()->activeInHierarchy()) PassOn(0, active);
  Slide(0, active);
}

void UIPause::Music(bool active) {
  if (gameObject()->activeInHierarchy()) AudioManager::Instance()->MuteBGM(!active);
  Slide(1, active);
}

void UIPause::Vibrate(bool active) {
  if (gameObject()->activeInHierarchy()) {
    // Vibration is entry 2 here but entry 1 in the settings panel.
    PassOn(1, active);
    AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  }
  Slide(2, active);
}

void UIPause::Resume() {
  ax::Haptics::pulse(25);
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  if (ax::Animator* a = anim.get()) a->play("Close");
  // A second press starts the countdown over instead of running two at once.
  if (UnPause.running()) stopTask(UnPause);
  UnPause = startTask(Countdown());
}

void UIPause::Home() {
  auto ui = UIManager::Instance();
  if (!ui->HasTransition()) return;
  AudioManager::Instance()->PlaySFX(SFX::DECLINE);
  ax::Haptics::pulse(25);
  // The run is over the moment he leaves it, not when the cover is up: under it the time runs
  // again, and the runner with it.
  if (auto gm = GameManager::Instance()) gm->AbandonRun();
  ax::Time::setTimeScale(1);
  ui->StartTransition(0.0f, false);
}

void UIPause::Punch() {
  ax::Label* c = countdown.get();
  if (!c) return;
  ax::Transform* t = c->transform();
  ax::tween::kill(t->id());
  ax::Ref<ax::Transform> keep(t);
  ax::tween::punchScale(t, {0.4f, 0.4f, 0.4f}, 0.2f, 10, 1.0f).setUnscaled().onComplete([keep] {
    if (ax::Transform* k = keep.get()) k->setLocalScale(ax::Vec3::one());
  });
}

ax::Task UIPause::Countdown() {
  if (ax::Label* c = countdown.get()) ax::tween::kill(c->transform()->id());
  // With the three one-second steps below, play goes on 3.5 real seconds after the press. A wait
  // in game time would not end while the time scale is zero.
  co_await ax::WaitRealSeconds{0.5f};
  for (const char* n : {"3", "2", "1"}) {
    Punch();
    AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
    if (ax::Label* c = countdown.get()) c->setText(n);
    co_await ax::WaitRealSeconds{1};
  }
  ax::Time::setTimeScale(1);
  UIManager::Instance()->currState = UISTATE::INGAME;  // set directly: no switch is requested
  gameObject()->setActive(false);
}

/*
 * Reads GameManager every frame to set the bar and to decide whether the pause button takes
 * presses. A press runs Pause, which asks UIManager for the pause screen.
 */
#include "game/ui/UIGameplay.h"

#include <string>

#include "engine/platform/haptics.h"
#include "engine/scene/registry_fields.h"
#include "game/av/AudioManager.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

AX_REGISTER(UIGameplay, level, fillBar, pause)

void UIGameplay::onStart() {
  if (ax::Button* b = pause.get()) b->onClick.addListener([this] { Pause(); });
}

void UIGameplay::EnableUI() {
  if (ax::Label* l = level.get()) l->setText(std::to_string(GameManager::Instance()->Level()));
  // Emptied at once, so the last run's fill is not seen before the next update.
  if (ax::ImageView* f = fillBar.get()) f->setFillAmount(0);
}

void UIGameplay::onUpdate() {
  GameManager* gm = GameManager::Instance().get();
  if (ax::ImageView* f = fillBar.get()) f->setFillAmount(gm->FillBar());  // past the finish it stays full
  // A finished run has nothing left to pause: its result screen is on the way.
  if (ax::Button* b = pause.get()) b->setInteractable(gm->IsGameplay());
}

void UIGameplay::Pause() {
  UIManager* ui = UIManager::Instance().get();
  // Tested again because Pause is public and can be called without the button.
  if (!GameManager::Instance()->IsGameplay() || !ui->HasScreen(UISTATE::PAUSE)) return;
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  ax::Haptics::pulse(25);
  ui->UIState(UISTATE::PAUSE, 0);
}

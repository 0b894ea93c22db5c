/*
 * Fills the main menu and turns its button presses into requests for other screens. The buttons
 * are bound once in onStart; EnableUI copies the balance and level from the game manager, so the
 * labels are only as fresh as its last call. Settings, shop and house share Open, while Play also
 * reports the level and starts the run itself.
 */
#include "game/ui/UIMenu.h"

#include <string>

#include "engine/platform/haptics.h"
#include "engine/scene/registry_fields.h"
#include "game/av/AudioManager.h"
#include "game/services/AdsManager.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

AX_REGISTER(UIMenu, money, level, settings, play, shop, house)

void UIMenu::onStart() {
  anim = getComponent<ax::Animator>();
  if (ax::Button* b = settings.get()) b->onClick.addListener([this] { Setting(); });
  if (ax::Button* b = play.get()) b->onClick.addListener([this] { Play(); });
  if (ax::Button* b = shop.get()) b->onClick.addListener([this] { Shop(); });
  if (ax::Button* b = house.get()) b->onClick.addListener([this] { House(); });
}

void UIMenu::onEnable() {
  // Every showing opens with the animation; the first one plays it as the animator's default.
  if (ax::Animator* a = anim.get()) {
    // AnimationDone switched the animator off after the last opening, so it has to be on again
    // before Open can play.
    a->setEnabled(true);
    a->play("Open");
  }
}

void UIMenu::onAnimationEvent(const ax::AnimationEvent& event) {
  if (event.name == "AnimationDone") AnimationDone();
}

void UIMenu::AnimationDone() {
  if (ax::Animator* a = anim.get()) a->setEnabled(false);
}

void UIMenu::EnableUI() {
  auto gm = GameManager::Instance();
  if (!gm) return;
  if (ax::Label* l = money.get()) l->setText(std::to_string(gm->Money()));
  if (ax::Label* l = level.get()) l->setText(std::to_string(gm->Level()));
}

void UIMenu::Play() {
  auto ui = UIManager::Instance();
  if (!ui->HasScreen(UISTATE::INGAME)) return;
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  ax::Haptics::pulse(25);
  // Only a request: the screens change in a later frame, so the run below is already started while
  // the menu is still showing.
  ui->UIState(UISTATE::INGAME, 0);
  auto gm = GameManager::Instance();
  AdsManager::Instance()->SendAnalyticsEvent("level_start", "level", std::to_string(gm->Level()));
  gm->SetIsGameplay(true);
  gm->StartGame();
}

void UIMenu::Open(UISTATE state) {
  auto ui = UIManager::Instance();
  if (!ui->HasScreen(state)) return;
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  ax::Haptics::pulse(25);
  ui->UIState(state, 0);
}

void UIMenu::Setting() { Open(UISTATE::SETTINGS); }
void UIMenu::Shop() { Open(UISTATE::SHOP); }
void UIMenu::House() { Open(UISTATE::HOUSE); }

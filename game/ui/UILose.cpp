/*
 * Shows a lost run's reward and pays it out as flying coins before moving on. Either button calls
 * Pay, which works out the sums and leaves them in temp and tempTotalCoin for GetMoneyAnimation,
 * then starts its own transition a second later.
 */
#include "game/ui/UILose.h"

#include <string>

#include "engine/core/math.h"
#include "engine/platform/haptics.h"
#include "engine/scene/registry_fields.h"
#include "game/av/AudioManager.h"
#include "game/core/Chronos.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

AX_REGISTER(UILose, reward, playerCoin, cont, retry, getCoin, coinObj, title)

void UILose::onStart() {
  if (ax::Button* b = cont.get()) b->onClick.addListener([this] { Continue(); });
  if (ax::Button* b = retry.get()) b->onClick.addListener([this] { Retry(); });
}

void UILose::onEnable() {
  if (auto* a = getComponent<ax::Animator>()) a->play("Open");
}

void UILose::EnableUI() {
  auto gm = GameManager::Instance();
  AudioManager::Instance()->PlaySFX(SFX::LOSE);
  if (ax::Label* l = reward.get()) l->setText("<sprite=14> +" + std::to_string(gm->TempMoney()));
  if (ax::Label* l = playerCoin.get()) l->setText(std::to_string(gm->Money()));
  if (ax::Label* l = title.get()) l->setText("LEVEL " + std::to_string(gm->Level()) + " FAILED");
}

void UILose::Pay() {
  auto gm = GameManager::Instance();
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  ax::Haptics::pulse(25);
  // The division drops the remainder: 50 coins give a share of 8, so five landings bring 40 and
  // the sixth 10.
  temp = gm->TempMoney() / 6;
  // Saturated, so a balance near the integer limit stops there instead of wrapping round.
  tempTotalCoin = ax::addSaturated(gm->Money(), gm->TempMoney());
  if (ax::Label* l = reward.get()) l->setText("<sprite=14> " + std::to_string(gm->TempMoney()));
  GetMoneyAnimation();
}

void UILose::Continue() {
  Pay();
  // Waits on real time, so a stopped game does not hold it up.
  Chronos::WaitOnRealtimeSecond([] { UIManager::Instance()->StartTransition(0.0f, false); }, 1);
}

void UILose::Retry() {
  Pay();
  Chronos::WaitOnRealtimeSecond([] { UIManager::Instance()->StartTransition(true, 0.0f); }, 1);
}

void UILose::GetMoneyAnimation() {
  fly_.coins = getCoin;
  fly_.target = coinObj;
  fly_.balance = playerCoin;
  // Fly wants the amount to add, not the final balance: 150 less the 100 already held gives 50.
  fly_.Fly(temp, tempTotalCoin - GameManager::Instance()->Money());
}

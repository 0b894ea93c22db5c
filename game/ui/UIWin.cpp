#include "game/ui/UIWin.h"

#include <memory>
#include <string>

#include "engine/core/random.h"
#include "engine/platform/haptics.h"
#include "engine/scene/registry_fields.h"
#include "game/av/AudioManager.h"
#include "game/core/Chronos.h"
#include "game/services/AdsManager.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

AX_REGISTER(UIWin, reward, playerCoin, watchAds, cont, getCoin, coinObj, title, noVideo)

namespace {
std::string Coins(const std::string& sign, int amount) { return "<sprite=14> " + sign + std::to_string(amount); }
}  // namespace

void UIWin::onStart() {
  for (auto& offer : watchAds)
    if (ax::Button* b = offer.get()) b->onClick.addListener([this] { WatchAds(); });
  if (ax::Button* b = cont.get()) b->onClick.addListener([this] { Continue(); });
}

void UIWin::onEnable() {
  if (auto* a = getComponent<ax::Animator>()) a->play("Open");
}

// Stops at the first house that is not built. An empty collection counts as complete.
bool UIWin::isFullSkin() const {
  for (bool built : GameManager::Instance()->houseCollected)
    if (!built) return false;
  return true;
}

void UIWin::EnableUI() {
  auto gm = GameManager::Instance();
  AudioManager::Instance()->PlaySFX(SFX::WIN);
  if (ax::Label* l = reward.get()) l->setText(Coins("+", gm->TempMoney()));
  if (ax::Label* l = playerCoin.get()) l->setText(std::to_string(gm->Money()));
  // The level just played: it advances a second after this screen was asked for.
  if (ax::Label* l = title.get()) l->setText("LEVEL " + std::to_string(gm->Level()) + " COMPLETE!");
  tripleAds = ax::Random::value() > 0.5f;
  // Exactly one of the two offers is shown: with tripleAds true, index 1 matches and index 0 does
  // not; with false it is the reverse.
  for (size_t i = 0; i < watchAds.size(); ++i)
    if (ax::Button* b = watchAds[i].get()) b->gameObject()->setActive((i == 1) == tripleAds);
  // Checked once: the offer keeps what it found while the screen stays up.
  bool ready = AdsManager::Instance()->IsRewardedVideoReady();
  for (auto& offer : watchAds)
    if (ax::Button* b = offer.get()) b->setInteractable(ready);
  if (ax::GameObject* hint = noVideo.get()) hint->setActive(!ready);
}

void UIWin::Continue() {
  auto gm = GameManager::Instance();
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  ax::Haptics::pulse(25);
  // Whole-number division, so the sixth coin carries the rest: a payout of 100 gives 16 for each
  // of five coins and 20 for the last.
  temp = gm->TempMoney() / 6;
  tempTotalCoin = ax::addSaturated(gm->Money(), gm->TempMoney());
  if (ax::Label* l = reward.get()) l->setText(Coins("", gm->TempMoney()));
  GetMoneyAnimation();
  ax::Ref<UIWin> self(this);
  Chronos::WaitOnRealtimeSecond(
      [self] {
        if (UIWin* w = self.get()) w->Exit();
      },
      1);
}

void UIWin::WatchAds() {
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  ax::Haptics::pulse(25);
  auto ads = AdsManager::Instance();
  ads->SendAnalyticsEvent("WatchAdsRewarded", "money", std::to_string(GameManager::Instance()->TempMoney()));
  ax::Ref<UIWin> self(this);
  // The extra is owed the moment the network grants it, before the success below runs (a frame
  // later when the video ended before the frame): a quit or a kill from then on still pays it, at
  // the next start. Once, whichever of the two gets there first.
  auto owed = std::make_shared<bool>(false);
  auto owe = [self, owed] {
    UIWin* w = self.get();
    auto gm = GameManager::Instance();
    if (*owed || !w || !gm) return;
    *owed = true;
    gm->OwePayout(gm->TempMoney() * ((w->tripleAds ? 3 : 2) - 1));
  };
  auto granted = [self, owe] {
    UIWin* w = self.get();
    auto gm = GameManager::Instance();
    if (!w || !gm) return;
    owe();
    int m = w->tripleAds ? 3 : 2;
    int payout = gm->TempMoney() * m;
    w->temp = payout / 6;
    w->tempTotalCoin = ax::addSaturated(gm->Money(), payout);
    if (ax::Label* l = w->reward.get()) l->setText(Coins("", payout));
    w->GetMoneyAnimation();
    Chronos::WaitOnSecond(
        [self] {
          if (UIWin* again = self.get()) again->Exit();
        },
        1);
  };
  auto failed = [self] {
    if (UIWin* w = self.get()) w->Continue();
  };
  ads->ShowRewardedVideo(granted, failed, owe);
}

void UIWin::GetMoneyAnimation() {
  fly_.coins = getCoin;
  fly_.target = coinObj;
  fly_.balance = playerCoin;
  // The amount to fly is the target balance less the present one: 600 - 500 gives 100. If the sum
  // was capped at the integer limit, only the part that fits flies.
  fly_.Fly(temp, tempTotalCoin - GameManager::Instance()->Money());
}

void UIWin::Exit() {
  auto ui = UIManager::Instance();
  if (isFullSkin()) ui->StartTransition(0.0f, true);
  else ui->UIState(UISTATE::PROGRESS_SKIN, 0);
}

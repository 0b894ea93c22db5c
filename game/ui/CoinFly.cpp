#include "game/ui/CoinFly.h"

#include <string>

#include "engine/core/random.h"
#include "engine/platform/haptics.h"
#include "engine/scene/tween.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"
#include "game/av/AudioManager.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

namespace {

// What the six landings of one flight share: their counter and what they pay.
struct Flight {
  int landed = 0;
  int share = 0;
  int total = 0;
  std::vector<ax::Ref<ax::RectTransform>> coins;
  ax::Ref<ax::Label> balance;
  std::function<void()> onLastCoin;
  std::shared_ptr<int> pending;
};

void Land(Flight& f) {
  if (auto audio = AudioManager::Instance()) audio->PlaySFX(SFX::COIN);
  int k = f.landed++;
  --*f.pending;
  if (k < int(f.coins.size()))
    if (ax::RectTransform* c = f.coins[size_t(k)].get()) c->gameObject()->setActive(false);
  auto gm = GameManager::Instance();
  if (gm) gm->CreditPayout(k == CoinFly::kCoins - 1 ? f.total - (CoinFly::kCoins - 1) * f.share : f.share);
  ax::Haptics::pulse(25);
  if (ax::Label* l = f.balance.get(); l && gm) l->setText(std::to_string(gm->Money()));
  if (k == CoinFly::kCoins - 1 && f.onLastCoin) f.onLastCoin();
}

}  // namespace

void CoinFly::Fly(int share, int total) {
  if (auto ui = UIManager::Instance()) ui->RaycastTarget(true);
  auto flight = std::make_shared<Flight>();
  flight->share = share;
  flight->total = total;
  flight->coins = coins;
  flight->balance = balance;
  flight->onLastCoin = onLastCoin;
  flight->pending = pending_;
  *pending_ += kCoins;

  // Coins hidden since the screen was built have never been laid out: lay them out in their
  // parents before they are placed.
  for (int i = 0; i < kCoins && i < int(coins.size()); ++i)
    if (ax::RectTransform* c = coins[size_t(i)].get()) c->gameObject()->setActive(true);
  ax::World* world = ax::World::current();
  if (world) ax::UiSystem::of(*world).layout();
  // The scatter is in reference units, the same share of the screen at every window size.
  float scale = world ? ax::UiSystem::of(*world).scale() : 1.0f;
  ax::Vec3 to = target ? target->transform()->position() : ax::Vec3{};

  for (int i = 0; i < kCoins; ++i) {
    float flyTime = 0.3f + 0.1f * float(i);
    ax::RectTransform* c = i < int(coins.size()) ? coins[size_t(i)].get() : nullptr;
    int dx = ax::Random::range(-80, 80);
    int dy = ax::Random::range(-120, 120);
    if (!c) {
      // A missing picture still pays its share when its coin would have landed.
      ax::tween::to(
          ax::ObjectId{}, [] { return 0.0f; }, [](float) {}, 1.0f, 0.3f + flyTime)
          .onComplete([flight] { Land(*flight); });
      continue;
    }
    c->setAnchoredPosition({0, 0});
    ax::Transform* t = c->transform();
    ax::tween::kill(t->id());
    ax::tween::move(t, {float(dx) * scale, float(dy) * scale, 0}, 0.2f).setRelative();
    ax::tween::move(t, to, flyTime).setDelay(0.3f).onComplete([flight] { Land(*flight); });
  }
}

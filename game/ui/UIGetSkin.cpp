#include "game/ui/UIGetSkin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/platform/haptics.h"
#include "engine/scene/animator.h"
#include "engine/scene/registry_fields.h"
#include "engine/ui/ui_fields.h"
#include "engine/ui/ui_tween.h"
#include "game/av/AudioManager.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

AX_REGISTER(UIGetSkin, percent, fill, background, backgroundSpr, cont, fullBar, tadaa, wood, transition, skinImg,
            skinImgSilhouette, skinImgSpr)

std::string UIGetSkin::Counter(int woodCount, int needed) {
  return "<sprite=12> " + std::to_string(woodCount) + "/" + std::to_string(needed);
}

void UIGetSkin::onStart() {
  for (auto& b : cont)
    if (ax::Button* button = b.get()) button->onClick.addListener([this] { Continue(false); });
}

void UIGetSkin::onUpdate() {
  // The house's picture fills from the ground up with the bar, over its silhouette.
  ax::ImageView* bar = fill.get();
  // Following the bar, instead of running a tween of its own, keeps the picture in step however
  // the bar is set.
  ax::ImageView* picture = skinImg[1].get();
  if (bar && picture) picture->setFillAmount(bar->fillAmount);
}

void UIGetSkin::Show(const ax::Ref<ax::GameObject>& object, bool on) {
  if (ax::GameObject* g = object.get()) g->setActive(on);
}

void UIGetSkin::Play(const ax::Ref<ax::GameObject>& object, const char* state) {
  ax::GameObject* g = object.get();
  if (ax::Animator* a = g ? g->getComponent<ax::Animator>() : nullptr) a->play(state);
}

bool UIGetSkin::isFullSkin() const {
  auto gm = GameManager::Instance();
  if (!gm) return false;
  for (bool built : gm->houseCollected)
    if (!built) return false;
  return true;
}

void UIGetSkin::EnableUI() {
  for (auto& b : cont)
    if (ax::Button* button = b.get()) button->gameObject()->setActive(false);
  // These resets undo what an earlier full bar left behind: the second background, the celebration
  // and the hidden counter and wood.
  if (ax::ImageView* bg = background.get()) bg->setSprite(backgroundSpr[0]);
  Show(transition, false);
  Show(tadaa, false);
  if (ax::Label* p = percent.get()) p->gameObject()->setActive(true);
  Show(fullBar, false);
  Show(wood, true);
  // house_ may be set after this call, because the task first uses it several waits later.
  startTask(ProgressFill());
  if (isFullSkin()) return;
  // The house the bar is filling towards: the one the win stored, else the next unbuilt one
  // (never outside the eight, whatever the saved counter says).
  house_ = std::max(0, GameManager::Instance()->NextCollectionHouse());
  if (ax::ImageView* s = skinImg[0].get()) s->setSprite(skinImgSilhouette[static_cast<size_t>(house_)]);
  if (ax::ImageView* s = skinImg[1].get()) s->setSprite(skinImgSpr[static_cast<size_t>(house_)]);
}

ax::Task UIGetSkin::ProgressFill() {
  auto gm = GameManager::Instance();
  if (!gm) co_return;
  const int P = gm->SavedWood(), T = gm->TempSavedWood();
  const int N = std::max(1, gm->woodNeeded);
  ax::Label* counter = percent.get();
  auto show = [counter, N](int count) {
    if (counter) counter->setText(Counter(count, N));
  };
  // 1. Where it stood before this run.
  show(T);
  if (ax::ImageView* bar = fill.get()) bar->setFillAmount(gm->LatestFill() / static_cast<float>(N));
  co_await ax::WaitSeconds{0.5f};
  // 2. The bar moves to the wood saved now while the counter counts up to it.
  if (ax::ImageView* bar = fill.get())
    ax::tween::fillAmount(bar, std::min(static_cast<float>(P) / static_cast<float>(N), 1.0f), 1.0f)
        .setEase(ax::Ease::Linear);
  gm->SetLatestFill(static_cast<float>(P));
  // 3.
  if (T < P)
    for (int k = 0; k < 10; ++k) {
      // In whole numbers (between T and P, so within the int range), not through a float that
      // could round past it.
      show(static_cast<int>(T + (static_cast<int64_t>(P) - T) * k / 10));
      co_await ax::WaitSeconds{0.1f};
    }
  show(P);
  // 4.
  co_await ax::NextFixedStep{};
  for (auto& b : cont)
    if (ax::Button* button = b.get()) button->gameObject()->setActive(true);
  // 5.
  if (P < N) co_return;
  // 6. The full bar: a flash, then the celebration and the house in the collection.
  Show(transition, true);
  Play(transition, "Flash");
  co_await ax::WaitSeconds{0.33f};
  if (ax::Button* b = cont[0].get()) b->gameObject()->setActive(false);
  Show(fullBar, true);
  Play(fullBar, "Pop");
  if (counter) counter->gameObject()->setActive(false);
  Show(wood, false);
  Show(tadaa, true);
  Play(tadaa, "Tadaa");
  if (ax::ImageView* bg = background.get()) bg->setSprite(backgroundSpr[1]);
  AudioManager::Instance()->PlaySFX(SFX::GETSKIN);
  gm->CollectHouse(house_);
  co_await ax::WaitSeconds{0.5f};
  Show(transition, false);
}

void UIGetSkin::Continue(bool act) {
  (void)act;
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  ax::Haptics::pulse(25);
  UIManager::Instance()->StartTransition(0.0f, true);
}

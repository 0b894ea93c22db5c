/*
 * Runs the cover's three sequences as tasks. The menu and run paths share the covered rebuild,
 * while the plain switch skips it. The UI state changes only under the opaque cover, and all three
 * end in one fade-out, whose completion hides the root and, for a run, starts the game.
 */
#include "game/ui/UITransition.h"

#include <string>

#include "engine/scene/registry_fields.h"
#include "engine/ui/ui_tween.h"
#include "game/services/AdsManager.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

AX_REGISTER(UITransition, background)

void UITransition::StartTransition(bool retry, float delay) { startTask(ToMenu(retry, delay)); }
// Argument order alone separates this overload from the menu one: (0.0f, true) lands here, (true,
// 0.0f) goes to ToMenu.
void UITransition::StartTransition(float delay, bool retry) { startTask(IntoRun(delay, retry)); }
void UITransition::StartTransition(UISTATE state) { startTask(Covered(state)); }

ax::Task UITransition::CoverAndRebuild(bool retry, float delay) {
  co_await ax::WaitRealSeconds{delay};
  if (ax::ImageView* b = background.get()) ax::tween::fade(b, 1, 0.3f).setUnscaled();
  // Nothing waits on the tween itself, so this wait must match the fade's 0.3 s or the rebuild
  // would show.
  co_await ax::WaitRealSeconds{0.3f};
  if (auto gm = GameManager::Instance()) co_await gm->LoadLevel(!retry);
}

ax::Task UITransition::ToMenu(bool retry, float delay) {
  co_await CoverAndRebuild(retry, delay);
  UIManager::Instance()->UIState(UISTATE::MENU, 0);
  co_await ax::WaitRealSeconds{0.1f};
  FadeOut(0.7f, false);
}

ax::Task UITransition::IntoRun(float delay, bool retry) {
  co_await CoverAndRebuild(retry, delay);
  UIManager::Instance()->UIState(UISTATE::INGAME, 0);
  co_await ax::WaitRealSeconds{0.1f};
  FadeOut(0.7f, true);
}

ax::Task UITransition::Covered(UISTATE state) {
  if (ax::ImageView* b = background.get()) ax::tween::fade(b, 1, 0.3f).setUnscaled();
  co_await ax::WaitRealSeconds{0.3f};
  UIManager::Instance()->UIState(state, 0);
  FadeOut(0.3f, false);
}

void UITransition::FadeOut(float duration, bool startRun) {
  ax::ImageView* b = background.get();
  // Held as a Ref because the callback runs after the fade, when the object may be gone.
  ax::Ref<ax::GameObject> root(gameObject());
  auto done = [root, startRun] {
    if (ax::GameObject* r = root.get()) r->setActive(false);
    if (!startRun) return;
    // The run starts only once the cover is gone, with the level the rebuild settled on.
    auto gm = GameManager::Instance();
    if (!gm) return;
    AdsManager::Instance()->SendAnalyticsEvent("level_start", "level", std::to_string(gm->Level()));
    gm->SetIsGameplay(true);
    gm->StartGame();
  };
  // With no image there is nothing to fade, yet the root must still be hidden and the run started.
  if (!b) {
    done();
    return;
  }
  ax::tween::fade(b, 0, duration).setUnscaled().onComplete(done);
}

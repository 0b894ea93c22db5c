/*
 * Polls the run each frame and mirrors it in the display. onStart wires the pause button; EnableUI
 * resets the labels and the bar when a run comes up, and onUpdate then refreshes the bar, the wood
 * counter and the pause button. Both wood paths go through ShowWood, which remembers the last
 * number so that only a change touches the label.
 */
#include "game/ui/UIGameplay.h"

#include <algorithm>
#include <string>

#include "engine/platform/haptics.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/tween.h"
#include "game/av/AudioManager.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"

AX_REGISTER(UIGameplay, level, fillBar, pause, wood)

void UIGameplay::onStart() {
  if (ax::Button* b = pause.get()) b->onClick.addListener([this] { Pause(); });
}

namespace {
// The runner's wood as the display shows it: what he carries, never below none.
int CarriedWood(const ServiceRef<GameManager>& gm) {
  ax::Transform* p = gm ? gm->Player() : nullptr;
  PlayerMovement* runner = p ? p->gameObject()->getComponent<PlayerMovement>() : nullptr;
  return runner ? std::max(0, runner->totalWood) : 0;
}
}  // namespace

void UIGameplay::EnableUI() {
  if (ax::Label* l = level.get()) l->setText(std::to_string(GameManager::Instance()->Level()));
  if (ax::ImageView* f = fillBar.get()) f->setFillAmount(0);
  ShowWood(CarriedWood(GameManager::Instance()), false);
}

void UIGameplay::ShowWood(int units, bool pop) {
  ax::Label* l = wood.get();
  // shownWood_ starts at -1 and the count is never below 0, so the first call with a label gets
  // through.
  if (!l || units == shownWood_) return;
  shownWood_ = units;
  l->setText(std::to_string(units));
  if (!pop) return;
  ax::Transform* t = l->transform();
  // A pop cut short would leave the label at an in-between scale for the next one to build on,
  // hence the kill and the reset.
  ax::tween::kill(t->id());
  t->setLocalScale(ax::Vec3::one());
  ax::Ref<ax::Transform> keep(t);
  ax::tween::punchScale(t, {0.25f, 0.25f, 0.25f}, 0.25f, 6, 1.0f).setUnscaled().onComplete([keep] {
    if (ax::Transform* k = keep.get()) k->setLocalScale(ax::Vec3::one());
  });
}

void UIGameplay::onUpdate() {
  auto gm = GameManager::Instance();
  if (ax::ImageView* f = fillBar.get()) f->setFillAmount(gm->FillBar());  // past the finish it stays full
  ShowWood(CarriedWood(gm), true);
  // A finished run has nothing left to pause: its result screen is on the way.
  if (ax::Button* b = pause.get()) b->setInteractable(gm->IsGameplay());
}

void UIGameplay::Pause() {
  auto ui = UIManager::Instance();
  // Leaves before the sound and the pulse, so a refused press gives no feedback.
  if (!GameManager::Instance()->IsGameplay() || !ui->HasScreen(UISTATE::PAUSE)) return;
  AudioManager::Instance()->PlaySFX(SFX::ACCEPT);
  ax::Haptics::pulse(25);
  ui->UIState(UISTATE::PAUSE, 0);
}

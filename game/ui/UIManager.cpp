#include "game/ui/UIManager.h"

#include "engine/core/time.h"
#include "engine/scene/registry_fields.h"
#include "game/core/Chronos.h"

AX_REGISTER(UIManager, canvas, raycast, tutorial)

void UIManager::UIState(UISTATE state, float duration) {
  ax::Ref<UIManager> self(this);
  Chronos::WaitOnRealtimeSecond(
      [self, state] {
        if (UIManager* m = self.get()) m->SwitchBody(state);
      },
      duration);
}

void UIManager::SwitchBody(UISTATE state) {
  // The time scale each state runs at; the other states leave it as it is.
  switch (state) {
    case UISTATE::INGAME:
    case UISTATE::WIN:
    case UISTATE::LOSE:
    case UISTATE::SHOP:
      ax::Time::setTimeScale(1);
      break;
    case UISTATE::PAUSE:
      ax::Time::setTimeScale(0);
      break;
    default:
      break;
  }
  currState = state;
  ++completedSwitches_;
}

void UIManager::SetActiveTutorial(bool act) {
  if (ax::GameObject* t = tutorial.get()) t->setActive(act);
}

#include "game/ui/UILoading.h"

#include "engine/scene/registry_fields.h"
#include "engine/ui/ui_tween.h"

AX_REGISTER(UILoading, loading, loadingBar)

void UILoading::onStart() {
  anim = getComponent<ax::Animator>();
  startTask(LabelCycle());
  if (ax::Slider* bar = loadingBar.get()) bar->setValue(0);
}

ax::Task UILoading::LabelCycle() {
  // Cycle after cycle of 3 s, until the screen goes (which stops the task).
  for (;;)
    for (const char* text : {"Loading", "Loading.", "Loading..", "Loading..."}) {
      if (ax::Label* l = loading.get()) l->setText(text);
      co_await ax::WaitSeconds{0.75f};
    }
}

void UILoading::AddLoadingBar(float value) {
  currValue += value;
  // One increment ahead of the total, as the bar was designed to run.
  if (ax::Slider* bar = loadingBar.get()) ax::tween::value(bar, currValue + value, 0.3f);
}

void UILoading::FadeAnimation() { startTask(Close()); }

ax::Task UILoading::Close() {
  if (ax::Animator* a = anim.get()) a->play("Close");
  co_await ax::WaitSeconds{0.67f};
  gameObject()->setActive(false);
}

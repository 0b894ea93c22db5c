#pragma once
// The loading screen, up while the game boots: its label cycles "Loading", "Loading.",
// "Loading..", "Loading...", its bar runs one increment ahead of the total the boot has handed
// in, and it closes with its "Close" animation when the boot is done.
#include "engine/scene/animator.h"
#include "engine/scene/registry.h"
#include "engine/scene/task.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"

class UILoading : public ax::Component {
  AX_COMPONENT(UILoading)

 public:
  ax::Ref<ax::Animator> anim;
  ax::Ref<ax::Label> loading;      // the cycling label (designer)
  ax::Ref<ax::Slider> loadingBar;  // the bar; its maximum limits what it shows (designer)
  float currValue = 0;             // the total of the increments handed in

  /// Adds to the total and tweens the bar to the total plus the increment once more.
  void AddLoadingBar(float value);
  /// Plays "Close" and hides the screen 0.67 s later.
  void FadeAnimation();

  void onStart() override;

 private:
  ax::Task LabelCycle();
  ax::Task Close();
};

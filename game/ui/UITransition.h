#pragma once
// The full-screen cover that hides a stage rebuild: it fades in, stays opaque while the session
// rebuilds the stage for the current level (or while a switch happens underneath) and fades out.
// Fades run on real time, so they play while the game's time is stopped. Each task hides the
// cover's root when its fade-out ends; the root must be active when one starts.
#include "engine/scene/registry.h"
#include "engine/scene/task.h"
#include "engine/ui/image_view.h"
#include "game/core/UISTATE.h"

class UITransition : public ax::Component {
  AX_COMPONENT(UITransition)

 public:
  ax::Ref<ax::ImageView> background;  // the cover; only its alpha changes (designer)

  /// Covers, rebuilds the stage and ends in the main menu.
  void StartTransition(bool retry, float delay);
  /// Covers, rebuilds the stage and ends in a new run (which starts when the cover is gone).
  void StartTransition(float delay, bool retry);
  /// Covers a switch to state.
  void StartTransition(UISTATE state);

 private:
  ax::Task ToMenu(bool retry, float delay);
  ax::Task IntoRun(float delay, bool retry);
  ax::Task Covered(UISTATE state);
  ax::Task CoverAndRebuild(bool retry, float delay);
  void FadeOut(float duration, bool startRun);
};

#pragma once
// The screen state machine: every change of screen is a request UIState(state, delay) that
// completes after the delay in real time, also while the game's time is stopped.
#include "engine/scene/registry.h"
#include "game/core/SingletonComponent.h"
#include "game/core/UISTATE.h"

class UIManager : public SingletonComponent<UIManager> {
  AX_COMPONENT(UIManager)

 public:
  ax::Ref<ax::Transform> canvas;      // the parent of every screen
  ax::Ref<ax::GameObject> raycast;    // the full-screen input blocker (none until the boot builds it)
  ax::Ref<ax::GameObject> tutorial;   // the tutorial overlay; only ever hidden
  UISTATE currState = UISTATE::MENU;  // the state of the last completed switch
  bool isFinishLoading = false;       // true once the boot has finished

  /// Requests a switch to state; it completes duration seconds of real time later, never in
  /// the calling frame.
  void UIState(UISTATE state, float duration);
  /// Shows or hides the tutorial overlay.
  void SetActiveTutorial(bool act);

  /// Switches that have completed since the service was created.
  int CompletedSwitches() const { return completedSwitches_; }

 private:
  void SwitchBody(UISTATE state);
  int completedSwitches_ = 0;
};

#pragma once
// The screen state machine and the boot of the whole game. Before its first frame the service
// builds every screen under the canvas while the loading bar advances, runs the sound and session
// preloads, initialises the settings, pause and shop panels and opens the main menu.
//
// Afterwards every change of screen is a request UIState(state, delay): the input blocker goes up
// at once, and delay seconds of real time later (also while the game's time is stopped) a fixed
// table shows and hides screen roots, calls the entered screen's EnableUI, sets the time scale,
// records the state and lowers the blocker. The service also answers the back key, starts the
// covering transitions and pauses a run when the window loses the focus.
//
// A screen missing from the asset store is logged once by the boot; the game goes on with the
// screens it has, the buttons that would open the missing one do nothing, and every switch
// passes over roots and components that are not there.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/registry.h"
#include "engine/scene/task.h"
#include "game/core/SingletonComponent.h"
#include "game/core/UISTATE.h"

class UILoading;
class UIMenu;
class UIGameplay;
class UILeave;
class UIWin;
class UILose;
class UIShop;
class UIGetSkin;
class UISettings;
class UIPause;
class UITransition;
class UISaveNotice;

class UIManager : public SingletonComponent<UIManager> {
  AX_COMPONENT(UIManager)

 public:
  /// The screens in the order the boot builds them: resource name under Const::UI_PATH (the rows
  /// of ScreenTable, which says what each switch shows and hides).
  static const std::vector<std::string>& ScreenNames();

  ax::Ref<ax::Transform> canvas;          // the parent of every screen (designer)
  ax::Ref<ax::GameObject> loadingScreen;  // may be placed by the designer; else the boot makes it
  ax::Ref<ax::GameObject> mainMenu, gameplay, tutorial, houseView, shop, settings, progress, win, lose, leave,
      transition, raycast, pause;
  // The banner that says progress cannot be saved: shown once a session, when saves fail.
  ax::Ref<ax::GameObject> saveNotice;

  ax::Ref<UILoading> uiLoading;
  ax::Ref<UIMenu> uiMenu;
  ax::Ref<UIGameplay> uiGameplay;
  ax::Ref<UILeave> uiLeave;
  ax::Ref<UIWin> uiWin;
  ax::Ref<UILose> uiLose;
  ax::Ref<UIShop> uiShop;
  ax::Ref<UIGetSkin> uiProgress;
  ax::Ref<UISettings> uiSettings;
  ax::Ref<UITransition> uiTransition;
  ax::Ref<UIPause> uiPause;
  ax::Ref<UISaveNotice> uiSaveNotice;

  UISTATE currState = UISTATE::MENU;  // the state of the last completed switch
  bool isFinishLoading = false;       // true once the boot has finished
  /// Seconds the loading screen stays up beyond the boot's own waits (0 in the game; scripts are
  /// tried against a slow start with it).
  float extraLoadingSeconds = 0;

  /// Raised once, at the end of the boot, when the main menu first takes touches (right after the
  /// engine's interactive signal, ax::Startup::markInteractive). The executable listens here to
  /// log the boot's time.
  static inline std::function<void()> onMenuInteractive;

  /// Requests a switch to state: the input blocker goes up at once; the screens change duration
  /// seconds of real time later, never in the calling frame.
  void UIState(UISTATE state, float duration);
  /// The covered stage rebuild that ends in the main menu.
  void StartTransition(float delay, bool loadStage);
  /// The covered stage rebuild that ends in a new run.
  void StartTransition(bool retry, float delay);
  /// Raises (true) or lowers the input blocker until the next completed switch.
  void RaycastTarget(bool act);
  /// Shows or hides the tutorial overlay.
  void SetActiveTutorial(bool act);
  /// The app came back and set the time scale to 1: a run paused behind its panel (or counting
  /// down to resume) stays stopped; one the player left with home does not.
  void KeepPaused();

  /// True when the root that state shows exists (a button whose screen is missing does nothing).
  bool HasScreen(UISTATE state) const;
  /// True when the transition cover and its component exist.
  bool HasTransition() const;
  /// True while the input blocker is up.
  bool Blocked() const;
  /// Switches that have completed since the service was created.
  int CompletedSwitches() const { return completedSwitches_; }
  /// Switches requested and not yet carried out.
  int PendingSwitches() const { return pendingSwitches_; }
  /// The name of a state as logs and scripts write it ("MENU", "PROGRESS_SKIN").
  static const char* StateName(UISTATE state);

  void onStart() override;
  void onUpdate() override;

 private:
  ax::Task Boot();
  /// Loads one screen under the canvas into a root field; logs an error when it is missing.
  ax::Task LoadScreen(const std::string& name, ax::Ref<ax::GameObject>& into, bool active);
  void Bar(float value);
  void SwitchBody(UISTATE state);
  void BackKey();
  void PauseOnFocusLoss();
  // Once the menu is up: the first time the store says progress does not reach the disk.
  void NoticeSaveTrouble();
  int completedSwitches_ = 0;
  int pendingSwitches_ = 0;
  bool saveNoticeShown_ = false;
};

#pragma once
// The pause panel over a stopped run: sound, music and vibration switches, resume (a "3", "2",
// "1" countdown in real time, then play goes on) and home (the covered rebuild that ends in the
// main menu). The in-run display's pause button and the window losing the focus open it.
//
// The switches show the same preferences as elsewhere: sound and vibration pass their value on to
// the settings panel's sound and vibration switches (which apply and save it), music stores the
// music preference through the sound service (the game has no music track yet, so the switch is
// stored, shown and restored, nothing more). Init and every opening copy the switches from those
// same sources.
#include <string>
#include <vector>

#include "engine/scene/animator.h"
#include "engine/scene/registry.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/task.h"
#include "engine/ui/button.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/toggle.h"

class UIPause : public ax::Component {
  AX_COMPONENT(UIPause)

 public:
  /// Where a switch's knob sits, in its track's units: on to the right, off to the left.
  static constexpr float kHandleX = 22.5f;

  struct ToggleData {
    std::string name;                     // for the designer
    ax::Ref<ax::RectTransform> handle;    // the knob, slid sideways
    ax::Ref<ax::ImageView> backgroundOn;  // shown when on
    ax::Ref<ax::Toggle> toggle;
  };

  ax::Ref<ax::Animator> anim;
  ax::Ref<ax::Button> resume, home;    // (designer)
  std::vector<ToggleData> toggleData;  // 0: sound, 1: music, 2: vibration (designer)
  ax::Ref<ax::Label> countdown;        // "3", "2", "1" while resuming, empty otherwise (designer)
  ax::TaskHandle UnPause;              // the countdown under way

  /// Binds the buttons and switches and copies the switches from their sources; once, at boot.
  void Init();
  /// Readies the panel for an opening: no countdown, the switches as they are stored.
  void EnableUI();
  void Resume();
  void Home();
  void Sound(bool active);
  void Music(bool active);
  void Vibrate(bool active);

  /// True while the resume countdown runs.
  bool CountingDown() const { return UnPause.running(); }
  /// The switch of an entry, or nullptr.
  ax::Toggle* ToggleAt(size_t entry) const;

 private:
  void CopySwitches();
  void Slide(size_t entry, bool active);
  void PassOn(size_t settingsEntry, bool active);
  void Punch();
  ax::Task Countdown();
};

AX_RECORD(UIPause::ToggleData, name, handle, backgroundOn, toggle)

#pragma once
// The settings panel over the main menu: the sound and vibration switches. Their values are the
// player's stored preferences and this panel is the one place that changes them; each change is
// applied at once (muted effect sources, the haptics switch) and saved.
#include <string>
#include <vector>

#include "engine/scene/animator.h"
#include "engine/scene/registry.h"
#include "engine/scene/registry_fields.h"
#include "engine/ui/button.h"
#include "engine/ui/image_view.h"
#include "engine/ui/toggle.h"

class UISettings : public ax::AnimationEventReceiver {
  AX_COMPONENT(UISettings)

 public:
  struct ToggleData {
    std::string name;                     // for the designer
    ax::Ref<ax::ImageView> backgroundOn;  // shown when on
    ax::Ref<ax::ImageView> handleOn;      // the knob in its on position
    ax::Ref<ax::Toggle> toggle;
  };

  ax::Ref<ax::Animator> anim;
  ax::Ref<ax::Button> accept;          // closes the panel (designer)
  std::vector<ToggleData> toggleData;  // 0: sound, 1: vibration (designer)

  /// Binds the panel and sets the switches from the stored preferences; once, at boot.
  void Init();
  /// Closes the panel; the back key on the panel does the same.
  void Accept();
  /// Hides the panel (the end of its "Close" animation).
  void DisableUI();
  void Sound(bool active);
  void Vibrate(bool active);

  /// The switch of an entry, or nullptr.
  ax::Toggle* ToggleAt(size_t entry) const;

  void onEnable() override;
  void onAnimationEvent(const ax::AnimationEvent& event) override;

 private:
  void Feedback(size_t entry, bool active);
};

AX_RECORD(UISettings::ToggleData, name, backgroundOn, handleOn, toggle)

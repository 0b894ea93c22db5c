#pragma once
// An on/off switch. A click flips it; its graphic (the check mark, the "on"
// knob) is shown only while it is on. onValueChanged runs only when the value
// really changes. In a ToggleGroup at most one toggle is on, and (unless the
// group allows switching off) the one that is on stays on when clicked.
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace ax {

class ToggleGroup;

class Toggle : public Selectable {
  AX_COMPONENT(Toggle)

 public:
  bool isOn = true;
  /// Shown while the toggle is on.
  Ref<Graphic> graphic;
  Ref<ToggleGroup> group;
  UiEvent<bool> onValueChanged;

  /// Sets the value; the group and onValueChanged hear of it when it changes.
  void setIsOn(bool on);
  /// Sets the value without running onValueChanged (the group still switches the others off, quietly).
  void setIsOnWithoutNotify(bool on);
  /// Moves the toggle into a group (none: out of any).
  void setGroup(ToggleGroup* g);

  void onPointerClick(const PointerEventData&) override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class ToggleGroup;
  void set(bool on, bool notify);
  void showGraphic();
  // The group it has joined; none once that group is destroyed (it may go before the toggle).
  Ref<ToggleGroup> joined_;
};

}  // namespace ax

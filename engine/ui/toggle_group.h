#pragma once
// Makes its toggles mutually exclusive: switching one on switches the others
// off. Without allowSwitchOff one of them is always on (the first, if none is
// when the group starts).
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"

namespace ax {

class Toggle;

class ToggleGroup : public Component {
  AX_COMPONENT(ToggleGroup)

 public:
  bool allowSwitchOff = false;

  /// True when a toggle of the group is on.
  bool anyTogglesOn() const;
  /// The toggles of the group that are on.
  std::vector<Toggle*> activeToggles() const;
  /// The enabled toggles of the group, in the order they joined.
  std::vector<Toggle*> toggles() const;
  /// Switches every toggle off (allowed even without allowSwitchOff).
  void setAllTogglesOff(bool notify = true);

  void onStart() override;

 private:
  friend class Toggle;
  void add(Toggle* t);
  void remove(Toggle* t);
  void toggledOn(Toggle* on, bool notify);
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace ax

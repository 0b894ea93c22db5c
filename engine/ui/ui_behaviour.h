#pragma once
// The common base of the interface's components, so the interface step tells
// them apart with one cast per component instead of one per kind.
#include <cstdint>

#include "engine/scene/component.h"

namespace ax {

enum class UiRole : uint8_t { Rect, Canvas, Group, Mask, Graphic, Selectable, Other };

class UiBehaviour : public Component {
 public:
  UiBehaviour() { family_ = Family::Interface; }
  /// What the interface step does with the component.
  virtual UiRole uiRole() const = 0;
};

}  // namespace ax

#pragma once
// What an element is told about a touch, and the interface for elements that
// follow a drag (sliders, the house collection's swipe).
#include <functional>

#include "engine/core/math.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui_behaviour.h"

namespace ax {

struct PointerEventData {
  Vec2 position;       // window pixels from the bottom-left
  Vec2 pressPosition;  // where the touch went down, window pixels
  Vec2 delta;          // since the last drag event, canvas units
  Vec2 totalDelta;     // since the press, canvas units
  float scale = 1;     // window pixels per canvas unit
};

/// Implemented by components that follow a drag that began on them or on an element below them.
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void onBeginDrag(const PointerEventData&) {}
  virtual void onDrag(const PointerEventData&) {}
  virtual void onEndDrag(const PointerEventData&) {}
  /// True: the drag starts with the press (a slider's knob); false: once the finger has moved
  /// UiSystem::kDragThreshold canvas units. A drag that starts cancels the click of a button under it.
  virtual bool dragsAtOnce() const { return false; }
};

/// Hands the drags of an element to code: put it on a panel and set the callbacks.
class DragEvents : public UiBehaviour, public DragHandler {
  AX_COMPONENT(DragEvents)

 public:
  UiRole uiRole() const override { return UiRole::Other; }
  std::function<void(const PointerEventData&)> onBegin, onMove, onEnd;

  void onBeginDrag(const PointerEventData& e) override {
    if (onBegin) onBegin(e);
  }
  void onDrag(const PointerEventData& e) override {
    if (onMove) onMove(e);
  }
  void onEndDrag(const PointerEventData& e) override {
    if (onEnd) onEnd(e);
  }
};

}  // namespace ax

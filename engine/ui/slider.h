#pragma once
// A bar with a value: the fill rect (and an optional handle) follow the value
// from minValue to maxValue along the direction; touching or dragging the bar
// sets the value. The value is kept within the range (and whole with
// wholeNumbers); onValueChanged runs when it changes.
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace ax {

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable, public DragHandler {
  AX_COMPONENT(Slider)

 public:
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  float value = 0;
  UiEvent<float> onValueChanged;

  /// Sets the value (kept within the range); onValueChanged runs when it changes.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  void setMinValue(float v);
  void setMaxValue(float v);
  /// The value as a fraction of the range, 0..1.
  float normalizedValue() const;
  /// Lays the fill and the handle out for the value (the interface step does it every frame).
  void updateVisuals();

  void onPointerDown(const PointerEventData& e) override;
  void onDrag(const PointerEventData& e) override;
  bool dragsAtOnce() const override { return true; }
  void onEnable() override;
  void updateLook() override { updateVisuals(); }

 private:
  float clampValue(float v) const;
  void set(float v, bool notify);
  void valueFromPointer(Vec2 window);
};

}  // namespace ax

// Buttons, toggles and their groups, sliders, masks and drag receivers.
#include <algorithm>
#include <cmath>

#include "engine/scene/game_object.h"
#include "engine/scene/registry_fields.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "engine/ui/ui_fields.h"

namespace ax {

// Turns clicks, drags and calls from code into widget values, and keeps the graphics that show
// them in step. Toggle changes meet in Toggle::set, which checks the group's rule, stores the
// state, has the group switch the others off and then fires the event. A toggle's group field is
// the wish, while joined_ is the group that really lists it, which it is only while active. Slider
// setters and pointer input meet in Slider::set, which clamps, moves the fill and handle anchors
// and then fires. Passing notify = false silences events but not the visuals.
AX_REGISTER(Button, interactable, targetGraphic, normalColor, pressedColor, disabledColor, onClick)
AX_OPERATIONS(Button, setInteractable)
AX_REGISTER(Toggle, interactable, targetGraphic, normalColor, pressedColor, disabledColor, isOn, graphic, group,
            onValueChanged)
AX_OPERATIONS(Toggle, setIsOn, setIsOnWithoutNotify, setInteractable)
AX_REGISTER(ToggleGroup, allowSwitchOff)
AX_OPERATIONS(ToggleGroup, setAllTogglesOff)
AX_REGISTER(Slider, interactable, targetGraphic, normalColor, pressedColor, disabledColor, fillRect, handleRect,
            direction, minValue, maxValue, wholeNumbers, value, onValueChanged)
AX_OPERATIONS(Slider, setValue, setValueWithoutNotify, setInteractable)
AX_REGISTER(Mask, showMaskGraphic)
AX_REGISTER(DragEvents)

// --- Button

void Button::onPointerClick(const PointerEventData&) { onClick.invoke(); }

// --- Toggle

void Toggle::setIsOn(bool on) { set(on, true); }
void Toggle::setIsOnWithoutNotify(bool on) { set(on, false); }

// isOn is stored before any event runs, so a listener that reads it or calls back sees the new
// state. The other toggles' off events come before this one's on event.
void Toggle::set(bool on, bool notify) {
  if (isOn == on) return;
  ToggleGroup* g = joined_.get();
  // The one toggle that is on stays on unless the group allows none.
  if (!on && g && !g->allowSwitchOff && isActiveAndEnabled()) {
    // With A the only active toggle on, turning A off returns here: it stays on and no event
    // fires.
    bool other = false;
    for (Toggle* t : g->toggles()) other = other || (t != this && t->isOn);
    if (!other) return;
  }
  isOn = on;
  showGraphic();
  if (on && g) g->toggledOn(this, notify);
  if (notify) onValueChanged.invoke(isOn);
}

void Toggle::showGraphic() {
  if (Graphic* gr = graphic.get()) gr->setEnabled(isOn);
}

void Toggle::setGroup(ToggleGroup* g) {
  group = g;
  // Also ends the call when neither has a group. An inactive toggle only stores the wish, and
  // onEnable joins later.
  if (joined_.get() == g) return;
  if (ToggleGroup* old = joined_.get()) old->remove(this);
  joined_ = nullptr;
  if (g && isActiveAndEnabled()) {
    g->add(this);
    joined_ = g;
    // A toggle that joins while on wins: the members that were on go off, with their events.
    if (isOn) g->toggledOn(this, true);
  }
}

void Toggle::onPointerClick(const PointerEventData&) { setIsOn(!isOn); }

void Toggle::onEnable() {
  showGraphic();
  if (ToggleGroup* g = group.get()) {
    // Cleared so that setGroup can't take its early return and really adds the toggle.
    joined_ = nullptr;
    setGroup(g);
  }
}

void Toggle::onDisable() {
  if (ToggleGroup* g = joined_.get()) g->remove(this);
  joined_ = nullptr;
}

// --- ToggleGroup

void ToggleGroup::add(Toggle* t) {
  // Removing first prevents duplicates. The order of joining stays, and onStart uses it to choose
  // a toggle.
  std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
  toggles_.push_back(t);
}

void ToggleGroup::remove(Toggle* t) {
  std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

// Builds a separate list, so loops over it aren't upset when an event handler makes a toggle join
// or leave.
std::vector<Toggle*> ToggleGroup::toggles() const {
  std::vector<Toggle*> out;
  for (const Ref<Toggle>& r : toggles_)
    if (Toggle* t = r.get(); t && t->isActiveAndEnabled()) out.push_back(t);
  return out;
}

bool ToggleGroup::anyTogglesOn() const {
  for (Toggle* t : toggles())
    if (t->isOn) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::activeToggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : toggles())
    if (t->isOn) out.push_back(t);
  return out;
}

// Writes isOn directly instead of through set, so the rule that keeps the last toggle on isn't
// asked.
void ToggleGroup::toggledOn(Toggle* on, bool notify) {
  for (Toggle* t : toggles())
    if (t != on && t->isOn) {
      t->isOn = false;
      t->showGraphic();
      if (notify) t->onValueChanged.invoke(false);
    }
}

void ToggleGroup::setAllTogglesOff(bool notify) {
  bool allow = allowSwitchOff;
  // Lifted for the loop, or the last toggle that is on would refuse to go off. Handlers that run
  // meanwhile see it as true.
  allowSwitchOff = true;
  for (Toggle* t : toggles()) t->set(false, notify);
  allowSwitchOff = allow;
}

void ToggleGroup::onStart() {
  std::vector<Toggle*> list = toggles();
  if (list.empty()) return;
  std::vector<Toggle*> on = activeToggles();
  // Settles the starting state: of several on, the first to have joined stays; with none on and
  // one required, the first is turned on. Both fire events.
  if (on.size() > 1) toggledOn(on.front(), true);
  else if (on.empty() && !allowSwitchOff) list.front()->setIsOn(true);
}

// --- Slider

float Slider::clampValue(float v) const {
  // Accepts a range given backwards, since std::clamp needs lo <= hi. NaN and infinities become
  // the low end.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::set(float v, bool notify) {
  float next = clampValue(v);
  // An unchanged value fires nothing but still redraws, as the range may have moved: value 5 in
  // 0..10 fills half, and after setMaxValue(20) a quarter.
  if (next == value) {
    updateVisuals();
    return;
  }
  value = next;
  updateVisuals();
  if (notify) onValueChanged.invoke(value);
}

void Slider::setValue(float v) { set(v, true); }
void Slider::setValueWithoutNotify(float v) { set(v, false); }
void Slider::setMinValue(float v) {
  minValue = v;
  set(value, true);
}
void Slider::setMaxValue(float v) {
  maxValue = v;
  set(value, true);
}

float Slider::normalizedValue() const {
  float span = maxValue - minValue;
  // An empty range shows as 0 instead of dividing by zero. A backwards one works: min 10, max 0
  // and value 2 give -8 / -10 = 0.8.
  if (std::fabs(span) < 1e-12f) return 0;
  return clamp01((clampValue(value) - minValue) / span);
}

void Slider::updateVisuals() {
  float n = normalizedValue();
  bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  // Puts the span on the sliding axis and stretches the other from 0 to 1.
  auto axisPair = [&](float lo, float hi) {
    return vertical ? std::pair{Vec2{0, lo}, Vec2{1, hi}} : std::pair{Vec2{lo, 0}, Vec2{hi, 1}};
  };
  if (RectTransform* f = fillRect.get()) {
    // For n = 0.25 the fill spans 0..0.25, or 0.75..1 when reversed; the handle's anchors sit
    // together at 0.25 or 0.75.
    auto [a, b] = reverse ? axisPair(1 - n, 1) : axisPair(0, n);
    if (f->anchorMin != a || f->anchorMax != b) f->setAnchors(a, b);
  }
  if (RectTransform* h = handleRect.get()) {
    float at = reverse ? 1 - n : n;
    auto [a, b] = axisPair(at, at);
    if (h->anchorMin != a || h->anchorMax != b) h->setAnchors(a, b);
  }
}

void Slider::valueFromPointer(Vec2 window) {
  // The area the fill (else the handle, else the slider itself) moves in.
  RectTransform* area = nullptr;
  // The parent is measured, not the fill, because the fill's own size changes with the value.
  if (RectTransform* f = fillRect.get())
    area = f->transform()->parent() ? f->transform()->parent()->gameObject()->getComponent<RectTransform>() : nullptr;
  if (!area)
    if (RectTransform* h = handleRect.get())
      area = h->transform()->parent() ? h->transform()->parent()->gameObject()->getComponent<RectTransform>() : nullptr;
  if (!area) area = getComponent<RectTransform>();
  if (!area) return;
  Vec3 local = area->transform()->inverseTransformPoint({window.x, window.y, 0});
  Rect r = area->rect();
  bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  // Undoes updateVisuals: in an area from x = -100 with width 200, local.x = 50 gives 0.75, or
  // 0.25 for RightToLeft, so a range of 0..10 yields 7.5 or 2.5. An area without size gives 0
  // here.
  float t = vertical ? (r.height > 0 ? (local.y - r.y) / r.height : 0) : (r.width > 0 ? (local.x - r.x) / r.width : 0);
  t = clamp01(t);
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
  setValue(minValue + (maxValue - minValue) * t);
}

// The value comes from the pointer's position and not its movement, so a press jumps there at
// once.
void Slider::onPointerDown(const PointerEventData& e) { valueFromPointer(e.position); }
void Slider::onDrag(const PointerEventData& e) { valueFromPointer(e.position); }

void Slider::onEnable() {
  // Brings a stored value into range without firing onValueChanged.
  value = clampValue(value);
  updateVisuals();
}

}  // namespace ax

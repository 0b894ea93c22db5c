#pragma once
// The placement of an interface element inside its parent's rectangle.
//
// Anchors are fractions of the parent's rect (0,0 its lower-left, 1,1 its
// upper-right). With both anchors at one point the element has a fixed size
// (sizeDelta) at anchoredPosition from that point; with anchors apart it
// stretches, and sizeDelta is what it adds to the anchored area. The pivot is
// the fraction of the element's own rect its position refers to; scaling and
// turning the Transform happen about it.
//
// Units are canvas units (the canvas's reference resolution, see canvas.h).
// The layout writes the object's Transform: its local position is the pivot in
// the parent's space, so transform()->position() of an element is its pivot in
// window pixels from the bottom-left (the space of Input's pointer). Moving the
// Transform (a tween flying a coin to another element's position) moves the
// anchored position with it at the next layout. Set the fields from code
// through the setters: they move the Transform at once.
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui_behaviour.h"

namespace ax {

/// An axis-aligned rectangle: x and y its lower-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  constexpr Vec2 min() const { return {x, y}; }
  constexpr Vec2 max() const { return {x + width, y + height}; }
  constexpr Vec2 size() const { return {width, height}; }
  constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

class RectTransform : public UiBehaviour {
  AX_COMPONENT(RectTransform)

 public:
  UiRole uiRole() const override { return UiRole::Rect; }

  // Designer values (from code, prefer the setters).
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta{100, 100};

  void setAnchorMin(Vec2 v);
  void setAnchorMax(Vec2 v);
  /// Both anchors at once.
  void setAnchors(Vec2 min, Vec2 max);
  void setPivot(Vec2 v);
  void setAnchoredPosition(Vec2 v);
  void setSizeDelta(Vec2 v);
  /// The lower-left corner relative to the lower-left anchor.
  Vec2 offsetMin() const { return anchoredPosition - Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y}; }
  /// The upper-right corner relative to the upper-right anchor.
  Vec2 offsetMax() const { return anchoredPosition + Vec2{sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)}; }
  /// Moves the lower-left corner (the upper-right one stays).
  void setOffsetMin(Vec2 v);
  /// Moves the upper-right corner (the lower-left one stays).
  void setOffsetMax(Vec2 v);

  /// The element's rect in its own space (origin at the pivot), as of the last layout.
  Rect rect() const;
  /// The parent's rect the anchors refer to, in the parent's space, as of the last layout.
  Rect parentRect() const { return parentRect_; }
  /// The element's rect in window pixels (its bounds when turned), as of the last layout.
  Rect worldRect() const;
  /// True once the element has been laid out under a canvas.
  bool laidOut() const { return laidOut_; }

  /// Lays the element out in a parent rect (in the parent's space): writes the Transform's local
  /// position, first taking over a position game code gave the Transform since the last layout.
  void layoutIn(const Rect& parent);

 private:
  void adopt();  // takes over a position game code gave the Transform
  void place();  // writes the Transform from the fields and the cached parent rect
  Vec2 referencePoint() const;
  Rect parentRect_;
  Vec2 written_;  // the local position the layout last wrote
  bool laidOut_ = false;
};

}  // namespace ax

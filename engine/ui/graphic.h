#pragma once
// What interface elements draw: images and labels. A graphic fills its
// element's rect (its RectTransform) in colour; with raycastTarget it also
// takes touches there, even at alpha 0 (a full-screen alpha-0 image is the
// input blocker that swallows every touch while it is active).
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/ui/ui_draw.h"

namespace ax {

class Texture;

class Graphic : public UiBehaviour {
 public:
  UiRole uiRole() const override { return UiRole::Graphic; }

  Color color = Color::white();
  /// Takes touches over its rect (whatever its alpha).
  bool raycastTarget = true;

  /// The colour's alpha (fades tween it).
  float alpha() const { return color.a; }
  void setAlpha(float a) { color.a = a; }
  /// The tint a Selectable lays over the colour (pressed, disabled); white when none.
  Color tint() const { return tint_; }
  void setTint(Color t) { tint_ = t; }

  /// Adds the graphic's triangles; rect is the element's rect in its own space.
  virtual void populate(UiMeshBuilder& out, const Rect& rect, const UiPaint& paint) = 0;
  /// Readies what the graphic may draw (a label's glyphs) and adds the textures it draws with; a
  /// warm-up sends them before the screen is first shown.
  virtual void warmUp(std::vector<const Texture*>& textures) = 0;
  /// True when a touch at a point of element space lands on the graphic (its rect by default).
  virtual bool hitTest(Vec2 local, const Rect& rect) const { return rect.contains(local); }

 private:
  Color tint_ = Color::white();
};

}  // namespace ax

#pragma once
// The root of an interface: a screen-space overlay over the scene, drawn at
// window resolution after it, in hierarchy order (sibling order is draw order,
// the last child on top). Canvases at the scene root are drawn by
// sortingOrder, then in the order they came to life.
//
// The scaler keeps one layout for every portrait phone: the canvas is
// referenceResolution units (1080x1920) scaled by
//     scale = min(width / 1080, height / 1920)
// so the whole reference area always fits on screen, and the axis that has
// room to spare gets extra units: a taller phone (9:19.5, 9:21) has more
// height, a wider window more width, and elements anchored to the edges follow
// them. The 540x960 desktop window is the reference halved.
//
// The canvas sizes itself from Input::screenSize() (window pixels; headless
// runs report the size the executable was given), so layout and hit tests are
// the same with and without a window. Its Transform sits at the window's
// centre, scaled to pixels; its rect is centred on it. On a phone whose notch, rounded corners or
// system bars cover part of the screen (Input::safeInsets), the canvas is the rest of it: the
// scale fits the reference into that area, and its centre is the area's, so buttons and labels
// anchored to an edge stay clear of what covers it.
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"

namespace ax {

class Canvas : public UiBehaviour {
  AX_COMPONENT(Canvas)

 public:
  UiRole uiRole() const override { return UiRole::Canvas; }

  static constexpr Vec2 kReferenceResolution{1080, 1920};

  Vec2 referenceResolution = kReferenceResolution;
  /// Canvases with a higher order draw above (and take touches before) lower ones.
  int sortingOrder = 0;

  /// Window pixels per canvas unit for a window of that size.
  static float scaleFor(Vec2 window, Vec2 reference = kReferenceResolution);
  /// Window pixels per canvas unit, as of the last layout.
  float scaleFactor() const { return scale_; }
  /// The canvas rect in its own space (centred on its Transform), in canvas units.
  Rect rect() const { return rect_; }
  /// Sizes the canvas for a window (the interface step does this every frame), inside the part
  /// the insets leave.
  void fit(Vec2 window, const SafeInsets& insets = {});

  void onEnable() override;
  void onDisable() override;

 private:
  float scale_ = 0.5f;
  Rect rect_{-540, -960, 1080, 1920};
};

}  // namespace ax

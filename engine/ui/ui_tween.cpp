/*
 * Each function here binds a Ref to its target into a getter and a setter and passes them, with
 * the id the tween belongs to, an end value and a duration, to the shared to() builder. A null
 * target gives back an empty Tweener. Positions, fills and slider values are written through the
 * widget's own setter, while alpha and colour go straight into the field.
 */
#include "engine/ui/ui_tween.h"

#include <cmath>
#include <functional>

#include "engine/scene/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image_view.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"

namespace ax::tween {

// The 2D position travels through the Vec3 form of to() with z held at 0.
Tweener anchorPos(RectTransform* rect, Vec2 end, float duration) {
  if (!rect) return {};
  Ref<RectTransform> r(rect);
  return to(rect->transform()->id(), std::function<Vec3()>([r] {
              Vec2 p = r->anchoredPosition;
              return Vec3{p.x, p.y, 0};
            }),
            std::function<void(Vec3)>([r](Vec3 v) {
              r->setAnchoredPosition({v.x, v.y});
            }),
            Vec3{end.x, end.y, 0}, duration);
}

// Only color.a is written, so a change to red, green or blue during the fade survives it.
Tweener fade(Graphic* graphic, float alpha, float duration) {
  if (!graphic) return {};
  Ref<Graphic> g(graphic);
  return to(graphic->id(), std::function<float()>([g] { return g->color.a; }),
            std::function<void(float)>([g](float a) { g->color.a = a; }), alpha, duration);
}

Tweener fade(CanvasGroup* group, float alpha, float duration) {
  if (!group) return {};
  Ref<CanvasGroup> g(group);
  return to(group->id(), std::function<float()>([g] { return g->alpha; }),
            std::function<void(float)>([g](float a) { g->alpha = a; }), alpha, duration);
}

Tweener color(Graphic* graphic, Color end, float duration) {
  if (!graphic) return {};
  Ref<Graphic> g(graphic);
  return to(graphic->id(), std::function<Color()>([g] { return g->color; }),
            std::function<void(Color)>([g](Color c) { g->color = c; }), end, duration);
}

Tweener fillAmount(ImageView* image, float end, float duration) {
  if (!image) return {};
  Ref<ImageView> i(image);
  return to(image->id(), std::function<float()>([i] { return i->fillAmount; }),
            std::function<void(float)>([i](float v) { i->setFillAmount(v); }), end, duration);
}

// Snapping rounds before setValue, so 2.4 gives 2 and 2.5 gives 3; repeats of the same step raise
// no change event.
Tweener value(Slider* slider, float end, float duration, bool snapping) {
  if (!slider) return {};
  Ref<Slider> s(slider);
  return to(slider->id(), std::function<float()>([s] { return s->value; }),
            std::function<void(float)>([s, snapping](float v) { s->setValue(snapping ? std::round(v) : v); }), end,
            duration);
}

}  // namespace ax::tween

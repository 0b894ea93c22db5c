/*
 * Computes an element's rect from its anchors and keeps two records of its position in step: the
 * anchored position and the Transform's local position. Setters and layoutIn() mostly run adopt(),
 * change the fields, then run place(); written_ holds the last agreed position, which is how an
 * outside move is noticed.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>

#include "engine/scene/registry_fields.h"
#include "engine/scene/transform.h"

namespace ax {

AX_REGISTER(RectTransform, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta)

Vec2 RectTransform::referencePoint() const {
  const Rect& p = parentRect_;
  Vec2 lo{p.x + p.width * anchorMin.x, p.y + p.height * anchorMin.y};
  Vec2 hi{p.x + p.width * anchorMax.x, p.y + p.height * anchorMax.y};
  return {lo.x + (hi.x - lo.x) * pivot.x, lo.y + (hi.y - lo.y) * pivot.y};
}

Rect RectTransform::rect() const {
  const Rect& p = parentRect_;
  // Anchors 0 and 1 in a parent 200 wide with sizeDelta -20 give a width of 180, and with pivot
  // 0.5 an x of -90.
  Vec2 size{p.width * (anchorMax.x - anchorMin.x) + sizeDelta.x, p.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
  return {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
}

Rect RectTransform::worldRect() const {
  Rect r = rect();
  Mat4 m = transform()->localToWorld();
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  // All four corners are needed, since under rotation any of them can be the outermost.
  for (Vec2 c : {r.min(), r.max(), Vec2{r.x, r.y + r.height}, Vec2{r.x + r.width, r.y}}) {
    Vec3 w = m.transformPoint({c.x, c.y, 0});
    lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
    hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void RectTransform::place() {
  if (!laidOut_) return;
  Vec2 at = referencePoint() + anchoredPosition;
  Transform* t = transform();
  Vec3 local = t->localPosition();
  if (local.x != at.x || local.y != at.y) t->setLocalPosition({at.x, at.y, local.z});
  written_ = at;
}

void RectTransform::adopt() {
  if (!laidOut_) return;
  // Game code moved the Transform since the last layout: the anchored position follows it.
  Vec3 local = transform()->localPosition();
  // referencePoint() must still see the old anchors, pivot and parent rect here, so adopt() has to
  // run before any of them change.
  if (local.x != written_.x || local.y != written_.y) {
    anchoredPosition = Vec2{local.x, local.y} - referencePoint();
    written_ = {local.x, local.y};
  }
}

void RectTransform::layoutIn(const Rect& parent) {
  adopt();
  parentRect_ = parent;
  // Set before place(), which otherwise returns early; on the first layout adopt() has done
  // nothing, so the designer's anchoredPosition wins.
  laidOut_ = true;
  place();
}

void RectTransform::setAnchorMin(Vec2 v) {
  adopt();
  anchorMin = v;
  place();
}
void RectTransform::setAnchorMax(Vec2 v) {
  adopt();
  anchorMax = v;
  place();
}
void RectTransform::setAnchors(Vec2 min, Vec2 max) {
  adopt();
  anchorMin = min;
  anchorMax = max;
  place();
}
void RectTransform::setPivot(Vec2 v) {
  adopt();
  pivot = v;
  place();
}
void RectTransform::setAnchoredPosition(Vec2 v) {
  // No adopt() here: the new value replaces any outside move.
  anchoredPosition = v;
  place();
}
void RectTransform::setSizeDelta(Vec2 v) {
  adopt();
  sizeDelta = v;
  place();
}

void RectTransform::setOffsetMin(Vec2 v) {
  adopt();
  Vec2 d = v - offsetMin();
  sizeDelta = sizeDelta - d;
  // With pivot 0.5, d = 10 takes 10 off the size and moves the pivot by 5, which leaves the
  // upper-right corner in place.
  anchoredPosition = anchoredPosition + Vec2{d.x * (1 - pivot.x), d.y * (1 - pivot.y)};
  place();
}

void RectTransform::setOffsetMax(Vec2 v) {
  adopt();
  Vec2 d = v - offsetMax();
  sizeDelta = sizeDelta + d;
  anchoredPosition = anchoredPosition + Vec2{d.x * pivot.x, d.y * pivot.y};
  place();
}

}  // namespace ax

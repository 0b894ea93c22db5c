/*
 * Collects interface triangles into one vertex list, cut into batches that share a texture and a
 * clip. place sets the transform and clip for the shapes that follow; quad and triangle then pick
 * a batch with pageFor, and only after that reserve vertices with grow. submit draws the batches
 * in the order they were opened, so later shapes land on top.
 */
#include "engine/ui/ui_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/render/texture.h"

namespace ax {

// out must be another object, as its fields are written while this one's are still read. A scale
// of 2 with tx 10 inverts to a scale of 0.5 with tx -5.
bool Affine2::invert(Affine2& out) const {
  float det = a * d - b * c;
  // Written as a negated "greater than" so that a NaN determinant is refused too.
  if (!(std::fabs(det) > 1e-12f)) {
    out = {};
    return false;
  }
  float k = 1.0f / det;
  out.a = d * k;
  out.b = -b * k;
  out.c = -c * k;
  out.d = a * k;
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  return true;
}

void UiDrawList::submit(Renderer& renderer) const {
  for (const UiBatch& b : batches) {
    if (b.count < 3) continue;
    renderer.drawOverlay(vertices().subspan(b.first, b.count), b.page[0], b.page[1], b.clipped ? &b.clip : nullptr);
  }
}

void UiMeshBuilder::place(const Affine2& toWindow, const ScissorRect* clip) {
  map_ = toWindow;
  clipped_ = clip != nullptr;
  if (clip) clip_ = *clip;
}

int UiMeshBuilder::pageFor(const Texture* texture) {
  auto& batches = out_.batches;
  if (!batches.empty()) {
    // Only the last batch can be extended: its vertices must stay contiguous, and joining an
    // earlier one would change the drawing order.
    UiBatch& b = batches.back();
    // One texture a batch: the renderer then samples one texture a pixel, which matters more
    // on a software rasteriser than the extra draw calls.
    if (b.clipped == clipped_ && (!clipped_ || b.clip == clip_) && b.page[0] == texture) return 0;
  }
  UiBatch b;
  b.first = out_.vertices().size();
  b.page[0] = texture;
  b.used[0] = true;
  b.clipped = clipped_;
  b.clip = clip_;
  batches.push_back(b);
  return 0;
}

OverlayVertex* UiDrawList::grow(size_t n) {
  // At least doubles when full; from empty, 6 vertices make room for 1030. Resizing may move the
  // storage, so a returned pointer holds only until the next grow.
  if (used_ + n > storage_.size()) storage_.resize(std::max(storage_.size() * 2, used_ + n + 1024));
  OverlayVertex* at = storage_.data() + used_;
  used_ += n;
  return at;
}

OverlayVertex* UiMeshBuilder::grow(size_t n) {
  out_.batches.back().count += n;
  return out_.grow(n);
}

void UiMeshBuilder::quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, const Texture* texture) {
  if (color.a <= 0) return;
  float page = float(pageFor(texture));
  Vec2 p0 = map_.apply(min), p1 = map_.apply({max.x, min.y}), p2 = map_.apply(max), p3 = map_.apply({min.x, max.y});
  OverlayVertex* o = grow(6);
  // The lower y takes the larger v, because local y runs up while v runs down. The corners form
  // triangles 0-1-2 and 0-2-3.
  o[0] = {p0, {uvMin.x, uvMax.y}, color, page};
  o[1] = {p1, {uvMax.x, uvMax.y}, color, page};
  o[2] = {p2, {uvMax.x, uvMin.y}, color, page};
  o[3] = o[0];
  o[4] = o[2];
  o[5] = {p3, {uvMin.x, uvMin.y}, color, page};
}

void UiMeshBuilder::triangle(const Vec2 pos[3], const Vec2 uv[3], Color color, const Texture* texture) {
  if (color.a <= 0) return;
  float page = float(pageFor(texture));
  OverlayVertex* o = grow(3);
  for (int i = 0; i < 3; ++i) o[i] = {map_.apply(pos[i]), uv[i], color, page};
}

}  // namespace ax

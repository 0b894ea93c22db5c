#include "engine/ui/ui_draw.h"

#include <cmath>

#include "engine/render/texture.h"

namespace ax {

bool Affine2::invert(Affine2& out) const {
  float det = a * d - b * c;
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
    renderer.drawOverlay(std::span<const OverlayVertex>(vertices.data() + b.first, b.count), b.page[0], b.page[1],
                         b.clipped ? &b.clip : nullptr);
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
    UiBatch& b = batches.back();
    if (b.clipped == clipped_ && (!clipped_ || b.clip == clip_)) {
      for (int p = 0; p < 2; ++p)
        if (b.used[p] && b.page[p] == texture) return p;
      for (int p = 0; p < 2; ++p)
        if (!b.used[p]) {
          b.used[p] = true;
          b.page[p] = texture;
          return p;
        }
    }
  }
  UiBatch b;
  b.first = out_.vertices.size();
  b.page[0] = texture;
  b.used[0] = true;
  b.clipped = clipped_;
  b.clip = clip_;
  batches.push_back(b);
  return 0;
}

void UiMeshBuilder::quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, const Texture* texture) {
  if (color.a <= 0) return;
  float page = float(pageFor(texture));
  Vec2 p0 = map_.apply(min), p1 = map_.apply({max.x, min.y}), p2 = map_.apply(max), p3 = map_.apply({min.x, max.y});
  auto& v = out_.vertices;
  v.push_back({p0, {uvMin.x, uvMax.y}, color, page});
  v.push_back({p1, {uvMax.x, uvMax.y}, color, page});
  v.push_back({p2, {uvMax.x, uvMin.y}, color, page});
  v.push_back({p0, {uvMin.x, uvMax.y}, color, page});
  v.push_back({p2, {uvMax.x, uvMin.y}, color, page});
  v.push_back({p3, {uvMin.x, uvMin.y}, color, page});
  out_.batches.back().count += 6;
}

void UiMeshBuilder::triangle(const Vec2 pos[3], const Vec2 uv[3], Color color, const Texture* texture) {
  if (color.a <= 0) return;
  float page = float(pageFor(texture));
  for (int i = 0; i < 3; ++i) out_.vertices.push_back({map_.apply(pos[i]), uv[i], color, page});
  out_.batches.back().count += 3;
}

}  // namespace ax

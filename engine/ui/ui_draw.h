#pragma once
// The interface's draw list: triangles in window pixels, in draw order, cut
// into batches that share two textures and a clip rect. Graphics add their
// triangles through a UiMeshBuilder in their own element space; the builder
// places them on the window.
#include <cstddef>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/renderer.h"

namespace ax {

class Texture;

/// A 2D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  /// The inverse map; false (and the identity) when the map squashes everything flat.
  bool invert(Affine2& out) const;
  /// The x-y part of a transform's local placement.
  static Affine2 fromMatrix(const Mat4& m) {
    return {m.at(0, 0), m.at(1, 0), m.at(0, 1), m.at(1, 1), m.at(0, 3), m.at(1, 3)};
  }
};

struct UiBatch {
  size_t first = 0, count = 0;  // vertices
  const Texture* page[2] = {nullptr, nullptr};
  bool used[2] = {false, false};
  bool clipped = false;
  ScissorRect clip;
};

class UiDrawList {
 public:
  std::vector<UiBatch> batches;
  /// The vertices of every batch, in order.
  std::span<const OverlayVertex> vertices() const { return {storage_.data(), used_}; }
  void clear() {
    used_ = 0;
    batches.clear();
  }
  /// Room for n more vertices at the end (kept between frames, so nothing is built twice).
  OverlayVertex* grow(size_t n);
  /// Hands every batch to the renderer, in order.
  void submit(Renderer& renderer) const;

 private:
  std::vector<OverlayVertex> storage_;
  size_t used_ = 0;
};

/// How a graphic is painted this frame: its colour times a Selectable's tint, with the alpha of
/// every CanvasGroup above it.
struct UiPaint {
  Color color;
  Color tint;
  float alpha = 1;  // color.a * tint.a * group alpha
  /// A vertex colour of the graphic's own colour.
  Color vertex() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, alpha}; }
};

class UiMeshBuilder {
 public:
  explicit UiMeshBuilder(UiDrawList& out) : out_(out) {}
  /// Where the next graphic's element space lands on the window, and its clip rect (or none).
  void place(const Affine2& toWindow, const ScissorRect* clip);
  /// A rectangle in element space; uvMin is the texture's top-left corner (v down).
  void quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, const Texture* texture);
  /// One triangle in element space.
  void triangle(const Vec2 pos[3], const Vec2 uv[3], Color color, const Texture* texture);

 private:
  int pageFor(const Texture* texture);
  OverlayVertex* grow(size_t n);  // n more vertices in the current batch
  UiDrawList& out_;
  Affine2 map_;
  bool clipped_ = false;
  ScissorRect clip_;
};

}  // namespace ax

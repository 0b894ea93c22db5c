/*
 * Turns an image into textured quads and triangles inside its element's rect. populate() asks
 * picture() which texture and uv corners are in force, then passes them to the stretched or partly
 * filled drawing, while the nine-slice path reads the sprite itself. warmUp() makes the same
 * choice to report the texture ahead of drawing. One convention runs through the code: uvMin
 * belongs to the top-left of the drawn area and uvMax to the bottom-right, because v runs down the
 * image while the rect's y runs up.
 */
#include "engine/ui/image_view.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render_texture.h"
#include "engine/render/texture.h"
#include "engine/scene/registry_fields.h"
#include "engine/ui/ui_fields.h"

namespace ax {

AX_REGISTER(ImageView, color, raycastTarget, sprite, texture, renderTexture, imageType, preserveAspect, fillCenter,
            pixelsPerUnitMultiplier, fillMethod, fillOrigin, fillClockwise, fillAmount)
AX_OPERATIONS(ImageView, setFillAmount, setAlpha)

void ImageView::setFillAmount(float amount) { fillAmount = std::isfinite(amount) ? clamp01(amount) : 0.0f; }

const Texture* ImageView::picture(Vec2& uvMin, Vec2& uvMax) const {
  if (renderTexture) {
    // A camera's picture has its rows from the bottom.
    uvMin = {0, 1};
    // With the two v values swapped, v = 1 lands on the top edge of the rect and v = 0 on the
    // bottom.
    uvMax = {1, 0};
    return renderTexture.get();
  }
  if (texture) {
    uvMin = {0, 0};
    uvMax = {1, 1};
    return texture.get();
  }
  uvMin = sprite.uvMin();
  uvMax = sprite.uvMax();
  return sprite.texture();
}

Rect ImageView::fitted(const Rect& r) const {
  if (!preserveAspect) return r;
  Vec2 size = renderTexture ? Vec2(float(renderTexture->width()), float(renderTexture->height()))
              : texture     ? Vec2(float(texture->width()), float(texture->height()))
                            : sprite.size();
  // Written as !(x > 0) so that NaN is caught too; an empty picture or rect returns the rect
  // unchanged, and the divisions below never meet a zero.
  if (!(size.x > 0) || !(size.y > 0) || !(r.width > 0) || !(r.height > 0)) return r;
  // The smaller ratio keeps the whole picture inside: 200x100 in a 100x100 rect gives k = 0.5, a
  // 100x50 area with 25 units free above and below.
  float k = std::min(r.width / size.x, r.height / size.y);
  Vec2 s = size * k;
  Vec2 c = r.center();
  return {c.x - s.x * 0.5f, c.y - s.y * 0.5f, s.x, s.y};
}

void ImageView::populate(UiMeshBuilder& out, const Rect& rect, const UiPaint& paint) {
  Color c = paint.vertex();
  Vec2 uv0, uv1;
  const Texture* tex = picture(uv0, uv1);
  bool whole = renderTexture || texture;
  switch (imageType) {
    case ImageType::Sliced:
      // Borders belong to the sprite, so a whole texture is stretched instead. Neither path goes
      // through fitted(), so preserveAspect has no effect here.
      if (!whole && sprite) {
        sliced(out, rect, c);
        return;
      }
      simple(out, rect, c, tex, uv0, uv1);
      return;
    case ImageType::Filled:
      filled(out, fitted(rect), c, tex, uv0, uv1);
      return;
    case ImageType::Simple:
      simple(out, fitted(rect), c, tex, uv0, uv1);
      return;
  }
}

void ImageView::simple(UiMeshBuilder& out, const Rect& r, Color c, const Texture* tex, Vec2 uv0, Vec2 uv1) const {
  out.quad(r.min(), r.max(), uv0, uv1, c, tex);
}

void ImageView::sliced(UiMeshBuilder& out, const Rect& r, Color c) const {
  const float ppu = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1.0f;
  Vec2 px = sprite.size();
  float bl = sprite.border(0), bb = sprite.border(1), br = sprite.border(2), bt = sprite.border(3);
  // Borders in canvas units, shrunk together when the rect is smaller than they are.
  float l = bl / ppu, rr = br / ppu, b = bb / ppu, t = bt / ppu;
  // Borders of 30 and 10 in a rect 20 wide give k = 0.5 and become 15 and 5; they just meet, where
  // unscaled they would overlap.
  if (l + rr > r.width && l + rr > 0) {
    float k = r.width / (l + rr);
    l *= k;
    rr *= k;
  }
  if (b + t > r.height && b + t > 0) {
    float k = r.height / (b + t);
    b *= k;
    t *= k;
  }
  Vec2 uv0 = sprite.uvMin(), uv1 = sprite.uvMax();
  float du = (uv1.x - uv0.x) / px.x, dv = (uv1.y - uv0.y) / px.y;
  float xs[4] = {r.x, r.x + l, r.x + r.width - rr, r.x + r.width};
  float ys[4] = {r.y, r.y + b, r.y + r.height - t, r.y + r.height};
  // The cuts use the borders in sprite pixels, not the scaled l and rr, so a shrunk border still
  // shows its full strip of the picture.
  float us[4] = {uv0.x, uv0.x + bl * du, uv1.x - br * du, uv1.x};
  // v runs down the image: the bottom row of the rect samples the sprite's bottom.
  float vs[4] = {uv1.y, uv1.y - bb * dv, uv0.y + bt * dv, uv0.y};
  for (int yi = 0; yi < 3; ++yi)
    for (int xi = 0; xi < 3; ++xi) {
      if (xi == 1 && yi == 1 && !fillCenter) continue;
      // A zero border, or borders that use up the rect, leave a column or row without extent.
      if (xs[xi + 1] - xs[xi] <= 0 || ys[yi + 1] - ys[yi] <= 0) continue;
      out.quad({xs[xi], ys[yi]}, {xs[xi + 1], ys[yi + 1]}, {us[xi], vs[yi + 1]}, {us[xi + 1], vs[yi]}, c,
               sprite.texture());
    }
}

void ImageView::filled(UiMeshBuilder& out, const Rect& r, Color c, const Texture* tex, Vec2 uv0, Vec2 uv1) const {
  // fillAmount is public and can be assigned without setFillAmount(), so the range is enforced
  // again; NaN and infinity draw nothing.
  float amount = std::isfinite(fillAmount) ? clamp01(fillAmount) : 0.0f;
  if (amount <= 0) return;
  if (fillMethod == FillMethod::Horizontal) {
    float w = r.width * amount, u = (uv1.x - uv0.x) * amount;
    // Position and uv are cut by the same share, so the picture is uncovered, not squeezed: 0.25
    // of a rect 100 wide draws 25 units with a quarter of the u range. Any origin except Right
    // starts at the left.
    if (fillOrigin == FillOrigin::Right) out.quad({r.x + r.width - w, r.y}, r.max(), {uv1.x - u, uv0.y}, uv1, c, tex);
    else out.quad(r.min(), {r.x + w, r.y + r.height}, uv0, {uv0.x + u, uv1.y}, c, tex);
    return;
  }
  if (fillMethod == FillMethod::Vertical) {
    float h = r.height * amount, v = (uv1.y - uv0.y) * amount;
    // Any origin except Top fills from the bottom, including the field's default, Left.
    if (fillOrigin == FillOrigin::Top) out.quad({r.x, r.y + r.height - h}, r.max(), uv0, {uv1.x, uv0.y + v}, c, tex);
    else out.quad(r.min(), {r.x + r.width, r.y + h}, {uv0.x, uv1.y - v}, uv1, c, tex);
    return;
  }
  // Radial: a fan round the centre, measured in the rect's unit square so that a quarter of
  // the amount is always one quadrant. Break points: the start, each corner passed, the end.
  float start = fillOrigin == FillOrigin::Bottom  ? -90.0f
                : fillOrigin == FillOrigin::Right ? 0.0f
                : fillOrigin == FillOrigin::Top   ? 90.0f
                                                  : 180.0f;
  float dir = fillClockwise ? -1.0f : 1.0f;
  float sweep = 360.0f * amount;
  float angles[8];
  int n = 0;
  angles[n++] = 0;
  // Corners sit at 45 + 90k degrees; the offsets (in sweep direction) from the start to each.
  for (int k = 0; k < 4; ++k) {
    float corner = 45.0f + 90.0f * float(k);
    // fmod keeps the sign of its dividend, so 720 is added to make it positive. From Bottom
    // clockwise, corners 45, 135, 225 and 315 give offsets 225, 135, 45 and 315; at amount 0.5 the
    // sweep is 180, which keeps 135 and 45, in an order that needs the sort below.
    float off = std::fmod((corner - start) * dir + 720.0f, 360.0f);
    if (off > 0 && off < sweep) angles[n++] = off;
  }
  for (int i = 2; i < n; ++i)  // at most four corners: a plain insertion sort
    for (int j = i; j > 1 && angles[j] < angles[j - 1]; --j) std::swap(angles[j], angles[j - 1]);
  angles[n++] = sweep;
  auto onSquare = [&](float offset) {
    float a = (start + dir * offset) * kDeg2Rad;
    float cs = std::cos(a), sn = std::sin(a);
    // Dividing by the larger component moves the point from the unit circle out to the square's
    // edge; that component is at least about 0.7, so never zero.
    float m = std::max(std::fabs(cs), std::fabs(sn));
    return Vec2{cs / m, sn / m};
  };
  Vec2 centre = r.center();
  auto toRect = [&](Vec2 u) { return Vec2{centre.x + u.x * r.width * 0.5f, centre.y + u.y * r.height * 0.5f}; };
  auto toUv = [&](Vec2 u) {
    return Vec2{uv0.x + (uv1.x - uv0.x) * (u.x + 1) * 0.5f, uv1.y + (uv0.y - uv1.y) * (u.y + 1) * 0.5f};
  };
  Vec2 prev = onSquare(angles[0]);
  for (int i = 1; i < n; ++i) {
    Vec2 next = onSquare(angles[i]);
    // An end almost on a corner would add a triangle with next to no area.
    if (angles[i] - angles[i - 1] > 1e-4f) {
      Vec2 pos[3] = {centre, toRect(prev), toRect(next)};
      Vec2 uv[3] = {toUv({0, 0}), toUv(prev), toUv(next)};
      out.triangle(pos, uv, c, tex);
    }
    prev = next;
  }
}

void ImageView::warmUp(std::vector<const Texture*>& textures) {
  Vec2 uv0, uv1;
  if (const Texture* tex = picture(uv0, uv1)) textures.push_back(tex);
}

}  // namespace ax

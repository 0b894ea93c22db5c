#pragma once
// An interface image: a sprite of an atlas, a whole texture (a PNG, or a
// render texture a camera draws a 3D preview into), or a plain colour.
//
// Types:
//   Simple  the picture stretched over the rect (or fitted, with preserveAspect)
//   Sliced  nine-slice: the sprite's borders keep their size (one sprite pixel per
//           canvas unit, times pixelsPerUnitMultiplier), the middle stretches
//   Filled  only fillAmount (0..1) of it: horizontally or vertically from an
//           origin side, or radially round the centre (360 degrees from the
//           bottom, right, top or left, clockwise or not)
#include <memory>

#include "engine/ui/graphic.h"
#include "engine/ui/sprite_atlas.h"

namespace ax {

class Texture;
class RenderTexture;

enum class ImageType { Simple = 0, Sliced = 1, Filled = 2 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };
/// Where a fill starts. Horizontal: Left or Right; vertical: Bottom or Top; radial: any.
enum class FillOrigin { Bottom = 0, Right = 1, Top = 2, Left = 3 };

class ImageView : public Graphic {
  AX_COMPONENT(ImageView)

 public:
  Sprite sprite;
  /// A whole picture instead of a sprite (takes precedence over the sprite).
  std::shared_ptr<Texture> texture;
  /// What a camera draws (takes precedence over both; see Camera::targetTexture).
  std::shared_ptr<RenderTexture> renderTexture;
  ImageType imageType = ImageType::Simple;  // "type" names the component in templates
  bool preserveAspect = false;
  bool fillCenter = true;  // sliced: draw the middle part
  float pixelsPerUnitMultiplier = 1;
  FillMethod fillMethod = FillMethod::Horizontal;
  FillOrigin fillOrigin = FillOrigin::Left;
  bool fillClockwise = true;
  float fillAmount = 1;

  /// Sets the fill amount, kept within 0..1.
  void setFillAmount(float amount);
  /// Shows another sprite (the picture swaps of the shop's and the collection's cells).
  void setSprite(const Sprite& s) { sprite = s; }

  void populate(UiMeshBuilder& out, const Rect& rect, const UiPaint& paint) override;
  void warmUp(std::vector<const Texture*>& textures) override;

 private:
  const Texture* picture(Vec2& uvMin, Vec2& uvMax) const;
  void simple(UiMeshBuilder& out, const Rect& r, Color c, const Texture* tex, Vec2 uv0, Vec2 uv1) const;
  void sliced(UiMeshBuilder& out, const Rect& r, Color c) const;
  void filled(UiMeshBuilder& out, const Rect& r, Color c, const Texture* tex, Vec2 uv0, Vec2 uv1) const;
  Rect fitted(const Rect& r) const;
};

}  // namespace ax

#pragma once
// Textured quads: the shared currency between text layout and the renderer.
#include <vector>

#include "engine/core/math.h"

namespace ax {

/// Which texture a quad samples: a font's glyph atlas or a sprite sheet.
enum class QuadPage : int { FontAtlas = 0, SpriteSheet = 1 };

/// One axis-aligned rectangle in the label's own plane (x right, y up, units
/// are label units: 1 unit = 1 pixel of the font size at scale 1).
struct TexturedQuad {
  Vec2 min, max;      // corners in label space
  Vec2 uvMin, uvMax;  // texture coordinates, v down (image rows from the top)
  Color color;
  QuadPage page = QuadPage::FontAtlas;
  bool outline = false;  // the grown shape under a glyph (RichTextStyle::outline)
};

using QuadList = std::vector<TexturedQuad>;

}  // namespace ax

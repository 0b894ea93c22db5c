#pragma once
// The rich-text label component: wood counts over the track, coin balances and
// payouts on screens. It lays its text out again whenever the text or the look
// changed since the last layout, and hands the quads with the font atlas and the
// sprite sheet to the renderer.
//
// World space: label units (pixels of the font size) scaled by worldScale, then
// placed by the object's transform. Screen space: the object's world x and y are
// window pixels from the bottom-left, and its scale scales the text.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/rich_text.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace ax {

class Font;
class SpriteSheet;
class Renderer;
class Texture;

class TextLabel : public Component {
  AX_COMPONENT(TextLabel)

 public:
  /// Resource path of the font a label without one uses (its bold face sits next to it).
  static constexpr const char* kDefaultFont = "Fonts/DejaVuSans";
  static constexpr const char* kDefaultBoldFont = "Fonts/DejaVuSans-Bold";
  /// Resource path of the icon sheet a label without one uses.
  static constexpr const char* kDefaultSpriteSheet = "Textures/Sprites";
  /// Pixel size fonts are rasterised at when loaded as assets.
  static constexpr int kAssetFontPixelSize = 48;

  std::string text;
  float fontSize = 36;
  Color color = Color::white();
  RichTextStyle::Align horizontal = RichTextStyle::Center;
  RichTextStyle::VAlign vertical = RichTextStyle::Middle;
  float lineSpacing = 1;
  float wrapWidth = 0;
  bool worldSpace = true;
  float worldScale = 0.01f;                  // world units per label unit
  std::shared_ptr<Font> font;                // none: kDefaultFont from the asset store
  std::shared_ptr<SpriteSheet> spriteSheet;  // none: kDefaultSpriteSheet from the asset store
  // A rim around every glyph and icon, so the text reads over any background: the quads are
  // drawn again first, shifted this many label units in eight directions, in this colour.
  Color outlineColor{0, 0, 0, 0};
  float outlineWidth = 0;  // 0: no outline

  /// Same as assigning `text`; the next layout() or draw() picks it up.
  void setText(std::string t) { text = std::move(t); }

  /// The current layout, redone first if the text, the look, the font or the sheet changed.
  const TextLayout& layout();
  /// How many times the label has laid its text out (it does so only after changes).
  uint32_t layoutCount() const { return layoutCount_; }
  /// The style the fields describe.
  RichTextStyle style() const;
  /// Label space to world space (world labels) or to window pixels (screen labels).
  Mat4 modelMatrix() const;
  /// Records the label's quads with the renderer; nothing for empty text or without a font.
  void draw(Renderer& renderer);

  /// The font and sheet in use after defaults were applied (null until the first layout).
  const std::shared_ptr<Font>& usedFont() const { return usedFont_; }
  const std::shared_ptr<SpriteSheet>& usedSpriteSheet() const { return usedSheet_; }

  /// The texture the renderer samples for a font's glyphs: the font's own atlas (blank without one).
  static const Texture& atlasTexture(const std::shared_ptr<Font>& font);
  /// The texture of a sprite sheet's image, shared by every label (blank without one).
  static const Texture& sheetTexture(const std::shared_ptr<SpriteSheet>& sheet);

 private:
  void resolveAssets();

  TextLayout layout_;
  QuadList drawn_;  // the outline copies and the text, kept so a steady label allocates nothing
  uint32_t layoutCount_ = 0;
  bool laidOut_ = false;
  bool warnedNoFont_ = false;
  bool warnedOutline_ = false;
  bool triedDefaultFont_ = false;
  bool triedDefaultSheet_ = false;
  std::shared_ptr<Font> defaultFont_;
  std::shared_ptr<SpriteSheet> defaultSheet_;
  std::string laidText_;
  RichTextStyle laidStyle_;
  std::shared_ptr<Font> usedFont_;
  std::shared_ptr<SpriteSheet> usedSheet_;
};

}  // namespace ax

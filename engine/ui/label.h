#pragma once
// Rich text on an interface element: coin and wood amounts ("<sprite=14> 250"),
// captions, counters. The text is laid out inside the element's rect: aligned
// at one of nine places, wrapped to the rect's width, and with bestFit the
// largest font size from minSize to maxSize that fits the rect. An outline or
// a drop shadow keeps white text readable over any background.
//
// The text is laid out again only when the text, the look or the rect's size
// changed; fades of the colour's alpha do not lay it out again.
#include <memory>
#include <string>

#include "engine/render/rich_text.h"
#include "engine/ui/graphic.h"

namespace ax {

class Font;
class SpriteSheet;

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8
};

enum class TextEffect { None = 0, Outline = 1, Shadow = 2 };

class Label : public Graphic {
  AX_COMPONENT(Label)

 public:
  /// The face labels use without a font of their own, rasterised large for crisp titles.
  static constexpr const char* kDefaultFont = "Fonts/DejaVuSans-Bold";
  static constexpr int kFontPixelSize = 80;

  std::string text;
  float fontSize = 60;  // canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;  // wrap lines at the rect's width
  float lineSpacing = 1;
  bool bestFit = false;
  float minSize = 20;
  float maxSize = 60;
  TextEffect effect = TextEffect::None;
  Color effectColor = Color(0, 0, 0, 0.5f);
  Vec2 effectDistance{3, -3};  // canvas units: a shadow's offset; an outline is as wide as its larger part
  std::shared_ptr<Font> font;  // none: kDefaultFont
  std::shared_ptr<SpriteSheet> spriteSheet;  // none: the rich-text icon sheet (coin 14, wood 12)

  /// Same as assigning `text`.
  void setText(std::string t) { text = std::move(t); }
  /// The font size of the last layout (bestFit chooses it).
  float shownFontSize() const { return shownSize_; }
  /// The last layout (in canvas units, origin at the alignment point of the rect).
  const TextLayout& layout(const Rect& rect);
  /// How many times the label has laid its text out.
  uint32_t layoutCount() const { return layoutCount_; }

  void populate(UiMeshBuilder& out, const Rect& rect, const UiPaint& paint) override;
  /// Draws every printable character, regular and bold, into the font atlas (and, outlined, the
  /// outlines of its text and of the digits at its size), and adds the atlas and the icon sheet.
  void warmUp(std::vector<const Texture*>& textures) override;

 private:
  // The rect a label on a hidden screen will get when its screen shows; false without a canvas.
  bool unshownRect(Rect& out) const;
  void resolve();
  RichTextStyle style(const Rect& rect) const;
  TextLayout layout_;
  uint32_t layoutCount_ = 0;
  bool laidOut_ = false;
  std::string laidText_;
  Vec2 laidSize_;
  RichTextStyle laidStyle_;
  bool laidBestFit_ = false;
  float laidMin_ = 0, laidMax_ = 0;
  float shownSize_ = 0;
  std::shared_ptr<Font> usedFont_;
  std::shared_ptr<SpriteSheet> usedSheet_;
};

}  // namespace ax

#pragma once
// Rich text for labels: UTF-8 with a few inline tags, laid out into textured quads.
//
//   <sprite=N>  <sprite index=N>  <sprite name=NAME>   sprite N (or the named one) of the sheet,
//                                                    sized to the line's ascent, on the baseline
//   <color=#RRGGBB> <color=#RRGGBBAA> <color=NAME> ... </color>    text colour, nestable
//   <b> ... </b>                                     bold (the font's bold face, or emboldened)
//   <br> or a '\n' character                         line break
//
// Anything else that looks like a tag ("<foo>", "<sprite=abc>", a sprite index the sheet
// does not have, a stray "</b>", a lone "<") is drawn as the literal characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/quad.h"

namespace ax {

class Font;
class SpriteSheet;

struct RichTextStyle {
  enum Align { Left, Center, Right };
  enum VAlign { Top, Middle, Bottom };
  float fontSize = 32;           // em size in label units
  Color color = Color::white();  // text colour; sprites keep their own colours, only its alpha applies
  Align horizontal = Center;     // each line's pivot: its left end, middle or right end at x = 0
  VAlign vertical = Middle;      // the block's top, middle or bottom at y = 0
  float lineSpacing = 1;         // multiple of the font's line height between baselines
  float wrapWidth = 0;           // wrap lines longer than this at spaces; 0 = no wrapping
  float outline = 0;             // > 0: each glyph also gets an outline quad, its shape grown by this (label units)
};

/// Quads in label space: x right, y up, the pivot chosen by the alignment at the origin. With an
/// outline the outline quads come first (drawn under every glyph), marked TexturedQuad::outline.
struct TextLayout {
  QuadList quads;
  Vec2 size;      // width of the widest line, height of the block
  int lines = 0;  // 0 for empty text
};

/// One piece of parsed rich text.
struct RichTextToken {
  enum class Kind { Text, Sprite, LineBreak, ColorPush, ColorPop, BoldOn, BoldOff };
  Kind kind = Kind::Text;
  std::u32string text;  // Text: code points to draw, literal tag characters included
  int sprite = -1;      // Sprite: index into the sheet
  Color color;          // ColorPush: the new text colour

  bool operator==(const RichTextToken&) const = default;
};

/// Decodes UTF-8; every invalid or truncated sequence becomes one U+FFFD.
std::u32string decodeUtf8(std::string_view utf8);

/// Splits rich text into tokens. Sprite tags are checked against the sheet (none: every
/// sprite tag is literal text); adjacent literal text is merged into one Text token.
std::vector<RichTextToken> parseRichText(std::string_view utf8, const SpriteSheet* sheet);

/// Lays out rich text with the style, glyphs from the font and sprites from the sheet.
/// Bad style values (a non-positive or non-finite font size) log a warning and give an empty layout.
TextLayout layoutRichText(const std::string& utf8, const RichTextStyle& style, Font& font, const SpriteSheet* sheet);

/// Fuzzing entry: the first two bytes choose alignment and wrap width, the rest is the text.
TextLayout layoutRichTextBytes(const uint8_t* data, size_t size, Font& font, const SpriteSheet* sheet);

}  // namespace ax

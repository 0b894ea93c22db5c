#pragma once
// A TrueType font at one pixel size, with a glyph atlas that fills up lazily
// as text asks for new glyphs. The atlas is one texture of coverage (one byte a
// pixel, drawn as white with that alpha) that the font writes its glyphs into
// and the renderer draws from directly: there is no copy. It starts small and
// doubles when the glyphs need more room, up to kAtlasCoordinates on a side.
// UV rects handed out stay valid for the font's whole life: they count
// kAtlasCoordinates pixels across whatever the atlas's size, a glyph never
// moves, and the texture says how its coordinates map onto what it holds
// (Texture::coordinateWidth), so a layout made before a growth still points at
// its glyphs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace ax {

/// One rasterised glyph, in pixels of the font's own size.
struct Glyph {
  float advance = 0;     // pen advance to the next glyph
  Vec2 offset;           // bitmap's top-left corner from the pen on the baseline (y up)
  Vec2 size;             // bitmap size; zero for blanks such as the space
  Vec2 uvMin, uvMax;     // atlas rect, v down: uvMin is the top-left corner
  bool missing = false;  // the font has no glyph for the code point: this is .notdef
};

class Texture;

class Font {
 public:
  /// The size of the square the glyphs' UV rects are measured in, and the largest the atlas grows.
  static constexpr int kAtlasCoordinates = 4096;

  /// Loads a TrueType/OpenType font from its file bytes; logs a warning and returns nullptr on bad data.
  static std::shared_ptr<Font> fromBytes(std::vector<uint8_t> bytes, int pixelSize);
  /// Reads the file and calls fromBytes; logs a warning and returns nullptr when it cannot.
  static std::shared_ptr<Font> fromFile(const std::string& path, int pixelSize);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  /// Gives `<b>` text a real bold face drawn into the same atlas; false (and a warning) on bad data.
  /// Without one, bold glyphs are emboldened outlines of the regular face.
  bool setBoldFace(std::vector<uint8_t> bytes);
  /// True once setBoldFace succeeded.
  bool hasBoldFace() const;

  /// The pixel size the font was loaded at (its em size).
  int pixelSize() const;
  /// Distance from the baseline up to the top of the tallest glyphs, in pixels.
  float ascender() const;
  /// Distance from the baseline down to the lowest glyphs, in pixels (negative).
  float descender() const;
  /// Baseline-to-baseline distance the font recommends, in pixels.
  float lineHeight() const;

  /// The glyph for a code point, rasterised into the atlas on first use. Never fails:
  /// an unmapped code point, or a full atlas, gives the .notdef box. With an outline width
  /// (pixels, in quarters up to 63.75) it is the glyph's shape grown by that much on every
  /// side: drawn under the glyph it outlines it.
  Glyph glyph(char32_t codePoint, bool bold = false, float outline = 0);
  /// True when the font maps the code point to a real glyph.
  bool hasGlyph(char32_t codePoint) const;
  /// Horizontal kerning adjustment between two code points, in pixels (0 when the font has none).
  float kerning(char32_t left, char32_t right, bool bold = false) const;

  /// The atlas: a Coverage8 texture the renderer draws the glyphs from, the font's own.
  const Texture& atlas() const;
  /// Its pixels, one byte of coverage each, rows from the top (atlasWidth() of them a row).
  const std::vector<uint8_t>& atlasPixels() const;
  /// The atlas's size now; it grows as glyphs need room.
  int atlasWidth() const;
  int atlasHeight() const;
  /// Bumped every time new glyphs were drawn into the atlas.
  uint32_t atlasVersion() const;
  /// Number of distinct glyph images in the atlas (including .notdef).
  int cachedGlyphCount() const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ax

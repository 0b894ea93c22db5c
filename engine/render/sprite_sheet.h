#pragma once
// A grid image of icons addressed by index, row by row from the top-left cell:
// the sheet behind the `<sprite=N>` tags of rich text. Its layout is described by a
// small JSON sidecar next to the image ("kind": "SpriteSheet", "columns", "rows",
// "cellWidth", "cellHeight", "image", "names").
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/image.h"

namespace ax {

class Texture;

/// A sprite's rect in the sheet image, v down: uvMin is the top-left corner.
struct SpriteRect {
  Vec2 uvMin, uvMax;
};

class SpriteSheet {
 public:
  struct Grid {
    int columns = 0, rows = 0;
    int cellWidth = 0, cellHeight = 0;
  };

  /// A sheet over a grid, with optional RGBA8 pixels (columns*cellWidth by rows*cellHeight).
  /// Logs a warning and returns nullptr when the grid is empty or the pixels do not fit it.
  static std::shared_ptr<SpriteSheet> create(Grid grid, std::vector<uint8_t> rgba = {},
                                             std::vector<std::string> names = {});
  /// Reads the grid from sidecar JSON text; warning and nullptr on malformed text.
  static std::shared_ptr<SpriteSheet> fromJson(std::string_view json, std::vector<uint8_t> rgba = {});
  /// Sidecar text plus its decoded image; warning and nullptr when the image's size is not the grid's.
  static std::shared_ptr<SpriteSheet> fromJson(std::string_view json, const Image& image);
  /// Sidecar text plus its picture as a texture (a PNG's, decoded only when drawn); warning and
  /// nullptr when the picture's size is not the grid's.
  static std::shared_ptr<SpriteSheet> fromJson(std::string_view json, std::shared_ptr<Texture> image);
  /// Reads the sidecar file and the PNG it names (relative to the sidecar); warning and nullptr on failure.
  static std::shared_ptr<SpriteSheet> load(const std::string& jsonPath);
  /// The "image" member of sidecar text ("" when there is none).
  static std::string imageFileOf(std::string_view json);

  /// The sidecar text describing this sheet, as the sprite generator writes it.
  std::string toJson(std::string_view imageFile) const;

  /// Columns, rows and cell size.
  const Grid& grid() const { return grid_; }
  /// Number of cells; valid indices are 0 .. count()-1.
  int count() const { return grid_.columns * grid_.rows; }
  /// True for an index of a cell of the sheet.
  bool contains(int index) const { return index >= 0 && index < count(); }
  /// The cell's rect; an empty rect at the origin for an index outside the sheet.
  SpriteRect rect(int index) const;
  /// Width over height of one cell.
  float aspect() const;
  /// Index of a named sprite, or -1.
  int indexOf(std::string_view name) const;
  /// Name of a sprite ("" when unnamed or out of range).
  std::string_view name(int index) const;

  /// Size of the whole sheet image in pixels.
  int imageWidth() const { return grid_.columns * grid_.cellWidth; }
  int imageHeight() const { return grid_.rows * grid_.cellHeight; }
  /// RGBA8 pixels of the sheet image, rows from the top; empty when the sheet has no image.
  const std::vector<uint8_t>& pixels() const;
  /// The sheet's picture as the renderer draws it (null when the sheet has no image).
  const std::shared_ptr<Texture>& texture() const { return texture_; }

 private:
  SpriteSheet() = default;
  Grid grid_;
  std::shared_ptr<Texture> texture_;
  std::vector<std::string> names_;
};

}  // namespace ax

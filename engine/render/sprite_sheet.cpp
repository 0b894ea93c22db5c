/*
 * Builds sheets of equally sized cells and looks cells up by index or name. The ways to make a
 * sheet all end in create(), which checks the grid, so the getters can multiply and divide its
 * numbers in plain int and names_ has one entry per cell. The fromJson() overloads that take a
 * picture also compare its size with the grid, and load() goes through one of them after reading
 * both files. A refused sheet is a null pointer, so callers have to test the result.
 */
#include "engine/render/sprite_sheet.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"

namespace ax {
namespace {

constexpr int kMaxCells = 256;      // per axis
constexpr int kMaxCellSide = 4096;  // pixels
constexpr int kMaxImageSide = 16384;

// The limits on single values come before the products, which keeps those within int: at most 256
// * 4096 = 1048576. The image side is then limited too: 4 columns of 4096 pixels make 16384 and
// pass, 5 make 20480 and fail.
bool validGrid(const SpriteSheet::Grid& g) {
  return g.columns > 0 && g.rows > 0 && g.columns <= kMaxCells && g.rows <= kMaxCells && g.cellWidth > 0 &&
         g.cellHeight > 0 && g.cellWidth <= kMaxCellSide && g.cellHeight <= kMaxCellSide &&
         g.columns * g.cellWidth <= kMaxImageSide && g.rows * g.cellHeight <= kMaxImageSide;
}

std::string describe(const SpriteSheet::Grid& g) {
  return std::to_string(g.columns) + "x" + std::to_string(g.rows) + " cells of " + std::to_string(g.cellWidth) + "x" +
         std::to_string(g.cellHeight);
}

}  // namespace

std::shared_ptr<SpriteSheet> SpriteSheet::create(Grid grid, std::vector<uint8_t> rgba, std::vector<std::string> names) {
  if (!validGrid(grid)) {
    log::warning("SpriteSheet: invalid grid (" + describe(grid) + ")");
    return nullptr;
  }
  // The cast on the first factor makes the whole product size_t. For 8x4 cells of 64x64 pixels it
  // is 512 * 256 * 4 = 524288 bytes. Empty pixels are allowed and give a sheet without a texture.
  size_t expected = static_cast<size_t>(grid.columns) * grid.cellWidth * grid.rows * grid.cellHeight * 4;
  if (!rgba.empty() && rgba.size() != expected) {
    log::warning("SpriteSheet: image has " + std::to_string(rgba.size()) + " bytes, a grid of " + describe(grid) +
                 " needs " + std::to_string(expected));
    return nullptr;
  }
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<SpriteSheet> sheet(new SpriteSheet());
  sheet->grid_ = grid;
  if (!rgba.empty())
    sheet->texture_ =
        std::make_shared<Texture>(grid.columns * grid.cellWidth, grid.rows * grid.cellHeight, std::move(rgba));
  // Pads missing names with "" and cuts extra ones. name() relies on this, since it indexes names_
  // after checking only the cell count.
  names.resize(static_cast<size_t>(grid.columns * grid.rows));
  sheet->names_ = std::move(names);
  return sheet;
}

std::shared_ptr<SpriteSheet> SpriteSheet::fromJson(std::string_view json, std::vector<uint8_t> rgba) {
  nlohmann::json doc = parseJson(json);
  if (doc.is_discarded() || !doc.is_object()) {
    log::warning("SpriteSheet: sidecar is not a JSON object");
    return nullptr;
  }
  // Fails on a missing key, on a number written as 64.0 and on values out of range, and leaves the
  // output alone then. The range is tested in 64 bits, before the narrowing to int. Zero passes
  // here and is refused by create().
  auto readInt = [&](const char* key, int& out) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_number_integer()) return false;
    auto v = it->get<int64_t>();
    if (v < 0 || v > kMaxImageSide) return false;
    out = static_cast<int>(v);
    return true;
  };
  Grid g;
  if (!readInt("columns", g.columns) || !readInt("rows", g.rows) || !readInt("cellWidth", g.cellWidth) ||
      !readInt("cellHeight", g.cellHeight)) {
    log::warning("SpriteSheet: sidecar needs integer \"columns\", \"rows\", \"cellWidth\" and \"cellHeight\"");
    return nullptr;
  }
  std::vector<std::string> names;
  if (auto it = doc.find("names"); it != doc.end() && it->is_array()) {
    // An entry that is not a string becomes an empty name instead of being skipped, so the later
    // ones keep their cell: in ["a", null, "b"], "b" stays at index 2.
    for (const auto& n : *it) names.push_back(n.is_string() ? n.get<std::string>() : std::string());
  }
  if (validGrid(g) && names.size() > static_cast<size_t>(g.columns * g.rows)) {
    names.resize(static_cast<size_t>(g.columns * g.rows));
  }
  return create(g, std::move(rgba), std::move(names));
}

std::shared_ptr<SpriteSheet> SpriteSheet::fromJson(std::string_view json, const Image& image) {
  auto sheet = fromJson(json, image.rgba);
  // create() has compared only byte counts, and a 256x512 picture has as many bytes as a 512x256
  // grid. This test of each side tells them apart.
  if (sheet && (sheet->imageWidth() != image.width || sheet->imageHeight() != image.height)) {
    log::warning("SpriteSheet: the image is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                 ", its sidecar describes " + std::to_string(sheet->imageWidth()) + "x" +
                 std::to_string(sheet->imageHeight()));
    return nullptr;
  }
  return sheet;
}

std::shared_ptr<SpriteSheet> SpriteSheet::fromJson(std::string_view json, std::shared_ptr<Texture> image) {
  // Makes the sheet without pixels first and attaches the texture once the sizes agree. With a
  // null image the sheet is returned without a picture.
  auto sheet = fromJson(json, std::vector<uint8_t>{});
  if (!sheet || !image) return sheet;
  if (sheet->imageWidth() != image->width() || sheet->imageHeight() != image->height()) {
    log::warning("SpriteSheet: the image is " + std::to_string(image->width()) + "x" + std::to_string(image->height()) +
                 ", its sidecar describes " + std::to_string(sheet->imageWidth()) + "x" +
                 std::to_string(sheet->imageHeight()));
    return nullptr;
  }
  sheet->texture_ = std::move(image);
  return sheet;
}

const std::vector<uint8_t>& SpriteSheet::pixels() const {
  static const std::vector<uint8_t> none;
  return texture_ ? texture_->pixels() : none;
}

std::string SpriteSheet::imageFileOf(std::string_view json) {
  nlohmann::json doc = parseJson(json);
  if (!doc.is_object()) return {};
  auto it = doc.find("image");
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::shared_ptr<SpriteSheet> SpriteSheet::load(const std::string& jsonPath) {
  std::ifstream in(jsonPath, std::ios::binary);
  if (!in) {
    log::warning("SpriteSheet: cannot open " + jsonPath);
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  const std::string image = imageFileOf(json);
  if (image.empty()) {
    log::warning("SpriteSheet: " + jsonPath + " names no \"image\"");
    return nullptr;
  }
  // The image name is taken relative to the sidecar's folder: "icons/a.json" naming "a.png" reads
  // "icons/a.png".
  std::optional<Image> picture = readPng((std::filesystem::path(jsonPath).parent_path() / image).string());
  if (!picture) return nullptr;  // readPng said why
  return fromJson(json, *picture);
}

std::string SpriteSheet::toJson(std::string_view imageFile) const {
  nlohmann::ordered_json doc;
  doc["kind"] = "SpriteSheet";
  doc["image"] = std::string(imageFile);
  doc["columns"] = grid_.columns;
  doc["rows"] = grid_.rows;
  doc["cellWidth"] = grid_.cellWidth;
  doc["cellHeight"] = grid_.cellHeight;
  doc["names"] = names_;
  return doc.dump(2) + "\n";
}

SpriteRect SpriteSheet::rect(int index) const {
  if (!contains(index)) return {};
  // With 4 columns and 2 rows, index 5 is column 1, row 1, so the rect runs from (0.25, 0.5) to
  // (0.5, 1). The check above also rules out a division by zero columns.
  int col = index % grid_.columns, row = index / grid_.columns;
  float fc = static_cast<float>(grid_.columns), fr = static_cast<float>(grid_.rows);
  return {{static_cast<float>(col) / fc, static_cast<float>(row) / fr},
          {static_cast<float>(col + 1) / fc, static_cast<float>(row + 1) / fr}};
}

float SpriteSheet::aspect() const {
  return grid_.cellHeight > 0 ? static_cast<float>(grid_.cellWidth) / static_cast<float>(grid_.cellHeight) : 1.0f;
}

int SpriteSheet::indexOf(std::string_view n) const {
  // Unnamed cells are stored as "", so an empty name would otherwise find the first of them. Of
  // duplicate names the lowest index wins.
  if (n.empty()) return -1;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == n) return static_cast<int>(i);
  }
  return -1;
}

// The view points into names_, so it must not outlive the sheet.
std::string_view SpriteSheet::name(int index) const {
  return contains(index) ? std::string_view(names_[static_cast<size_t>(index)]) : std::string_view();
}

}  // namespace ax

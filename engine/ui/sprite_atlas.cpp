/*
 * Turns a JSON sidecar and its PNG into an atlas of named pixel rects, and looks sprites up in it.
 * The loader registered with AssetStore finds the image beside the sidecar, then fromJson checks
 * the entries before create stores them. A Sprite is an atlas pointer and an index; its getters
 * test both first and give a neutral answer for none. toJson writes the form that fromJson reads.
 * A failed load returns null or an empty Sprite, with the reason in error.
 */
#include "engine/ui/sprite_atlas.h"

#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_init.h"

namespace ax {

void registerSpriteAtlasKind() {
  AssetStore::registerKind<SpriteAtlas>(
      ".json", "SpriteAtlas",
      [](const std::vector<uint8_t>& bytes, const std::string& path, std::string& error) {
        // A typed null: the lambda declares no return type, so its returns must all have the type
        // that fromJson gives.
        std::shared_ptr<SpriteAtlas> none;
        // With exceptions off, malformed JSON gives a discarded value, which is_object() then
        // refuses.
        nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (!doc.is_object() || !doc.contains("image") || !doc["image"].is_string()) {
          error = "the sidecar names no \"image\"";
          return none;
        }
        std::string image = doc["image"].get<std::string>();
        // "format": "coverage": a grey picture kept as one byte a pixel, drawn as white with that
        // alpha (masks tinted by the image's colour).
        TextureFormat format = TextureFormat::Rgba8;
        if (doc.contains("format")) {
          if (doc["format"] != "coverage" && doc["format"] != "rgba") {
            error = "\"format\" must be \"rgba\" or \"coverage\"";
            return none;
          }
          if (doc["format"] == "coverage") format = TextureFormat::Coverage8;
        }
        // readFile takes the extension apart from the path, so it is cut here. For a sidecar at
        // "Textures/UI" naming "UI.png", image becomes "UI" and imagePath "Textures/UI".
        if (image.size() > 4 && image.ends_with(".png")) image.resize(image.size() - 4);
        size_t slash = path.find_last_of('/');
        std::string imagePath = slash == std::string::npos ? image : path.substr(0, slash + 1) + image;
        auto png = AssetStore::readFile(imagePath, ".png");
        // A file that cannot be read leaves the texture null, so the one check below covers it as
        // well as a null from fromPng.
        std::shared_ptr<Texture> texture = png ? Texture::fromPng(std::move(*png), format) : nullptr;
        if (!texture) {
          error = "its image \"" + imagePath + ".png\" is missing or unreadable";
          return none;
        }
        // The interface draws its pictures at about their size (half of it in a half-size
        // window): they need no smaller copies.
        texture->mipmaps = false;
        std::string text(bytes.begin(), bytes.end());
        return SpriteAtlas::fromJson(text, texture, error);
      },
      true);
}

// Checks nothing itself: fromJson has tested its entries by then, and any other caller must pass
// entries that fit the image.
std::shared_ptr<SpriteAtlas> SpriteAtlas::create(std::shared_ptr<Texture> image, std::vector<Entry> entries) {
  auto a = std::make_shared<SpriteAtlas>();
  a->texture_ = std::move(image);
  a->entries_ = std::move(entries);
  return a;
}

// Each fault uses the comma operator: error is assigned, then nullptr is returned. One bad sprite
// refuses the whole atlas.
std::shared_ptr<SpriteAtlas> SpriteAtlas::fromJson(std::string_view json, std::shared_ptr<Texture> image,
                                                   std::string& error) {
  nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (!doc.is_object()) return error = "the sidecar is not a JSON object", nullptr;
  if (!image || image->empty()) return error = "the atlas has no image", nullptr;
  if (!doc.contains("sprites") || !doc["sprites"].is_array()) return error = "\"sprites\" must be an array", nullptr;
  std::vector<Entry> entries;
  for (const auto& s : doc["sprites"]) {
    Entry e;
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
      return error = "a sprite needs a \"name\"", nullptr;
    e.name = s["name"].get<std::string>();
    // A missing key passes only when it is not required, and leaves the zeros in out, so no
    // "border" means a border of 0. A number written as 3.0 is refused.
    auto ints = [&](const char* key, int* out, bool required) {
      if (!s.contains(key)) return !required;
      const auto& a = s[key];
      if (!a.is_array() || a.size() != 4) return false;
      for (int i = 0; i < 4; ++i) {
        if (!a[size_t(i)].is_number_integer()) return false;
        out[i] = a[size_t(i)].get<int>();
      }
      return true;
    };
    int rect[4] = {}, border[4] = {};
    if (!ints("rect", rect, true)) return error = "sprite '" + e.name + "': \"rect\" must be [x, y, w, h]", nullptr;
    if (!ints("border", border, false))
      return error = "sprite '" + e.name + "': \"border\" must be [left, bottom, right, top]", nullptr;
    e.x = rect[0], e.y = rect[1], e.width = rect[2], e.height = rect[3];
    e.left = border[0], e.bottom = border[1], e.right = border[2], e.top = border[3];
    // A rect may touch the image's edge but not cross it: in an image 100 wide, x 90 with width 10
    // fits and width 11 does not.
    if (e.x < 0 || e.y < 0 || e.width <= 0 || e.height <= 0 || e.x + e.width > image->width() ||
        e.y + e.height > image->height())
      return error = "sprite '" + e.name + "' lies outside the image", nullptr;
    // Opposite borders may meet but not overlap: 8 + 8 in a sprite 16 wide passes, 8 + 9 does not.
    if (e.left < 0 || e.right < 0 || e.bottom < 0 || e.top < 0 || e.left + e.right > e.width ||
        e.bottom + e.top > e.height)
      return error = "sprite '" + e.name + "' has a border larger than itself", nullptr;
    // indexOf stops at the first match, so a second entry of the same name could never be found by
    // name.
    for (const Entry& o : entries)
      if (o.name == e.name) return error = "sprite '" + e.name + "' is named twice", nullptr;
    entries.push_back(std::move(e));
  }
  return create(std::move(image), std::move(entries));
}

std::string SpriteAtlas::toJson(std::string_view imageFile) const {
  nlohmann::ordered_json doc;
  doc["kind"] = "SpriteAtlas";
  doc["image"] = std::string(imageFile);
  if (texture_ && texture_->format() == TextureFormat::Coverage8) doc["format"] = "coverage";
  std::string out = doc.dump(2);
  // One sprite a line keeps the checked-in sidecar readable and its diffs small.
  out.resize(out.size() - 2);
  // dump(2) ends in a newline and "}"; the cut above drops those two characters, so the array can
  // follow as one more member of the same object.
  out += ",\n  \"sprites\": [\n";
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    nlohmann::ordered_json s;
    s["name"] = e.name;
    s["rect"] = {e.x, e.y, e.width, e.height};
    // A border of four zeros is left out, since fromJson reads a missing one as 0.
    if (e.left || e.bottom || e.right || e.top) s["border"] = {e.left, e.bottom, e.right, e.top};
    out += "    " + s.dump() + (i + 1 < entries_.size() ? ",\n" : "\n");
  }
  out += "  ]\n}\n";
  return out;
}

int SpriteAtlas::indexOf(std::string_view name) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return int(i);
  return -1;
}

int SpriteAtlas::width() const { return texture_ ? texture_->width() : 0; }
int SpriteAtlas::height() const { return texture_ ? texture_->height() : 0; }

std::string Sprite::name() const { return *this ? atlas->entries()[size_t(index)].name : std::string(); }

Vec2 Sprite::size() const {
  if (!*this) return {};
  const auto& e = atlas->entries()[size_t(index)];
  return {float(e.width), float(e.height)};
}

float Sprite::border(int side) const {
  if (!*this) return 0;
  const auto& e = atlas->entries()[size_t(index)];
  int b[4] = {e.left, e.bottom, e.right, e.top};
  return side >= 0 && side < 4 ? float(b[side]) : 0.0f;
}

Vec2 Sprite::uvMin() const {
  if (!*this) return {0, 0};
  const auto& e = atlas->entries()[size_t(index)];
  // Rects and v both count from the top, so nothing is flipped: x 64 in an atlas 256 wide gives u
  // 0.25.
  return {float(e.x) / float(atlas->width()), float(e.y) / float(atlas->height())};
}

Vec2 Sprite::uvMax() const {
  // With uvMin's {0, 0}, no sprite means the whole texture range.
  if (!*this) return {1, 1};
  const auto& e = atlas->entries()[size_t(index)];
  return {float(e.x + e.width) / float(atlas->width()), float(e.y + e.height) / float(atlas->height())};
}

const Texture* Sprite::texture() const { return *this ? atlas->texture().get() : nullptr; }

// Splits at the last slash, as the atlas path may hold slashes itself: "Textures/UI/button_green"
// gives "Textures/UI" and "button_green". A path with no slash, only a leading one, or nothing
// after the last is refused.
Sprite Sprite::fromPath(const std::string& path, std::string& error) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) {
    error = "a sprite is written \"AtlasPath/name\", not '" + path + "'";
    return {};
  }
  std::string atlasPath = path.substr(0, slash), name = path.substr(slash + 1);
  auto atlas = AssetStore::load<SpriteAtlas>(atlasPath);
  if (!atlas) {
    error = "atlas '" + atlasPath + "' not found";
    return {};
  }
  int index = atlas->indexOf(name);
  if (index < 0) {
    error = "sprite '" + name + "' is not in the atlas '" + atlasPath + "'";
    return {};
  }
  // The Sprite shares ownership of the atlas, whose entries do not change after create, so the
  // index stays valid.
  return {atlas, index};
}

}  // namespace ax

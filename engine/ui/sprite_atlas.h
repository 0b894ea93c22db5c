#pragma once
// The interface's picture atlas: one PNG holding named sprites, each with its
// rect and its nine-slice border, described by a JSON sidecar beside it:
//
// {"kind": "SpriteAtlas", "image": "UI.png",
//  "sprites": [{"name": "button_green", "rect": [x, y, w, h], "border": [left, bottom, right, top]}]}
//
// rect is in pixels from the image's top-left; border in pixels from each edge
// (omitted: 0). tools/uigen writes assets/Textures/UI. "format": "coverage" keeps a
// grey image as one byte a pixel, drawn as white with that alpha (a mask an image
// tints with its colour); the default is "rgba". The image is decoded when first
// drawn, and drawn without mip levels (the interface shows its pictures at about
// their size).
//
// A Sprite names one sprite of an atlas. In templates it is written as the
// atlas path and the sprite's name: "Textures/UI/button_green".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace ax {

class Texture;

class SpriteAtlas {
 public:
  struct Entry {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;       // pixels, from the top-left
    int left = 0, bottom = 0, right = 0, top = 0;  // nine-slice border, pixels
  };

  /// Reads the sidecar text for an image of the given size; nullptr with a reason on any fault.
  static std::shared_ptr<SpriteAtlas> fromJson(std::string_view json, std::shared_ptr<Texture> image,
                                               std::string& error);
  /// The sidecar text describing this atlas, as the generator writes it.
  std::string toJson(std::string_view imageFile) const;
  /// An atlas over an image (the generator builds one this way); entries must fit the image.
  static std::shared_ptr<SpriteAtlas> create(std::shared_ptr<Texture> image, std::vector<Entry> entries);

  /// The index of a named sprite, or -1.
  int indexOf(std::string_view name) const;
  const std::vector<Entry>& entries() const { return entries_; }
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  int width() const;
  int height() const;

 private:
  std::shared_ptr<Texture> texture_;
  std::vector<Entry> entries_;
};

/// One sprite of an atlas (none when it has no atlas).
struct Sprite {
  std::shared_ptr<SpriteAtlas> atlas;
  int index = -1;

  explicit operator bool() const { return atlas && index >= 0 && index < int(atlas->entries().size()); }
  bool operator==(const Sprite& o) const { return atlas == o.atlas && index == o.index; }
  /// The sprite's name ("" for none).
  std::string name() const;
  /// Size in pixels (0 for none).
  Vec2 size() const;
  /// Nine-slice border in pixels: left, bottom, right, top.
  float border(int side) const;
  /// Texture coordinates of the sprite's rect, v down: top-left and bottom-right.
  Vec2 uvMin() const;
  Vec2 uvMax() const;
  const Texture* texture() const;

  /// The sprite a template names ("Textures/UI/button_green"); none with a reason.
  static Sprite fromPath(const std::string& path, std::string& error);
};

}  // namespace ax

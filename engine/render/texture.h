#pragma once
// A picture to draw with, held on the CPU. The renderer uploads it on first use
// and again whenever version() moves.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/image.h"

namespace ax {

class Texture {
 public:
  /// An empty texture; the renderer draws it as plain white.
  Texture();
  /// From RGBA8 rows (from the top); a pixel count that does not match the size is refused
  /// with an error line and leaves the texture empty.
  Texture(int width, int height, std::vector<uint8_t> rgba);
  explicit Texture(Image image);
  Texture(const Texture& other);
  Texture& operator=(const Texture& other);

  /// Decodes PNG file bytes; nullptr (and a warning) on bad data.
  static std::shared_ptr<Texture> fromPng(const std::vector<uint8_t>& bytes);
  /// A width x height texture of one colour.
  static std::shared_ptr<Texture> solid(int width, int height, Color color);

  /// Replaces the pixels (same rules as the constructor); false when refused.
  bool setPixels(int width, int height, std::vector<uint8_t> rgba);

  int width() const { return image_.width; }
  int height() const { return image_.height; }
  bool empty() const { return image_.empty(); }
  const std::vector<uint8_t>& pixels() const { return image_.rgba; }
  const Image& image() const { return image_; }

  /// Smooth (bilinear, mipmapped) sampling; false gives hard pixels.
  bool smooth = true;
  /// Repeat outside 0..1 instead of clamping to the edge.
  bool repeat = false;

  /// True for a texture a camera draws into (a RenderTexture): it has a size but no pixels here.
  bool isRenderTarget() const { return renderTarget_; }

  /// Unique per texture object.
  uint64_t id() const { return id_; }
  /// Bumped by every change of the pixels.
  uint32_t version() const { return version_; }

 private:
  friend class RenderTexture;
  struct RenderTargetTag {};
  Texture(int width, int height, RenderTargetTag);

  uint64_t id_;
  uint32_t version_ = 1;
  Image image_;
  bool renderTarget_ = false;
};

}  // namespace ax

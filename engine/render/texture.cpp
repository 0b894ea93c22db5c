/*
 * Holds RGBA pixels with an identity and a change counter, by which a renderer can tell what it
 * has already uploaded. Constructors and factories that take pixels end in setPixels(), the one
 * place that checks size against data. Render targets carry only a size and refuse pixels.
 */
#include "engine/render/texture.h"

#include <atomic>
#include <string>

#include "engine/core/log.h"

namespace ax {

namespace {
std::atomic<uint64_t> gNextTextureId{1};
// Relaxed order is enough, since only uniqueness matters, not the order between threads.
uint64_t newId() { return gNextTextureId.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

Texture::Texture() : id_(newId()) {}

Texture::Texture(int width, int height, std::vector<uint8_t> rgba) : id_(newId()) {
  setPixels(width, height, std::move(rgba));
}

Texture::Texture(Image image) : id_(newId()) { setPixels(image.width, image.height, std::move(image.rgba)); }

Texture::Texture(int width, int height, RenderTargetTag) : id_(newId()), renderTarget_(true) {
  image_.width = width;
  image_.height = height;
}

// The copy gets its own id and starts again at version 1, so it counts as a separate texture.
Texture::Texture(const Texture& o)
    : smooth(o.smooth), repeat(o.repeat), id_(newId()), image_(o.image_), renderTarget_(o.renderTarget_) {}

Texture& Texture::operator=(const Texture& o) {
  if (this == &o) return *this;
  smooth = o.smooth;
  repeat = o.repeat;
  image_ = o.image_;
  renderTarget_ = o.renderTarget_;
  // The id stays while the pixels change, so the version has to move for the new content to be
  // noticed.
  ++version_;
  return *this;
}

std::shared_ptr<Texture> Texture::fromPng(const std::vector<uint8_t>& bytes) {
  std::optional<Image> img = decodePng(bytes);
  if (!img) return nullptr;
  return std::make_shared<Texture>(std::move(*img));
}

std::shared_ptr<Texture> Texture::solid(int width, int height, Color color) {
  // A bad size gives an empty texture rather than null, so callers can use the result unchecked.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    log::error("Texture size " + std::to_string(width) + "x" + std::to_string(height) + " is not usable");
    return std::make_shared<Texture>();
  }
  // Clamps, then rounds to nearest: 0.5 becomes 128.
  auto byte = [](float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); };
  std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = byte(color.r);
    px[i + 1] = byte(color.g);
    px[i + 2] = byte(color.b);
    px[i + 3] = byte(color.a);
  }
  return std::make_shared<Texture>(width, height, std::move(px));
}

bool Texture::setPixels(int width, int height, std::vector<uint8_t> rgba) {
  if (renderTarget_) {
    log::error("Texture pixels refused: a render texture gets its pixels from its camera");
    return false;
  }
  // Moves even when the data is refused below, because the old pixels are dropped then too.
  ++version_;
  // The range checks come first, so a negative size never reaches the unsigned product. A 2 x 2
  // picture needs exactly 16 bytes.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
      rgba.size() != size_t(width) * size_t(height) * 4) {
    log::error("Texture pixels refused: " + std::to_string(width) + "x" + std::to_string(height) + " from " +
               std::to_string(rgba.size()) + " bytes");
    image_ = Image{};
    return false;
  }
  image_.width = width;
  image_.height = height;
  image_.rgba = std::move(rgba);
  return true;
}

}  // namespace ax

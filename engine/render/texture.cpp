/*
 * Keeps an image's pixels on the CPU, either as given or as PNG bytes that are decoded when first
 * needed, and records what changed for whoever uploads them. Changes to the pixels raise version_,
 * and editRows() also collects the range of touched rows. changedRowsSince() gives out that range,
 * and uploaded() closes it and drops pixels that the PNG can bring back. Const methods decode and
 * release too, so reading a texture can change its stored state.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace ax {

namespace {
std::atomic<uint64_t> gNextTextureId{1};
// Relaxed order is enough because only the uniqueness of the number matters; no other data is
// published through it.
uint64_t newId() { return gNextTextureId.fetch_add(1, std::memory_order_relaxed); }
constexpr int kMaxSide = 16384;
}  // namespace

Texture::Texture() : id_(newId()) {}

Texture::Texture(int width, int height, std::vector<uint8_t> rgba) : id_(newId()) {
  setPixels(width, height, std::move(rgba));
}

Texture::Texture(int width, int height, std::vector<uint8_t> pixels, TextureFormat format) : id_(newId()) {
  setPixels(width, height, std::move(pixels), format);
}

Texture::Texture(Image image) : id_(newId()) { setPixels(image.width, image.height, std::move(image.rgba)); }

Texture::Texture(int width, int height, RenderTargetTag) : id_(newId()), renderTarget_(true) {
  width_ = width;
  height_ = height;
}

// The copy gets its own id, and the version and edited rows are not taken over. The PNG bytes are
// shared, which works because they are const.
Texture::Texture(const Texture& o)
    : smooth(o.smooth),
      mipmaps(o.mipmaps),
      repeat(o.repeat),
      id_(newId()),
      width_(o.width_),
      height_(o.height_),
      coordinateWidth_(o.coordinateWidth_),
      coordinateHeight_(o.coordinateHeight_),
      format_(o.format_),
      renderTarget_(o.renderTarget_),
      pixels_(o.pixels_),
      png_(o.png_),
      decodeFailed_(o.decodeFailed_) {}

Texture& Texture::operator=(const Texture& o) {
  if (this == &o) return *this;
  smooth = o.smooth;
  mipmaps = o.mipmaps;
  repeat = o.repeat;
  width_ = o.width_;
  height_ = o.height_;
  coordinateWidth_ = o.coordinateWidth_;
  coordinateHeight_ = o.coordinateHeight_;
  format_ = o.format_;
  renderTarget_ = o.renderTarget_;
  pixels_ = o.pixels_;
  png_ = o.png_;
  decodeFailed_ = o.decodeFailed_;
  // The object keeps its id, so the raised version is what shows the change. The row range is
  // emptied because it described the old image, whose size may have differed.
  editedFirst_ = 0;
  editedLast_ = -1;
  ++version_;
  return *this;
}

std::shared_ptr<Texture> Texture::fromPng(std::vector<uint8_t> bytes, TextureFormat format) {
  int w = 0, h = 0;
  if (!pngSize(bytes, w, h)) return nullptr;
  auto t = std::make_shared<Texture>();
  t->width_ = w;
  t->height_ = h;
  t->format_ = format;
  t->png_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  return t;
}

std::shared_ptr<Texture> Texture::solid(int width, int height, Color color) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    log::error("Texture size " + std::to_string(width) + "x" + std::to_string(height) + " is not usable");
    // An unusable size gives an empty texture, not null, unlike a bad header in fromPng().
    return std::make_shared<Texture>();
  }
  // Clamps and then rounds to the nearest byte: 0.5 gives 127.5, which becomes 128.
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

bool Texture::setPixels(int width, int height, std::vector<uint8_t> pixels) {
  return setPixels(width, height, std::move(pixels), format_);
}

bool Texture::setPixels(int width, int height, std::vector<uint8_t> pixels, TextureFormat format) {
  if (renderTarget_) {
    log::error("Texture pixels refused: a render texture gets its pixels from its camera");
    return false;
  }
  // The old content is given up before the new is checked, so a refused call leaves an empty
  // texture and still counts as a change. Only the render target case above leaves everything as
  // it was.
  ++version_;
  png_.reset();
  decodeFailed_ = false;
  editedFirst_ = 0;
  editedLast_ = -1;
  // The sides are tested before the product, so a negative one is not cast to a huge size_t. A 4x2
  // image needs 32 bytes as Rgba8 and 8 as Coverage8.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      pixels.size() != size_t(width) * size_t(height) * size_t(bytesPerPixel(format))) {
    log::error("Texture pixels refused: " + std::to_string(width) + "x" + std::to_string(height) + " from " +
               std::to_string(pixels.size()) + " bytes");
    width_ = height_ = 0;
    pixels_.clear();
    return false;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  pixels_ = std::move(pixels);
  return true;
}

uint8_t* Texture::editRows(int first, int count) {
  // decode() comes last, so bad arguments do not cost a decode. The range must lie wholly inside
  // the image, or nothing is marked and the result is null.
  if (empty() || renderTarget_ || first < 0 || count <= 0 || first + count > height_ || !decode()) return nullptr;
  // Edited pixels are no longer the file's: they stay on the CPU.
  png_.reset();
  // The first edit notes the version from before its own increase, and later ones only widen the
  // range: rows 2 to 3 and then row 8 give 2 to 8, with the untouched rows between included.
  if (editedFirst_ > editedLast_) {
    editedSince_ = version_;
    editedFirst_ = first;
    editedLast_ = first + count - 1;
  } else {
    editedFirst_ = std::min(editedFirst_, first);
    editedLast_ = std::max(editedLast_, first + count - 1);
  }
  ++version_;
  return pixels_.data() + size_t(first) * size_t(width_) * size_t(bytesPerPixel(format_));
}

bool Texture::decode() const {
  // Tells whether there are pixels to use. A failed PNG is not tried again, so the warning below
  // comes once and not at every read.
  if (!pixels_.empty() || !png_ || decodeFailed_) return !pixels_.empty();
  int w = 0, h = 0;
  if (format_ == TextureFormat::Coverage8) {
    if (auto grey = decodePngGrey(*png_, w, h)) pixels_ = std::move(*grey);
  } else if (auto img = decodePng(*png_)) {
    w = img->width;
    h = img->height;
    pixels_ = std::move(img->rgba);
  }
  if (pixels_.empty() || w != width_ || h != height_) {
    // Its header read well, the rest did not: drawn as plain white from now on.
    log::warning("Texture: a " + std::to_string(width_) + "x" + std::to_string(height_) +
                 " PNG could not be decoded; it draws as plain white");
    pixels_.clear();
    decodeFailed_ = true;
    return false;
  }
  return true;
}

// For a texture from a PNG, releaseDecoded() empties the vector behind this reference, so take a
// copy to keep the pixels past an upload.
const std::vector<uint8_t>& Texture::pixels() const {
  decode();
  return pixels_;
}

Image Texture::image() const {
  Image img;
  const std::vector<uint8_t>& px = pixels();
  if (px.empty()) return img;
  img.width = width_;
  img.height = height_;
  if (format_ == TextureFormat::Rgba8) {
    img.rgba = px;
    return img;
  }
  // Coverage becomes the alpha of white pixels: a value of 128 gives 255, 255, 255, 128.
  img.rgba.assign(px.size() * 4, 255);
  for (size_t i = 0; i < px.size(); ++i) img.rgba[i * 4 + 3] = px[i];
  return img;
}

bool Texture::changedRowsSince(uint32_t since, int& first, int& count) const {
  // The version must be exactly the one the edits started from. After an upload at version 7 and
  // two edits, 7 gets the rows and any other number gets false.
  if (editedFirst_ > editedLast_ || since != editedSince_) return false;
  first = editedFirst_;
  count = editedLast_ - editedFirst_ + 1;
  return true;
}

void Texture::uploaded() const {
  editedSince_ = version_;
  editedFirst_ = 0;
  editedLast_ = -1;
  releaseDecoded();
}

bool Texture::releaseDecoded() const {
  // Without a PNG the pixels are the only copy and have to stay.
  if (!png_) return false;
  pixels_.clear();
  pixels_.shrink_to_fit();
  return true;
}

}  // namespace ax

#pragma once
// A picture to draw with, held on the CPU. The renderer uploads it on first use
// and again whenever version() moves.
//
// A texture read from a PNG keeps the file's bytes and decodes them only when
// its pixels are first asked for (by the renderer's upload, or by pixels()), so
// a headless run, which draws nothing, decodes nothing. Once the renderer has
// sent such a texture to the GPU it lets the decoded pixels go again
// (releaseDecoded): the picture is resident once, on the GPU, and is decoded
// anew should it ever be needed on the CPU.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/image.h"

namespace ax {

/// How a texture's pixels are laid out.
enum class TextureFormat : uint8_t {
  Rgba8,      // four bytes a pixel, straight alpha
  Coverage8,  // one byte a pixel, sampled as white with that alpha (glyphs, masks)
};

/// Bytes a pixel takes in the format.
constexpr int bytesPerPixel(TextureFormat f) { return f == TextureFormat::Rgba8 ? 4 : 1; }

class Texture {
 public:
  /// An empty texture; the renderer draws it as plain white.
  Texture();
  /// From RGBA8 rows (from the top); a pixel count that does not match the size is refused
  /// with an error line and leaves the texture empty.
  Texture(int width, int height, std::vector<uint8_t> rgba);
  /// From rows in the given format (same rules).
  Texture(int width, int height, std::vector<uint8_t> pixels, TextureFormat format);
  explicit Texture(Image image);
  Texture(const Texture& other);
  Texture& operator=(const Texture& other);

  /// A texture over PNG file bytes, decoded on first use into the format (colour pictures read
  /// as Coverage8 give their grey level); nullptr (and a warning) when the bytes are not a PNG.
  static std::shared_ptr<Texture> fromPng(std::vector<uint8_t> bytes, TextureFormat format = TextureFormat::Rgba8);
  /// A width x height texture of one colour.
  static std::shared_ptr<Texture> solid(int width, int height, Color color);

  /// Replaces the pixels, keeping the format (same rules as the constructor); false when refused.
  bool setPixels(int width, int height, std::vector<uint8_t> pixels);
  /// Replaces the pixels and the format.
  bool setPixels(int width, int height, std::vector<uint8_t> pixels, TextureFormat format);
  /// The pixels of rows first .. first + count - 1 to change in place (rows of width() pixels,
  /// bytesPerPixel() bytes each): the version moves, and the renderer sends only the rows changed
  /// since its last upload. Null for rows outside the texture or an empty one.
  uint8_t* editRows(int first, int count);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ <= 0 || height_ <= 0; }
  TextureFormat format() const { return format_; }
  /// The pixels, rows from the top, in the texture's format (decoded first if they were let go).
  const std::vector<uint8_t>& pixels() const;
  /// The picture as RGBA8 (a Coverage8 texture reads as white with its coverage in alpha).
  Image image() const;
  /// Bytes of decoded pixels held on the CPU now (0 once they were let go).
  size_t decodedBytes() const { return pixels_.size(); }

  /// Smooth (bilinear) sampling; false gives hard pixels.
  bool smooth = true;
  /// Smaller copies for drawing it far smaller than it is (only with smooth). Pictures drawn at
  /// about their own size (the interface's) go without: a third less memory.
  bool mipmaps = true;
  /// Repeat outside 0..1 instead of clamping to the edge.
  bool repeat = false;

  /// Texture coordinates count this many pixels as 1 across and down (0: the texture's own size).
  /// A picture that grows at its right and bottom edges keeps the coordinates of what it held (the
  /// font atlases): 1 stays the far edge of the size set here, not of the pixels held.
  void setCoordinateSize(int width, int height) {
    coordinateWidth_ = width;
    coordinateHeight_ = height;
  }
  int coordinateWidth() const { return coordinateWidth_ > 0 ? coordinateWidth_ : width_; }
  int coordinateHeight() const { return coordinateHeight_ > 0 ? coordinateHeight_ : height_; }

  /// True for a texture a camera draws into (a RenderTexture): it has a size but no pixels here.
  bool isRenderTarget() const { return renderTarget_; }

  /// Unique per texture object.
  uint64_t id() const { return id_; }
  /// Bumped by every change of the pixels.
  uint32_t version() const { return version_; }

  // For the renderer's upload.
  /// The rows changed since the version `since`, when only rows were edited since then (and the
  /// size and format are the same); false when the whole picture must go again.
  bool changedRowsSince(uint32_t since, int& first, int& count) const;
  /// The GPU now holds the current version: the record of changed rows starts afresh, and decoded
  /// pixels that can be decoded again from the file's bytes are let go.
  void uploaded() const;
  /// Lets the decoded pixels go when the file's bytes can give them again; false otherwise.
  bool releaseDecoded() const;

 private:
  friend class RenderTexture;
  struct RenderTargetTag {};
  Texture(int width, int height, RenderTargetTag);
  bool decode() const;

  uint64_t id_;
  uint32_t version_ = 1;
  int width_ = 0, height_ = 0;
  int coordinateWidth_ = 0, coordinateHeight_ = 0;
  TextureFormat format_ = TextureFormat::Rgba8;
  bool renderTarget_ = false;
  // The decoded pixels; for a texture read from a PNG they come and go, the bytes stay.
  mutable std::vector<uint8_t> pixels_;
  std::shared_ptr<const std::vector<uint8_t>> png_;
  mutable bool decodeFailed_ = false;
  // Rows edited in place since the version the renderer last took (none: first > last).
  mutable uint32_t editedSince_ = 0;
  mutable int editedFirst_ = 0, editedLast_ = -1;
};

}  // namespace ax

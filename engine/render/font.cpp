#include "engine/render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace ax {
namespace {

constexpr int kPadding = 2;  // empty pixels around each glyph, so filtering never bleeds
constexpr int kMinPixelSize = 1;
constexpr int kMaxPixelSize = 512;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

// Part of the cache key, because a glyph index has meaning only within its own face: index 36 of
// the regular face and of the bold one are different pictures.
enum class Style : uint64_t { Regular = 0, BoldFace = 1, Emboldened = 2 };

// The index fills the low 32 bits and the style starts at bit 32, so index 5 in BoldFace is
// 0x100000005. glyph() adds the outline width from bit 40 up.
uint64_t cacheKey(FT_UInt index, Style style) { return (static_cast<uint64_t>(style) << 32) | index; }

// FreeType measures in 26.6 fixed point, 64 units to a pixel: 96 becomes 1.5.
float fromFixed(FT_Pos v) { return static_cast<float>(v) / 64.0f; }

// The atlas's first size: a few dozen glyphs at the font's size; it doubles as they need room.
int firstWidthFor(int pixelSize) {
  int side = 128;
  while (side < pixelSize * 12 && side < Font::kAtlasCoordinates) side *= 2;
  return side;
}
int firstHeightFor(int pixelSize) {
  int side = 64;
  while (side < pixelSize * 3 && side < Font::kAtlasCoordinates) side *= 2;
  return side;
}

// The face keeps pointing into bytes, so that buffer must outlive it. The caller owns the returned
// face and closes it with FT_Done_Face; nullptr means there is nothing to close.
FT_Face openFace(FT_Library lib, const std::vector<uint8_t>& bytes, int pixelSize) {
  if (bytes.empty()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
    return nullptr;
  }
  // Faces without a Unicode map would turn every code point into .notdef.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

}  // namespace

struct Font::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  FT_Face boldFace = nullptr;
  std::vector<uint8_t> bytes;  // FreeType reads the faces from these in place
  std::vector<uint8_t> boldBytes;
  int pixelSize = 0;
  float ascender = 0, descender = 0, lineHeight = 0;

  int width = 0, height = 0;
  std::shared_ptr<Texture> atlas = std::make_shared<Texture>();
  // Glyphs go on shelves, left to right and shelf under shelf, in columns: the atlas's first
  // width, and each width it grew by. A taller atlas lengthens every column.
  struct Column {
    int left = 0, right = 0;
    int penX = 0, penY = kPadding, shelfHeight = 0;
  };
  std::vector<Column> columns;
  uint32_t version = 0;
  bool full = false, fullWarned = false;

  std::unordered_map<uint64_t, Glyph> cache;
  Glyph notdef;

  // Faces go before the library, since FT_Done_FreeType destroys the faces still open in it. The
  // byte vectors are freed only after this body has run, so the faces never outlive their data.
  ~Impl() {
    if (boldFace) FT_Done_Face(boldFace);
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }

  // Makes the atlas w x h, the glyphs drawn so far where they were; the new width is a column.
  void resize(int w, int h) {
    std::vector<uint8_t> grown(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const std::vector<uint8_t>& old = atlas->pixels();
    for (int y = 0; y < height && !old.empty(); ++y)
      std::copy_n(old.data() + static_cast<size_t>(y) * width, width, grown.data() + static_cast<size_t>(y) * w);
    if (w > width) columns.push_back({width, w, width + kPadding, kPadding, 0});
    width = w;
    height = h;
    atlas->mipmaps = false;  // glyphs are drawn at about the size they were rasterised at
    atlas->setPixels(w, h, std::move(grown), TextureFormat::Coverage8);
    atlas->setCoordinateSize(Font::kAtlasCoordinates, Font::kAtlasCoordinates);
  }

  // Reserves a w x h rect on a column's current shelf (or a new one under it), growing the atlas
  // when no column has room; false when it is as large as it gets and full.
  bool allocate(int w, int h, int& outX, int& outY) {
    const int most = Font::kAtlasCoordinates;
    if (full || w + 2 * kPadding > most || h + 2 * kPadding > most) return false;
    for (;;) {
      for (Column& c : columns) {
        int x = c.penX, y = c.penY, shelf = c.shelfHeight;
        if (x + w + kPadding > c.right) {
          y += shelf + kPadding;
          x = c.left + kPadding;
          shelf = 0;
        }
        if (x + w + kPadding <= c.right && y + h + kPadding <= height) {
          c.penX = x + w + kPadding;
          c.penY = y;
          c.shelfHeight = std::max(shelf, h);
          outX = x;
          outY = y;
          return true;
        }
      }
      // Taller while narrower than wide, else a column wider; a glyph wider than every column
      // waits for one of its own.
      if (height < most && (height < width || width >= most)) {
        resize(width, height * 2);
      } else if (width < most) {
        resize(width * 2, height);
      } else {
        // As large as it gets: later glyphs are boxes, whatever their size.
        full = true;
        return false;
      }
    }
  }

  // Copies the rendered bitmap of the face's slot into the atlas as coverage.
  void blit(const FT_Bitmap& bm, int x, int y) {
    uint8_t* rows = atlas->editRows(y, static_cast<int>(bm.rows));
    if (!rows) return;
    for (unsigned row = 0; row < bm.rows; ++row) {
      const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
      uint8_t* dst = rows + static_cast<size_t>(row) * width + x;
      for (unsigned col = 0; col < bm.width; ++col) {
        uint8_t a = 0;
        switch (bm.pixel_mode) {
          case FT_PIXEL_MODE_MONO:
            a = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
            break;
          case FT_PIXEL_MODE_BGRA:
            a = src[col * 4 + 3];
            break;
          case FT_PIXEL_MODE_GRAY:
            a = bm.num_grays == 256 || bm.num_grays < 2 ? src[col]
                                                        : static_cast<uint8_t>(src[col] * 255 / (bm.num_grays - 1));
            break;
          default:
            a = 0;
            break;
        }
        dst[col] = a;
      }
    }
  }

  // Renders one glyph index of a face into the atlas. False when FreeType fails or the atlas is full.
  bool rasterise(FT_Face f, FT_UInt index, bool embolden, Glyph& out, int outlineQuarters = 0) {
    if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_COLOR) != 0) return false;
    FT_GlyphSlot slot = f->glyph;
    float extraAdvance = 0;
    if (embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_Pos strength = std::max<FT_Pos>(64, static_cast<FT_Pos>(pixelSize) * 64 / 20);
      FT_Outline_EmboldenXY(&slot->outline, strength, 0);
      extraAdvance = fromFixed(strength);
    }
    if (outlineQuarters > 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // Grown by the width on every side: emboldening grows right and up, so move it back by half.
      FT_Pos grow = static_cast<FT_Pos>(outlineQuarters) * 16;
      FT_Outline_EmboldenXY(&slot->outline, 2 * grow, 2 * grow);
      FT_Outline_Translate(&slot->outline, -grow, -grow);
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
      return false;
    }
    const FT_Bitmap& bm = slot->bitmap;
    out = Glyph{};
    out.advance = fromFixed(slot->advance.x) + extraAdvance;
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (w > 0 && h > 0 && bm.buffer) {
      int x = 0, y = 0;
      if (!allocate(w, h, x, y)) {
        if (!fullWarned) {
          log::warning("Font: glyph atlas is full (" + std::to_string(width) + "x" + std::to_string(height) +
                       "); further new glyphs show as boxes");
          fullWarned = true;
        }
        return false;
      }
      blit(bm, x, y);
      ++version;
      out.offset = {static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top)};
      out.size = {static_cast<float>(w), static_cast<float>(h)};
      const float side = static_cast<float>(Font::kAtlasCoordinates);
      out.uvMin = {static_cast<float>(x) / side, static_cast<float>(y) / side};
      out.uvMax = {static_cast<float>(x + w) / side, static_cast<float>(y + h) / side};
    }
    return true;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Font::~Font() = default;

std::shared_ptr<Font> Font::fromBytes(std::vector<uint8_t> bytes, int pixelSize) {
  if (pixelSize < kMinPixelSize || pixelSize > kMaxPixelSize) {
    log::warning("Font: pixel size " + std::to_string(pixelSize) + " is outside " + std::to_string(kMinPixelSize) +
                 ".." + std::to_string(kMaxPixelSize));
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->lib) != 0) {
    impl->lib = nullptr;
    log::warning("Font: FreeType failed to start");
    return nullptr;
  }
  impl->bytes = std::move(bytes);
  impl->face = openFace(impl->lib, impl->bytes, pixelSize);
  if (!impl->face) {
    log::warning("Font: cannot read font data (" + std::to_string(impl->bytes.size()) +
                 " bytes) as a scalable Unicode font");
    return nullptr;
  }
  impl->pixelSize = pixelSize;
  const FT_Size_Metrics& m = impl->face->size->metrics;
  impl->ascender = fromFixed(m.ascender);
  impl->descender = fromFixed(m.descender);
  impl->lineHeight = fromFixed(m.height);
  if (impl->lineHeight <= 0) impl->lineHeight = impl->ascender - impl->descender;
  if (impl->lineHeight <= 0) impl->lineHeight = static_cast<float>(pixelSize);
  if (impl->ascender <= 0) impl->ascender = static_cast<float>(pixelSize) * 0.8f;

  impl->resize(firstWidthFor(pixelSize), firstHeightFor(pixelSize));

  // .notdef is drawn up front: it is the fallback for everything else.
  if (!impl->rasterise(impl->face, 0, false, impl->notdef)) {
    impl->notdef = Glyph{};
    impl->notdef.advance = static_cast<float>(pixelSize) * 0.5f;
  }
  impl->notdef.missing = true;
  impl->cache[cacheKey(0, Style::Regular)] = impl->notdef;
  ++impl->version;
  return std::shared_ptr<Font>(new Font(std::move(impl)));
}

std::shared_ptr<Font> Font::fromFile(const std::string& path, int pixelSize) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log::warning("Font: cannot open " + path);
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return fromBytes(std::move(bytes), pixelSize);
}

bool Font::setBoldFace(std::vector<uint8_t> bytes) {
  Impl& d = *impl_;
  // Opened before anything is replaced, so bad data leaves an earlier bold face working.
  FT_Face f = openFace(d.lib, bytes, d.pixelSize);
  if (!f) {
    log::warning("Font: cannot read bold font data (" + std::to_string(bytes.size()) + " bytes)");
    return false;
  }
  if (d.boldFace) {
    // Closed while boldBytes still holds the data it reads. Atlas space taken by its glyphs is not
    // handed out again.
    FT_Done_Face(d.boldFace);
    std::erase_if(d.cache, [](const auto& e) { return (e.first >> 32) == static_cast<uint64_t>(Style::BoldFace); });
  }
  // The face reads the bytes in place; moving the vector keeps its buffer where it is.
  d.boldBytes = std::move(bytes);
  d.boldFace = f;
  return true;
}

bool Font::hasBoldFace() const { return impl_->boldFace != nullptr; }
int Font::pixelSize() const { return impl_->pixelSize; }
float Font::ascender() const { return impl_->ascender; }
float Font::descender() const { return impl_->descender; }
float Font::lineHeight() const { return impl_->lineHeight; }

Glyph Font::glyph(char32_t codePoint, bool bold, float outline) {
  Impl& d = *impl_;
  FT_Face f = bold && d.boldFace ? d.boldFace : d.face;
  Style style = !bold ? Style::Regular : (d.boldFace ? Style::BoldFace : Style::Emboldened);
  FT_UInt index = codePoint <= kMaxCodePoint ? FT_Get_Char_Index(f, codePoint) : 0;
  if (index == 0 && style == Style::BoldFace) {
    // The bold face lacks it: embolden the regular one rather than show a box.
    f = d.face;
    style = Style::Emboldened;
    index = codePoint <= kMaxCodePoint ? FT_Get_Char_Index(f, codePoint) : 0;
  }
  if (index == 0) return d.notdef;
  // Rounds to the nearest quarter pixel: 1.3 gives 5, drawn as 1.25 px, and anything below 0.125
  // gives 0 and shares the plain glyph's entry. The cap of 63.75 gives 255, which fits in eight
  // bits of the key.
  int quarters = outline > 0 ? static_cast<int>(std::min(outline, 63.75f) * 4 + 0.5f) : 0;
  uint64_t key = cacheKey(index, style) | (static_cast<uint64_t>(quarters) << 40);
  if (auto it = d.cache.find(key); it != d.cache.end()) return it->second;
  Glyph g;
  // The box is cached under the failed glyph's key too, so a glyph that did not fit is not
  // rendered again on every request.
  if (!d.rasterise(f, index, style == Style::Emboldened, g, quarters)) g = d.notdef;
  d.cache.emplace(key, g);
  return g;
}

// Asks the regular face only; a glyph found just in the bold face does not count.
bool Font::hasGlyph(char32_t codePoint) const {
  return codePoint <= kMaxCodePoint && FT_Get_Char_Index(impl_->face, codePoint) != 0;
}

float Font::kerning(char32_t left, char32_t right, bool bold) const {
  const Impl& d = *impl_;
  // Both indexes must come from the same face. A pair with either character missing from the
  // chosen face gets no kerning.
  FT_Face f = bold && d.boldFace ? d.boldFace : d.face;
  if (!FT_HAS_KERNING(f) || left > kMaxCodePoint || right > kMaxCodePoint) return 0;
  FT_UInt li = FT_Get_Char_Index(f, left), ri = FT_Get_Char_Index(f, right);
  if (li == 0 || ri == 0) return 0;
  FT_Vector v{};
  if (FT_Get_Kerning(f, li, ri, FT_KERNING_DEFAULT, &v) != 0) return 0;
  return fromFixed(v.x);
}

const Texture& Font::atlas() const { return *impl_->atlas; }
const std::vector<uint8_t>& Font::atlasPixels() const { return impl_->atlas->pixels(); }
int Font::atlasWidth() const { return impl_->width; }
int Font::atlasHeight() const { return impl_->height; }
uint32_t Font::atlasVersion() const { return impl_->version; }
int Font::cachedGlyphCount() const { return static_cast<int>(impl_->cache.size()); }

}  // namespace ax

/*
 * Converts between PNG bytes and 8-bit pixel arrays through libpng, and samples and shrinks
 * pictures in memory. The public decoders share decode() and the encoders share encode(), where a
 * channel count picks RGBA or grey. libpng moves its data through the readBytes and writeBytes
 * callbacks, and its errors jump back to the setjmp of whichever function is running, which frees
 * the libpng structs and reports failure. readPng and writePng wrap file access around these.
 */
#include "engine/render/image.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

namespace ax {

Color Image::pixel(int x, int y) const {
  // The buffer length is checked as well as the coordinates, because rgba is a public field that
  // may not match width and height.
  if (x < 0 || y < 0 || x >= width || y >= height || rgba.size() < size_t(width) * size_t(height) * 4)
    return Color::clear();
  const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Image halved(const Image& image) {
  Image out;
  // The loops below read through raw pointers, so the buffer must match the stated size exactly.
  if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) return out;
  out.width = std::max(1, image.width / 2);
  out.height = std::max(1, image.height / 2);
  out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
  // A side of one pixel stays one: both taps read the same pixel.
  const int dx = image.width > 1 ? 1 : 0, dy = image.height > 1 ? 1 : 0;
  const size_t stride = size_t(image.width) * 4;
  uint8_t* o = out.rgba.data();
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* r0 = image.rgba.data() + size_t(y) * 2 * stride;
    const uint8_t* r1 = r0 + size_t(dy) * stride;
    for (int x = 0; x < out.width; ++x) {
      // Output pixel x covers input pixels 2x and 2x+1: x = 1 gives byte offsets 8 and 12. Adding
      // 2 before dividing by 4 rounds to nearest, so 10, 11, 11, 11 sums to 43 and yields 11
      // instead of 10. With an odd side above one the last row or column is not read: width 5
      // gives 2 pixels, made from columns 0 to 3.
      const size_t a = size_t(x) * 8, b = a + size_t(dx) * 4;
      for (int c = 0; c < 4; ++c) *o++ = uint8_t((r0[a + c] + r0[b + c] + r1[a + c] + r1[b + c] + 2) / 4);
    }
  }
  return out;
}

Color Image::sample(float fx, float fy) const {
  int x = int(std::floor(clamp01(fx) * float(width)));
  int y = int(std::floor(clamp01(fy) * float(height)));
  // A fraction of 1 lands one past the end (width 4 gives x = 4), so it is pulled back to the last
  // pixel. For an empty image the minimum becomes negative and pixel() returns its clear colour.
  return pixel(std::min(x, width - 1), std::min(y, height - 1));
}

namespace {

// Longest side accepted in both directions. It keeps the largest RGBA buffer at 16384 * 16384 * 4
// = 2^30 bytes, which fits even a 32-bit size_t.
constexpr size_t kMaxSide = 16384;

struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // png_error does not return: it ends in pngError's jump, so the copy runs only when n bytes
  // remain.
  if (r->pos + n > r->bytes->size()) png_error(png, "truncated PNG data");
  std::memcpy(out, r->bytes->data() + r->pos, n);
  r->pos += n;
}

void writeBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// The vector has nothing to flush, but with a null callback libpng may fall back to its default,
// which treats the io pointer as a FILE*.
void flushNothing(png_structp) {}

// libpng reports errors by jumping back to the setjmp; our callers log one line themselves.
[[noreturn]] void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

}  // namespace

namespace {

// Decodes into `channels` bytes a pixel (4: RGBA, 1: grey); false on bad data (with a warning),
// or, with headerOnly, once the size is known.
bool decode(const std::vector<uint8_t>& bytes, int channels, bool headerOnly, int& width, int& height,
            std::vector<uint8_t>* out) {
  // This looks at the signature without consuming it; the reader still starts at byte 0, where
  // png_read_info expects to find it.
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    log::warning("Not PNG data (" + std::to_string(bytes.size()) + " bytes)");
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  Reader reader{&bytes};
  std::vector<png_bytep> rows;
  // Locals changed after setjmp must not live in registers: keep them outside.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    log::warning("Broken PNG data");
    if (out) out->clear();
    return false;
  }
  png_set_read_fn(png, &reader, readBytes);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) png_error(png, "bad PNG size");
  // The caller's width and height are set from here on, even if decoding the pixels fails later.
  width = int(w);
  height = int(h);
  // Must return before the pixel code, since a header-only caller passes a null out.
  if (headerOnly) {
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  int type = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // Transparency stored in a tRNS chunk becomes real alpha, and pictures with neither form get an
  // opaque 0xFF byte, so each path should end at four bytes a pixel.
  if (channels == 4) {
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
      png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  } else {
    if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    // The two -1 weights select libpng's default red and green shares, and the 1 makes the
    // conversion silent.
    if (type == PNG_COLOR_TYPE_PALETTE || (type & PNG_COLOR_MASK_COLOR)) png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  }
  png_set_interlace_handling(png);
  // Applies the transforms requested above to info, so they have to be set before it, and the row
  // size read next describes the converted rows.
  png_read_update_info(png, info);
  // Guards the buffer below, whose rows are exactly w * channels bytes: a 100-pixel RGBA row has
  // 400, and a longer one would overrun it.
  if (png_get_rowbytes(png, info) != size_t(w) * size_t(channels)) png_error(png, "unexpected PNG row layout");
  // The resize has to come before the row pointers are taken, as it may move the storage.
  out->resize(size_t(w) * size_t(h) * size_t(channels));
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out->data() + size_t(y) * size_t(w) * size_t(channels);
  png_read_image(png, rows.data());
  // Reads on to the end of the PNG, so data cut off after the last pixel row still counts as
  // broken.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::optional<Image> decodePng(const std::vector<uint8_t>& bytes) {
  Image img;
  if (!decode(bytes, 4, false, img.width, img.height, &img.rgba)) return std::nullopt;
  return img;
}

std::optional<std::vector<uint8_t>> decodePngGrey(const std::vector<uint8_t>& bytes, int& width, int& height) {
  std::vector<uint8_t> grey;
  if (!decode(bytes, 1, false, width, height, &grey)) return std::nullopt;
  return grey;
}

bool pngSize(const std::vector<uint8_t>& bytes, int& width, int& height) {
  // The channel count has no effect here, because decode() returns before using it.
  return decode(bytes, 4, true, width, height, nullptr);
}

std::optional<Image> readPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log::warning("Cannot open PNG file " + path);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decodePng(bytes);
}

namespace {

// Failure is signalled by an empty vector, which writePng tests for; a successful encode holds at
// least the PNG signature.
std::vector<uint8_t> encode(int width, int height, const std::vector<uint8_t>& rgba, int channels) {
  std::vector<uint8_t> out;
  if (width <= 0 || height <= 0 || size_t(width) > kMaxSide || size_t(height) > kMaxSide ||
      rgba.size() != size_t(width) * size_t(height) * size_t(channels)) {
    log::error("Cannot encode a " + std::to_string(width) + "x" + std::to_string(height) + " PNG from " +
               std::to_string(rgba.size()) + " bytes");
    return out;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return out;
  }
  // Created before the setjmp, so that the error path's return still destroys it; a jump past its
  // construction would not.
  std::vector<png_const_bytep> rows(static_cast<size_t>(height));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    // Drops the bytes libpng had already appended, so that a partial PNG is not taken for a
    // success.
    out.clear();
    log::error("PNG encoding failed");
    return out;
  }
  png_set_write_fn(png, &out, writeBytes, flushNothing);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The rows point straight into the caller's pixels without a copy, so rgba must stay unchanged
  // until writing ends.
  for (int y = 0; y < height; ++y) rows[size_t(y)] = rgba.data() + size_t(y) * size_t(width) * size_t(channels);
  png_write_rows(png, const_cast<png_bytepp>(rows.data()), png_uint_32(height));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgba) {
  return encode(width, height, rgba, 4);
}

std::vector<uint8_t> encodeGreyPng(int width, int height, const std::vector<uint8_t>& grey) {
  return encode(width, height, grey, 1);
}

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> bytes = encodePng(width, height, rgba);
  // Leaving before the file is opened keeps an existing file intact when encoding fails, as
  // opening truncates it.
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    log::error("Cannot write PNG file " + path);
    return false;
  }
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    log::error("Cannot write PNG file " + path);
    return false;
  }
  return true;
}

}  // namespace ax

#pragma once
// RGBA8 pictures in memory and their PNG form (read, write, screenshots).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace ax {

/// Width x height RGBA8 pixels, rows from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  bool empty() const { return width <= 0 || height <= 0; }
  /// Colour of pixel (x, y) counted from the top-left; transparent black outside.
  Color pixel(int x, int y) const;
  /// Colour at a point given as fractions of width and height from the top-left
  /// (0.5, 0.5 is the centre), so pictures of different sizes can be compared.
  Color sample(float fx, float fy) const;
};

/// The next smaller mip level: each side halved (rounded down, at least 1), each pixel the
/// rounded mean of the up to 2x2 pixels it stands for. Empty for an empty or inconsistent image.
Image halved(const Image& image);

/// Decodes PNG file bytes into RGBA8 (any PNG colour type); nothing on bad data, with a warning.
std::optional<Image> decodePng(const std::vector<uint8_t>& bytes);
/// Decodes PNG file bytes into one byte a pixel: the grey level (a colour picture is turned grey,
/// alpha is dropped). Nothing on bad data, with a warning.
std::optional<std::vector<uint8_t>> decodePngGrey(const std::vector<uint8_t>& bytes, int& width, int& height);
/// Reads the size from PNG file bytes without decoding the picture; false (and a warning) when
/// they are not a PNG of a usable size.
bool pngSize(const std::vector<uint8_t>& bytes, int& width, int& height);
/// Reads and decodes a PNG file; nothing (and a warning) when it cannot.
std::optional<Image> readPng(const std::string& path);
/// Encodes RGBA8 rows (from the top) as PNG bytes; empty on bad sizes.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgba);
/// Encodes one-byte rows (from the top) as a greyscale PNG; empty on bad sizes.
std::vector<uint8_t> encodeGreyPng(int width, int height, const std::vector<uint8_t>& grey);
/// Writes RGBA8 rows (from the top) as a PNG file; false (and an error line) on failure.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace ax

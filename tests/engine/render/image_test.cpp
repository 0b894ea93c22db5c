/*
 * Checks pixel handling from raw bytes up: halving an image, packing it to PNG and back in memory
 * and through a file on disk, picking pixels by fraction, and filling textures. Pixels take four
 * bytes in red, green, blue, alpha order, so a buffer has to hold width * height * 4 bytes. The
 * bad-input test makes its calls while a LogCapture lives, which lets it check the number of
 * logged lines as well as the refusal.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"

namespace ax {
namespace {

// Both sides must be at least 2, since the ramps divide by w - 1 and h - 1. Red climbs from 0 to
// 255 along x, green along y, and alpha alternates between 128 and 255, so swapped axes, flipped
// rows or colours altered by partial alpha show up as a mismatch.
Image gradient(int w, int h) {
  Image img;
  img.width = w;
  img.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.rgba.insert(img.rgba.end(), {uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), uint8_t(77),
                                       uint8_t((x + y) % 2 ? 255 : 128)});
  return img;
}

TEST(MipTest, EachLevelHalvesTheSidesAndAveragesTheBlocks) {
  struct Case {
    int w, h, halfW, halfH;
  } cases[] = {{4, 4, 2, 2}, {5, 3, 2, 1}, {1, 7, 1, 3}, {6, 1, 3, 1}, {1, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Image img;
    img.width = c.w;
    img.height = c.h;
    img.rgba.resize(size_t(c.w) * size_t(c.h) * 4);
    for (size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = uint8_t((i * 37 + i / 4 * 11) % 256);
    Image half = halved(img);
    ASSERT_EQ(half.width, c.halfW);
    ASSERT_EQ(half.height, c.halfH);
    ASSERT_EQ(half.rgba.size(), size_t(c.halfW) * size_t(c.halfH) * 4);
    // Coordinates are clamped to the last pixel because a side of 1 still halves to 1: the block
    // at 0 then asks for index 1, which has to stay on pixel 0.
    auto at = [&](int x, int y, int ch) {
      return int(img.rgba[(size_t(std::min(y, c.h - 1)) * size_t(c.w) + size_t(std::min(x, c.w - 1))) * 4 + ch]);
    };
    for (int y = 0; y < c.halfH; ++y)
      for (int x = 0; x < c.halfW; ++x)
        for (int ch = 0; ch < 4; ++ch) {
          // A side of one pixel reads that pixel twice; an odd side's last row or column is dropped.
          int sum =
              at(2 * x, 2 * y, ch) + at(2 * x + 1, 2 * y, ch) + at(2 * x, 2 * y + 1, ch) + at(2 * x + 1, 2 * y + 1, ch);
          if (c.w == 1) sum = 2 * (at(0, 2 * y, ch) + at(0, 2 * y + 1, ch));
          if (c.h == 1) sum = 2 * (at(2 * x, 0, ch) + at(2 * x + 1, 0, ch));
          if (c.w == 1 && c.h == 1) sum = 4 * at(0, 0, ch);
          // Adding 2 before dividing by 4 rounds to the nearest value, halves upward: a sum of 6
          // gives 2, a sum of 5 gives 1.
          EXPECT_EQ(int(half.rgba[(size_t(y) * size_t(c.halfW) + size_t(x)) * 4 + ch]), (sum + 2) / 4)
              << "pixel " << x << "," << y << " channel " << ch;
        }
  }
  Image broken;
  broken.width = 4;
  broken.height = 4;
  broken.rgba.resize(10);
  EXPECT_TRUE(halved(broken).empty()) << "pixels that do not match the size";
  EXPECT_TRUE(halved(Image{}).empty());
}

TEST(PngTest, EncodeDecodeRoundTripKeepsEveryPixel) {
  Image img = gradient(17, 9);
  std::vector<uint8_t> bytes = encodePng(img.width, img.height, img.rgba);
  ASSERT_FALSE(bytes.empty());
  std::optional<Image> back = decodePng(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 17);
  EXPECT_EQ(back->height, 9);
  EXPECT_EQ(back->rgba, img.rgba);
  // Row 0 is the top row.
  EXPECT_NEAR(back->pixel(0, 8).g, 1.0f, 1e-6f);
  EXPECT_NEAR(back->pixel(0, 0).g, 0.0f, 1e-6f);
}

TEST(PngTest, FileRoundTrip) {
  Image img = gradient(8, 8);
  std::string path = (std::filesystem::temp_directory_path() / "ax_png_roundtrip.png").string();
  ASSERT_TRUE(writePng(path, img.width, img.height, img.rgba));
  std::optional<Image> back = readPng(path);
  // Removed before the assertions, because a failing ASSERT returns at once and would leave the
  // file behind.
  std::remove(path.c_str());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->rgba, img.rgba);
}

TEST(PngTest, BadInputIsRefusedWithOneLine) {
  {
    LogCapture capture;
    EXPECT_FALSE(decodePng({1, 2, 3, 4, 5, 6, 7, 8, 9}).has_value());
    EXPECT_EQ(capture.count(LogLevel::Warning), 1u);
  }
  {
    // A real header followed by garbage.
    std::vector<uint8_t> bytes = encodePng(4, 4, std::vector<uint8_t>(64, 200));
    // The encoding is done before the capture starts, so only what decodePng logs about the
    // cut-off data is counted.
    bytes.resize(bytes.size() / 2);
    LogCapture capture;
    EXPECT_FALSE(decodePng(bytes).has_value());
    EXPECT_EQ(capture.count(LogLevel::Warning), 1u);
  }
  {
    LogCapture capture;
    // Ten bytes cannot fill 4x4 pixels, which need 64. The write below has matching pixels, so
    // there it is the missing directory that fails.
    EXPECT_TRUE(encodePng(4, 4, std::vector<uint8_t>(10)).empty());
    EXPECT_FALSE(writePng("/nonexistent-dir/x.png", 1, 1, {1, 2, 3, 4}));
    EXPECT_EQ(capture.count(LogLevel::Error), 2u);
  }
  LogCapture capture;
  EXPECT_FALSE(readPng("/nonexistent-dir/x.png").has_value());
  EXPECT_EQ(capture.count(LogLevel::Warning), 1u);
}

TEST(ImageTest, SampleMapsFractionsOntoPixels) {
  Image img = gradient(10, 20);
  EXPECT_EQ(img.sample(0, 0), img.pixel(0, 0));
  // A fraction of 1 has to land on the last pixel, 9 and 19, not one past it.
  EXPECT_EQ(img.sample(1, 1), img.pixel(9, 19));
  EXPECT_EQ(img.sample(0.5f, 0.5f), img.pixel(5, 10));
  EXPECT_EQ(img.pixel(10, 0), Color::clear());
}

TEST(TextureTest, PixelsMustMatchTheSize) {
  Texture t(2, 2, std::vector<uint8_t>(16, 255));
  EXPECT_FALSE(t.empty());
  uint32_t v = t.version();
  LogCapture capture;
  // A 3x3 image needs 36 bytes, not 16. The refusal also drops the old 2x2 pixels, and that counts
  // as a change of version.
  EXPECT_FALSE(t.setPixels(3, 3, std::vector<uint8_t>(16, 255)));
  EXPECT_EQ(capture.count(LogLevel::Error), 1u);
  EXPECT_TRUE(t.empty());
  EXPECT_NE(t.version(), v);

  auto solid = Texture::solid(3, 2, Color(1, 0, 0, 0.5f));
  ASSERT_EQ(solid->pixels().size(), 24u);
  EXPECT_EQ(solid->pixels()[0], 255);
  EXPECT_EQ(solid->pixels()[1], 0);
  EXPECT_EQ(solid->pixels()[3], 128);

  std::vector<uint8_t> png = encodePng(2, 2, std::vector<uint8_t>(16, 9));
  auto fromPng = Texture::fromPng(png);
  ASSERT_NE(fromPng, nullptr);
  EXPECT_EQ(fromPng->width(), 2);
  EXPECT_EQ(Texture::fromPng({0, 1, 2}), nullptr);
}

}  // namespace
}  // namespace ax

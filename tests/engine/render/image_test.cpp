/*
 * Exercises pictures on the CPU side, from raw RGBA bytes through halving, PNG files and textures.
 * Images are built from formulas, passed through the code and compared byte for byte or against
 * sums worked out here. Bad input must come back as an empty or null result with a fixed number of
 * log lines, which a LogCapture counts. The texture tests follow the state a renderer relies on:
 * the version, the decoded bytes and the span of edited rows, with uploaded() marking the point
 * where the pixels have been sent.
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

// Red grows with x, green with y, and alpha alternates between 128 and 255, so swapped axes or
// lost alpha show up. Both sides must be at least 2, since the formulas divide by w - 1 and h - 1.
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
  // Sides halve rounding down but stay at least 1: 5 gives 2, 7 gives 3, 1 gives 1.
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
    // Clamping matters only for a side of one pixel, where 2 * x + 1 would otherwise point past
    // the end.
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
          // Adding 2 before dividing rounds to the nearest value, halves upwards: a sum of 6 gives
          // 2, a sum of 5 gives 1.
          EXPECT_EQ(int(half.rgba[(size_t(y) * size_t(c.halfW) + size_t(x)) * 4 + ch]), (sum + 2) / 4)
              << "pixel " << x << "," << y << " channel " << ch;
        }
  }
  Image broken;
  broken.width = 4;
  broken.height = 4;
  // A 4 x 4 picture needs 64 bytes; with 10, averaging would read past the end.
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
  // Removed before the checks below, so a failed read does not leave the file behind.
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
    bytes.resize(bytes.size() / 2);
    // Starts after the encoding, so only the decoder's lines are counted.
    LogCapture capture;
    EXPECT_FALSE(decodePng(bytes).has_value());
    EXPECT_EQ(capture.count(LogLevel::Warning), 1u);
  }
  {
    // Failures to write are logged as errors, one for the short pixel buffer and one for the path;
    // unreadable input only gets a warning.
    LogCapture capture;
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
  // A fraction of 1 must land on the last pixel, not on column 10 or row 20, which do not exist.
  EXPECT_EQ(img.sample(1, 1), img.pixel(9, 19));
  EXPECT_EQ(img.sample(0.5f, 0.5f), img.pixel(5, 10));
  EXPECT_EQ(img.pixel(10, 0), Color::clear());
}

TEST(TextureTest, PixelsMustMatchTheSize) {
  Texture t(2, 2, std::vector<uint8_t>(16, 255));
  EXPECT_FALSE(t.empty());
  uint32_t v = t.version();
  LogCapture capture;
  // 3 x 3 needs 36 bytes. The refusal also drops the old picture and changes the version, so a
  // holder of the earlier version can tell that its copy is out of date.
  EXPECT_FALSE(t.setPixels(3, 3, std::vector<uint8_t>(16, 255)));
  EXPECT_EQ(capture.count(LogLevel::Error), 1u);
  EXPECT_TRUE(t.empty());
  EXPECT_NE(t.version(), v);

  auto solid = Texture::solid(3, 2, Color(1, 0, 0, 0.5f));
  ASSERT_EQ(solid->pixels().size(), 24u);
  EXPECT_EQ(solid->pixels()[0], 255);
  EXPECT_EQ(solid->pixels()[1], 0);
  // Half of 255 is 127.5, rounded up.
  EXPECT_EQ(solid->pixels()[3], 128);

  std::vector<uint8_t> png = encodePng(2, 2, std::vector<uint8_t>(16, 9));
  auto fromPng = Texture::fromPng(png);
  ASSERT_NE(fromPng, nullptr);
  EXPECT_EQ(fromPng->width(), 2);
  // Without a readable header there is no size to report, so this fails at once instead of when
  // the pixels are asked for.
  EXPECT_EQ(Texture::fromPng({0, 1, 2}), nullptr);
}

// A texture over PNG bytes holds the file, not its pixels: it knows its size at once, decodes
// when its pixels are first asked for (a headless run never asks), and lets them go again when
// the GPU has them, decoding anew should they be asked for once more.
TEST(TextureTest, APngIsDecodedOnlyWhenItsPixelsAreAskedForAndCanBeLetGo) {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 6; ++i) rgba.insert(rgba.end(), {uint8_t(i * 40), 7, 200, 255});
  auto t = Texture::fromPng(encodePng(3, 2, rgba));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width(), 3);
  EXPECT_EQ(t->height(), 2);
  EXPECT_FALSE(t->empty());
  EXPECT_EQ(t->decodedBytes(), 0u) << "nothing decoded yet";
  EXPECT_TRUE(t->pixels() == rgba);
  EXPECT_EQ(t->decodedBytes(), 24u);
  const uint32_t version = t->version();
  // Only the decoded copy goes. The version must not move, or the same picture would look new.
  t->uploaded();
  EXPECT_EQ(t->decodedBytes(), 0u) << "the GPU has it: the pixels go";
  EXPECT_EQ(t->version(), version) << "the picture is the same";
  EXPECT_TRUE(t->pixels() == rgba) << "decoded again";

  // Pixels set by hand cannot be decoded again: they stay.
  Texture own(3, 2, rgba);
  EXPECT_FALSE(own.releaseDecoded());
  own.uploaded();
  EXPECT_EQ(own.decodedBytes(), 24u);

  // A grey PNG as coverage: one byte a pixel, read as white with that alpha.
  std::vector<uint8_t> grey{0, 64, 128, 255};
  auto mask = Texture::fromPng(encodeGreyPng(2, 2, grey), TextureFormat::Coverage8);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->format(), TextureFormat::Coverage8);
  EXPECT_TRUE(mask->pixels() == grey);
  Image seen = mask->image();
  EXPECT_EQ(seen.pixel(1, 0), Color(1, 1, 1, 64 / 255.0f));
  // A colour picture read as coverage gives its grey level.
  auto asGrey = Texture::fromPng(encodePng(1, 1, {255, 255, 255, 255}), TextureFormat::Coverage8);
  ASSERT_NE(asGrey, nullptr);
  // White gives 255 under any grey weights that add up to one, so this does not pin the weights.
  EXPECT_EQ(asGrey->pixels(), std::vector<uint8_t>{255});

  // A header that reads well over a broken body: one warning when decoded, then plain white.
  std::vector<uint8_t> broken = encodePng(16, 16, std::vector<uint8_t>(16 * 16 * 4, 90));
  // Cuts off the 12-byte end chunk and part of what precedes it, leaving the size at the front
  // readable.
  broken.resize(broken.size() - 20);
  auto bad = Texture::fromPng(broken);
  ASSERT_NE(bad, nullptr);
  LogCapture capture;
  EXPECT_TRUE(bad->pixels().empty());
  // The failure is remembered: a second request neither decodes nor logs again, so the count stays
  // at 2.
  EXPECT_TRUE(bad->pixels().empty());
  EXPECT_EQ(capture.count(LogLevel::Warning), 2u) << "libpng's reason and the texture's, once";
}

// Rows edited in place are recorded for the renderer, which sends only those.
TEST(TextureTest, EditedRowsAreTheOnesSentAgain) {
  Texture t(4, 8, std::vector<uint8_t>(32, 0), TextureFormat::Coverage8);
  t.uploaded();
  // Taken after uploaded(), this is the version that later edits are measured against.
  const uint32_t sent = t.version();
  int first = -1, count = -1;
  EXPECT_FALSE(t.changedRowsSince(sent, first, count)) << "nothing edited";
  uint8_t* row = t.editRows(2, 2);
  ASSERT_NE(row, nullptr);
  row[0] = 9;
  // Byte 3 of row 5 is index 5 * 4 + 3 = 23. Together with rows 2 and 3 the recorded span runs
  // from 2 to 5, taking in the untouched row 4.
  t.editRows(5, 1)[3] = 7;
  EXPECT_NE(t.version(), sent);
  ASSERT_TRUE(t.changedRowsSince(sent, first, count));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(count, 4) << "rows 2 to 5";
  // False here means that no span can be given, while above it meant no change; only comparing
  // versions tells the two apart.
  EXPECT_FALSE(t.changedRowsSince(sent - 1, first, count)) << "an older copy takes everything";
  EXPECT_EQ(t.pixels()[2 * 4], 9);
  EXPECT_EQ(t.pixels()[5 * 4 + 3], 7);
  // Rows 7 and 8 are asked for, but the last is 7; the whole request is refused, not shortened.
  EXPECT_EQ(t.editRows(7, 2), nullptr) << "past the last row";
  // Even with the same size and format, replacing the pixels discards the recorded span.
  t.setPixels(4, 8, std::vector<uint8_t>(32, 1));
  EXPECT_FALSE(t.changedRowsSince(sent, first, count)) << "a new picture is sent whole";
}

}  // namespace
}  // namespace ax

// Font loading, metrics and the lazily filled glyph atlas.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "tests/engine/render/text_fixture.h"

namespace {

// Loads fonts from bytes and files, asks them for glyphs and checks the results through the
// metrics, the atlas pixels and the warnings logged. Asking for a glyph changes the font: the
// first request draws into the atlas and raises its version. So the tests that count cached
// glyphs, fill the atlas or install a bold face load a font of their own, while the others take
// the one axtest::font keeps for the whole run.
std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A glyph's atlas rect in pixels: its UVs count kAtlasCoordinates pixels across, whatever the
// atlas's size.
struct PixelRect {
  int x0, y0, x1, y1;
};
PixelRect pixelsOf(const ax::Glyph& g) {
  const float side = ax::Font::kAtlasCoordinates;
  return {static_cast<int>(g.uvMin.x * side + 0.5f), static_cast<int>(g.uvMin.y * side + 0.5f),
          static_cast<int>(g.uvMax.x * side + 0.5f), static_cast<int>(g.uvMax.y * side + 0.5f)};
}

// Largest coverage inside a glyph's atlas rect.
int maxAlphaIn(const ax::Font& f, const ax::Glyph& g) {
  PixelRect r = pixelsOf(g);
  int best = 0;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x)
      best = std::max<int>(best, f.atlasPixels()[static_cast<size_t>(y) * f.atlasWidth() + x]);
  }
  return best;
}

TEST(TextFont, RejectsBadInputWithAWarning) {
  std::vector<uint8_t> ttf = fileBytes(axtest::kRegularFont);
  // An unreadable file gives an empty vector, and the truncated case below would then take 200
  // bytes past its end.
  ASSERT_GT(ttf.size(), 10000u);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int pixelSize;
  };
  std::vector<uint8_t> garbage(4096);
  // A fixed pattern modulo 256 (7, 138, 13, ...), so each run feeds the same bytes.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
  const Case cases[] = {
      {"empty", {}, 32},
      {"garbage", garbage, 32},
      {"truncated font", std::vector<uint8_t>(ttf.begin(), ttf.begin() + 200), 32},
      {"zero pixel size", ttf, 0},
      {"negative pixel size", ttf, -4},
      {"huge pixel size", ttf, 100000},
  };
  for (const auto& c : cases) {
    // One capture per case, so a warning from one input can't make up for a silent one.
    ax::LogCapture capture;
    EXPECT_EQ(ax::Font::fromBytes(c.bytes, c.pixelSize), nullptr) << c.name;
    EXPECT_EQ(capture.count(ax::LogLevel::Warning), 1u) << c.name;
  }
  ax::LogCapture capture;
  EXPECT_EQ(ax::Font::fromFile("/nonexistent/font.ttf", 32), nullptr);
  EXPECT_TRUE(capture.contains(ax::LogLevel::Warning, "/nonexistent/font.ttf"));
}

TEST(TextFont, MetricsScaleWithPixelSize) {
  auto small = axtest::font(16);
  auto big = axtest::font(64);
  ASSERT_TRUE(small && big);
  EXPECT_EQ(big->pixelSize(), 64);
  EXPECT_GT(big->ascender(), 0);
  EXPECT_LT(big->descender(), 0);
  // The descender is negative, so subtracting it adds the depth below the baseline; the 1 allows
  // for rounding.
  EXPECT_GE(big->lineHeight(), big->ascender() - big->descender() - 1);
  // Four times the size, about four times the metrics (hinting rounds to whole pixels).
  EXPECT_NEAR(big->ascender(), small->ascender() * 4, 4);
  EXPECT_NEAR(big->lineHeight(), small->lineHeight() * 4, 4);
  EXPECT_NEAR(big->glyph(U'M').advance, small->glyph(U'M').advance * 4, 4);
}

TEST(TextFont, GlyphsAreDrawnIntoTheAtlasOnFirstUse) {
  auto f = ax::Font::fromFile(axtest::kRegularFont, 24);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->atlasPixels().size(), static_cast<size_t>(f->atlasWidth()) * f->atlasHeight());
  const uint32_t v0 = f->atlasVersion();
  const int n0 = f->cachedGlyphCount();

  ax::Glyph a = f->glyph(U'A');
  EXPECT_FALSE(a.missing);
  EXPECT_GT(a.size.x, 0);
  EXPECT_GT(a.advance, 0);
  EXPECT_GT(f->atlasVersion(), v0);
  EXPECT_EQ(f->cachedGlyphCount(), n0 + 1);
  EXPECT_EQ(maxAlphaIn(*f, a), 255);

  // A second request is served from the cache: same rect, no new upload.
  const uint32_t v1 = f->atlasVersion();
  ax::Glyph again = f->glyph(U'A');
  EXPECT_EQ(again.uvMin, a.uvMin);
  EXPECT_EQ(again.uvMax, a.uvMax);
  EXPECT_EQ(f->atlasVersion(), v1);

  // A different glyph gets a rect of its own.
  ax::Glyph b = f->glyph(U'B');
  EXPECT_TRUE(b.uvMin.x >= a.uvMax.x || b.uvMin.y >= a.uvMax.y);
  EXPECT_GT(f->atlasVersion(), v1);

  // Blanks advance the pen but take no room.
  ax::Glyph space = f->glyph(U' ');
  EXPECT_GT(space.advance, 0);
  EXPECT_EQ(space.size.x, 0);

  // The atlas holds coverage only: read as a picture, it is white with the coverage in alpha.
  EXPECT_EQ(f->atlas().format(), ax::TextureFormat::Coverage8);
  ax::Image picture = f->atlas().image();
  PixelRect r = pixelsOf(a);
  ax::Color inA = picture.pixel((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
  EXPECT_EQ(inA.r, 1.0f);
  EXPECT_EQ(inA.b, 1.0f);
}

TEST(TextFont, UnmappedCodePointsShowTheNotdefBox) {
  auto f = axtest::font(32);
  ASSERT_TRUE(f);
  // Two private-use code points, the first value past Unicode's last (0x10FFFF), and all bits set.
  for (char32_t cp : {char32_t(0x10FFFD), char32_t(0xE123), char32_t(0x110000), char32_t(0xFFFFFFFF)}) {
    EXPECT_FALSE(f->hasGlyph(cp)) << std::hex << static_cast<uint32_t>(cp);
    ax::Glyph g = f->glyph(cp);
    EXPECT_TRUE(g.missing);
    EXPECT_GT(g.size.x, 0) << ".notdef draws a visible box";
    EXPECT_GT(g.advance, 0);
  }
  // Unmapped code points share one box in the atlas instead of each using up room.
  EXPECT_EQ(f->glyph(0x10FFFD).uvMin, f->glyph(0xE123).uvMin);
  EXPECT_TRUE(f->hasGlyph(0xFFFD));
  EXPECT_FALSE(f->glyph(0xFFFD).missing);
}

// The atlas starts small and doubles as glyphs need room; a glyph drawn before a growth keeps its
// rect and its pixels, so a layout made earlier still draws it.
TEST(TextFont, TheAtlasGrowsAsGlyphsNeedRoomAndKeepsWhatItHolds) {
  auto f = ax::Font::fromFile(axtest::kRegularFont, 48);
  ASSERT_TRUE(f);
  const int w0 = f->atlasWidth(), h0 = f->atlasHeight();
  EXPECT_LE(size_t(w0) * size_t(h0), 1024u * 512u) << "a fresh font's atlas is small";
  const ax::Glyph a = f->glyph(U'A');
  PixelRect r = pixelsOf(a);
  std::vector<uint8_t> before;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) before.push_back(f->atlasPixels()[size_t(y) * f->atlasWidth() + x]);
  const uint64_t id = f->atlas().id();
  for (char32_t c = 0x21; c < 0x250; ++c) f->glyph(c);
  EXPECT_GT(size_t(f->atlasWidth()) * size_t(f->atlasHeight()), size_t(w0) * size_t(h0)) << "it grew";
  EXPECT_EQ(f->atlas().id(), id) << "the same texture, grown";
  EXPECT_EQ(f->atlas().coordinateWidth(), ax::Font::kAtlasCoordinates);
  const ax::Glyph again = f->glyph(U'A');
  EXPECT_EQ(again.uvMin, a.uvMin);
  EXPECT_EQ(again.uvMax, a.uvMax);
  std::vector<uint8_t> after;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) after.push_back(f->atlasPixels()[size_t(y) * f->atlasWidth() + x]);
  EXPECT_TRUE(before == after) << "its pixels stayed where they were";
  EXPECT_EQ(maxAlphaIn(*f, again), 255);
}

TEST(TextFont, AFullAtlasFallsBackToBoxesWithOneWarning) {
  auto f = ax::Font::fromFile(axtest::kRegularFont, 160);
  ASSERT_TRUE(f);
  ax::LogCapture capture;
  int drawn = 0;
  char32_t cp = 0x21;
  for (; cp < 0x3000 && capture.count(ax::LogLevel::Warning) == 0; ++cp) {
    if (f->hasGlyph(cp) && !f->glyph(cp).missing) ++drawn;
  }
  ASSERT_EQ(capture.count(ax::LogLevel::Warning), 1u) << "atlas never filled";
  EXPECT_GT(drawn, 100);
  // Past that point new glyphs are boxes (blanks need no room), old ones still work,
  // and nothing else is logged.
  for (char32_t more = cp; more < cp + 200; ++more) {
    ax::Glyph g = f->glyph(more);
    EXPECT_TRUE(g.missing || g.size.x == 0) << static_cast<uint32_t>(more);
  }
  EXPECT_FALSE(f->glyph(U'!').missing);
  EXPECT_EQ(capture.count(ax::LogLevel::Warning), 1u);
}

TEST(TextFont, BoldGlyphsAreHeavier) {
  auto f = ax::Font::fromFile(axtest::kRegularFont, 32);
  ASSERT_TRUE(f);
  ax::Glyph regular = f->glyph(U'n');
  // With no bold face set, the bold form is made from the regular one and keeps its own atlas
  // rect.
  ax::Glyph emboldened = f->glyph(U'n', true);
  EXPECT_GT(emboldened.advance, regular.advance);
  EXPECT_NE(emboldened.uvMin, regular.uvMin);

  ax::LogCapture capture;
  EXPECT_FALSE(f->setBoldFace({1, 2, 3}));
  EXPECT_EQ(capture.count(ax::LogLevel::Warning), 1u);
  EXPECT_FALSE(f->hasBoldFace());

  ASSERT_TRUE(f->setBoldFace(fileBytes(axtest::kBoldFont)));
  EXPECT_TRUE(f->hasBoldFace());
  auto boldFont = ax::Font::fromFile(axtest::kBoldFont, 32);
  ASSERT_TRUE(boldFont);
  // The made-up bold 'n' was already cached above, so this fails if setBoldFace leaves old bold
  // glyphs in use.
  ax::Glyph fromFace = f->glyph(U'n', true);
  EXPECT_FLOAT_EQ(fromFace.advance, boldFont->glyph(U'n').advance);
  EXPECT_EQ(fromFace.size, boldFont->glyph(U'n').size);
}

}  // namespace

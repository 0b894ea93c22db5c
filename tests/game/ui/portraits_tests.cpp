// The portraits of the shop's skins and the collection's houses: the checked-in atlas is what
// tools/portraitgen draws from the models, every portrait is there, and each reads apart from
// the others in its cell.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/ui/sprite_atlas.h"
#include "tests/support/platform_needs.h"
#include "tests/support/read_text.h"

namespace fs = std::filesystem;

namespace {

const fs::path kStored = fs::path(AX_ASSETS_DIR) / "Textures";

TEST(Portraits, TheCheckedInAtlasIsWhatTheGeneratorDrawsFromTheModels) {
  AX_NEEDS(axtest::Need::Generators);
  const fs::path tool = fs::path(AX_BINARY_DIR) / "tools" / "portraitgen";
  ASSERT_TRUE(fs::exists(tool)) << "build the portraitgen tool first: " << tool;
  fs::path dir = fs::temp_directory_path() / ("ax_portraitgen_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::string cmd = "'" + tool.string() + "' '" + AX_ASSETS_DIR + "' '" + dir.string() + "' > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(axtest::readText(dir / "Portraits.json"), axtest::readText(kStored / "Portraits.json"))
      << "regenerate with: portraitgen assets assets/Textures";
  auto fresh = ax::readPng((dir / "Portraits.png").string());
  auto kept = ax::readPng((kStored / "Portraits.png").string());
  ASSERT_TRUE(fresh && kept);
  EXPECT_EQ(fresh->width, kept->width);
  EXPECT_EQ(fresh->height, kept->height);
  EXPECT_TRUE(fresh->rgba == kept->rgba) << "regenerate with: portraitgen assets assets/Textures";
  fs::remove_all(dir);
}

// One sprite's pixels, straight from the atlas picture.
struct Cut {
  int w = 0, h = 0;
  std::vector<ax::Color> px;
  float alpha(int x, int y) const { return px[size_t(y) * w + x].a; }
  float coverage() const {
    float n = 0;
    for (const ax::Color& c : px) n += c.a > 0.5f;
    return n / float(px.size());
  }
};

class PortraitAtlas : public ::testing::Test {
 protected:
  void SetUp() override {
    auto img = ax::readPng((kStored / "Portraits.png").string());
    ASSERT_TRUE(img.has_value());
    image = *img;
    std::string why;
    atlas = ax::SpriteAtlas::fromJson(axtest::readText(kStored / "Portraits.json"),
                                      std::make_shared<ax::Texture>(image.width, image.height, image.rgba), why);
    ASSERT_TRUE(atlas) << why;
  }
  Cut cut(const std::string& name) {
    Cut c;
    int i = atlas->indexOf(name);
    EXPECT_GE(i, 0) << name;
    if (i < 0) return c;
    const auto& e = atlas->entries()[size_t(i)];
    c.w = e.width;
    c.h = e.height;
    for (int y = 0; y < e.height; ++y)
      for (int x = 0; x < e.width; ++x) c.px.push_back(image.pixel(e.x + x, e.y + y));
    return c;
  }
  // The share of pixels where two pictures of one size differ clearly (cover or colour).
  static float difference(const Cut& a, const Cut& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.px.size(); ++i) {
      const ax::Color &p = a.px[i], &q = b.px[i];
      bool pa = p.a > 0.5f, qa = q.a > 0.5f;
      n += pa != qa || (pa && std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.25f);
    }
    return float(n) / float(a.px.size());
  }
  ax::Image image;
  std::shared_ptr<ax::SpriteAtlas> atlas;
};

TEST_F(PortraitAtlas, SixSkinsAndEightHousesEachWithItsSilhouetteAndNoTwoAlike) {
  std::vector<Cut> skins, houses, shadows;
  for (int k = 0; k < 6; ++k) skins.push_back(cut("skin_" + std::to_string(k)));
  for (int k = 0; k < 8; ++k) {
    houses.push_back(cut("house_" + std::to_string(k)));
    shadows.push_back(cut("house_" + std::to_string(k) + "_silhouette"));
  }
  for (const auto& group : {skins, houses, shadows})
    for (size_t i = 0; i < group.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(group[i].w, group[i].h);
      EXPECT_GT(group[i].coverage(), 0.08f) << "a figure that fills its cell";
      EXPECT_LT(group[i].coverage(), 0.85f) << "with room round it";
      EXPECT_EQ(group[i].alpha(0, 0), 0.0f) << "a clear corner";
      for (size_t j = 0; j < i; ++j) EXPECT_GT(difference(group[i], group[j]), 0.03f) << "alike: " << j << ", " << i;
    }
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(shadows[size_t(k)].w, houses[size_t(k)].w);
    // The silhouette is one dark colour, inside the house's picture (the lawn left out), so one
    // laid over the other lines up.
    size_t inside = 0, dark = 0, covered = 0;
    for (size_t i = 0; i < houses[size_t(k)].px.size(); ++i) {
      const ax::Color& s = shadows[size_t(k)].px[i];
      if (s.a < 0.9f) continue;
      ++covered;
      inside += houses[size_t(k)].px[i].a > 0.9f;
      dark += s.r + s.g + s.b < 1.0f;
    }
    ASSERT_GT(covered, 0u);
    EXPECT_EQ(inside, covered);
    EXPECT_EQ(dark, covered);
    EXPECT_LT(shadows[size_t(k)].coverage(), houses[size_t(k)].coverage()) << "no lawn";
  }
}

}  // namespace

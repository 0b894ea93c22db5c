// The portraits of the shop's skins and the collection's houses: the checked-in atlases are what
// tools/portraitgen draws from the models, every portrait is there at the size its screen draws
// it, and each reads apart from the others in its cell; each house's silhouette (one byte of
// coverage a pixel) lines up with its picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/ui/sprite_atlas.h"
#include "tests/support/platform_needs.h"
#include "tests/support/read_text.h"

namespace fs = std::filesystem;

namespace {

// Both tests read the checked-in picture and its JSON from here; the generator writes to a scratch
// folder instead.
const fs::path kStored = fs::path(AX_ASSETS_DIR) / "Textures";

// What the generator writes, relative to the Textures folder.
std::set<std::string> generatedFiles(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir).string());
  return out;
}

TEST(Portraits, TheCheckedInAtlasesAreWhatTheGeneratorDrawsFromTheModels) {
  AX_NEEDS(axtest::Need::Generators);
  const fs::path tool = fs::path(AX_BINARY_DIR) / "tools" / "portraitgen";
  ASSERT_TRUE(fs::exists(tool)) << "build the portraitgen tool first: " << tool;
  fs::path dir = fs::temp_directory_path() / ("ax_portraitgen_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::string cmd = "'" + tool.string() + "' '" + AX_ASSETS_DIR + "' '" + dir.string() + "' > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::set<std::string> files = generatedFiles(dir);
  EXPECT_EQ(files.size(), 2u * (2 + 2 * 8)) << "two atlases for the cells, two for each house";
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(fs::exists(kStored / f)) << "regenerate with: portraitgen assets assets/Textures";
    if (f.ends_with(".json")) {
      EXPECT_EQ(axtest::readText(dir / f), axtest::readText(kStored / f))
          << "regenerate with: portraitgen assets assets/Textures";
      continue;
    }
    auto fresh = ax::readPng((dir / f).string());
    auto kept = ax::readPng((kStored / f).string());
    ASSERT_TRUE(fresh && kept);
    EXPECT_EQ(fresh->width, kept->width);
    EXPECT_EQ(fresh->height, kept->height);
    EXPECT_TRUE(fresh->rgba == kept->rgba) << "regenerate with: portraitgen assets assets/Textures";
  }
  // Nothing left over from an earlier layout.
  for (const auto& e : fs::recursive_directory_iterator(kStored / "Houses"))
    EXPECT_TRUE(files.count(fs::relative(e.path(), kStored).string())) << e.path() << " is not the generator's";
  fs::remove_all(dir);
}

// One sprite's pixels, straight from the atlas picture.
struct Cut {
  int w = 0, h = 0;
  std::vector<ax::Color> px;
  // Pixels lie row by row from the top-left entry: with w = 4, (1, 2) is index 9.
  float alpha(int x, int y) const { return px[size_t(y) * w + x].a; }
  float coverage() const {
    float n = 0;
    for (const ax::Color& c : px) n += c.a > 0.5f;
    return n / float(px.size());
  }
};

// An atlas and its picture as stored; a coverage atlas's grey level is the coverage.
struct Stored {
  ax::Image image;
  std::shared_ptr<ax::SpriteAtlas> atlas;
  bool coverage = false;
};

Stored load(const std::string& name) {
  Stored s;
  auto img = ax::readPng((kStored / (name + ".png")).string());
  EXPECT_TRUE(img.has_value()) << name;
  if (!img) return s;
  s.image = *img;
  const std::string json = axtest::readText(kStored / (name + ".json"));
  s.coverage = json.find("\"format\": \"coverage\"") != std::string::npos;
  std::string why;
  s.atlas =
      ax::SpriteAtlas::fromJson(json, std::make_shared<ax::Texture>(s.image.width, s.image.height, s.image.rgba), why);
  EXPECT_TRUE(s.atlas) << name << ": " << why;
  return s;
}

// One sprite's pixels (a coverage picture's as its tint over them, alpha its grey level).
Cut cut(const Stored& s, const std::string& name) {
  Cut c;
  int i = s.atlas ? s.atlas->indexOf(name) : -1;
  EXPECT_GE(i, 0) << name;
  if (i < 0) return c;
  const auto& e = s.atlas->entries()[size_t(i)];
  c.w = e.width;
  c.h = e.height;
  for (int y = 0; y < e.height; ++y)
    for (int x = 0; x < e.width; ++x) {
      ax::Color p = s.image.pixel(e.x + x, e.y + y);
      c.px.push_back(s.coverage ? ax::Color(0.17f, 0.2f, 0.27f, p.r) : p);
    }
  return c;
}

// The share of pixels where two pictures of one size differ clearly (cover or colour).
float difference(const Cut& a, const Cut& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.px.size(); ++i) {
    const ax::Color &p = a.px[i], &q = b.px[i];
    bool pa = p.a > 0.5f, qa = q.a > 0.5f;
    n += pa != qa || (pa && std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.25f);
  }
  return float(n) / float(a.px.size());
}

// The silhouette lies inside the house's picture (the lawn left out), so one laid over the other
// lines up.
void ExpectLinesUp(const Cut& house, const Cut& shadow) {
  ASSERT_EQ(shadow.w, house.w);
  ASSERT_EQ(shadow.h, house.h);
  size_t inside = 0, covered = 0;
  for (size_t i = 0; i < house.px.size(); ++i) {
    if (shadow.px[i].a < 0.9f) continue;
    ++covered;
    inside += house.px[i].a > 0.9f;
  }
  ASSERT_GT(covered, 0u);
  EXPECT_EQ(inside, covered);
  EXPECT_LT(shadow.coverage(), house.coverage()) << "no lawn";
}

TEST(PortraitAtlas, SixSkinsAndEightHousesEachWithItsSilhouetteAndNoTwoAlike) {
  const Stored cells = load("Portraits"), masks = load("PortraitMasks");
  ASSERT_FALSE(cells.coverage);
  ASSERT_TRUE(masks.coverage);
  std::vector<Cut> skins, houses, shadows;
  for (int k = 0; k < 6; ++k) skins.push_back(cut(cells, "skin_" + std::to_string(k)));
  for (int k = 0; k < 8; ++k) {
    houses.push_back(cut(cells, "house_" + std::to_string(k)));
    shadows.push_back(cut(masks, "house_" + std::to_string(k)));
  }
  // At about the size the shop's cells (236 units at the 1080-wide reference) and the
  // collection's (182) draw them: neither blurred up nor kept larger than shown.
  EXPECT_GE(skins[0].w, 236);
  EXPECT_LE(skins[0].w, 256);
  EXPECT_GE(houses[0].w, 182);
  EXPECT_LE(houses[0].w, 200);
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
    ExpectLinesUp(houses[size_t(k)], shadows[size_t(k)]);
  }
}

// The progress screen's house (600 units wide) from a picture of its own at that size, the same
// framing as its cell's, with its silhouette.
TEST(PortraitAtlas, EachHouseHasAPictureAndASilhouetteForTheProgressScreen) {
  const Stored cells = load("Portraits");
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const std::string name = "Houses/House" + std::to_string(k);
    const Stored picture = load(name), mask = load(name + "Mask");
    ASSERT_TRUE(picture.atlas && mask.atlas);
    EXPECT_FALSE(picture.coverage);
    EXPECT_TRUE(mask.coverage);
    ASSERT_EQ(picture.atlas->entries().size(), 1u) << "one house a file";
    const Cut big = cut(picture, "picture"), shadow = cut(mask, "silhouette");
    EXPECT_EQ(big.w, 600);
    ExpectLinesUp(big, shadow);
    // Shrunk to the cell's size it covers what the cell's picture covers.
    const Cut small = cut(cells, "house_" + std::to_string(k));
    EXPECT_NEAR(big.coverage(), small.coverage(), 0.02f);
  }
}

}  // namespace

// The interface atlas: the checked-in picture is what tools/uigen paints, and it holds
// every sprite the screens use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/render/image.h"
#include "engine/ui/sprite_atlas.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/platform_needs.h"
#include "tests/support/read_text.h"

namespace ax {
namespace {

TEST(UiAtlas, TheCheckedInAtlasMatchesTheGenerator) {
  AX_NEEDS(axtest::Need::Generators);
  const std::filesystem::path tool = std::filesystem::path(AX_BINARY_DIR) / "tools" / "uigen";
  ASSERT_TRUE(std::filesystem::exists(tool)) << "build the uigen tool first: " << tool;
  // The process id keeps test processes that run at the same time out of each other's directories.
  // The next line clears anything left under a reused id.
  auto dir = std::filesystem::temp_directory_path() / ("ax_uigen_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // The single quotes keep paths with spaces whole in the shell. The check is fatal because a
  // failed tool leaves nothing to compare.
  ASSERT_EQ(std::system(("'" + tool.string() + "' '" + dir.string() + "' > /dev/null").c_str()), 0);
  const std::filesystem::path stored = std::filesystem::path(AX_ASSETS_DIR) / "Textures";
  EXPECT_EQ(axtest::readText(dir / "UI.json"), axtest::readText(stored / "UI.json"))
      << "regenerate with: uigen assets/Textures";
  // Pixels, not PNG bytes: the compressed stream may differ between zlib builds.
  auto fresh = readPng((dir / "UI.png").string());
  auto kept = readPng((stored / "UI.png").string());
  // Both pictures must have loaded before they are dereferenced below.
  ASSERT_TRUE(fresh && kept);
  // Size is compared as well as pixels, since differently shaped pictures can hold equally many
  // bytes: 2x8 and 4x4 both have 16 pixels.
  EXPECT_EQ(fresh->width, kept->width);
  EXPECT_EQ(fresh->height, kept->height);
  EXPECT_TRUE(fresh->rgba == kept->rgba) << "regenerate with: uigen assets/Textures";
  std::filesystem::remove_all(dir);
}

TEST(UiAtlas, ItHoldsTheScreensSpritesWithSoundBordersAndSoftEdges) {
  World world;
  axtest::UiAssets assets;
  auto atlas = AssetStore::load<SpriteAtlas>("Textures/UI");
  ASSERT_TRUE(atlas);
  for (const char* name :
       {"button_green", "button_yellow", "button_orange", "button_red", "button_teal",   "button_slate",
        "button_white", "panel",         "panel_slate",   "cell",       "cell_selected", "cell_locked",
        "bar_back",     "bar_fill",      "toggle_off",    "toggle_on",  "toggle_knob",   "dot",
        "circle",       "round",         "glow",          "coin",       "wood",          "lock",
        "check",        "play",          "gear",          "shop",       "house",         "sound_on",
        "sound_off",    "vibrate_on",    "vibrate_off",   "video",      "arrow_left",    "arrow_right",
        "close",        "pause",         "star",          "hand",       "axe",           "flag",
        "swipe",        "music",         "round_red",     "round_teal", "ribbon",        "progress_fill"}) {
    int i = atlas->indexOf(name);
    // A missing name gives a negative index, which would turn into a huge one in the size_t cast
    // below, so the test stops here.
    ASSERT_GE(i, 0) << name;
    const auto& e = atlas->entries()[size_t(i)];
    const Image& img = atlas->texture()->image();
    // Every sprite paints something, and anti-aliasing leaves partly covered pixels on its edges.
    int opaque = 0, partial = 0;
    // Walks the sprite's own rectangle in the atlas, with the right and bottom edges excluded.
    for (int y = e.y; y < e.y + e.height; ++y)
      for (int x = e.x; x < e.x + e.width; ++x) {
        float a = img.pixel(x, y).a;
        // Each comparison adds 0 or 1. A pixel with alpha 1 counts as opaque, one with 0.5 as
        // partial, and one with 0.01 as neither.
        opaque += a > 0.99f;
        partial += a > 0.02f && a < 0.98f;
      }
    // More than a twentieth of the rectangle must be solid: a 120x120 sprite needs over 720 opaque
    // pixels of its 14400.
    EXPECT_GT(opaque, e.width * e.height / 20) << name;
    EXPECT_GT(partial, 20) << name << " has hard edges";
    // Searching from position 0 makes this a prefix test, so the size and border rules apply to
    // the button_ sprites alone.
    if (std::string(name).rfind("button_", 0) == 0) {
      EXPECT_GE(e.height, 120) << name << ": a button a thumb can hit";
      EXPECT_GT(e.bottom, e.top) << name << ": the pressable lip sits in the bottom border";
    }
  }
}

}  // namespace
}  // namespace ax

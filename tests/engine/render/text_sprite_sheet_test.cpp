// The sprite sheet behind <sprite=N>, and the game's generated icon sheet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/render/image.h"
#include "tests/engine/render/text_fixture.h"
#include "tests/support/platform_needs.h"
#include "tests/support/read_text.h"

namespace {

// The sidecar is loaded as a sheet by one test and compared as plain text with fresh generator
// output by another.
const std::string kSheetJson = std::string(AX_ASSETS_DIR) + "/Textures/Sprites.json";
const std::string kSheetPng = std::string(AX_ASSETS_DIR) + "/Textures/Sprites.png";

// Four columns of 32 pixels and two rows of 16 give a 128 by 32 image and a cell aspect of 2. An
// index splits into column and row by the column count: 6 is column 2 of row 1, so its corner is
// (2/4, 1/2) and the far corner lies one cell further.
TEST(TextSpriteSheet, CellsAreAddressedRowByRow) {
  auto sheet = ax::SpriteSheet::create({4, 2, 32, 16});
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->count(), 8);
  EXPECT_EQ(sheet->imageWidth(), 128);
  EXPECT_EQ(sheet->imageHeight(), 32);
  EXPECT_FLOAT_EQ(sheet->aspect(), 2.0f);
  const struct {
    int index;
    ax::Vec2 uvMin, uvMax;
  } cases[] = {
      {0, {0, 0}, {0.25f, 0.5f}},
      {3, {0.75f, 0}, {1, 0.5f}},
      {4, {0, 0.5f}, {0.25f, 1}},
      {6, {0.5f, 0.5f}, {0.75f, 1}},
  };
  for (const auto& c : cases) {
    ax::SpriteRect r = sheet->rect(c.index);
    EXPECT_EQ(r.uvMin, c.uvMin) << c.index;
    EXPECT_EQ(r.uvMax, c.uvMax) << c.index;
  }
  // The bad indices are one below the range, the first one past the end and one far beyond it.
  // Each yields a rectangle whose far corner is zero instead of a neighbouring cell.
  for (int bad : {-1, 8, 1000}) {
    EXPECT_FALSE(sheet->contains(bad));
    EXPECT_EQ(sheet->rect(bad).uvMax, ax::Vec2(0, 0));
  }
}

TEST(TextSpriteSheet, RejectsBadGridsAndPixels) {
  // Each grid breaks one field in turn: no columns, no rows, no cell width, a negative cell
  // height, and a column count that would make the image 800000 pixels wide.
  const ax::SpriteSheet::Grid bad[] = {{0, 4, 8, 8}, {4, 0, 8, 8}, {4, 4, 0, 8}, {4, 4, 8, -1}, {100000, 1, 8, 8}};
  for (const auto& g : bad) {
    // A fresh capture for each grid keeps the count of one warning per refusal exact.
    ax::LogCapture capture;
    EXPECT_EQ(ax::SpriteSheet::create(g), nullptr);
    EXPECT_EQ(capture.count(ax::LogLevel::Warning), 1u);
  }
  ax::LogCapture capture;
  // Two by two cells of 4 by 4 pixels make an 8 by 8 image, and at four bytes a pixel that is 256
  // bytes. Ten bytes are refused with the needed size in the message.
  EXPECT_EQ(ax::SpriteSheet::create({2, 2, 4, 4}, std::vector<uint8_t>(10)), nullptr);
  EXPECT_TRUE(capture.contains(ax::LogLevel::Warning, "needs 256"));
  EXPECT_NE(ax::SpriteSheet::create({2, 2, 4, 4}, std::vector<uint8_t>(256)), nullptr);
}

TEST(TextSpriteSheet, ReadsItsSidecar) {
  // A name belongs to the cell at its place in the array. The empty string and the number 3 leave
  // cells 1 and 2 unnamed but still take up their places, so "lock" stays at 3.
  auto sheet = ax::SpriteSheet::fromJson(
      R"({"image":"x.png","columns":4,"rows":4,"cellWidth":8,"cellHeight":8,"names":["heart","",3,"lock"]})");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->count(), 16);
  EXPECT_EQ(sheet->indexOf("heart"), 0);
  EXPECT_EQ(sheet->indexOf("lock"), 3);
  // Looking up an empty name finds nothing, although cell 1 was given one.
  EXPECT_EQ(sheet->indexOf(""), -1);
  EXPECT_EQ(sheet->indexOf("coin"), -1);
  EXPECT_EQ(sheet->name(2), "");
  EXPECT_EQ(sheet->name(99), "");
  // What it writes it reads back.
  auto again = ax::SpriteSheet::fromJson(sheet->toJson("x.png"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->toJson("x.png"), sheet->toJson("x.png"));

  // After the texts that hold no JSON object come a missing cell height, a number written as a
  // string, a fraction, a negative and a zero. None is rounded or replaced by a default.
  const char* broken[] = {
      "",
      "not json",
      "[1,2]",
      R"({"columns":4,"rows":4,"cellWidth":8})",
      R"({"columns":"4","rows":4,"cellWidth":8,"cellHeight":8})",
      R"({"columns":4.5,"rows":4,"cellWidth":8,"cellHeight":8})",
      R"({"columns":-4,"rows":4,"cellWidth":8,"cellHeight":8})",
      R"({"columns":0,"rows":4,"cellWidth":8,"cellHeight":8})",
  };
  for (const char* text : broken) {
    ax::LogCapture c;
    EXPECT_EQ(ax::SpriteSheet::fromJson(text), nullptr) << text;
    EXPECT_EQ(c.count(ax::LogLevel::Warning), 1u) << text;
  }
}

TEST(TextSpriteSheet, LoadFailsCleanly) {
  // The process id keeps test runs going on at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("ax_text_sheet_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of its statement, so the file is complete before load
  // reads it.
  std::ofstream(dir / "NoImage.json") << R"({"columns":4,"rows":4,"cellWidth":8,"cellHeight":8})";
  std::ofstream(dir / "Missing.json") << R"({"image":"gone.png","columns":4,"rows":4,"cellWidth":8,"cellHeight":8})";
  // This grid needs a 32 by 32 image, while small.png is written as 8 by 8. Absent.json in the
  // list below is never written at all.
  std::ofstream(dir / "WrongSize.json") << R"({"image":"small.png","columns":4,"rows":4,"cellWidth":8,"cellHeight":8})";
  ASSERT_TRUE(ax::writePng((dir / "small.png").string(), 8, 8, std::vector<uint8_t>(8 * 8 * 4, 255)));
  for (const char* name : {"NoImage.json", "Missing.json", "WrongSize.json", "Absent.json"}) {
    ax::LogCapture capture;
    EXPECT_EQ(ax::SpriteSheet::load((dir / name).string()), nullptr) << name;
    EXPECT_GE(capture.count(ax::LogLevel::Warning) + capture.count(ax::LogLevel::Error), 1u) << name;
  }
  std::filesystem::remove_all(dir);
}

TEST(TextSpriteSheet, GameSheetHasTheWoodAndCoinIcons) {
  auto sheet = ax::SpriteSheet::load(kSheetJson);
  ASSERT_TRUE(sheet);
  ASSERT_GE(sheet->count(), 15);
  // Text picks an icon by number, so moving wood or coin to another cell would change what
  // existing text shows.
  EXPECT_EQ(sheet->indexOf("wood"), 12);
  EXPECT_EQ(sheet->indexOf("coin"), 14);
  // The sampler below indexes this buffer directly, so a wrong size has to end the test here.
  ASSERT_EQ(sheet->pixels().size(), static_cast<size_t>(sheet->imageWidth()) * sheet->imageHeight() * 4);

  // Reads the RGBA pixel at a fraction of a cell, from its top left corner. In a 128 pixel wide
  // sheet of four columns, half way across column 2 is (0.5 + 0.25 * 0.5) * 128 = pixel 80.
  // Fractions must stay below 1, or the sample falls into the next cell.
  auto at = [&](int index, float fx, float fy) {
    ax::SpriteRect r = sheet->rect(index);
    int x = static_cast<int>((r.uvMin.x + (r.uvMax.x - r.uvMin.x) * fx) * sheet->imageWidth());
    int y = static_cast<int>((r.uvMin.y + (r.uvMax.y - r.uvMin.y) * fy) * sheet->imageHeight());
    const uint8_t* p = sheet->pixels().data() + (static_cast<size_t>(y) * sheet->imageWidth() + x) * 4;
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  // Coin: an opaque gold face in the middle, a darker rim near the edge, clear corners.
  auto face = at(14, 0.3f, 0.5f);
  EXPECT_EQ(face[3], 255);
  EXPECT_GT(face[0], 200);
  EXPECT_GT(face[0], face[1]);
  // The wide gap between green and blue is what separates gold from a pale grey.
  EXPECT_GT(face[1], face[2] + 60);
  auto rim = at(14, 0.5f, 0.04f);
  EXPECT_EQ(rim[3], 255);
  EXPECT_LT(rim[0] + rim[1], face[0] + face[1]);
  EXPECT_EQ(at(14, 0.02f, 0.02f)[3], 0);
  // Wood: an opaque brown plank across the middle, clear corners.
  auto plank = at(12, 0.3f, 0.5f);
  EXPECT_EQ(plank[3], 255);
  EXPECT_GT(plank[0], plank[1]);
  EXPECT_GT(plank[1], plank[2]);
  EXPECT_LT(plank[0], 230);
  EXPECT_EQ(at(12, 0.02f, 0.02f)[3], 0);
  EXPECT_EQ(at(12, 0.98f, 0.98f)[3], 0);
  // Grain: the plank's middle is not one flat colour.
  int darkest = 255, lightest = 0;
  // Walks down the middle fifth of the cell at a fixed column and keeps the extremes of red; a
  // plank of one colour would leave them equal.
  for (float fy = 0.4f; fy <= 0.6f; fy += 0.01f) {
    auto p = at(12, 0.45f, fy);
    darkest = std::min(darkest, p[0]);
    lightest = std::max(lightest, p[0]);
  }
  EXPECT_GT(lightest - darkest, 30);
}

// The checked-in sheet is exactly what the generator paints today.
TEST(TextSpriteSheet, CheckedInSheetMatchesTheGenerator) {
  AX_NEEDS(axtest::Need::Generators);
  const std::filesystem::path tool = std::filesystem::path(AX_BINARY_DIR) / "tools" / "spritegen";
  ASSERT_TRUE(std::filesystem::exists(tool)) << "build the spritegen tool first: " << tool;
  auto dir = std::filesystem::temp_directory_path() / ("ax_spritegen_" + std::to_string(::getpid()));
  // Leftovers under a reused process id would otherwise pass for new output. The directory is not
  // made again here, so that is left to the generator.
  std::filesystem::remove_all(dir);
  // The quotes keep a path with spaces in one argument, and only standard output is dropped, so
  // error messages still show.
  std::string cmd = "'" + tool.string() + "' '" + dir.string() + "' > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  EXPECT_EQ(axtest::readText(dir / "Sprites.json"), axtest::readText(kSheetJson))
      << "regenerate with: spritegen assets/Textures";
  // Pixels, not PNG bytes: the compressed stream may differ between zlib builds.
  auto fresh = ax::readPng((dir / "Sprites.png").string());
  auto stored = ax::readPng(kSheetPng);
  ASSERT_TRUE(fresh && stored);
  EXPECT_EQ(fresh->width, stored->width);
  EXPECT_EQ(fresh->height, stored->height);
  // Comparing inside EXPECT_TRUE makes a failure print the hint rather than pixel values.
  EXPECT_TRUE(fresh->rgba == stored->rgba) << "regenerate with: spritegen assets/Textures";
  std::filesystem::remove_all(dir);
}

}  // namespace

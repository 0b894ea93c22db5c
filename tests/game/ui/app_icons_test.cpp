// The home-screen icons of the browser build: the checked-in pictures are what tools/icongen
// draws from the runner's portrait, the web app manifest names each at its real size, the
// launcher icons leave their corners clear, and the maskable one keeps the runner inside the
// circle every launcher's mask leaves whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/render/image.h"
#include "tests/support/platform_needs.h"
#include "tests/support/read_text.h"

namespace fs = std::filesystem;

namespace {

const fs::path kWeb = fs::path(AX_SOURCE_DIR) / "web";
const char* const kIcons[] = {"icon-192.png", "icon-512.png", "icon-maskable-512.png"};

TEST(AppIcons, TheCheckedInIconsAreWhatTheGeneratorDrawsFromThePortrait) {
  AX_NEEDS(axtest::Need::Generators);
  const fs::path tool = fs::path(AX_BINARY_DIR) / "tools" / "icongen";
  ASSERT_TRUE(fs::exists(tool)) << "build the icongen tool first: " << tool;
  fs::path dir = fs::temp_directory_path() / ("ax_icongen_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::string cmd = "'" + tool.string() + "' '" + AX_ASSETS_DIR + "' '" + dir.string() + "' > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const char* name : kIcons) {
    SCOPED_TRACE(name);
    auto fresh = ax::readPng((dir / name).string());
    auto kept = ax::readPng((kWeb / "icons" / name).string());
    ASSERT_TRUE(fresh && kept) << "regenerate with: icongen assets web/icons";
    EXPECT_EQ(fresh->width, kept->width);
    EXPECT_EQ(fresh->height, kept->height);
    EXPECT_TRUE(fresh->rgba == kept->rgba) << "regenerate with: icongen assets web/icons";
  }
  // Nothing in the folder that the generator no longer draws.
  for (const auto& e : fs::directory_iterator(kWeb / "icons"))
    EXPECT_TRUE(fs::exists(dir / e.path().filename())) << e.path() << " is not the generator's";
  fs::remove_all(dir);
}

TEST(AppIcons, TheManifestNamesEveryIconAtItsOwnSize) {
  auto manifest = nlohmann::json::parse(axtest::readText(kWeb / "manifest.webmanifest"), nullptr, false);
  ASSERT_FALSE(manifest.is_discarded()) << "the manifest is not JSON";
  EXPECT_EQ(manifest.value("name", ""), "Axeway");
  EXPECT_EQ(manifest.value("display", ""), "standalone");
  EXPECT_EQ(manifest.value("orientation", ""), "portrait");
  bool any192 = false, any512 = false, maskable = false;
  for (const auto& icon : manifest["icons"]) {
    const std::string src = icon.value("src", "");
    SCOPED_TRACE(src);
    auto image = ax::readPng((kWeb / src).string());
    ASSERT_TRUE(image) << "the manifest names a picture that is not there";
    const std::string size = std::to_string(image->width) + "x" + std::to_string(image->height);
    EXPECT_EQ(icon.value("sizes", ""), size);
    const std::string purpose = icon.value("purpose", "any");
    any192 |= purpose == "any" && size == "192x192";
    any512 |= purpose == "any" && size == "512x512";
    maskable |= purpose == "maskable" && image->width >= 512;
  }
  // What phones' browsers ask for before they offer to install the page.
  EXPECT_TRUE(any192 && any512 && maskable);
}

// The colour at (x, y) as bytes.
struct Px {
  int r, g, b, a;
};
Px at(const ax::Image& im, int x, int y) {
  const uint8_t* p = &im.rgba[(size_t(y) * im.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(AppIcons, LauncherIconsHaveClearCornersAndAnOpaqueFace) {
  for (const char* name : {"icon-192.png", "icon-512.png"}) {
    SCOPED_TRACE(name);
    auto im = ax::readPng((kWeb / "icons" / name).string());
    ASSERT_TRUE(im);
    const int s = im->width;
    for (auto [x, y] : {std::pair{0, 0}, {s - 1, 0}, {0, s - 1}, {s - 1, s - 1}}) EXPECT_EQ(at(*im, x, y).a, 0);
    for (auto [x, y] : {std::pair{s / 2, 0}, {0, s / 2}, {s / 2, s / 2}, {s / 2, s - 1}})
      EXPECT_EQ(at(*im, x, y).a, 255) << x << "," << y;
  }
}

TEST(AppIcons, TheMaskableIconKeepsTheRunnerInsideTheSafeCircle) {
  auto im = ax::readPng((kWeb / "icons" / "icon-maskable-512.png").string());
  ASSERT_TRUE(im);
  const int s = im->width;
  const float safe = 0.4f * float(s);
  int ink = 0, outside = 0;
  for (int y = 0; y < s; ++y) {
    // Outside the circle only the background shows: a smooth teal fall from top to bottom, the
    // same across a row.
    const Px edge = at(*im, 0, y);
    for (int x = 0; x < s; ++x) {
      const Px p = at(*im, x, y);
      ASSERT_EQ(p.a, 255) << "a maskable icon is full bleed: " << x << "," << y;
      const float d = std::hypot(float(x) + 0.5f - float(s) / 2, float(y) + 0.5f - float(s) / 2);
      const bool differs = std::abs(p.r - edge.r) + std::abs(p.g - edge.g) + std::abs(p.b - edge.b) > 6;
      if (d > safe) {
        ++outside;
        EXPECT_FALSE(differs) << "something drawn outside the safe circle at " << x << "," << y;
        if (differs) return;
      } else if (differs) {
        ++ink;
      }
    }
  }
  EXPECT_GT(outside, 0);
  // The runner himself is there, not just the background.
  EXPECT_GT(ink, int(safe * safe));
}

}  // namespace

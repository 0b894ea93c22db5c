// Draws the home-screen icons of the browser build from the game's own art: the runner in his
// first skin, as the shop's portrait shows him, on the gold and orange of the game's buttons.
// Usage: icongen <assets folder> <output folder>. It writes
//   icon-192.png            the launcher's icon, a rounded square with clear corners
//   icon-512.png            the same at the size the install prompt and the splash screen show
//   icon-maskable-512.png   full bleed, the runner inside the middle 80 % circle that every
//                           launcher's mask leaves whole
// The portrait is read from Textures/Portraits (sprite "skin_0"), cropped to the figure and
// scaled by averaging 4x4 samples a pixel; only + - * / and floor touch the pictures' numbers, so every build draws the
// same bytes and a test can compare them with the checked-in files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/image.h"
#include "tools/common/paint.h"

namespace {

using tools::clamp01;
using tools::over;
using tools::rgb;
using tools::Rgba;

constexpr int kSamples = 4;         // per axis, for the edges and the scaled portrait
const unsigned kTop = 0xFFB233;     // the loading bar's gold
const unsigned kBottom = 0xF06A2A;  // a deeper shade of the shop button's orange: the runner's teal
                                    // shirt stands out on it
const unsigned kHalo = 0xFFFFFF;

struct Portrait {
  ax::Image image;
  int x = 0, y = 0, w = 0, h = 0;
  // Straight-alpha colour at (u, v) from 0 to 1 across the sprite, nearest texel.
  Rgba at(float u, float v) const {
    int px = x + static_cast<int>(std::floor(u * static_cast<float>(w)));
    int py = y + static_cast<int>(std::floor(v * static_cast<float>(h)));
    if (u < 0 || v < 0 || px >= x + w || py >= y + h || px < 0 || py < 0 || px >= image.width || py >= image.height)
      return {};
    const uint8_t* p = &image.rgba[(static_cast<size_t>(py) * image.width + px) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
  }
};

bool readPortrait(const std::filesystem::path& assets, Portrait& out) {
  std::ifstream in(assets / "Textures" / "Portraits.json");
  std::stringstream text;
  text << in.rdbuf();
  auto json = nlohmann::json::parse(text.str(), nullptr, false);
  if (json.is_discarded() || !json.contains("sprites")) {
    std::fprintf(stderr, "icongen: %s is not a sprite atlas\n", (assets / "Textures" / "Portraits.json").c_str());
    return false;
  }
  for (const auto& s : json["sprites"]) {
    if (s.value("name", "") != "skin_0") continue;
    const auto& r = s["rect"];
    out.x = r[0];
    out.y = r[1];
    out.w = r[2];
    out.h = r[3];
  }
  auto image = ax::readPng((assets / "Textures" / "Portraits.png").string());
  if (!image || out.w <= 0 || out.x + out.w > image->width || out.y + out.h > image->height) {
    std::fprintf(stderr, "icongen: the runner's portrait (skin_0) is missing from Textures/Portraits\n");
    return false;
  }
  out.image = std::move(*image);
  // The figure fills only part of its cell: crop to a square round what is drawn.
  int x0 = out.x + out.w, y0 = out.y + out.h, x1 = out.x, y1 = out.y;
  for (int y = out.y; y < out.y + out.h; ++y)
    for (int x = out.x; x < out.x + out.w; ++x)
      if (out.image.rgba[(static_cast<size_t>(y) * out.image.width + x) * 4 + 3] >= 8) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
  if (x1 <= x0 || y1 <= y0) {
    std::fprintf(stderr, "icongen: the runner's portrait is empty\n");
    return false;
  }
  const int side = std::max(x1 - x0, y1 - y0);
  out.x = (x0 + x1 - side) / 2;
  out.y = (y0 + y1 - side) / 2;
  out.w = out.h = side;
  return true;
}

// How much of a pixel sample at (x, y) lies inside a square of side s with corners of radius r.
bool insideRounded(float x, float y, float s, float r) {
  float cx = x < r ? r : (x > s - r ? s - r : x);
  float cy = y < r ? r : (y > s - r ? s - r : y);
  float dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

// One icon: side pixels square; the runner spans `art` of the side in the middle; rounded
// corners unless full bleed.
std::vector<uint8_t> draw(const Portrait& portrait, int side, float art, bool fullBleed) {
  const float s = static_cast<float>(side);
  const float radius = fullBleed ? 0 : s * 0.2f;
  const float artSide = s * art;
  const float artX = (s - artSide) * 0.5f;
  const float artY = (s - artSide) * 0.5f;
  const float haloR = artSide * 0.62f;
  const float haloX = s * 0.5f, haloY = s * 0.5f;
  std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          float fx = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples;
          float fy = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples;
          if (!fullBleed && !insideRounded(fx, fy, s, radius)) continue;
          float t = fy / s;
          Rgba top = rgb(kTop), bottom = rgb(kBottom);
          Rgba c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t, 1};
          // A soft light behind the runner, brightest at his chest.
          float dx = fx - haloX, dy = fy - haloY;
          float d2 = (dx * dx + dy * dy) / (haloR * haloR);
          if (d2 < 1) c = over(rgb(kHalo, 0.35f * (1 - d2)), c);
          c = over(portrait.at((fx - artX) / artSide, (fy - artY) / artSide), c);
          // Premultiplied while averaging, so the clear corners do not darken the edge.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      const float n = kSamples * kSamples;
      uint8_t* p = &rgba[(static_cast<size_t>(y) * side + x) * 4];
      float alpha = a / n;
      auto byte = [](float v) { return static_cast<uint8_t>(std::floor(clamp01(v) * 255.0f + 0.5f)); };
      p[0] = a > 0 ? byte(r / a) : 0;
      p[1] = a > 0 ? byte(g / a) : 0;
      p[2] = a > 0 ? byte(b / a) : 0;
      p[3] = byte(alpha);
    }
  }
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icongen <assets folder> <output folder>\n");
    return 2;
  }
  Portrait portrait;
  if (!readPortrait(argv[1], portrait)) return 1;
  std::filesystem::path out = argv[2];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  struct Icon {
    const char* file;
    int side;
    float art;
    bool fullBleed;
  };
  // The maskable icon's runner stays inside the 80 % circle: 0.56 of the side keeps even his
  // square's corners in it.
  const Icon icons[] = {{"icon-192.png", 192, 0.72f, false},
                        {"icon-512.png", 512, 0.72f, false},
                        {"icon-maskable-512.png", 512, 0.56f, true}};
  for (const Icon& icon : icons) {
    if (!ax::writePng((out / icon.file).string(), icon.side, icon.side,
                      draw(portrait, icon.side, icon.art, icon.fullBleed)))
      return 1;
    std::printf("%s\n", (out / icon.file).c_str());
  }
  return 0;
}

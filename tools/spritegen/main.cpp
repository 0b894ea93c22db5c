// Paints the rich-text icon sheet: assets/Textures/Sprites.png and its sidecar Sprites.json.
// Usage: spritegen <output folder>
//
// Every icon is a function of the cell's own coordinates (x right, y up, -1..1), sampled
// 4x4 times per pixel. Only + - * / sqrt and floor are used, all exactly rounded, so
// the picture comes out bit-identical on every build and the checked-in file can be
// compared against a fresh run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/image.h"
#include "engine/render/sprite_sheet.h"
#include "game/app/GameInit.h"
#include "tools/common/bleed.h"
#include "tools/common/paint.h"

namespace {

constexpr int kColumns = 4;
constexpr int kRows = 4;
constexpr int kCell = 128;
constexpr int kSamples = 4;  // per axis

using tools::len;
using tools::over;
using tools::rgb;
using tools::Rgba;

Rgba shadeBy(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Distance from p to the segment a-b.
float segment(float px, float py, float ax, float ay, float bx, float by) {
  float dx = bx - ax, dy = by - ay;
  float t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return len(px - (ax + t * dx), py - (ay + t * dy));
}

bool roundedBox(float x, float y, float hw, float hh, float r) {
  float qx = std::fabs(x) - (hw - r), qy = std::fabs(y) - (hh - r);
  if (qx <= 0 && qy <= 0) return true;
  return len(qx > 0 ? qx : 0, qy > 0 ? qy : 0) <= r;
}

// Even-odd point-in-polygon.
bool inPolygon(float x, float y, const float* xs, const float* ys, int n) {
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    if ((ys[i] > y) != (ys[j] > y) && x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i]) {
      inside = !inside;
    }
  }
  return inside;
}

// A five-pointed star of outer radius R centred on (cx, cy), point up. The corners are
// cos/sin of multiples of 36 degrees written out, so no libm trigonometry is involved.
bool inStar(float x, float y, float cx, float cy, float R) {
  // Clockwise from the top: outer points (radius 1) alternate with inner corners (radius 0.45).
  static const float ux[10] = {0.0f, 0.5877852523f,  0.9510565163f,  0.9510565163f,  0.5877852523f,
                               0.0f, -0.5877852523f, -0.9510565163f, -0.9510565163f, -0.5877852523f};
  static const float uy[10] = {1.0f,  0.8090169944f,  0.3090169944f,  -0.3090169944f, -0.8090169944f,
                               -1.0f, -0.8090169944f, -0.3090169944f, 0.3090169944f,  0.8090169944f};
  float xs[10], ys[10];
  for (int k = 0; k < 10; ++k) {
    float radius = k % 2 == 0 ? R : R * 0.45f;
    xs[k] = cx + ux[k] * radius;
    ys[k] = cy + uy[k] * radius;
  }
  return inPolygon(x, y, xs, ys, 10);
}

// A smooth periodic bump in [-1, 1] (a sine stand-in built from a parabola).
float wave(float t) {
  float f = t - std::floor(t);  // 0..1
  float s = f < 0.5f ? 1.0f : -1.0f;
  float u = f < 0.5f ? f * 2 : (f - 0.5f) * 2;  // 0..1 in each half
  return s * 4 * u * (1 - u);
}

Rgba heart(float x, float y) {
  auto inside = [](float hx, float hy, float k) {
    float X = hx * k, Y = hy * k + 0.125f;
    float q = X * X + Y * Y - 1;
    return q * q * q - X * X * Y * Y * Y <= 0;
  };
  Rgba c;
  if (inside(x, y, 1.28f)) c = rgb(0x8E1B2C);
  if (inside(x, y, 1.45f)) c = rgb(0xE5394F);
  if (inside(x + 0.32f, y - 0.28f, 4.2f)) c = over({1, 1, 1, 0.75f}, c);
  return c;
}

Rgba star(float x, float y) {
  Rgba c;
  if (inStar(x, y, 0, -0.04f, 0.98f)) c = rgb(0xC77A12);
  if (inStar(x, y, 0, -0.04f, 0.80f)) c = rgb(0xFFC93C);
  if (c.a > 0 && inStar(x, y, 0, -0.04f, 0.80f) && x < 0 && y > -0.1f) c = rgb(0xFFDD70);
  return c;
}

Rgba lock(float x, float y) {
  Rgba c;
  float r = len(x, y - 0.18f);
  if (y > 0.0f && r <= 0.52f && r >= 0.34f) c = rgb(0x9AA3AD);  // shackle
  if (y <= 0.18f && y > -0.05f && std::fabs(x) >= 0.34f && std::fabs(x) <= 0.52f) c = rgb(0x9AA3AD);
  if (roundedBox(x, y + 0.38f, 0.74f, 0.5f, 0.12f)) c = rgb(0x8A5A14);  // body rim
  if (roundedBox(x, y + 0.38f, 0.64f, 0.4f, 0.08f)) c = rgb(0xE0A526);  // body
  if (len(x, y + 0.28f) <= 0.13f || (std::fabs(x) <= 0.06f && y <= -0.3f && y >= -0.6f)) c = rgb(0x5A3A0A);
  return c;
}

Rgba badge(float x, float y, unsigned fill, unsigned rim) {
  float r = len(x, y);
  Rgba c;
  if (r <= 0.94f) c = rgb(rim);
  if (r <= 0.82f) c = rgb(fill);
  return c;
}

Rgba check(float x, float y) {
  Rgba c = badge(x, y, 0x3DBE5A, 0x1F7A35);
  if (segment(x, y, -0.42f, 0.02f, -0.12f, -0.3f) <= 0.11f || segment(x, y, -0.12f, -0.3f, 0.45f, 0.34f) <= 0.11f) {
    c = rgb(0xFFFFFF);
  }
  return c;
}

Rgba cross(float x, float y) {
  Rgba c = badge(x, y, 0xE5483D, 0x8E221B);
  if (segment(x, y, -0.36f, -0.36f, 0.36f, 0.36f) <= 0.11f || segment(x, y, -0.36f, 0.36f, 0.36f, -0.36f) <= 0.11f) {
    c = rgb(0xFFFFFF);
  }
  return c;
}

Rgba plus(float x, float y) {
  Rgba c = badge(x, y, 0x3D8BE5, 0x1F4E8E);
  if ((std::fabs(x) <= 0.11f && std::fabs(y) <= 0.48f) || (std::fabs(y) <= 0.11f && std::fabs(x) <= 0.48f)) {
    c = rgb(0xFFFFFF);
  }
  return c;
}

Rgba house(float x, float y) {
  Rgba c;
  static const float rx[3] = {-0.9f, 0.0f, 0.9f}, ry[3] = {0.05f, 0.88f, 0.05f};
  if (roundedBox(x, y + 0.42f, 0.64f, 0.5f, 0.04f)) c = rgb(0xF2E3C6);          // walls
  if (roundedBox(x, y + 0.6f, 0.16f, 0.32f, 0.04f)) c = rgb(0x8A5A2B);          // door
  if (roundedBox(x - 0.38f, y + 0.3f, 0.14f, 0.14f, 0.02f)) c = rgb(0x7FC6F0);  // window
  if (inPolygon(x, y, rx, ry, 3)) c = rgb(0xC2412D);                            // roof
  return c;
}

// A plank lying at a slant, with darker edges, wavy grain lines and a knot.
Rgba wood(float x, float y) {
  // Rotate by -15 degrees into the plank's frame.
  const float cs = 0.9659258263f, sn = 0.2588190451f;
  float u = x * cs + y * sn, v = -x * sn + y * cs;
  const float hw = 0.84f, hh = 0.48f;
  Rgba c;
  if (!roundedBox(u, v, hw, hh, 0.08f)) return c;
  c = rgb(0x6B3F1D);  // edge
  if (!roundedBox(u, v, hw - 0.07f, hh - 0.07f, 0.04f)) return c;
  c = rgb(0xB9773A);
  if (v > hh - 0.16f) c = rgb(0xCF8E4E);  // lit top face
  for (int line = 0; line < 4; ++line) {
    float base = -0.3f + 0.18f * static_cast<float>(line);
    float g = base + 0.04f * wave(u * 0.9f + 0.23f * static_cast<float>(line));
    if (std::fabs(v - g) <= 0.02f && std::fabs(u + 0.1f * static_cast<float>(line)) < 0.7f) c = rgb(0x7E4A22);
  }
  float kx = (u - 0.36f) / 0.12f, ky = (v + 0.02f) / 0.08f;
  float kr = std::sqrt(kx * kx + ky * ky);
  if (kr <= 1.0f) c = rgb(0x6B3F1D);
  if (kr <= 0.55f) c = rgb(0x9A5E2C);
  if (std::fabs(u) > hw - 0.2f && std::fabs(u) <= hw - 0.07f) c = shadeBy(c, 0.88f);  // sawn ends
  return c;
}

// A gold coin: dark rim, raised face, a star stamped into it with light and shadow edges, and a shine.
Rgba coin(float x, float y) {
  float r = len(x, y);
  Rgba c;
  if (r > 0.94f) return c;
  c = rgb(0xA8690F);                  // outer rim
  if (r <= 0.86f) c = rgb(0xF2B630);  // rim face
  if (r <= 0.72f) c = rgb(0xC98A17);  // groove
  if (r <= 0.68f) c = rgb(0xFFD24A);  // face
  // Embossed mark: a shadow below-right, a highlight above-left, then the raised star itself.
  if (inStar(x - 0.035f, y + 0.035f, 0, -0.02f, 0.46f)) c = rgb(0xB07512);
  if (inStar(x + 0.03f, y - 0.03f, 0, -0.02f, 0.46f)) c = rgb(0xFFF0B0);
  if (inStar(x, y, 0, -0.02f, 0.46f)) c = rgb(0xF5BE32);
  // Shine: a thin bright crescent at the upper left of the rim face.
  if (r <= 0.84f && r >= 0.76f && x < -0.2f && y > 0.2f) c = over({1, 1, 1, 0.6f}, c);
  return c;
}

using Painter = Rgba (*)(float, float);

struct Icon {
  int index;
  const char* name;
  Painter paint;
};

const Icon kIcons[] = {{0, "heart", heart}, {1, "star", star},   {2, "lock", lock},
                       {3, "check", check}, {4, "cross", cross}, {5, "plus", plus},
                       {6, "house", house}, {12, "wood", wood},  {14, "coin", coin}};

void paintCell(std::vector<uint8_t>& rgba, int width, int cellX, int cellY, Painter paint) {
  for (int py = 0; py < kCell; ++py) {
    for (int px = 0; px < kCell; ++px) {
      float pr = 0, pg = 0, pb = 0, pa = 0;  // premultiplied sums
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          float fx = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) / kCell;
          float fy = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) / kCell;
          Rgba c = paint(fx * 2 - 1, 1 - fy * 2);
          pr += c.r * c.a;
          pg += c.g * c.a;
          pb += c.b * c.a;
          pa += c.a;
        }
      }
      uint8_t* out = rgba.data() + (static_cast<size_t>(cellY * kCell + py) * width + cellX * kCell + px) * 4;
      auto byte = [](float v) { return static_cast<uint8_t>(std::floor((v < 0 ? 0 : (v > 1 ? 1 : v)) * 255 + 0.5f)); };
      if (pa > 0) {
        out[0] = byte(pr / pa);
        out[1] = byte(pg / pa);
        out[2] = byte(pb / pa);
      }
      out[3] = byte(pa / (kSamples * kSamples));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitGame();
  if (argc != 2) {
    std::fprintf(stderr, "usage: spritegen <output folder>\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);

  const int width = kColumns * kCell, height = kRows * kCell;
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
  std::vector<std::string> names(kColumns * kRows);
  for (const Icon& icon : kIcons) {
    paintCell(rgba, width, icon.index % kColumns, icon.index / kColumns, icon.paint);
    names[static_cast<size_t>(icon.index)] = icon.name;
  }
  // Each cell on its own, so neighbouring icons never mix.
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kColumns; ++col) tools::bleed(rgba, width, col * kCell, row * kCell, kCell, kCell, 3);

  auto sheet = ax::SpriteSheet::create({kColumns, kRows, kCell, kCell}, rgba, names);
  if (!sheet) return 1;
  if (!ax::writePng((dir / "Sprites.png").string(), width, height, rgba)) return 1;
  std::ofstream json(dir / "Sprites.json", std::ios::binary);
  json << sheet->toJson("Sprites.png");
  if (!json) {
    std::fprintf(stderr, "spritegen: cannot write %s\n", (dir / "Sprites.json").string().c_str());
    return 1;
  }
  std::printf("spritegen: wrote %s and Sprites.json (%dx%d, %d cells)\n", (dir / "Sprites.png").string().c_str(), width,
              height, kColumns * kRows);
  return 0;
}

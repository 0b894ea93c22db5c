#pragma once
// Colours as the picture generators paint them: straight-alpha floats from 0 to 1.
#include <cmath>

namespace tools {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

/// A colour written 0xRRGGBB, with an alpha.
inline Rgba rgb(unsigned hex, float alpha = 1) {
  return {static_cast<float>((hex >> 16) & 255) / 255.0f, static_cast<float>((hex >> 8) & 255) / 255.0f,
          static_cast<float>(hex & 255) / 255.0f, alpha};
}

/// Paints `top` over `under` (straight alpha).
inline Rgba over(Rgba top, Rgba under) {
  float a = top.a + under.a * (1 - top.a);
  if (a <= 0) return {};
  auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float len(float x, float y) { return std::sqrt(x * x + y * y); }

}  // namespace tools

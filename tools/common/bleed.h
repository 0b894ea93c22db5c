#pragma once
// Shared by the picture generators.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

/// Transparent pixels of the rectangle (x0, y0, w, h) of an RGBA picture `width` pixels wide take
/// the average colour of their coloured neighbours inside it, `passes` pixels deep, so filtered
/// edges do not go dark; nothing outside the rectangle is read or written.
inline void bleed(std::vector<uint8_t>& rgba, int width, int x0, int y0, int w, int h, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    std::vector<uint8_t> src = rgba;
    auto known = [&](int x, int y) {
      const uint8_t* p = src.data() + (static_cast<size_t>(y) * width + x) * 4;
      return p[3] > 0 || p[0] > 0 || p[1] > 0 || p[2] > 0;
    };
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        if (known(x, y)) continue;
        int sum[3] = {0, 0, 0}, n = 0;
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < x0 || ny[k] < y0 || nx[k] >= x0 + w || ny[k] >= y0 + h || !known(nx[k], ny[k])) continue;
          const uint8_t* p = src.data() + (static_cast<size_t>(ny[k]) * width + nx[k]) * 4;
          for (int ch = 0; ch < 3; ++ch) sum[ch] += p[ch];
          ++n;
        }
        if (n == 0) continue;
        uint8_t* o = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
        for (int ch = 0; ch < 3; ++ch) o[ch] = static_cast<uint8_t>(std::max(1, (sum[ch] + n / 2) / n));
      }
  }
}

}  // namespace tools

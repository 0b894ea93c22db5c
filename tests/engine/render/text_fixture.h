#pragma once
// Shared pieces of the text tests: the game's fonts and a 4x4 sprite grid.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/font.h"
#include "engine/render/rich_text.h"
#include "engine/render/sprite_sheet.h"

namespace axtest {

inline const std::string kRegularFont = std::string(AX_ASSETS_DIR) + "/Fonts/DejaVuSans.ttf";
inline const std::string kBoldFont = std::string(AX_ASSETS_DIR) + "/Fonts/DejaVuSans-Bold.ttf";

/// The regular face at a pixel size, loaded once per size for the whole run.
inline std::shared_ptr<ax::Font> font(int pixelSize = 32) {
  static std::shared_ptr<ax::Font> cache[4];
  static int sizes[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    if (sizes[i] == pixelSize) return cache[i];
    if (sizes[i] == 0) {
      sizes[i] = pixelSize;
      cache[i] = ax::Font::fromFile(kRegularFont, pixelSize);
      return cache[i];
    }
  }
  return ax::Font::fromFile(kRegularFont, pixelSize);
}

/// A 4x4 sheet of 64 px cells without pixels; "wood" is 12 and "coin" 14 as in the game's sheet.
inline std::shared_ptr<ax::SpriteSheet> grid4x4() {
  std::vector<std::string> names(16);
  names[12] = "wood";
  names[14] = "coin";
  return ax::SpriteSheet::create({4, 4, 64, 64}, {}, names);
}

inline int countPage(const ax::TextLayout& l, ax::QuadPage page) {
  int n = 0;
  for (const auto& q : l.quads) n += q.page == page ? 1 : 0;
  return n;
}

/// UTF-8 form of code points, for readable expectations.
inline std::string utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace axtest

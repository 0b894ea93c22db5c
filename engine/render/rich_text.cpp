/*
 * Turns tagged UTF-8 into textured quads in three stages. The parser yields a flat token list, and
 * text it cannot read as a tag stays in that list as literal characters. Layout then replays the
 * tokens against a colour stack and a bold counter to build one element per character, sprite or
 * break, measures the elements into lines, and places quads line by line. Elements stay in one
 * array and lines are index ranges into it, so wrapping moves no data. Measuring and placing must
 * apply the same kerning and advances, or the aligned text would not match its computed width.
 */
#include "engine/render/rich_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/render/font.h"
#include "engine/render/sprite_sheet.h"

namespace ax {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr size_t kMaxTagLength = 64;  // longer "tags" are text; also keeps scanning linear
constexpr float kMaxFontSize = 4096;
constexpr int kTabSpaces = 4;

// Decodes the code point at s[i] and moves i past it. Invalid input gives U+FFFD for the
// longest prefix that could have started a valid sequence (at least one byte).
char32_t decodeOne(std::string_view s, size_t& i) {
  auto b = static_cast<uint8_t>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  // The lead byte fixes the length and supplies the top bits; each later byte adds six more. E2 82
  // AC starts as 2, becomes 0x82 and ends as 0x20AC.
  int len = 0;
  char32_t cp = 0;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;  // overlong
    if (b == 0xED) hi = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;  // overlong
    if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    // A lone continuation byte, C0, C1 or anything above F4 can start no valid sequence, so just
    // that byte is consumed.
    ++i;
    return kReplacement;
  }
  size_t j = i + 1;
  for (int k = 1; k < len; ++k, ++j) {
    if (j >= s.size()) {
      i = j;
      return kReplacement;
    }
    auto c = static_cast<uint8_t>(s[j]);
    uint8_t min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (c < min || c > max) {
      // The offending byte is left unread, because it may begin the next character: E2 82 41 gives
      // one U+FFFD and then 'A'.
      i = j;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i = j;
  return cp;
}

// Sizes are compared first so that std::equal cannot read past the end of b. The casts matter
// because std::tolower is undefined for negative char values.
bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

// Strips one pair of surrounding double quotes. The size test keeps a single quote character from
// counting as both ends.
std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts a quoted or bare value, either '#' with 3, 4, 6 or 8 hex digits or a name from the table
// in any letter case. The output is written only on success.
bool parseColor(std::string_view v, Color& out) {
  v = unquote(v);
  if (!v.empty() && v[0] == '#') {
    std::string_view h = v.substr(1);
    if (h.size() != 3 && h.size() != 4 && h.size() != 6 && h.size() != 8) return false;
    int d[8] = {};
    for (size_t k = 0; k < h.size(); ++k) {
      d[k] = hexDigit(h[k]);
      if (d[k] < 0) return false;
    }
    bool shortForm = h.size() <= 4;
    auto channel = [&](int c) {
      // A short digit stands for itself doubled, and 17 does that: 8 gives 136, which is 0x88, and
      // f gives 255. So #f80 equals #ff8800.
      int value = shortForm ? d[c] * 17 : d[2 * c] * 16 + d[2 * c + 1];
      return static_cast<float>(value) / 255.0f;
    };
    bool hasAlpha = h.size() == 4 || h.size() == 8;
    out = Color(channel(0), channel(1), channel(2), hasAlpha ? channel(3) : 1.0f);
    return true;
  }
  static constexpr struct {
    const char* name;
    uint32_t rgb;
  } kNamed[] = {{"white", 0xFFFFFF}, {"black", 0x000000},  {"red", 0xFF0000},    {"green", 0x00FF00},
                {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"orange", 0xFF8000}, {"purple", 0xA020F0},
                {"grey", 0x808080},  {"gray", 0x808080}};
  for (const auto& n : kNamed) {
    if (equalsNoCase(v, n.name)) {
      out = Color::hex(n.rgb);
      return true;
    }
  }
  return false;
}

// A plain decimal index, short enough never to overflow.
bool parseIndex(std::string_view v, int& out) {
  v = unquote(v);
  // Nine digits reach at most 999999999, which fits a 32-bit int. Signs and blanks fail the digit
  // test below.
  if (v.empty() || v.size() > 9) return false;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  out = n;
  return true;
}

// Counts the tags still open, so that a closing tag becomes a token only when there is something
// to close. The two counts are independent, so bold and colour ranges may overlap without nesting.
struct ParseState {
  int boldDepth = 0;
  int colorDepth = 0;
};

// Reads the tag whose '<' is at s[i]. On success fills the token and moves i past the '>'.
bool parseTag(std::string_view s, size_t& i, const SpriteSheet* sheet, ParseState& st, RichTextToken& tok) {
  size_t close = std::string_view::npos;
  // The search gives up at another '<', so in "<<b>" the first '<' is text and the second starts a
  // tag. The '>' may be at most kMaxTagLength bytes after the '<'.
  for (size_t j = i + 1; j < s.size() && j - i <= kMaxTagLength; ++j) {
    if (s[j] == '>') {
      close = j;
      break;
    }
    if (s[j] == '<') break;
  }
  if (close == std::string_view::npos) return false;
  std::string_view body = s.substr(i + 1, close - i - 1);
  // From here on a failure can leave the token partly filled, so the caller must drop it. The
  // depth counters and i change only when the tag is accepted.
  tok = RichTextToken{};

  if (equalsNoCase(body, "b")) {
    tok.kind = RichTextToken::Kind::BoldOn;
    ++st.boldDepth;
  } else if (equalsNoCase(body, "/b")) {
    if (st.boldDepth == 0) return false;
    tok.kind = RichTextToken::Kind::BoldOff;
    --st.boldDepth;
  } else if (equalsNoCase(body, "br")) {
    tok.kind = RichTextToken::Kind::LineBreak;
  } else if (equalsNoCase(body, "/color")) {
    if (st.colorDepth == 0) return false;
    tok.kind = RichTextToken::Kind::ColorPop;
    --st.colorDepth;
  } else if (startsWithNoCase(body, "color=")) {
    if (!parseColor(body.substr(6), tok.color)) return false;
    tok.kind = RichTextToken::Kind::ColorPush;
    ++st.colorDepth;
  } else if (startsWithNoCase(body, "sprite")) {
    if (!sheet) return false;
    std::string_view rest = body.substr(6);
    int index = -1;
    if (startsWithNoCase(rest, "=") || startsWithNoCase(rest, " index=")) {
      // Works for both spellings, since the value starts after the first '=' in either.
      if (!parseIndex(rest.substr(rest.find('=') + 1), index)) return false;
    } else if (startsWithNoCase(rest, " name=")) {
      index = sheet->indexOf(unquote(rest.substr(6)));
    } else {
      return false;
    }
    // Also rejects the -1 that an unknown name gives, so a Sprite token always holds an index the
    // sheet contains.
    if (!sheet->contains(index)) return false;
    tok.kind = RichTextToken::Kind::Sprite;
    tok.sprite = index;
  } else {
    return false;
  }
  i = close + 1;
  return true;
}

bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x00A0 || c == 0x3000; }

// Control characters take no room and draw nothing.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

struct Element {
  enum Kind { Glyph, Sprite, Space, Break };
  Kind kind = Glyph;
  char32_t cp = 0;
  // Whether the bold face was asked for. Kerning is looked up only between neighbours that agree
  // on this.
  bool bold = false;
  Color color;
  int sprite = -1;
  float advance = 0;  // label units
  float kern = 0;     // adjustment against the previous element, dropped at a line start
  // Qualified because the enumerator Glyph above hides the type's name inside this struct.
  ax::Glyph glyph;
};

struct Line {
  size_t begin = 0, end = 0;  // elements [begin, end)
  float width = 0;            // up to the last visible element: trailing spaces do not count
};

}  // namespace

std::u32string decodeUtf8(std::string_view utf8) {
  std::u32string out;
  // Each code point uses at least one byte, so the byte count is an upper bound and the string
  // never regrows.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) out.push_back(decodeOne(utf8, i));
  return out;
}

// Walks the bytes once. Testing for '<' and a newline bytewise works because no valid multi-byte
// sequence contains a byte below 0x80, and decodeOne leaves such a byte unread after a broken
// sequence.
std::vector<RichTextToken> parseRichText(std::string_view utf8, const SpriteSheet* sheet) {
  std::vector<RichTextToken> tokens;
  ParseState st;
  auto appendText = [&](char32_t cp) {
    if (tokens.empty() || tokens.back().kind != RichTextToken::Kind::Text) tokens.push_back(RichTextToken{});
    tokens.back().text.push_back(cp);
  };
  for (size_t i = 0; i < utf8.size();) {
    char c = utf8[i];
    if (c == '<') {
      RichTextToken tok;
      if (parseTag(utf8, i, sheet, st, tok)) {
        tokens.push_back(std::move(tok));
      } else {
        // Only the '<' is taken as text. The rest is scanned as usual and joins the same token, so
        // "a<foo>b" ends up as a single Text token.
        appendText(U'<');
        ++i;
      }
    } else if (c == '\n') {
      RichTextToken tok;
      tok.kind = RichTextToken::Kind::LineBreak;
      tokens.push_back(tok);
      ++i;
    } else {
      appendText(decodeOne(utf8, i));
    }
  }
  return tokens;
}

TextLayout layoutRichText(const std::string& utf8, const RichTextStyle& style, Font& font, const SpriteSheet* sheet) {
  TextLayout out;
  // The finiteness test is needed for NaN, which would pass both comparisons.
  if (!std::isfinite(style.fontSize) || style.fontSize <= 0 || style.fontSize > kMaxFontSize) {
    log::warning("RichText: font size " + std::to_string(style.fontSize) + " is not usable");
    return out;
  }
  float wrap = std::isfinite(style.wrapWidth) && style.wrapWidth > 0 ? style.wrapWidth : 0;
  float spacing = std::isfinite(style.lineSpacing) && style.lineSpacing >= 0 ? style.lineSpacing : 1;
  // Converts font pixels to label units: a font rasterised at 64 pixels and drawn at size 32 has a
  // scale of 0.5.
  const float scale = style.fontSize / static_cast<float>(font.pixelSize());
  const float ascent = font.ascender() * scale;
  const float descent = -font.descender() * scale;
  const float lineAdvance = font.lineHeight() * scale * spacing;

  // Tokens to a flat run of elements, each with its colour and boldness.
  std::vector<Element> elems;
  // The style's colour stays at the bottom of the stack, so back() is valid however the tags are
  // arranged.
  std::vector<Color> colors{style.color};
  int bold = 0;
  const float spriteHeight = ascent;
  const float spriteWidth = sheet ? spriteHeight * sheet->aspect() : spriteHeight;
  for (const RichTextToken& tok : parseRichText(utf8, sheet)) {
    switch (tok.kind) {
      case RichTextToken::Kind::Text:
        for (char32_t cp : tok.text) {
          // Must come before the control character test, which would otherwise drop the tab.
          if (cp == U'\t') {
            Element e;
            e.kind = Element::Space;
            e.cp = cp;
            e.advance = font.glyph(U' ').advance * scale * kTabSpaces;
            elems.push_back(e);
            continue;
          }
          // This also removes '\r', so a "\r\n" pair acts as one line break.
          if (isControl(cp)) continue;
          Element e;
          e.kind = isSpace(cp) ? Element::Space : Element::Glyph;
          e.cp = cp;
          e.bold = bold > 0;
          e.color = colors.back();
          e.glyph = font.glyph(cp, e.bold);
          e.advance = e.glyph.advance * scale;
          // No kerning across a sprite, a break or a change of boldness, as such a pair does not
          // lie within one face.
          if (!elems.empty() && elems.back().kind != Element::Sprite && elems.back().kind != Element::Break &&
              elems.back().bold == e.bold) {
            e.kern = font.kerning(elems.back().cp, cp, e.bold) * scale;
          }
          elems.push_back(e);
        }
        break;
      case RichTextToken::Kind::Sprite: {
        Element e;
        e.kind = Element::Sprite;
        e.sprite = tok.sprite;
        // White keeps the text colour from tinting the sprite, while the alpha of an enclosing
        // colour tag still fades it.
        e.color = Color(1, 1, 1, colors.back().a);
        e.advance = spriteWidth;
        elems.push_back(e);
        break;
      }
      case RichTextToken::Kind::LineBreak: {
        Element e;
        e.kind = Element::Break;
        elems.push_back(e);
        break;
      }
      case RichTextToken::Kind::ColorPush:
        colors.push_back(tok.color);
        break;
      case RichTextToken::Kind::ColorPop:
        if (colors.size() > 1) colors.pop_back();
        break;
      case RichTextToken::Kind::BoldOn:
        ++bold;
        break;
      case RichTextToken::Kind::BoldOff:
        bold = std::max(0, bold - 1);
        break;
    }
  }
  // Text made only of tags or control characters also has no elements, but it goes on and counts
  // as one empty line.
  if (elems.empty() && utf8.empty()) return out;

  // Greedy line breaking: wrap at the last space, or inside a word too long for a line.
  std::vector<Line> lines;
  Line cur;
  float x = 0;              // pen position in the current line
  bool hasVisible = false;  // the current line holds a glyph or sprite
  size_t lastSpace = std::numeric_limits<size_t>::max();
  float widthAtLastSpace = 0;
  // Width that element k adds to the current line. It depends on cur.begin, so the same element
  // can measure differently after a wrap.
  auto step = [&](size_t k) { return (k == cur.begin ? 0.0f : elems[k].kern) + elems[k].advance; };
  // Closes the current line and resets the state for the next. The width must be final before the
  // call; widthAtLastSpace needs no reset, as it is read only once lastSpace is set again.
  auto finish = [&](size_t end, size_t nextBegin) {
    cur.end = end;
    lines.push_back(cur);
    cur = Line{};
    cur.begin = nextBegin;
    x = 0;
    hasVisible = false;
    lastSpace = std::numeric_limits<size_t>::max();
  };
  for (size_t k = 0; k < elems.size(); ++k) {
    const Element& e = elems[k];
    if (e.kind == Element::Break) {
      // The break belongs to neither line. Text ending in a newline therefore gets an empty last
      // line.
      finish(k, k + 1);
      continue;
    }
    if (e.kind == Element::Space) {
      // Spaces ahead of the first visible element move the pen but are no wrap point, since
      // wrapping there would leave a blank line.
      if (hasVisible) {
        lastSpace = k;
        widthAtLastSpace = cur.width;
      }
      x += step(k);
      continue;
    }
    // Requiring a visible element lets one that is wider than the wrap width still be placed,
    // alone if need be. With advances of 10 and a wrap width of 45, "ab cd" overflows at d (40 +
    // 10): the first line closes with width 20, c is measured again from 0, and d ends the second
    // line at 20.
    if (wrap > 0 && hasVisible && x + step(k) > wrap) {
      if (lastSpace != std::numeric_limits<size_t>::max()) {
        // Move the word after the last space down; it starts the new line.
        cur.width = widthAtLastSpace;
        finish(lastSpace, lastSpace + 1);
        for (size_t m = cur.begin; m < k; ++m) {
          x += step(m);
          hasVisible = true;
          cur.width = x;
        }
      }
      // Tested again because the line may have had no space, or the part moved down may still
      // leave too little room. The element k then starts the next line itself, and nothing is
      // skipped.
      if (hasVisible && x + step(k) > wrap) finish(k, k);
    }
    x += step(k);
    hasVisible = true;
    cur.width = x;
  }
  // Runs even with no elements, so there is at least one line and the size() - 1 below cannot wrap
  // around.
  finish(elems.size(), elems.size());

  out.lines = static_cast<int>(lines.size());
  // With ascent 24, descent 8 and a line advance of 40, three lines are 112 high. Centred, the top
  // is at 56, the baselines are at 32, -8 and -48, and the bottom is at -56.
  float blockHeight = ascent + descent + static_cast<float>(lines.size() - 1) * lineAdvance;
  float top = style.vertical == RichTextStyle::Top      ? 0.0f
              : style.vertical == RichTextStyle::Bottom ? blockHeight
                                                        : blockHeight * 0.5f;
  float widest = 0;
  // The style gives the outline in label units but the font is asked for it in pixels, so a width
  // of 2 at scale 0.5 becomes 4.
  const float outlinePx = std::isfinite(style.outline) && style.outline > 0 ? style.outline / scale : 0.0f;
  QuadList outlines;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    widest = std::max(widest, line.width);
    float baseline = top - ascent - static_cast<float>(li) * lineAdvance;
    float pen = style.horizontal == RichTextStyle::Left    ? 0.0f
                : style.horizontal == RichTextStyle::Right ? -line.width
                                                           : -line.width * 0.5f;
    for (size_t k = line.begin; k < line.end; ++k) {
      const Element& e = elems[k];
      // Mirrors step(): the first element of a line has its kerning dropped here too.
      if (k != line.begin) pen += e.kern;
      // A glyph with an empty bitmap gets no quad, yet the pen still advances past it.
      if (e.kind == Element::Glyph && e.glyph.size.x > 0 && e.glyph.size.y > 0) {
        TexturedQuad q;
        q.min.x = pen + e.glyph.offset.x * scale;
        q.max.x = q.min.x + e.glyph.size.x * scale;
        q.max.y = baseline + e.glyph.offset.y * scale;
        q.min.y = q.max.y - e.glyph.size.y * scale;
        q.uvMin = e.glyph.uvMin;
        q.uvMax = e.glyph.uvMax;
        q.color = e.color;
        q.page = QuadPage::FontAtlas;
        out.quads.push_back(q);
        if (outlinePx > 0) {
          // The grown shape, placed by its own bitmap offset; the pen is the glyph's.
          Glyph o = font.glyph(e.cp, e.bold, outlinePx);
          TexturedQuad oq = q;
          oq.min.x = pen + o.offset.x * scale;
          oq.max.x = oq.min.x + o.size.x * scale;
          oq.max.y = baseline + o.offset.y * scale;
          oq.min.y = oq.max.y - o.size.y * scale;
          oq.uvMin = o.uvMin;
          oq.uvMax = o.uvMax;
          oq.outline = true;
          outlines.push_back(oq);
        }
      } else if (e.kind == Element::Sprite) {
        // The sheet cannot be null here, because the parser makes no Sprite token without one.
        SpriteRect r = sheet->rect(e.sprite);
        TexturedQuad q;
        q.min = {pen, baseline};
        q.max = {pen + spriteWidth, baseline + spriteHeight};
        q.uvMin = r.uvMin;
        q.uvMax = r.uvMax;
        q.color = e.color;
        q.page = QuadPage::SpriteSheet;
        out.quads.push_back(q);
      }
      pen += e.advance;
    }
  }
  out.size = {widest, blockHeight};
  // Outlines go under every glyph, so one never covers its neighbour.
  if (!outlines.empty()) out.quads.insert(out.quads.begin(), outlines.begin(), outlines.end());
  return out;
}

TextLayout layoutRichTextBytes(const uint8_t* data, size_t size, Font& font, const SpriteSheet* sheet) {
  RichTextStyle style;
  if (size >= 1) {
    // One byte is split into three choices by successive division: 200 gives 2 (Right), then 0
    // (Top), then 2, a line spacing of 1.5.
    style.horizontal = static_cast<RichTextStyle::Align>(data[0] % 3);
    style.vertical = static_cast<RichTextStyle::VAlign>((data[0] / 3) % 3);
    style.lineSpacing = 0.5f + static_cast<float>((data[0] / 9) % 4) * 0.5f;
  }
  // Ranges from 0, which turns wrapping off, to 1020.
  if (size >= 2) style.wrapWidth = static_cast<float>(data[1]) * 4.0f;
  std::string text;
  if (size > 2) text.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  return layoutRichText(text, style, font, sheet);
}

}  // namespace ax

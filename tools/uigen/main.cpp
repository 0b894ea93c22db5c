// Paints the interface atlas: assets/Textures/UI.png and its sidecar UI.json
// (each sprite's rect and nine-slice border). Usage: uigen <output folder>
//
// Every sprite is a function of its own pixel coordinates, sampled 5x5 times
// per pixel, so edges come out smooth. Only + - * / sqrt and floor are used,
// all exactly rounded (turns use written-out cosines), so the picture is
// bit-identical on every build and the checked-in file can be compared with a
// fresh run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/ui/sprite_atlas.h"
#include "game/app/GameInit.h"
#include "tools/common/bleed.h"
#include "tools/common/paint.h"

namespace {

constexpr int kSamples = 5;  // per axis
constexpr int kPadding = 8;  // empty pixels between sprites, so mipmaps never mix them
constexpr int kAtlasWidth = 1024;

using tools::clamp01;
using tools::len;
using tools::over;
using tools::rgb;
using tools::Rgba;

Rgba blend(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
float smooth(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Signed distances: negative inside.
float sdBox(float x, float y, float hw, float hh, float r) {
  float qx = std::fabs(x) - (hw - r), qy = std::fabs(y) - (hh - r);
  float ox = qx > 0 ? qx : 0, oy = qy > 0 ? qy : 0;
  float in = qx > qy ? qx : qy;
  return len(ox, oy) + (in < 0 ? in : 0) - r;
}
float sdCircle(float x, float y, float r) { return len(x, y) - r; }
float sdSegment(float px, float py, float ax, float ay, float bx, float by, float r) {
  float dx = bx - ax, dy = by - ay;
  float t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
  return len(px - (ax + t * dx), py - (ay + t * dy)) - r;
}
// Even-odd point-in-polygon, as a distance of -1 (inside) or 1.
float sdPolygonSign(float x, float y, const float* xs, const float* ys, int n) {
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++)
    if ((ys[i] > y) != (ys[j] > y) && x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i]) inside = !inside;
  return inside ? -1.0f : 1.0f;
}
float unite(float a, float b) { return a < b ? a : b; }
float cut(float a, float b) { return a > -b ? a : -b; }  // a without b

// Rotations by written-out cosines (multiples of 15 degrees).
struct Turn {
  float c, s;
};
const Turn kTurns[24] = {{1.0f, 0.0f},
                         {0.9659258263f, 0.2588190451f},
                         {0.8660254038f, 0.5f},
                         {0.7071067812f, 0.7071067812f},
                         {0.5f, 0.8660254038f},
                         {0.2588190451f, 0.9659258263f},
                         {0.0f, 1.0f},
                         {-0.2588190451f, 0.9659258263f},
                         {-0.5f, 0.8660254038f},
                         {-0.7071067812f, 0.7071067812f},
                         {-0.8660254038f, 0.5f},
                         {-0.9659258263f, 0.2588190451f},
                         {-1.0f, 0.0f},
                         {-0.9659258263f, -0.2588190451f},
                         {-0.8660254038f, -0.5f},
                         {-0.7071067812f, -0.7071067812f},
                         {-0.5f, -0.8660254038f},
                         {-0.2588190451f, -0.9659258263f},
                         {0.0f, -1.0f},
                         {0.2588190451f, -0.9659258263f},
                         {0.5f, -0.8660254038f},
                         {0.7071067812f, -0.7071067812f},
                         {0.8660254038f, -0.5f},
                         {0.9659258263f, -0.2588190451f}};
// p turned by -k*15 degrees (into the frame of a shape turned by +k*15).
void unturn(float x, float y, int k, float& ox, float& oy) {
  const Turn& t = kTurns[((k % 24) + 24) % 24];
  ox = x * t.c + y * t.s;
  oy = -x * t.s + y * t.c;
}

// The palette: a face colour, a lighter top and a darker lip for each.
struct Tone {
  unsigned light, face, dark;
};
const Tone kTeal{0x7FE3EE, 0x2EC4D6, 0x168C9E};
const Tone kGreen{0x9BE66E, 0x5CC93B, 0x36901F};
const Tone kYellow{0xFFE27D, 0xFFC933, 0xD3940E};
const Tone kOrange{0xFFC078, 0xFF9A2E, 0xCF650C};
const Tone kRed{0xFF9A93, 0xFF5E57, 0xC53631};
const Tone kSlate{0x5B6F8C, 0x34435A, 0x1E2736};
const Tone kCream{0xFFFFFF, 0xFFF4DC, 0xE3C99B};
const Tone kWhite{0xFFFFFF, 0xF4F4F4, 0xBDBDBD};
const unsigned kInk = 0x2B3444;

// --- sprites are painted in pixel coordinates: x right, y up, origin at the sprite's centre.

struct Canvas {
  float w, h;  // pixels
};

// A pressable button: a soft shadow, a darker lip below, the face with a light top, a dark rim.
Rgba button(float x, float y, const Canvas& c, const Tone& t, float radius, float lip) {
  const float margin = 6;
  float hw = c.w * 0.5f - margin;
  float top = c.h * 0.5f - 4, bottom = -c.h * 0.5f + 12;  // outer shape, lip included
  float cy = (top + bottom) * 0.5f, hh = (top - bottom) * 0.5f;
  Rgba out;
  // Shadow under the button, soft.
  float ds = sdBox(x, y - (cy - 6), hw, hh, radius);
  out = over(rgb(0x000000, 0.28f * (1 - smooth(-2, 8, ds))), out);
  float dOuter = sdBox(x, y - cy, hw, hh, radius);
  if (dOuter > 0) return out;
  // The lip: the whole shape in the dark tone; the face sits on it, raised by `lip`.
  Rgba lipColour = rgb(t.dark);
  float faceCy = cy + lip * 0.5f, faceHh = hh - lip * 0.5f;
  float dFace = sdBox(x, y - faceCy, hw, faceHh, radius);
  Rgba c0 = lipColour;
  if (dFace <= -3) {
    // Face: lighter towards the top edge, within the top border so slicing keeps it.
    float fromTop = (faceCy + faceHh) - y;
    Rgba face = blend(rgb(t.light), rgb(t.face), smooth(6, 34, fromTop));
    // A glossy band just under the top edge.
    float gloss = sdBox(x, y - (faceCy + faceHh - 16), hw - 14, 7, 7);
    if (gloss <= 0) face = over(rgb(0xFFFFFF, 0.35f), face);
    c0 = face;
  } else if (dFace <= 0) {
    c0 = rgb(t.dark);
  }
  // A dark rim round the whole shape.
  if (dOuter > -3) c0 = blend(c0, rgb(t.dark), 0.85f);
  return over(c0, out);
}

// A panel: a cream (or slate) card with a bottom shade and a soft shadow.
Rgba panel(float x, float y, const Canvas& c, const Tone& t, float radius) {
  const float margin = 8;
  float hw = c.w * 0.5f - margin, hh = c.h * 0.5f - margin;
  Rgba out = rgb(0x000000, 0.22f * (1 - smooth(-4, 8, sdBox(x, y + 5, hw, hh, radius))));
  float d = sdBox(x, y, hw, hh, radius);
  if (d > 0) return out;
  Rgba body = rgb(t.dark);  // the bottom shade shows below the face
  float dFace = sdBox(x, y - 5, hw, hh - 5, radius);
  if (dFace <= -4) body = rgb(t.face);
  else if (dFace <= 0) body = blend(rgb(t.face), rgb(t.dark), 0.6f);
  if (d > -4) body = blend(body, rgb(t.dark), 0.75f);
  return over(body, out);
}

// A cell of the shop or the collection: a rounded tile with an inner shade.
Rgba cell(float x, float y, const Canvas& c, unsigned face, unsigned rim, unsigned inner) {
  float hw = c.w * 0.5f - 6, hh = c.h * 0.5f - 6;
  float d = sdBox(x, y, hw, hh, 28);
  Rgba out = rgb(0x000000, 0.2f * (1 - smooth(-2, 6, sdBox(x, y + 4, hw, hh, 28))));
  if (d > 0) return out;
  Rgba body = rgb(rim);
  if (d <= -6) body = rgb(face);
  // A soft inner shade along the bottom edge.
  if (d <= -6 && y < -hh + 26) body = blend(body, rgb(inner), 0.5f * smooth(-hh + 26, -hh + 6, y));
  return over(body, out);
}

// A highlighted cell: a thicker rim, and a soft light glowing in from it.
Rgba cellLit(float x, float y, const Canvas& c, unsigned face, unsigned rim, unsigned glow, float width) {
  float hw = c.w * 0.5f - 6, hh = c.h * 0.5f - 6;
  float d = sdBox(x, y, hw, hh, 28);
  Rgba out = rgb(0x000000, 0.24f * (1 - smooth(-2, 6, sdBox(x, y + 4, hw, hh, 28))));
  if (d > 0) return out;
  Rgba body = rgb(rim);
  if (d <= -width) body = blend(rgb(face), rgb(glow), 1 - smooth(-width - 22, -width, d));
  // A thin light line inside the rim.
  if (d <= -width + 3 && d > -width) body = blend(rgb(rim), rgb(0xFFFFFF), 0.55f);
  return over(body, out);
}

// A picture stage for the turning previews: a rounded window of sky over a light floor.
Rgba stage(float x, float y, const Canvas& c) {
  float hw = c.w * 0.5f - 4, hh = c.h * 0.5f - 4;
  float d = sdBox(x, y, hw, hh, 34);
  if (d > 0) return {};
  float t = smooth(-hh, hh, y);
  Rgba body = blend(rgb(0xE4F6FC), rgb(0x9FDDF3), t);
  if (y < -hh * 0.35f) body = blend(rgb(0xCFEFD6), rgb(0xE4F6FC), smooth(-hh, -hh * 0.35f, y));
  if (d > -5) body = blend(body, rgb(0x6FBCD8), 0.85f);
  return body;
}

Rgba pill(float x, float y, const Canvas& c, unsigned face, unsigned rim, bool gloss) {
  float hw = c.w * 0.5f - 2, hh = c.h * 0.5f - 2;
  float d = sdBox(x, y, hw, hh, hh);
  if (d > 0) return {};
  Rgba body = rgb(rim);
  if (d <= -4) {
    body = rgb(face);
    if (gloss && y > hh * 0.15f && sdBox(x, y - hh * 0.45f, hw - hh * 0.6f, hh * 0.22f, hh * 0.22f) <= 0)
      body = over(rgb(0xFFFFFF, 0.4f), body);
  }
  return body;
}

// --- icons are painted in u, v from -1 to 1 (y up); size is the icon's side in pixels.

// A white glyph with a soft dark shade below it, for coloured buttons.
Rgba glyph(float d, float dShade) {
  Rgba out;
  if (dShade <= 0) out = rgb(0x000000, 0.28f);
  if (d <= 0) out = over(rgb(0xFFFFFF), out);
  return out;
}

// A coloured shape with a dark ink outline.
Rgba inked(float d, Rgba fill, float width = 0.07f) {
  if (d > 0) return {};
  return d > -width ? rgb(kInk) : fill;
}

float playShape(float u, float v) {
  // A rounded triangle pointing right.
  static const float xs[3] = {-0.42f, 0.62f, -0.42f}, ys[3] = {0.62f, 0.0f, -0.62f};
  float inside = sdPolygonSign(u, v, xs, ys, 3);
  float edges =
      unite(unite(sdSegment(u, v, xs[0], ys[0], xs[1], ys[1], 0.0f), sdSegment(u, v, xs[1], ys[1], xs[2], ys[2], 0.0f)),
            sdSegment(u, v, xs[2], ys[2], xs[0], ys[0], 0.0f));
  return (inside < 0 ? -edges : edges) - 0.1f;
}

float gearShape(float u, float v) {
  float d = sdCircle(u, v, 0.56f);
  for (int k = 0; k < 4; ++k) {
    float x, y;
    unturn(u, v, k * 3, x, y);  // teeth every 45 degrees
    d = unite(d, sdBox(x, y, 0.82f, 0.16f, 0.07f));
  }
  return cut(d, sdCircle(u, v, 0.25f));
}

float pauseShape(float u, float v) {
  return unite(sdBox(u + 0.27f, v, 0.15f, 0.6f, 0.08f), sdBox(u - 0.27f, v, 0.15f, 0.6f, 0.08f));
}

float closeShape(float u, float v) {
  return unite(sdSegment(u, v, -0.5f, -0.5f, 0.5f, 0.5f, 0.15f), sdSegment(u, v, -0.5f, 0.5f, 0.5f, -0.5f, 0.15f));
}

float arrowShape(float u, float v, bool right) {
  float x = right ? u : -u;
  // A shaft and a head, chunky.
  float shaft = sdBox(x + 0.18f, v, 0.42f, 0.17f, 0.08f);
  static const float xs[3] = {0.02f, 0.7f, 0.02f}, ys[3] = {0.56f, 0.0f, -0.56f};
  float inside = sdPolygonSign(x, v, xs, ys, 3);
  float e = unite(unite(sdSegment(x, v, xs[0], ys[0], xs[1], ys[1], 0), sdSegment(x, v, xs[1], ys[1], xs[2], ys[2], 0)),
                  sdSegment(x, v, xs[2], ys[2], xs[0], ys[0], 0));
  float head = (inside < 0 ? -e : e) - 0.06f;
  return unite(shaft, head);
}

float houseShape(float u, float v) {
  static const float xs[3] = {-0.78f, 0.0f, 0.78f}, ys[3] = {0.05f, 0.72f, 0.05f};
  float inside = sdPolygonSign(u, v, xs, ys, 3);
  float e = unite(unite(sdSegment(u, v, xs[0], ys[0], xs[1], ys[1], 0), sdSegment(u, v, xs[1], ys[1], xs[2], ys[2], 0)),
                  sdSegment(u, v, xs[2], ys[2], xs[0], ys[0], 0));
  float roof = (inside < 0 ? -e : e) - 0.06f;
  float walls = sdBox(u, v + 0.32f, 0.52f, 0.38f, 0.06f);
  float door = sdBox(u, v + 0.46f, 0.14f, 0.25f, 0.05f);
  float chimney = sdBox(u - 0.44f, v - 0.52f, 0.09f, 0.2f, 0.03f);
  return cut(unite(unite(roof, walls), chimney), door);
}

float bagShape(float u, float v) {
  float body = sdBox(u, v + 0.18f, 0.58f, 0.5f, 0.12f);
  float ring = std::fabs(sdCircle(u, v - 0.32f, 0.3f)) - 0.09f;
  float handle = v > 0.3f ? ring : 1.0f;
  return unite(body, handle);
}

float speakerShape(float u, float v) {
  float box = sdBox(u + 0.5f, v, 0.16f, 0.22f, 0.05f);
  static const float xs[4] = {-0.4f, 0.08f, 0.08f, -0.4f}, ys[4] = {0.22f, 0.6f, -0.6f, -0.22f};
  float inside = sdPolygonSign(u, v, xs, ys, 4);
  float e = 1e9f;
  for (int i = 0, j = 3; i < 4; j = i++) e = unite(e, sdSegment(u, v, xs[j], ys[j], xs[i], ys[i], 0));
  float cone = (inside < 0 ? -e : e) - 0.05f;
  return unite(box, cone);
}

float wavesShape(float u, float v) {
  float d = 1e9f;
  for (float r : {0.32f, 0.56f}) {
    float ring = std::fabs(sdCircle(u - 0.1f, v, r)) - 0.075f;
    // Only the right-hand arc, within +-50 degrees.
    float x = u - 0.1f;
    if (x > 0 && std::fabs(v) < x * 1.2f) d = unite(d, ring);
  }
  return d;
}

float slashShape(float u, float v, float r) { return sdSegment(u, v, -0.58f, -0.58f, 0.58f, 0.58f, r); }

float phoneShape(float u, float v) {
  float outer = sdBox(u, v, 0.3f, 0.56f, 0.1f);
  float screen = sdBox(u, v - 0.04f, 0.19f, 0.38f, 0.03f);
  float button = sdCircle(u, v + 0.46f, 0.05f);
  return cut(cut(outer, screen), button);
}

float buzzShape(float u, float v) {
  float d = 1e9f;
  for (float side : {-1.0f, 1.0f})
    for (float off : {0.48f, 0.68f}) {
      float x = side * u - off;
      // Short zig-zag strokes beside the phone.
      d = unite(d, sdSegment(x, v, 0.0f, 0.3f, 0.06f, 0.1f, 0.045f));
      d = unite(d, sdSegment(x, v, 0.06f, 0.1f, -0.02f, -0.1f, 0.045f));
      d = unite(d, sdSegment(x, v, -0.02f, -0.1f, 0.04f, -0.3f, 0.045f));
    }
  return d;
}

float cameraShape(float u, float v) {
  float body = sdBox(u + 0.14f, v, 0.46f, 0.34f, 0.1f);
  static const float xs[3] = {0.34f, 0.78f, 0.78f}, ys[3] = {0.0f, 0.32f, -0.32f};
  float inside = sdPolygonSign(u, v, xs, ys, 3);
  float e = unite(unite(sdSegment(u, v, xs[0], ys[0], xs[1], ys[1], 0), sdSegment(u, v, xs[1], ys[1], xs[2], ys[2], 0)),
                  sdSegment(u, v, xs[2], ys[2], xs[0], ys[0], 0));
  float lens = (inside < 0 ? -e : e) - 0.04f;
  float dot = sdCircle(u + 0.3f, v - 0.12f, 0.08f);
  return cut(unite(body, lens), dot);
}

float checkShape(float u, float v) {
  return unite(sdSegment(u, v, -0.5f, 0.02f, -0.15f, -0.36f, 0.13f),
               sdSegment(u, v, -0.15f, -0.36f, 0.55f, 0.42f, 0.13f));
}

// A five-pointed star of outer radius R, point up (corners written out, see kTurns).
float starSign(float u, float v, float cx, float cy, float R) {
  static const float ux[10] = {0.0f, 0.5877852523f,  0.9510565163f,  0.9510565163f,  0.5877852523f,
                               0.0f, -0.5877852523f, -0.9510565163f, -0.9510565163f, -0.5877852523f};
  static const float uy[10] = {1.0f,  0.8090169944f,  0.3090169944f,  -0.3090169944f, -0.8090169944f,
                               -1.0f, -0.8090169944f, -0.3090169944f, 0.3090169944f,  0.8090169944f};
  float xs[10], ys[10];
  for (int k = 0; k < 10; ++k) {
    float radius = k % 2 == 0 ? R : R * 0.48f;
    xs[k] = cx + ux[k] * radius;
    ys[k] = cy + uy[k] * radius;
  }
  float inside = sdPolygonSign(u, v, xs, ys, 10);
  float e = 1e9f;
  for (int i = 0, j = 9; i < 10; j = i++) e = unite(e, sdSegment(u, v, xs[j], ys[j], xs[i], ys[i], 0));
  return inside < 0 ? -e : e;
}

using IconPainter = Rgba (*)(float u, float v);

Rgba iconPlay(float u, float v) { return glyph(playShape(u, v), playShape(u, v + 0.07f)); }
Rgba iconGear(float u, float v) { return glyph(gearShape(u, v), gearShape(u, v + 0.07f)); }
Rgba iconPause(float u, float v) { return glyph(pauseShape(u, v), pauseShape(u, v + 0.07f)); }
Rgba iconClose(float u, float v) { return glyph(closeShape(u, v), closeShape(u, v + 0.07f)); }
Rgba iconArrowLeft(float u, float v) { return glyph(arrowShape(u, v, false), arrowShape(u, v + 0.07f, false)); }
Rgba iconArrowRight(float u, float v) { return glyph(arrowShape(u, v, true), arrowShape(u, v + 0.07f, true)); }
Rgba iconHouse(float u, float v) { return glyph(houseShape(u, v), houseShape(u, v + 0.07f)); }
Rgba iconShop(float u, float v) { return glyph(bagShape(u, v), bagShape(u, v + 0.07f)); }
Rgba iconVideo(float u, float v) { return glyph(cameraShape(u, v), cameraShape(u, v + 0.07f)); }
Rgba iconCheck(float u, float v) { return glyph(checkShape(u, v), checkShape(u, v + 0.07f)); }
// The mark of the skin being worn: a white check on a green disc with a dark rim.
Rgba badgeCheck(float u, float v) {
  float d = sdCircle(u, v, 0.92f);
  if (d > 0) return {};
  Rgba out = d > -0.1f ? rgb(kInk) : blend(rgb(0x9BE66E), rgb(0x5CC93B), smooth(0.5f, -0.3f, v));
  float x = u * 1.5f, y = v * 1.5f + 0.04f;
  return over(glyph(checkShape(x, y), checkShape(x, y + 0.07f)), out);
}

Rgba iconSoundOn(float u, float v) {
  auto d = [](float x, float y) { return unite(speakerShape(x + 0.12f, y), wavesShape(x + 0.12f, y)); };
  return glyph(d(u, v), d(u, v + 0.07f));
}
Rgba iconSoundOff(float u, float v) {
  auto d = [](float x, float y) {
    // The speaker with a slash through it, a gap cut round the slash.
    return unite(cut(unite(speakerShape(x + 0.12f, y), wavesShape(x + 0.12f, y)), slashShape(x, y, 0.17f)),
                 slashShape(x, y, 0.08f));
  };
  return glyph(d(u, v), d(u, v + 0.07f));
}
Rgba iconVibrateOn(float u, float v) {
  auto d = [](float x, float y) { return unite(phoneShape(x, y), buzzShape(x, y)); };
  return glyph(d(u, v), d(u, v + 0.07f));
}
Rgba iconVibrateOff(float u, float v) {
  auto d = [](float x, float y) {
    return unite(cut(unite(phoneShape(x, y), buzzShape(x, y)), slashShape(x, y, 0.17f)), slashShape(x, y, 0.08f));
  };
  return glyph(d(u, v), d(u, v + 0.07f));
}

Rgba iconStar(float u, float v) {
  float d = starSign(u, v, 0, -0.05f, 0.95f) - 0.04f;
  Rgba fill = rgb(0xFFC933);
  if (starSign(u, v, 0, -0.05f, 0.95f) < -0.04f && u < 0.0f && v > -0.1f) fill = rgb(0xFFE27D);
  return inked(d, fill, 0.09f);
}

Rgba iconCoin(float u, float v) {
  float r = len(u, v);
  if (r > 0.92f) return {};
  if (r > 0.84f) return rgb(kInk);
  Rgba c = rgb(0xF2B630);             // rim face
  if (r <= 0.7f) c = rgb(0xC98A17);   // groove
  if (r <= 0.64f) c = rgb(0xFFD24A);  // face
  float s = starSign(u, v, 0, -0.02f, 0.42f);
  if (starSign(u + 0.035f, v - 0.035f, 0, -0.02f, 0.42f) < 0) c = rgb(0xB07512);
  if (s < 0) c = rgb(0xFFE98F);
  if (r <= 0.8f && r >= 0.72f && u < -0.15f && v > 0.15f) c = over(rgb(0xFFFFFF, 0.7f), c);
  return c;
}

Rgba iconWood(float u, float v) {
  // Three logs stacked, their cut ends towards the viewer.
  Rgba out;
  const float cx[3] = {-0.38f, 0.38f, 0.0f}, cy[3] = {-0.3f, -0.3f, 0.32f};
  for (int i = 0; i < 3; ++i) {
    float d = sdCircle(u - cx[i], v - cy[i], 0.4f);
    if (d > 0) continue;
    Rgba c = rgb(kInk);
    if (d < -0.07f) c = rgb(0xC98B4E);
    if (d < -0.14f) c = rgb(0xE8B27A);
    float ring = std::fabs(sdCircle(u - cx[i], v - cy[i], 0.16f));
    if (ring < 0.03f) c = rgb(0xC98B4E);
    if (sdCircle(u - cx[i], v - cy[i], 0.05f) < 0) c = rgb(0xA86F38);
    out = c;
  }
  return out;
}

Rgba iconLock(float u, float v) {
  float shackle = std::fabs(sdCircle(u, v - 0.18f, 0.36f)) - 0.1f;
  if (v < 0.18f) shackle = std::fabs(u) > 0.26f && std::fabs(u) < 0.46f && v > -0.1f ? -1.0f : 1.0f;
  if (v < 0.18f && shackle < 0) shackle = unite(std::fabs(u - 0.36f), std::fabs(u + 0.36f)) - 0.1f;
  float body = sdBox(u, v + 0.34f, 0.62f, 0.46f, 0.12f);
  Rgba out;
  if (shackle <= 0) out = inked(shackle, rgb(0xB8C2CC), 0.07f);
  if (body <= 0) {
    Rgba c = inked(body, rgb(0xFFC933), 0.08f);
    if (body < -0.08f && v > -0.05f) c = rgb(0xFFE27D);
    float hole = unite(sdCircle(u, v + 0.26f, 0.11f), sdBox(u, v + 0.46f, 0.05f, 0.14f, 0.03f));
    if (hole < 0) c = rgb(kInk);
    out = c;
  }
  return out;
}

Rgba iconHand(float u, float v) {
  // A pointing hand seen from the back: the index finger up, the other fingers curled, the thumb aside.
  float finger = sdSegment(u, v, -0.2f, -0.1f, -0.2f, 0.72f, 0.18f);
  float palm = sdBox(u - 0.04f, v + 0.34f, 0.42f, 0.32f, 0.2f);
  float curled = 1e9f;
  const float kx[3] = {0.06f, 0.26f, 0.44f}, ky[3] = {-0.06f, -0.08f, -0.14f};
  for (int k = 0; k < 3; ++k) curled = unite(curled, sdCircle(u - kx[k], v - ky[k], 0.17f));
  float thumb = sdSegment(u, v, -0.34f, -0.36f, -0.64f, -0.06f, 0.15f);
  float hand = unite(unite(unite(finger, palm), curled), thumb);
  float cuff = sdBox(u - 0.04f, v + 0.8f, 0.36f, 0.12f, 0.06f);
  Rgba out;
  if (cuff <= 0) out = inked(cuff, rgb(0x2EC4D6), 0.07f);
  if (hand <= 0) {
    Rgba c = inked(hand, rgb(0xFFFFFF), 0.08f);
    // A soft shade low on the palm, and the creases between the curled fingers.
    if (hand < -0.08f && v < -0.45f) c = rgb(0xE4E9EF);
    for (int k = 0; k < 2; ++k)
      if (hand < -0.08f && sdSegment(u, v, (kx[k] + kx[k + 1]) * 0.5f, -0.05f - 0.08f * float(k),
                                     (kx[k] + kx[k + 1]) * 0.5f - 0.02f, -0.3f - 0.06f * float(k), 0.022f) < 0)
        c = rgb(0xB8C2CC);
    out = c;
  }
  return out;
}

// Rays round a glow, for celebrations: twelve soft rays over a warm halo.
Rgba glowBurst(float u, float v) {
  float r = len(u, v);
  if (r > 1) return {};
  float rays = 0;
  for (int k = 0; k < 6; ++k) {
    const Turn& t = kTurns[k * 2];
    float across = std::fabs(u * t.s - v * t.c);
    float width = 0.02f + r * 0.16f;
    rays = std::max(rays, 1 - smooth(width * 0.4f, width, across));
  }
  float fade = 1 - smooth(0.25f, 1.0f, r);
  float halo = 1 - smooth(0.0f, 0.55f, r);
  float a = clamp01(rays * fade * 0.75f + halo * 0.8f);
  return blend(rgb(0xFFF6C8, a), rgb(0xFFFFFF, a), halo);
}

// A round button: a soft shadow, a darker lip below, the face with a light top.
Rgba roundButton(float x, float y, const Canvas& c, const Tone& t) {
  float r = c.w * 0.5f - 6;
  float cy = (c.h - c.w) * 0.5f;  // the face's centre, raised above the lip
  Rgba out = rgb(0x000000, 0.28f * (1 - smooth(-2, 8, sdCircle(x, y - (cy - 14), r))));
  float dLip = sdCircle(x, y - (cy - 10), r);
  float dFace = sdCircle(x, y - cy, r);
  if (dLip > 0 && dFace > 0) return out;
  Rgba body = rgb(t.dark);
  if (dFace <= -3) {
    body = blend(rgb(t.light), rgb(t.face), smooth(r * 0.2f, -r * 0.1f, y - cy));
    if (sdBox(x, y - (cy + r * 0.55f), r * 0.5f, r * 0.14f, r * 0.14f) <= 0) body = over(rgb(0xFFFFFF, 0.35f), body);
  } else if (dFace <= 0) {
    body = rgb(t.dark);
  }
  if (unite(dLip, dFace) > -3) body = blend(body, rgb(t.dark), 0.85f);
  return over(body, out);
}

// A title ribbon in greys, tinted by the image's colour: a band with swallowtail ends, a light
// top and a darker fold below.
Rgba ribbon(float x, float y, const Canvas& c) {
  float hw = c.w * 0.5f - 4, hh = c.h * 0.5f - 10;
  // The band's outline: a rectangle whose ends are cut by a notch.
  float notch = 22;
  float ax = std::fabs(x);
  float edge = hw - notch * (1 - std::fabs(y) / hh);  // the notch's slanted side
  bool outside = std::fabs(y) > hh || ax > edge;
  float soft = sdBox(x, y + 6, hw, hh, 10);
  Rgba out = rgb(0x000000, 0.22f * (1 - smooth(-4, 8, soft)));
  if (outside) return out;
  Rgba body = blend(rgb(0xFFFFFF), rgb(0xE6E6E6), smooth(hh * 0.2f, -hh, y));
  if (y > hh - 12 && y < hh - 4 && ax < edge - 10) body = blend(body, rgb(0xFFFFFF), 0.6f);  // a gloss line
  if (y < -hh + 12) body = rgb(0xA8A8A8);  // the fold along the bottom
  if (std::fabs(y) > hh - 3 || ax > edge - 3) body = blend(body, rgb(0x8A8A8A), 0.8f);
  return over(body, out);
}

Rgba iconAxe(float u, float v) {
  // A woodcutter's axe leaning right: a stout handle, a flaring blade with a curved edge, a poll.
  float x, y;
  unturn(u, v, -2, x, y);
  // A little smaller than the square, so the blade's tip stays inside it.
  x *= 1.14f;
  y = y * 1.14f + 0.12f;
  float handle = sdSegment(x, y, 0.0f, -0.9f, 0.0f, 0.66f, 0.1f);
  static const float xs[4] = {0.02f, 0.02f, -0.7f, -0.7f}, ys[4] = {0.72f, 0.24f, -0.04f, 1.0f};
  float inside = sdPolygonSign(x, y, xs, ys, 4);
  float e = 1e9f;
  for (int i = 0, j = 3; i < 4; j = i++) e = unite(e, sdSegment(x, y, xs[j], ys[j], xs[i], ys[i], 0));
  float wedge = inside < 0 ? -e : e;
  float edge = sdCircle(x - 0.36f, y - 0.48f, 0.98f);
  float blade = std::max(wedge, edge) - 0.02f;
  float socket = sdBox(x - 0.02f, y - 0.48f, 0.15f, 0.27f, 0.05f);
  float poll = sdBox(x - 0.2f, y - 0.48f, 0.12f, 0.17f, 0.04f);
  Rgba out;
  if (handle <= 0) {
    Rgba c = inked(handle, rgb(0xC98B4E), 0.07f);
    if (handle < -0.07f && x < -0.02f) c = rgb(0xE8B27A);
    out = c;
  }
  float metal = unite(unite(blade, socket), poll);
  if (metal <= 0) {
    Rgba c = inked(metal, rgb(0x8D9AAD), 0.07f);
    if (metal < -0.07f && blade < -0.02f) c = rgb(0xB8C2CC);
    // The sharpened edge shines.
    if (metal < -0.07f && blade < 0 && edge > -0.16f) c = rgb(0xEEF3F7);
    out = c;
  }
  return out;
}

Rgba iconFlag(float u, float v) {
  float pole = sdBox(u + 0.52f, v, 0.06f, 0.82f, 0.03f);
  float cloth = sdBox(u - 0.06f, v - 0.34f, 0.52f, 0.34f, 0.04f);
  Rgba out;
  if (pole <= 0) out = inked(pole, rgb(0xE3C99B), 0.05f);
  if (cloth <= 0) {
    // Chequers of a quarter of the cloth's height.
    float cu = (u + 0.46f) / 0.26f, cv = (v - 0.0f) / 0.17f;
    bool dark = (static_cast<int>(std::floor(cu)) + static_cast<int>(std::floor(cv))) % 2 == 0;
    out = inked(cloth, rgb(dark ? kInk : 0xFFFFFF), 0.06f);
  }
  return out;
}

float swipeShape(float u, float v) {
  // An arc across the bottom with an arrowhead at each end.
  float ring = std::fabs(sdCircle(u, v - 0.9f, 1.28f)) - 0.08f;
  float arc = v < 0.25f && std::fabs(u) < 0.72f ? ring : 1.0f;
  float heads = 1e9f;
  for (float side : {-1.0f, 1.0f}) {
    float x = side * u;
    static const float xs[3] = {0.98f, 0.6f, 0.66f}, ys[3] = {0.0f, 0.2f, -0.26f};
    float inside = sdPolygonSign(x, v, xs, ys, 3);
    float e =
        unite(unite(sdSegment(x, v, xs[0], ys[0], xs[1], ys[1], 0), sdSegment(x, v, xs[1], ys[1], xs[2], ys[2], 0)),
              sdSegment(x, v, xs[2], ys[2], xs[0], ys[0], 0));
    heads = unite(heads, (inside < 0 ? -e : e) - 0.04f);
  }
  return unite(arc, heads);
}
Rgba iconSwipe(float u, float v) { return glyph(swipeShape(u, v), swipeShape(u, v + 0.07f)); }

float noteShape(float u, float v) {
  // Two quavers joined by a beam.
  float heads = unite(sdCircle(u + 0.38f, v + 0.5f, 0.22f), sdCircle(u - 0.42f, v + 0.36f, 0.22f));
  float stems = unite(sdBox(u + 0.2f, v - 0.05f, 0.06f, 0.56f, 0.02f), sdBox(u - 0.6f, v - 0.18f, 0.06f, 0.56f, 0.02f));
  float beam = sdSegment(u, v, -0.2f, 0.56f, 0.6f, 0.7f, 0.1f);
  return unite(unite(heads, stems), beam);
}
Rgba iconMusic(float u, float v) { return glyph(noteShape(u, v), noteShape(u, v + 0.07f)); }

float retryShape(float u, float v) {
  // Most of a ring, open at the top right, with the arrowhead at its upper end turning clockwise.
  float ring = std::fabs(sdCircle(u, v + 0.04f, 0.5f)) - 0.13f;
  float arc = (u > 0.05f && v > 0.12f) ? 1.0f : ring;
  static const float xs[3] = {-0.02f, 0.44f, 0.1f}, ys[3] = {0.86f, 0.52f, 0.2f};
  float inside = sdPolygonSign(u, v, xs, ys, 3);
  float e = unite(unite(sdSegment(u, v, xs[0], ys[0], xs[1], ys[1], 0), sdSegment(u, v, xs[1], ys[1], xs[2], ys[2], 0)),
                  sdSegment(u, v, xs[2], ys[2], xs[0], ys[0], 0));
  float head = (inside < 0 ? -e : e) - 0.05f;
  return unite(arc, head);
}
Rgba iconRetry(float u, float v) { return glyph(retryShape(u, v), retryShape(u, v + 0.07f)); }

// The house of the game's pictures: plank walls, a red roof with a chimney, a window and a door,
// on a tuft of grass, all outlined in ink.
Rgba artHouse(float u, float v) {
  const float ink = 0.045f;
  Rgba out;
  float grass = sdBox(u, v + 0.86f, 0.86f, 0.1f, 0.1f);
  if (grass <= 0) out = inked(grass, rgb(0x6CC24A), ink);
  float chimney = sdBox(u - 0.42f, v - 0.5f, 0.1f, 0.22f, 0.02f);
  if (chimney <= 0) out = inked(chimney, rgb(0x9AA0A6), ink);
  float walls = sdBox(u, v + 0.3f, 0.62f, 0.5f, 0.04f);
  if (walls <= 0) {
    Rgba c = inked(walls, rgb(0xC8874A), ink);
    // Planks: dark seams every 0.16, a lighter top to each plank.
    float row = (v + 0.8f) / 0.16f, f = row - std::floor(row);
    if (walls < -ink && f < 0.12f) c = rgb(0x9C6434);
    else if (walls < -ink && f > 0.7f) c = rgb(0xE0A96D);
    out = c;
  }
  float door = sdBox(u + 0.24f, v + 0.5f, 0.15f, 0.3f, 0.06f);
  if (door <= 0) {
    Rgba c = inked(door, rgb(0x7A4B2A), ink);
    if (door < -ink && sdCircle(u + 0.16f, v + 0.5f, 0.03f) < 0) c = rgb(0xF2C230);
    out = c;
  }
  float window = sdBox(u - 0.28f, v + 0.2f, 0.17f, 0.15f, 0.03f);
  if (window <= 0) {
    Rgba c = inked(window, rgb(0xBFE3F2), ink);
    if (window < -ink && (std::fabs(u - 0.28f) < 0.025f || std::fabs(v + 0.2f) < 0.025f)) c = rgb(kInk);
    if (window < -ink && u < 0.22f && v > -0.14f) c = over(rgb(0xFFFFFF, 0.5f), c);
    out = c;
  }
  // The roof overhangs the walls on both sides.
  static const float xs[3] = {-0.84f, 0.0f, 0.84f}, ys[3] = {0.16f, 0.86f, 0.16f};
  float inside = sdPolygonSign(u, v, xs, ys, 3);
  float e = unite(unite(sdSegment(u, v, xs[0], ys[0], xs[1], ys[1], 0), sdSegment(u, v, xs[1], ys[1], xs[2], ys[2], 0)),
                  sdSegment(u, v, xs[2], ys[2], xs[0], ys[0], 0));
  float roof = (inside < 0 ? -e : e) - 0.05f;
  if (roof <= 0) {
    Rgba c = inked(roof, rgb(0xE5483B), ink);
    if (roof < -ink && v < 0.3f) c = rgb(0xB8372C);  // the eave's shade
    if (roof < -ink && v > 0.3f && u < -0.1f && u > -0.5f + (v - 0.3f) * 0.6f) c = rgb(0xF0695C);
    out = c;
  }
  return out;
}

// The runner as the game dresses him at first: a teal shirt, dark trousers, brown hair and the
// game's axe raised in his right hand, outlined in ink.
Rgba artRunner(float u, float v) {
  const float ink = 0.045f;
  // The axe behind his raised hand (on the picture's right), the icon's own drawing.
  Rgba out = iconAxe((u - 0.5f) / 0.5f, (v - 0.42f) / 0.5f);
  float legs =
      unite(sdBox(u + 0.12f, v + 0.62f, 0.09f, 0.24f, 0.04f), sdBox(u - 0.12f, v + 0.62f, 0.09f, 0.24f, 0.04f));
  if (legs <= 0) out = inked(legs, rgb(0x34405A), ink);
  float shoes =
      unite(sdBox(u + 0.14f, v + 0.88f, 0.12f, 0.05f, 0.04f), sdBox(u - 0.14f, v + 0.88f, 0.12f, 0.05f, 0.04f));
  if (shoes <= 0) out = inked(shoes, rgb(0x3A2A1E), ink);
  float arms = unite(sdSegment(u, v, -0.28f, -0.02f, -0.42f, -0.34f, 0.07f),
                     sdSegment(u, v, 0.28f, -0.02f, 0.46f, 0.22f, 0.07f));
  if (arms <= 0) out = inked(arms, rgb(0x2E9E8F), ink);
  float hands = unite(sdCircle(u + 0.43f, v + 0.38f, 0.07f), sdCircle(u - 0.48f, v - 0.25f, 0.07f));
  if (hands <= 0) out = inked(hands, rgb(0xF2C29B), ink);
  float body = sdBox(u, v + 0.14f, 0.27f, 0.26f, 0.08f);
  if (body <= 0) {
    Rgba c = inked(body, rgb(0x2E9E8F), ink);
    if (body < -ink && std::fabs(v + 0.34f) < 0.035f) c = rgb(0x6B4A2E);  // the belt
    out = c;
  }
  float face = sdCircle(u, v - 0.36f, 0.24f);
  if (face <= 0) {
    Rgba c = inked(face, rgb(0xF2C29B), ink);
    if (face < -ink && v > 0.42f) c = rgb(0x5A3A22);  // hair over the brow
    for (float side : {-1.0f, 1.0f})
      if (sdBox(u - side * 0.08f, v - 0.33f, 0.025f, 0.04f, 0.02f) < 0) c = rgb(kInk);
    // A smile.
    if (face < -ink && std::fabs(sdCircle(u, v - 0.33f, 0.1f)) < 0.02f && v < 0.28f) c = rgb(kInk);
    out = c;
  }
  return out;
}

// One sprite of the atlas: its size, its nine-slice border and how to paint it.
struct SpriteRecipe {
  std::string name;
  int width, height;
  int border[4];  // left, bottom, right, top
  Rgba (*paint)(float x, float y, const Canvas& c);
  IconPainter icon = nullptr;
};

#define BUTTON(NAME, TONE)                                                                                            \
  SpriteRecipe {                                                                                                      \
    NAME, 128, 144, {48, 64, 48, 48}, [](float x, float y, const Canvas& c) { return button(x, y, c, TONE, 34, 14); } \
  }

std::vector<SpriteRecipe> spriteRecipes() {
  std::vector<SpriteRecipe> s = {
      BUTTON("button_green", kGreen),
      BUTTON("button_yellow", kYellow),
      BUTTON("button_orange", kOrange),
      BUTTON("button_red", kRed),
      BUTTON("button_teal", kTeal),
      BUTTON("button_slate", kSlate),
      BUTTON("button_white", kWhite),
      {"panel",
       128,
       128,
       {52, 56, 52, 48},
       [](float x, float y, const Canvas& c) { return panel(x, y, c, kCream, 36); }},
      {"panel_slate",
       128,
       128,
       {52, 56, 52, 48},
       [](float x, float y, const Canvas& c) { return panel(x, y, c, kSlate, 36); }},
      {"cell",
       160,
       160,
       {40, 40, 40, 40},
       [](float x, float y, const Canvas& c) { return cell(x, y, c, 0xFFF4DC, 0xE3C99B, 0xE8D6B4); }},
      {"cell_selected",
       160,
       160,
       {40, 40, 40, 40},
       [](float x, float y, const Canvas& c) { return cell(x, y, c, 0xC9F3A8, 0x36901F, 0x9BE66E); }},
      {"cell_locked",
       160,
       160,
       {40, 40, 40, 40},
       [](float x, float y, const Canvas& c) { return cell(x, y, c, 0x8D9AAD, 0x4C5F7A, 0x6F7D92); }},
      {"bar_back",
       96,
       64,
       {32, 32, 32, 32},
       [](float x, float y, const Canvas& c) { return pill(x, y, c, 0x1E2736, 0x1E2736, false); }},
      {"bar_fill",
       96,
       64,
       {32, 32, 32, 32},
       [](float x, float y, const Canvas& c) { return pill(x, y, c, 0x5CC93B, 0x36901F, true); }},
      {"toggle_off",
       176,
       96,
       {0, 0, 0, 0},
       [](float x, float y, const Canvas& c) { return pill(x, y, c, 0x8D9AAD, 0x4C5F7A, false); }},
      {"toggle_on",
       176,
       96,
       {0, 0, 0, 0},
       [](float x, float y, const Canvas& c) { return pill(x, y, c, 0x5CC93B, 0x36901F, true); }},
      {"toggle_knob",
       96,
       96,
       {0, 0, 0, 0},
       [](float x, float y, const Canvas& c) {
         float r = c.w * 0.5f - 10;
         Rgba out = rgb(0x000000, 0.3f * (1 - smooth(-2, 8, sdCircle(x, y + 4, r))));
         float d = sdCircle(x, y, r);
         if (d > 0) return out;
         Rgba k = d > -3 ? rgb(0xBDBDBD) : blend(rgb(0xFFFFFF), rgb(0xE6E6E6), smooth(0, -r, y));
         return over(k, out);
       }},
      {"round",
       64,
       64,
       {28, 28, 28, 28},
       [](float x, float y, const Canvas& c) {
         return sdBox(x, y, c.w * 0.5f - 1, c.h * 0.5f - 1, 24) <= 0 ? rgb(0xFFFFFF) : Rgba{};
       }},
      {"circle",
       128,
       128,
       {0, 0, 0, 0},
       [](float x, float y, const Canvas& c) { return sdCircle(x, y, c.w * 0.5f - 2) <= 0 ? rgb(0xFFFFFF) : Rgba{}; }},
      {"dot",
       48,
       48,
       {0, 0, 0, 0},
       [](float x, float y, const Canvas& c) { return sdCircle(x, y, c.w * 0.5f - 3) <= 0 ? rgb(0xFFFFFF) : Rgba{}; }},
      {"glow", 256, 256, {0, 0, 0, 0}, nullptr, glowBurst},
      {"round_red",
       128,
       140,
       {0, 0, 0, 0},
       [](float x, float y, const Canvas& c) { return roundButton(x, y, c, kRed); }},
      {"round_teal",
       128,
       140,
       {0, 0, 0, 0},
       [](float x, float y, const Canvas& c) { return roundButton(x, y, c, kTeal); }},
      {"ribbon", 256, 112, {64, 44, 64, 44}, [](float x, float y, const Canvas& c) { return ribbon(x, y, c); }},
      {"progress_fill",
       512,
       48,
       {24, 24, 24, 24},
       [](float x, float y, const Canvas& c) { return pill(x, y, c, 0xFFC933, 0xD3940E, true); }},
      {"cell_gold",
       160,
       160,
       {40, 40, 40, 40},
       [](float x, float y, const Canvas& c) { return cellLit(x, y, c, 0xFFE27D, 0xD3940E, 0xFFF6C8, 10); }},
      {"cell_locked_selected",
       160,
       160,
       {40, 40, 40, 40},
       [](float x, float y, const Canvas& c) { return cellLit(x, y, c, 0x8D9AAD, 0x36901F, 0xB5C9A8, 10); }},
      {"panel_gold",
       128,
       128,
       {52, 56, 52, 48},
       [](float x, float y, const Canvas& c) {
         return panel(x, y, c, Tone{0xFFFFFF, 0xFFE9A8, 0xE0B25A}, 36);
       }},
      {"progress_green",
       512,
       48,
       {24, 24, 24, 24},
       [](float x, float y, const Canvas& c) { return pill(x, y, c, 0x5CC93B, 0x36901F, true); }},
      {"page_dot",
       48,
       48,
       {0, 0, 0, 0},
       [](float x, float y, const Canvas& c) {
         float d = sdCircle(x, y, c.w * 0.5f - 8);
         return d <= 0 ? rgb(0x8D9AAD) : Rgba{};
       }},
      {"page_dot_on",
       48,
       48,
       {0, 0, 0, 0},
       [](float x, float y, const Canvas& c) {
         float d = sdCircle(x, y, c.w * 0.5f - 2);
         if (d > 0) return Rgba{};
         return d > -5 ? rgb(0xFFFFFF) : rgb(0x2EC4D6);
       }},
      {"shadow",
       128,
       64,
       {0, 0, 0, 0},
       [](float x, float y, const Canvas& c) {
         float r = len(x / (c.w * 0.5f), y / (c.h * 0.5f));
         return rgb(0x000000, 0.5f * (1 - smooth(0.2f, 1.0f, r)));
       }},
      {"stage", 256, 256, {48, 48, 48, 48}, [](float x, float y, const Canvas& c) { return stage(x, y, c); }},
      {"sky",
       64,
       256,
       {0, 0, 0, 0},
       [](float, float y, const Canvas& c) {
         return blend(rgb(0x9FE3F7), rgb(0x2C9FD9), smooth(-c.h * 0.5f, c.h * 0.5f, y));
       }},
  };
  struct Named {
    const char* name;
    IconPainter paint;
  } icons[] = {{"coin", iconCoin},
               {"wood", iconWood},
               {"lock", iconLock},
               {"check", iconCheck},
               {"play", iconPlay},
               {"gear", iconGear},
               {"shop", iconShop},
               {"house", iconHouse},
               {"sound_on", iconSoundOn},
               {"sound_off", iconSoundOff},
               {"vibrate_on", iconVibrateOn},
               {"vibrate_off", iconVibrateOff},
               {"video", iconVideo},
               {"arrow_left", iconArrowLeft},
               {"arrow_right", iconArrowRight},
               {"close", iconClose},
               {"pause", iconPause},
               {"star", iconStar},
               {"hand", iconHand},
               {"axe", iconAxe},
               {"flag", iconFlag},
               {"swipe", iconSwipe},
               {"music", iconMusic},
               {"badge_check", badgeCheck},
               {"retry", iconRetry}};
  for (const Named& n : icons) s.push_back({n.name, 128, 128, {0, 0, 0, 0}, nullptr, n.paint});
  // Larger pictures: the ad network's card for the game.
  s.push_back({"house_art", 256, 256, {0, 0, 0, 0}, nullptr, artHouse});
  s.push_back({"runner_art", 256, 256, {0, 0, 0, 0}, nullptr, artRunner});
  return s;
}

uint8_t byte(float v) { return static_cast<uint8_t>(std::floor(clamp01(v) * 255 + 0.5f)); }

void paintSprite(std::vector<uint8_t>& rgba, int atlasWidth, int ox, int oy, const SpriteRecipe& s) {
  Canvas c{static_cast<float>(s.width), static_cast<float>(s.height)};
  for (int py = 0; py < s.height; ++py)
    for (int px = 0; px < s.width; ++px) {
      float pr = 0, pg = 0, pb = 0, pa = 0;  // premultiplied sums
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          float fx = static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples;
          float fy = static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples;
          float x = fx - c.w * 0.5f, y = c.h * 0.5f - fy;
          Rgba col = s.icon ? s.icon(x / (c.w * 0.5f), y / (c.h * 0.5f)) : s.paint(x, y, c);
          pr += col.r * col.a;
          pg += col.g * col.a;
          pb += col.b * col.a;
          pa += col.a;
        }
      uint8_t* out = rgba.data() + (static_cast<size_t>(oy + py) * atlasWidth + ox + px) * 4;
      if (pa > 0) {
        out[0] = byte(pr / pa);
        out[1] = byte(pg / pa);
        out[2] = byte(pb / pa);
        out[3] = byte(pa / (kSamples * kSamples));
      }
    }
}

}  // namespace

int main(int argc, char** argv) {
  InitGame();
  if (argc != 2) {
    std::fprintf(stderr, "usage: uigen <output folder>\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);

  // Shelf packing, tallest first, in a fixed order so the layout never changes by itself.
  std::vector<SpriteRecipe> list = spriteRecipes();
  std::vector<size_t> order(list.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return list[a].height > list[b].height; });
  std::vector<ax::SpriteAtlas::Entry> entries(list.size());
  int x = kPadding, y = kPadding, shelf = 0;
  for (size_t i : order) {
    const SpriteRecipe& s = list[i];
    if (x + s.width + kPadding > kAtlasWidth) {
      x = kPadding;
      y += shelf + kPadding;
      shelf = 0;
    }
    entries[i] = {s.name, x, y, s.width, s.height, s.border[0], s.border[1], s.border[2], s.border[3]};
    x += s.width + kPadding;
    shelf = std::max(shelf, s.height);
  }
  // Rows of 64 pixels rather than a power of two: the atlas stays as small as its sprites allow.
  int height = (y + shelf + kPadding + 63) / 64 * 64;

  std::vector<uint8_t> rgba(static_cast<size_t>(kAtlasWidth) * height * 4, 0);
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& e = entries[i];
    paintSprite(rgba, kAtlasWidth, e.x, e.y, list[i]);
    tools::bleed(rgba, kAtlasWidth, e.x - kPadding / 2, e.y - kPadding / 2, e.width + kPadding, e.height + kPadding, 3);
  }

  auto atlas = ax::SpriteAtlas::create(std::make_shared<ax::Texture>(kAtlasWidth, height, rgba), entries);
  if (!ax::writePng((dir / "UI.png").string(), kAtlasWidth, height, rgba)) return 1;
  std::ofstream json(dir / "UI.json", std::ios::binary);
  json << atlas->toJson("UI.png");
  if (!json) {
    std::fprintf(stderr, "uigen: cannot write %s\n", (dir / "UI.json").string().c_str());
    return 1;
  }
  std::printf("uigen: wrote %s and UI.json (%dx%d, %zu sprites)\n", (dir / "UI.png").string().c_str(), kAtlasWidth,
              height, list.size());
  return 0;
}

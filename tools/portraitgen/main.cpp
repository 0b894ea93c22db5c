// Renders the portraits of the shop's six skins and the collection's eight houses from their own
// models, so every cell shows what the turning preview will. Usage:
// portraitgen <assets folder> <output folder>. It writes, each an atlas picture with its sidecar:
//   Portraits            the skins and the houses at the size the shop's and the collection's
//                        cells draw them (at the 1080-wide reference)
//   PortraitMasks        each house's silhouette at that size, one byte of coverage a pixel
//   Houses/HouseK        house K at the size the progress screen draws it
//   Houses/HouseKMask    its silhouette at that size
// The progress screen shows one house at a time, so its big pictures are files of their own:
// only the one shown is ever decoded and sent.
//
// The models are read from the asset folder (the runner's preview template dressed in each skin;
// the built houses) and drawn by a small rasteriser of its own: flat-shaded
// triangles with one light, sampled 4x4 times per pixel against a depth buffer, then a dark ink
// rim round each figure like the atlas's icons have. A house's silhouette is the coverage of what
// shows above the lawn, in the picture's framing, so one laid over the other lines up; the
// screens tint it dark. Only + - * / sqrt and floor are used on the pictures' own numbers, so
// the result is the same on every build and a test can compare it with the checked-in files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/world.h"
#include "engine/ui/sprite_atlas.h"
#include "game/app/GameInit.h"
#include "game/gameplay/SkinPreview.h"
#include "tools/common/paint.h"

namespace {

using ax::Vec3;

constexpr int kSamples = 4;  // per axis
constexpr int kPadding = 8;
constexpr int kAtlasWidth = 1024;
constexpr int kSkinSide = 240;        // the shop's cells draw them 236 units wide
constexpr int kCellHouseSide = 184;   // the collection's cells, 182
constexpr int kLargeHouseSide = 600;  // the progress screen, 600
constexpr int kSkins = 6;
constexpr int kHouses = 8;

using tools::clamp01;
using tools::rgb;
using tools::Rgba;

const unsigned kInk = 0x2B3444;  // the rim, as the atlas's inked icons

// A triangle in world space with the colour it is drawn in (lit when the material is).
struct Tri {
  Vec3 p[3];
  Rgba colour;
  bool lit = true;
  bool ground = false;  // the lawn a house stands on: every corner at its height or below
};

constexpr float kLawnTop = 0.041f;

// Every triangle of the active renderers under root, in world space.
void collect(ax::GameObject* root, std::vector<Tri>& out) {
  for (ax::MeshRenderer* r : root->getComponentsInChildren<ax::MeshRenderer>()) {
    const ax::Mesh* mesh = r->mesh.get();
    const ax::Material* mat = r->material.get();
    if (!r->enabled() || !mesh || !mat || !mesh->valid()) continue;
    ax::Mat4 m = r->transform()->localToWorld();
    const auto& v = mesh->vertices();
    const auto& idx = mesh->triangles();
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      Tri tri;
      ax::Color c{0, 0, 0, 0};
      for (int k = 0; k < 3; ++k) {
        tri.p[k] = m.transformPoint(v[idx[t + k]]);
        ax::Color vc = mesh->hasColors() ? mesh->colors()[idx[t + k]] : ax::Color::white();
        c = c + vc * (1.0f / 3.0f);
      }
      tri.colour = {mat->color.r * c.r, mat->color.g * c.g, mat->color.b * c.b, 1};
      tri.lit = mat->kind == ax::MaterialKind::Lit;
      tri.ground = tri.p[0].y <= kLawnTop && tri.p[1].y <= kLawnTop && tri.p[2].y <= kLawnTop;
      out.push_back(tri);
    }
  }
}

// A camera looking from eye at target: view space x right, y up, z ahead.
struct View {
  Vec3 eye, right, up, ahead;
  View(Vec3 e, Vec3 target) : eye(e) {
    ahead = ax::normalize(target - e);
    right = ax::normalize(ax::cross(Vec3::up(), ahead));
    up = ax::cross(ahead, right);
  }
  Vec3 toView(Vec3 p) const {
    Vec3 d = p - eye;
    return {ax::dot(d, right), ax::dot(d, up), ax::dot(d, ahead)};
  }
};

// Where a view's picture plane (x / z, y / z) lands on a square sprite of side pixels.
struct Frame {
  float cx = 0, cy = 0, scale = 1, side = 1;
  float px(float x) const { return (x - cx) * scale + side * 0.5f; }
  float py(float y) const { return side * 0.5f - (y - cy) * scale; }
};

// Fits the projected points of the triangles (those with every corner at or above minY) into the
// sprite with a margin.
Frame fit(const std::vector<Tri>& tris, const View& view, int side, float margin, float minY) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const Tri& t : tris) {
    if (t.p[0].y < minY || t.p[1].y < minY || t.p[2].y < minY) continue;
    for (const Vec3& p : t.p) {
      Vec3 v = view.toView(p);
      float x = v.x / v.z, y = v.y / v.z;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  Frame f;
  f.side = static_cast<float>(side);
  f.cx = (x0 + x1) * 0.5f;
  f.cy = (y0 + y1) * 0.5f;
  f.scale = (f.side - 2 * margin) / std::max(x1 - x0, y1 - y0);
  return f;
}

// A square picture, straight alpha.
struct Picture {
  int side = 0;
  std::vector<Rgba> px;
  explicit Picture(int s) : side(s), px(static_cast<size_t>(s) * s) {}
  Rgba& at(int x, int y) { return px[static_cast<size_t>(y) * side + x]; }
  const Rgba& at(int x, int y) const { return px[static_cast<size_t>(y) * side + x]; }
};

// Draws the triangles: flat shading with one light from the viewer's upper left, a depth test per
// sample, the samples averaged into each pixel. flat: every triangle in that one colour, and what
// the ground hides or covers left out (the visible shape of a house, without its lawn).
Picture rasterise(const std::vector<Tri>& tris, const View& view, const Frame& frame, int side, const Rgba* flat) {
  const int n = side * kSamples;
  std::vector<float> depth(static_cast<size_t>(n) * n, 0.0f);  // 1 / z; 0: nothing
  std::vector<Rgba> colour(static_cast<size_t>(n) * n);
  Vec3 light = ax::normalize(view.right * -0.45f + view.up * 0.8f + view.ahead * -0.5f);
  const float ambient = 0.5f, diffuse = 0.58f;
  for (const Tri& t : tris) {
    Vec3 v[3];
    float sx[3], sy[3], iz[3];
    bool behind = false;
    for (int k = 0; k < 3; ++k) {
      v[k] = view.toView(t.p[k]);
      if (v[k].z < 0.05f) behind = true;
      iz[k] = 1.0f / v[k].z;
      sx[k] = frame.px(v[k].x * iz[k]) * kSamples;
      sy[k] = frame.py(v[k].y * iz[k]) * kSamples;
    }
    if (behind) continue;
    Vec3 normal = ax::cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
    float len = std::sqrt(ax::dot(normal, normal));
    if (len < 1e-9f) continue;  // a quad's doubled corner
    Rgba c = t.colour;
    if (flat) {
      c = t.ground ? Rgba{} : *flat;
    } else if (t.lit) {
      float d = ax::dot(normal, light) / len;
      float shade = ambient + diffuse * (d > 0 ? d : 0);
      c = {clamp01(c.r * shade), clamp01(c.g * shade), clamp01(c.b * shade), 1};
    }
    float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
    if (std::fabs(area) < 1e-12f) continue;
    int xa = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
    int xb = std::min(n - 1, static_cast<int>(std::floor(std::max({sx[0], sx[1], sx[2]}))));
    int ya = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
    int yb = std::min(n - 1, static_cast<int>(std::floor(std::max({sy[0], sy[1], sy[2]}))));
    for (int y = ya; y <= yb; ++y)
      for (int x = xa; x <= xb; ++x) {
        float qx = static_cast<float>(x) + 0.5f, qy = static_cast<float>(y) + 0.5f;
        // Barycentric weights from the edge functions, either winding.
        float w0 = ((sx[1] - qx) * (sy[2] - qy) - (sx[2] - qx) * (sy[1] - qy)) / area;
        float w1 = ((sx[2] - qx) * (sy[0] - qy) - (sx[0] - qx) * (sy[2] - qy)) / area;
        float w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        float z = w0 * iz[0] + w1 * iz[1] + w2 * iz[2];
        size_t i = static_cast<size_t>(y) * n + x;
        if (z <= depth[i]) continue;
        depth[i] = z;
        colour[i] = c;
      }
  }
  Picture out(side);
  const float share = 1.0f / (kSamples * kSamples);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          size_t i = static_cast<size_t>(y * kSamples + sy) * n + (x * kSamples + sx);
          if (depth[i] <= 0 || colour[i].a <= 0) continue;
          r += colour[i].r, g += colour[i].g, b += colour[i].b, a += 1;
        }
      if (a > 0) out.at(x, y) = {r / a, g / a, b / a, a * share};
    }
  return out;
}

// An ink rim of width pixels under the figure: its coverage grown by a soft disc.
Picture inked(const Picture& figure, float width) {
  const int s = figure.side;
  const int reach = static_cast<int>(std::floor(width + 1));
  Picture out(s);
  Rgba ink = rgb(kInk);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float rim = 0;
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
          int X = x + dx, Y = y + dy;
          if (X < 0 || Y < 0 || X >= s || Y >= s) continue;
          float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
          float w = clamp01(width + 0.5f - d);
          rim = std::max(rim, figure.at(X, Y).a * w);
        }
      const Rgba& f = figure.at(x, y);
      // The figure over its rim (straight alpha).
      float a = f.a + rim * (1 - f.a);
      if (a <= 0) continue;
      auto mix = [&](float top, float under) { return (top * f.a + under * rim * (1 - f.a)) / a; };
      out.at(x, y) = {mix(f.r, ink.r), mix(f.g, ink.g), mix(f.b, ink.b), a};
    }
  return out;
}

// A bust ends softly: the lowest share of the picture fades out downwards.
void fadeBottom(Picture& p, float share) {
  float start = static_cast<float>(p.side) * (1 - share);
  for (int y = 0; y < p.side; ++y) {
    float t = clamp01((static_cast<float>(y) + 0.5f - start) / (static_cast<float>(p.side) - start));
    float keep = 1 - t * t * (3 - 2 * t);
    for (int x = 0; x < p.side; ++x) p.at(x, y).a *= keep;
  }
}

uint8_t byte(float v) { return static_cast<uint8_t>(std::floor(clamp01(v) * 255 + 0.5f)); }

struct Sprite {
  std::string name;
  Picture picture;
};

// Shelf packing in the order given, as the interface atlas does, into name.png and name.json
// under dir: RGBA, or with coverage the alpha alone (one byte a pixel, a grey picture).
bool writeAtlas(const std::vector<Sprite>& sprites, const std::filesystem::path& dir, const std::string& name,
                int width, bool coverage) {
  std::vector<ax::SpriteAtlas::Entry> entries;
  int x = kPadding, y = kPadding, shelf = 0;
  for (const Sprite& s : sprites) {
    int side = s.picture.side;
    if (x + side + kPadding > width) {
      x = kPadding;
      y += shelf + kPadding;
      shelf = 0;
    }
    entries.push_back({s.name, x, y, side, side, 0, 0, 0, 0});
    x += side + kPadding;
    shelf = std::max(shelf, side);
  }
  int height = (y + shelf + kPadding + 7) / 8 * 8;
  const int bpp = coverage ? 1 : 4;
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * bpp, 0);
  for (size_t i = 0; i < sprites.size(); ++i) {
    const auto& e = entries[i];
    const Picture& p = sprites[i].picture;
    for (int py = 0; py < p.side; ++py)
      for (int qx = 0; qx < p.side; ++qx) {
        const Rgba& c = p.at(qx, py);
        uint8_t* o = px.data() + (static_cast<size_t>(e.y + py) * width + e.x + qx) * bpp;
        if (coverage) {
          o[0] = byte(c.a);
          continue;
        }
        // Transparent pixels keep the rim's colour, so filtered edges do not go light or dark.
        Rgba ink = rgb(kInk);
        bool seen = c.a > 0;
        o[0] = byte(seen ? c.r : ink.r);
        o[1] = byte(seen ? c.g : ink.g);
        o[2] = byte(seen ? c.b : ink.b);
        o[3] = byte(c.a);
      }
  }
  auto texture = std::make_shared<ax::Texture>(width, height, px,
                                               coverage ? ax::TextureFormat::Coverage8 : ax::TextureFormat::Rgba8);
  auto atlas = ax::SpriteAtlas::create(texture, entries);
  std::vector<uint8_t> png = coverage ? ax::encodeGreyPng(width, height, px) : ax::encodePng(width, height, px);
  std::error_code ec;
  std::filesystem::create_directories((dir / name).parent_path(), ec);
  std::ofstream image(dir / (name + ".png"), std::ios::binary);
  image.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::ofstream json(dir / (name + ".json"), std::ios::binary);
  json << atlas->toJson(std::filesystem::path(name).filename().string() + ".png");
  return !png.empty() && static_cast<bool>(image) && static_cast<bool>(json);
}

// A house's picture and its silhouette at one size: the margin and the ink scale with it.
void drawHouse(const std::vector<Tri>& house, const View& view, int side, Picture& picture, Picture& mask) {
  const float k = static_cast<float>(side) / 500.0f;
  Frame f = fit(house, view, side, 22 * k, -1e30f);
  picture = inked(rasterise(house, view, f, side, nullptr), 6 * k);
  const Rgba flat = rgb(kInk);
  mask = rasterise(house, view, f, side, &flat);
}

}  // namespace

int main(int argc, char** argv) {
  InitGame();
  if (argc != 3) {
    std::fprintf(stderr, "usage: portraitgen <assets folder> <output folder>\n");
    return 2;
  }
  ax::AssetStore::setRoot(argv[1]);
  std::filesystem::path dir = argv[2];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::vector<Sprite> cells, masks;
  std::vector<Sprite> large[kHouses], largeMasks[kHouses];
  {
    ax::World world(ax::WorldOptions{true});

    // The skins: the runner's preview body from the belt up, seen from the front and a little to
    // his left and above, all six in one framing so their sizes compare.
    ax::GameObject* t = ax::AssetStore::loadTemplate("Prefabs/Characters/SkinPreview");
    if (!t) {
      std::fprintf(stderr, "portraitgen: no Prefabs/Characters/SkinPreview under %s\n", argv[1]);
      return 1;
    }
    ax::GameObject* body = world.instantiate(t);
    auto* preview = body->getComponent<SkinPreview>();
    const View skinView({1.3f, 1.55f, 3.4f}, {0, 1.02f, 0});
    const float sk = static_cast<float>(kSkinSide) / 256.0f;
    std::vector<std::vector<Tri>> skins(kSkins);
    Frame skinFrame;
    {
      std::vector<Tri> all;
      for (int k = 0; k < kSkins; ++k) {
        preview->SetSkin(k);
        collect(body, skins[static_cast<size_t>(k)]);
        all.insert(all.end(), skins[static_cast<size_t>(k)].begin(), skins[static_cast<size_t>(k)].end());
      }
      skinFrame = fit(all, skinView, kSkinSide, 12 * sk, 0.6f);
    }
    for (int k = 0; k < kSkins; ++k) {
      Picture p = inked(rasterise(skins[static_cast<size_t>(k)], skinView, skinFrame, kSkinSide, nullptr), 4 * sk);
      fadeBottom(p, 0.14f);
      cells.push_back({"skin_" + std::to_string(k), std::move(p)});
    }

    // The houses of the collection: house k is the (k+1)-th built at the finish lines, seen from
    // the front left and above, each filling its picture.
    const View houseView({-9.5f, 8.0f, -13.0f}, {0, 1.9f, 0});
    for (int k = 0; k < kHouses; ++k) {
      std::string n = "0" + std::to_string(k + 1);
      ax::GameObject* built = ax::AssetStore::loadTemplate("Prefabs/Props/Finish_House_" + n);
      if (!built) {
        std::fprintf(stderr, "portraitgen: house %s is missing\n", n.c_str());
        return 1;
      }
      std::vector<Tri> house;
      collect(world.instantiate(built), house);
      const std::string id = "house_" + std::to_string(k);
      Picture picture(0), mask(0);
      drawHouse(house, houseView, kCellHouseSide, picture, mask);
      cells.push_back({id, std::move(picture)});
      masks.push_back({id, std::move(mask)});
      drawHouse(house, houseView, kLargeHouseSide, picture, mask);
      large[k].push_back({"picture", std::move(picture)});
      largeMasks[k].push_back({"silhouette", std::move(mask)});
    }
    ax::AssetStore::drain();
  }
  // The big pictures first, then the small ones on shelves of their own.
  std::stable_sort(cells.begin(), cells.end(),
                   [](const Sprite& a, const Sprite& b) { return a.picture.side > b.picture.side; });
  bool ok = writeAtlas(cells, dir, "Portraits", kAtlasWidth, false) &&
            writeAtlas(masks, dir, "PortraitMasks", kAtlasWidth, true);
  const int largeWidth = kLargeHouseSide + 2 * kPadding;
  for (int k = 0; k < kHouses && ok; ++k) {
    const std::string name = "Houses/House" + std::to_string(k);
    ok = writeAtlas(large[k], dir, name, largeWidth, false) &&
         writeAtlas(largeMasks[k], dir, name + "Mask", largeWidth, true);
  }
  if (!ok) {
    std::fprintf(stderr, "portraitgen: cannot write the atlases to %s\n", dir.string().c_str());
    return 1;
  }
  std::printf("portraitgen: wrote %zu portraits and %d houses to %s\n", cells.size(), kHouses, dir.string().c_str());
  return 0;
}

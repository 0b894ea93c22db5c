// Nine low-poly houses. Each is one mesh: the built house keeps its colours in
// the vertices, the outline shares the shape without them (the outline look
// draws every face's borders, so faces are quads, triangles as quads with a
// doubled corner).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "tools/stagegen/props.h"

namespace stagegen {

namespace {

using ax::Color;
using ax::Mat4;
using ax::Quat;
using ax::Vec2;
using ax::Vec3;

// The vectors v, uv and c run in parallel, one entry per vertex, and tri indexes into all of them.
// Both methods push to all three for each vertex; adding to only one would shift every later uv or
// colour onto the wrong vertex.
struct Geometry {
  std::vector<Vec3> v;
  std::vector<Vec2> uv;
  std::vector<Color> c;
  std::vector<uint32_t> tri;

  void append(const ax::Mesh& m, const Mat4& tr, Color col) {
    // Taken before any vertex is pushed, because the mesh's own indices start at 0. With 24
    // vertices already stored, its index 5 becomes 29.
    uint32_t base = static_cast<uint32_t>(v.size());
    for (size_t i = 0; i < m.vertexCount(); ++i) {
      v.push_back(tr.transformPoint(m.vertices()[i]));
      // A mesh without uvs still gets a zero entry per vertex, which keeps uv as long as v.
      uv.push_back(m.hasUvs() ? m.uvs()[i] : Vec2{});
      c.push_back(col);
    }
    // The winding is copied as it stands, so a transform with a mirroring (negative) scale would
    // turn the faces inside out.
    for (uint32_t i : m.triangles()) tri.push_back(base + i);
  }

  // A quad with the uv square's borders on its edges; wound to face away from `inside`.
  void quad(Vec3 a, Vec3 b, Vec3 cc, Vec3 d, Vec3 inside, Color col) {
    // Each quad brings its own four vertices, even where it meets another, since a shared corner
    // could hold only one uv.
    uint32_t base = static_cast<uint32_t>(v.size());
    Vec3 pts[4] = {a, b, cc, d};
    Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      v.push_back(pts[i]);
      uv.push_back(uvs[i]);
      c.push_back(col);
    }
    Vec3 centre = (a + b + cc + d) * 0.25f;
    Vec3 n = cross(b - a, cc - a);
    // The first three corners give no normal when they lie on one line or two coincide, so the
    // other triangle supplies it. The dot product is a squared length: 1e-12 means a cross product
    // shorter than 1e-6.
    if (dot(n, n) < 1e-12f) n = cross(cc - a, d - a);
    // A negative dot means the normal points back towards `inside`. For an unrotated prism's
    // underside the normal is +y while centre - inside is (0, -h/3, 0), so that quad is flipped.
    // Callers may therefore list corners in either direction round the face, but not crosswise.
    bool flip = dot(n, centre - inside) < 0;
    // Both orders split the quad along the same diagonal, corner 0 to corner 2. When the last two
    // corners coincide, the second triangle has no area and the first one is the whole face.
    if (flip) tri.insert(tri.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    else tri.insert(tri.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
};

// The tables in design() fill this by position, so reordering fields would change every house. For
// kinds other than Prism, size is the scale applied to a shared mesh before rot and pos.
struct Part {
  enum Kind { Box, Cylinder, Cone, Pyramid, Sphere, Prism } kind;
  Vec3 pos;   // centre (a prism: the middle of its base)
  Vec3 size;  // a prism: ridge length, height, width
  Vec3 rot;   // Euler degrees
  uint32_t rgb;
  bool builtOnly = false;  // left out of the outline (the lawn)
};

// A gable roof: a rectangle at its base, a ridge along local x at the top.
void prism(Geometry& g, const Part& p, Color col) {
  // The scale stays at one because the size already goes into the corner coordinates below;
  // passing p.size here would apply it twice.
  Mat4 tr = Mat4::trs(p.pos, Quat::euler(p.rot), Vec3::one());
  // Only x and z are halved: the base is centred on pos, while the height runs from 0 up to h.
  float x = p.size.x * 0.5f, h = p.size.y, z = p.size.z * 0.5f;
  auto P = [&](float px, float py, float pz) { return tr.transformPoint({px, py, pz}); };
  // A third of the way up is the centroid of the triangular cross-section, so the point is inside
  // for any positive size. It goes through the same transform as the corners, as quad() compares
  // them directly.
  Vec3 inside = P(0, h / 3, 0);
  g.quad(P(-x, 0, -z), P(x, 0, -z), P(x, h, 0), P(-x, h, 0), inside, col);
  g.quad(P(x, 0, z), P(-x, 0, z), P(-x, h, 0), P(x, h, 0), inside, col);
  // The gable ends are triangles: the ridge end is passed twice, as third and fourth corner.
  g.quad(P(-x, 0, z), P(-x, 0, -z), P(-x, h, 0), P(-x, h, 0), inside, col);
  g.quad(P(x, 0, -z), P(x, 0, z), P(x, h, 0), P(x, h, 0), inside, col);
  // The underside closes the shape, and shows wherever the roof is wider than the walls.
  g.quad(P(-x, 0, -z), P(-x, 0, z), P(x, 0, z), P(x, 0, -z), inside, col);
}

Geometry build(const std::vector<Part>& parts, bool built) {
  // Built on the first call and reused for every house. The round shapes have radius 0.5 and
  // height 1, so a part's size reads directly as its diameter and height.
  static const ax::Mesh box = ax::Mesh::box(), cylinder = ax::Mesh::cylinder(0.5f, 1.0f, 10),
                        cone = ax::Mesh::cone(0.5f, 1.0f, 10), pyramid = ax::Mesh::cone(0.5f, 1.0f, 4),
                        sphere = ax::Mesh::sphere(0.5f, 12, 8);
  Geometry g;
  for (const Part& p : parts) {
    if (p.builtOnly && !built) continue;
    Color col = Color::hex(p.rgb);
    Mat4 tr = Mat4::trs(p.pos, Quat::euler(p.rot), p.size);
    switch (p.kind) {
      case Part::Box:
        g.append(box, tr, col);
        break;
      case Part::Cylinder:
        g.append(cylinder, tr, col);
        break;
      case Part::Cone:
        g.append(cone, tr, col);
        break;
      case Part::Pyramid:
        // A four-sided cone serves as the pyramid, turned 45 degrees to set its sides square with
        // the walls. Its size measures corner to corner: 4.2 gives sides of about 2.97, just clear
        // of the pagoda's 2.8 wall. The scale comes before the turn, so unequal x and z would no
        // longer give a square base.
        g.append(pyramid, Mat4::trs(p.pos, Quat::euler(p.rot + Vec3{0, 45, 0}), p.size), col);
        break;
      case Part::Sphere:
        g.append(sphere, tr, col);
        break;
      case Part::Prism:
        // The prism takes the raw part, not tr, because it builds its own transform without scale.
        prism(g, p, col);
        break;
    }
  }
  return g;
}

Json meshDoc(const Geometry& g, const std::string& name, bool colours) {
  Json verts = Json::array(), uvs = Json::array(), cols = Json::array(), tris = Json::array();
  for (const Vec3& p : g.v) verts.push_back(vec(p));
  for (const Vec2& t : g.uv) uvs.push_back(Json::array({num(t.x), num(t.y)}));
  for (const Color& c : g.c) cols.push_back(hex(c));
  for (uint32_t i : g.tri) tris.push_back(i);
  Json doc = {{"kind", "mesh"}, {"name", name}, {"vertices", verts}, {"triangles", tris}, {"uvs", uvs}};
  // Without this key the document holds the bare shape; the colours are gathered either way but
  // written only on request.
  if (colours) doc["colors"] = cols;
  return doc;
}

using K = Part::Kind;

// Doors and windows face -z, towards the runner arriving at the finish.
std::vector<Part> design(int index) {
  // Every house ends with a lawn box 0.04 thick centred at y 0.02, so it rests on y 0. It is the
  // only part marked builtOnly.
  const uint32_t lawn = 0x7CC45A;
  switch (index) {
    case 0:  // cottage
      // The front wall is at z -1.3 (half of 2.6). The door, 0.04 thick at -1.31, spans -1.33 to
      // -1.29: slightly sunk into the wall and standing 0.03 proud, so no two faces share a plane
      // and flicker. The other houses place their front doors by the same sum.
      return {{K::Box, {0, 1.1f, 0}, {3.2f, 2.2f, 2.6f}, {}, 0xF3E3C3},
              {K::Prism, {0, 2.2f, 0}, {3.6f, 1.4f, 3.0f}, {}, 0xC0392B},
              {K::Box, {0.9f, 3.2f, 0.5f}, {0.4f, 1.0f, 0.4f}, {}, 0x8E4A32},
              {K::Box, {0, 0.55f, -1.31f}, {0.6f, 1.1f, 0.04f}, {}, 0x6B4226},
              {K::Box, {-0.95f, 1.35f, -1.31f}, {0.55f, 0.5f, 0.04f}, {}, 0x9BD3F0},
              {K::Box, {0.95f, 1.35f, -1.31f}, {0.55f, 0.5f, 0.04f}, {}, 0x9BD3F0},
              {K::Box, {0, 0.05f, -1.5f}, {1.0f, 0.1f, 0.4f}, {}, 0xA9A9A9},
              {K::Box, {0, 0.02f, 0}, {5.0f, 0.04f, 4.6f}, {}, lawn, true}};
    case 1:  // townhouse
      return {{K::Box, {0, 2.0f, 0}, {2.6f, 4.0f, 2.4f}, {}, 0x7FB8E6},
              {K::Box, {0, 4.1f, 0}, {2.9f, 0.2f, 2.7f}, {}, 0x5D6D7E},
              {K::Box, {-0.8f, 4.5f, 0.6f}, {0.3f, 0.6f, 0.3f}, {}, 0x8E4A32},
              {K::Box, {0, 0.6f, -1.21f}, {0.7f, 1.2f, 0.04f}, {}, 0x34495E},
              {K::Box, {-0.85f, 1.4f, -1.21f}, {0.45f, 0.6f, 0.04f}, {}, 0xFFF4C2},
              {K::Box, {0.85f, 1.4f, -1.21f}, {0.45f, 0.6f, 0.04f}, {}, 0xFFF4C2},
              {K::Box, {-0.75f, 3.0f, -1.21f}, {0.45f, 0.6f, 0.04f}, {}, 0xFFF4C2},
              {K::Box, {0, 3.0f, -1.21f}, {0.45f, 0.6f, 0.04f}, {}, 0xFFF4C2},
              {K::Box, {0.75f, 3.0f, -1.21f}, {0.45f, 0.6f, 0.04f}, {}, 0xFFF4C2},
              {K::Box, {0, 2.3f, -1.35f}, {1.8f, 0.12f, 0.3f}, {}, 0xFFFFFF},
              {K::Box, {0, 0.02f, 0}, {4.4f, 0.04f, 4.2f}, {}, lawn, true}};
    case 2:  // barn, its gable to the front
      // Turned 90 degrees, the roof's ridge length of 3.3 runs front to back over the 3.0 depth,
      // and its 3.9 width spans the 3.6 walls. The door's layers step forward from -1.51 to -1.53
      // to -1.56, so each shows in front of the last.
      return {{K::Box, {0, 1.2f, 0}, {3.6f, 2.4f, 3.0f}, {}, 0xB03A2E},
              {K::Prism, {0, 2.4f, 0}, {3.3f, 1.7f, 3.9f}, {0, 90, 0}, 0x4A4A4A},
              {K::Box, {0, 0.8f, -1.51f}, {1.4f, 1.6f, 0.04f}, {}, 0xF5F5F5},
              {K::Box, {0, 0.78f, -1.53f}, {1.2f, 1.45f, 0.04f}, {}, 0x8B2B22},
              {K::Box, {0, 0.78f, -1.56f}, {1.75f, 0.12f, 0.04f}, {0, 0, 50}, 0xF5F5F5},
              {K::Box, {0, 0.78f, -1.56f}, {1.75f, 0.12f, 0.04f}, {0, 0, -50}, 0xF5F5F5},
              {K::Box, {0, 2.9f, -1.55f}, {0.6f, 0.5f, 0.04f}, {}, 0xF5F5F5},
              {K::Box, {0, 0.02f, 0}, {5.2f, 0.04f, 4.6f}, {}, lawn, true}};
    case 3:  // round tower
      // The side windows sit at 0.86 on both axes, about 1.216 from the centre and just outside
      // the 1.2 radius, and are turned 45 degrees to face outwards.
      return {{K::Cylinder, {0, 1.8f, 0}, {2.4f, 3.6f, 2.4f}, {}, 0xB8B2A6},
              {K::Cone, {0, 4.6f, 0}, {3.0f, 2.0f, 3.0f}, {}, 0x2F5DA8},
              {K::Box, {0, 0.6f, -1.21f}, {0.6f, 1.2f, 0.04f}, {}, 0x6B4226},
              {K::Box, {0, 2.6f, -1.21f}, {0.4f, 0.6f, 0.04f}, {}, 0x9BD3F0},
              {K::Box, {-0.86f, 1.9f, -0.86f}, {0.35f, 0.5f, 0.04f}, {0, 45, 0}, 0x9BD3F0},
              {K::Box, {0.86f, 1.9f, -0.86f}, {0.35f, 0.5f, 0.04f}, {0, -45, 0}, 0x9BD3F0},
              {K::Cylinder, {0, 6.0f, 0}, {0.06f, 1.2f, 0.06f}, {}, 0xDDDDDD},
              {K::Box, {0.3f, 6.4f, 0}, {0.6f, 0.35f, 0.03f}, {}, 0xE74C3C},
              {K::Box, {0, 0.02f, 0}, {4.2f, 0.04f, 4.2f}, {}, lawn, true}};
    case 4:  // A-frame cabin
      // The second prism is a thin front panel: 0.08 long at z -1.78, it reaches -1.82, just past
      // the roof's end at -1.8. Being lower and narrower, it leaves the roof's edge showing around
      // it.
      return {{K::Prism, {0, 0, 0}, {3.6f, 3.8f, 3.6f}, {0, 90, 0}, 0x2E6B3F},
              {K::Prism, {0, 0, -1.78f}, {0.08f, 3.6f, 3.4f}, {0, 90, 0}, 0xD9B382},
              {K::Box, {0, 0.6f, -1.84f}, {0.7f, 1.2f, 0.04f}, {}, 0x6B4226},
              {K::Box, {0, 2.0f, -1.84f}, {0.8f, 0.6f, 0.04f}, {}, 0x9BD3F0},
              {K::Box, {0, 0.08f, -2.4f}, {3.6f, 0.16f, 1.0f}, {}, 0xB07D4F},
              {K::Box, {1.0f, 2.6f, 0.6f}, {0.35f, 1.4f, 0.35f}, {}, 0x7F8C8D},
              {K::Box, {0, 0.02f, 0}, {4.6f, 0.04f, 5.4f}, {}, lawn, true}};
    case 5:  // L-shaped house
      // The two wings simply overlap; nothing is cut away, and their equal heights and colours
      // hide the join.
      return {{K::Box, {-0.5f, 1.0f, -0.3f}, {3.0f, 2.0f, 2.0f}, {}, 0xF2C94C},
              {K::Box, {0.9f, 1.0f, 0.5f}, {1.6f, 2.0f, 3.2f}, {}, 0xF2C94C},
              {K::Prism, {-0.5f, 2.0f, -0.3f}, {3.3f, 1.1f, 2.3f}, {}, 0xD9822B},
              {K::Prism, {0.9f, 2.0f, 0.5f}, {3.5f, 1.1f, 1.9f}, {0, 90, 0}, 0xD9822B},
              {K::Box, {-0.6f, 0.55f, -1.31f}, {0.6f, 1.1f, 0.04f}, {}, 0x6B4226},
              {K::Box, {-1.5f, 1.3f, -1.31f}, {0.5f, 0.5f, 0.04f}, {}, 0x9BD3F0},
              {K::Box, {0.9f, 1.3f, -1.11f}, {0.5f, 0.5f, 0.04f}, {}, 0x9BD3F0},
              {K::Box, {0, 0.02f, 0}, {4.8f, 0.04f, 4.8f}, {}, lawn, true}};
    case 6:  // windmill
      // Two long boxes at 20 and 110 degrees cross at the hub to make four sails. Their 0.03
      // offset in z keeps the front faces from coinciding.
      return {{K::Cylinder, {0, 0.3f, 0}, {2.6f, 0.6f, 2.6f}, {}, 0xC8B8A6},
              {K::Cylinder, {0, 1.9f, 0}, {2.2f, 3.8f, 2.2f}, {}, 0xFAFAFA},
              {K::Cone, {0, 4.4f, 0}, {2.4f, 1.2f, 2.4f}, {}, 0x8B5A2B},
              {K::Cylinder, {0, 3.6f, -1.25f}, {0.35f, 0.3f, 0.35f}, {90, 0, 0}, 0x5D4037},
              {K::Box, {0, 3.6f, -1.42f}, {0.32f, 4.2f, 0.05f}, {0, 0, 20}, 0xE8D9B5},
              {K::Box, {0, 3.6f, -1.45f}, {0.32f, 4.2f, 0.05f}, {0, 0, 110}, 0xE8D9B5},
              {K::Box, {0, 0.65f, -1.11f}, {0.6f, 1.3f, 0.04f}, {}, 0x6B4226},
              {K::Box, {0, 0.02f, 0}, {4.4f, 0.04f, 4.4f}, {}, lawn, true}};
    case 7:  // pagoda
      // Each tier starts where the one below ends: walls to 1.4, roof to 2.3, walls to 3.5, roof
      // to 4.3, then the spike. Changing one height means moving everything above it.
      return {{K::Box, {0, 0.7f, 0}, {2.8f, 1.4f, 2.8f}, {}, 0xB22222},
              {K::Pyramid, {0, 1.85f, 0}, {4.2f, 0.9f, 4.2f}, {}, 0x1F5F5B},
              {K::Box, {0, 2.9f, 0}, {2.0f, 1.2f, 2.0f}, {}, 0xB22222},
              {K::Pyramid, {0, 3.9f, 0}, {3.2f, 0.8f, 3.2f}, {}, 0x1F5F5B},
              {K::Cone, {0, 4.8f, 0}, {0.3f, 1.0f, 0.3f}, {}, 0xF2C230},
              {K::Box, {0, 0.55f, -1.41f}, {0.7f, 1.1f, 0.04f}, {}, 0x2C1B12},
              {K::Box, {0, 2.9f, -1.01f}, {0.5f, 0.5f, 0.04f}, {}, 0xFFE08A},
              {K::Box, {0, 0.02f, 0}, {4.6f, 0.04f, 4.6f}, {}, lawn, true}};
    // Takes index 8, and would also take any index outside 0 to 7.
    default:  // dome hut, half sunk in the ground, with its entrance tunnel
      // Centred on the ground, the 3.0 high sphere rises only 1.5. The tunnel is a cylinder laid
      // along z, so its size y of 1.0 is its length.
      return {{K::Sphere, {0, 0, 0}, {3.4f, 3.0f, 3.4f}, {}, 0xE8F4FA},
              {K::Cylinder, {0, 0.55f, -1.6f}, {1.3f, 1.0f, 1.3f}, {90, 0, 0}, 0xD6ECF5},
              {K::Box, {0, 0.5f, -2.11f}, {0.8f, 0.9f, 0.04f}, {}, 0x2C3E50},
              {K::Cylinder, {1.1f, 1.8f, 0.6f}, {0.06f, 1.6f, 0.06f}, {}, 0xDDDDDD},
              {K::Box, {1.35f, 2.4f, 0.6f}, {0.5f, 0.3f, 0.03f}, {}, 0x3DA5FF},
              {K::Box, {0, 0.02f, 0}, {4.8f, 0.04f, 5.0f}, {}, lawn, true}};
  }
}

}  // namespace

void addHouses(Output& out) {
  // The count must match the designs above, and the "0" prefix below assumes one digit.
  // housePreviewTemplate() refers to houses 1 to 8 by these same built names.
  for (int i = 0; i < 9; ++i) {
    std::string n = std::to_string(i);
    std::string outline = "House_0" + n, built = "Finish_House_0" + n;
    // One part list feeds both meshes, so the outline and the built house coincide apart from the
    // lawn.
    std::vector<Part> parts = design(i);
    out.add("Meshes/Houses/" + outline + ".json", meshDoc(build(parts, false), outline, false));
    out.add("Meshes/Houses/" + built + ".json", meshDoc(build(parts, true), built, true));
    // The session gives the outline's first renderer the outline material; it starts with it too.
    Json ghost = node(outline);
    // The mesh reference is the path added above without its ".json"; the two must change
    // together.
    addComponent(ghost,
                 {{"type", "MeshRenderer"}, {"mesh", "Meshes/Houses/" + outline}, {"material", mat("HouseOutline")}});
    out.add("Prefabs/Props/" + outline + ".json", templateDoc(ghost));
    Json house = node(built);
    // VertexColor is plain white, so the colours seen come from the mesh, which is why this one is
    // written with them.
    addComponent(house,
                 {{"type", "MeshRenderer"}, {"mesh", "Meshes/Houses/" + built}, {"material", mat("VertexColor")}});
    out.add("Prefabs/Props/" + built + ".json", templateDoc(house));
  }
}

}  // namespace stagegen

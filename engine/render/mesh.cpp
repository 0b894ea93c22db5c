/*
 * Stores mesh arrays and generates the primitive shapes. The setters replace an array and bump the
 * version, which tells the renderer that its GPU copy is stale. Triangles are checked against the
 * positions held at that moment, so positions have to be set first. The primitives collect their
 * vertices and triangles in a Builder, which settles the winding, and finish() passes the arrays
 * on through the same setters.
 */
#include "engine/render/mesh.h"

#include <atomic>

#include "engine/core/log.h"

namespace ax {

namespace {

std::atomic<uint64_t> gNextMeshId{1};

// Relaxed order is enough: the ids only have to differ, and no other data is published through the
// counter.
uint64_t newId() { return gNextMeshId.fetch_add(1, std::memory_order_relaxed); }

int atLeast(int value, int minimum, const char* what) {
  if (value >= minimum) return value;
  log::warning(std::string("Mesh builder: ") + what + " " + std::to_string(value) + " raised to " +
               std::to_string(minimum));
  return minimum;
}

// NaN fails the comparison and infinity fails isfinite, so both end up at the fallback along with
// zero and negative values.
float positive(float value, float fallback, const char* what) {
  if (value > 0 && std::isfinite(value)) return value;
  log::warning(std::string("Mesh builder: ") + what + " must be positive; using " + std::to_string(fallback));
  return fallback;
}

// Collects vertices and triangles; tri() orders each triangle so that its
// winding agrees with the outward direction it is given.
struct Builder {
  std::vector<Vec3> p, n;
  std::vector<Vec2> uv;
  std::vector<uint32_t> idx;

  // Adds one entry to all three arrays, so they stay parallel and the returned index fits each of
  // them.
  uint32_t vert(Vec3 pos, Vec3 normal, Vec2 t) {
    p.push_back(pos);
    n.push_back(normalize(normal));
    uv.push_back(t);
    return uint32_t(p.size() - 1);
  }
  // The cross product's length is twice the triangle's area, so the cut-off drops areas below
  // about 5e-8. If the face points against outward, swapping two corners turns it round; callers
  // may therefore pass corners in either direction.
  void tri(uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
    Vec3 f = cross(p[b] - p[a], p[c] - p[a]);
    if (dot(f, f) < 1e-14f) return;  // degenerate (poles, zero-size caps)
    if (dot(f, outward) < 0) std::swap(b, c);
    idx.insert(idx.end(), {a, b, c});
  }
  // Corners must go round the rim in order, since the split runs along a-c. Each half is tested on
  // its own, so a quad with two coinciding corners still leaves one good triangle.
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, Vec3 outward) {
    tri(a, b, c, outward);
    tri(a, c, d, outward);
  }
  Mesh finish(const char* name) {
    Mesh m;
    m.name = name;
    // Vertices go in before triangles, because setTriangles refuses indices beyond the current
    // positions. The moves use up the builder, so it can be finished only once.
    m.setVertices(std::move(p));
    m.setNormals(std::move(n));
    m.setUvs(std::move(uv));
    m.setTriangles(std::move(idx));
    return m;
  }
};

// A ring of latitude rows joined into bands; rows[i] holds segments + 1 vertices.
void joinRows(Builder& b, const std::vector<std::vector<uint32_t>>& rows, int segments) {
  for (size_t r = 0; r + 1 < rows.size(); ++r)
    for (int s = 0; s < segments; ++s) {
      uint32_t a = rows[r][s], c = rows[r][s + 1], d = rows[r + 1][s + 1], e = rows[r + 1][s];
      // The sum of the corner normals serves as the outward direction, so the rows must carry
      // normals that point away from the shape.
      Vec3 out = b.n[a] + b.n[c] + b.n[d] + b.n[e];
      b.quad(a, c, d, e, out);
    }
}

}  // namespace

Mesh::Mesh() : id_(newId()) {}

// The version is not copied: a copy of a mesh at version 7 starts at 1 again, which is unambiguous
// because its id is new.
Mesh::Mesh(const Mesh& o)
    : name(o.name),
      streamed(o.streamed),
      id_(newId()),
      positions_(o.positions_),
      normals_(o.normals_),
      colors_(o.colors_),
      uvs_(o.uvs_),
      indices_(o.indices_) {}

Mesh& Mesh::operator=(const Mesh& o) {
  // Returning before touch() spares a self-assignment a needless upload.
  if (this == &o) return *this;
  name = o.name;
  streamed = o.streamed;
  positions_ = o.positions_;
  normals_ = o.normals_;
  colors_ = o.colors_;
  uvs_ = o.uvs_;
  indices_ = o.indices_;
  touch();
  return *this;
}

// A moved-to mesh takes the contents but keeps its own identity, so a GPU copy
// made for the old contents is never mistaken for the new ones.
Mesh::Mesh(Mesh&& o) noexcept
    : name(std::move(o.name)),
      streamed(o.streamed),
      id_(newId()),
      positions_(std::move(o.positions_)),
      normals_(std::move(o.normals_)),
      colors_(std::move(o.colors_)),
      uvs_(std::move(o.uvs_)),
      indices_(std::move(o.indices_)) {
  // The source has given its arrays away, so its version moves as well; otherwise a GPU copy of
  // its old contents would still look current.
  o.touch();
}

Mesh& Mesh::operator=(Mesh&& o) noexcept {
  if (this == &o) return *this;
  name = std::move(o.name);
  streamed = o.streamed;
  positions_ = std::move(o.positions_);
  normals_ = std::move(o.normals_);
  colors_ = std::move(o.colors_);
  uvs_ = std::move(o.uvs_);
  indices_ = std::move(o.indices_);
  touch();
  o.touch();
  return *this;
}

void Mesh::setVertices(std::vector<Vec3> positions) {
  // The triangles are not checked again here. After shrinking from 8 to 4 vertices, an old index 6
  // stays in the list until the triangles are replaced, and valid() returns false meanwhile.
  positions_ = std::move(positions);
  touch();
}

void Mesh::setVertices(const Vec3* positions, size_t count) {
  if (count > 0 && !positions)
    log::error("Mesh '" + name + "': " + std::to_string(count) + " vertices without their data; the mesh is emptied");
  // A null pointer with a zero count is an ordinary way to empty the positions and logs nothing.
  if (count == 0 || !positions) positions_.clear();
  else positions_.assign(positions, positions + count);
  touch();
}

void Mesh::setNormals(std::vector<Vec3> normals) {
  normals_ = std::move(normals);
  touch();
}

void Mesh::setColors(std::vector<Color> colors) {
  colors_ = std::move(colors);
  touch();
}

void Mesh::setUvs(std::vector<Vec2> uvs) {
  uvs_ = std::move(uvs);
  touch();
}

// Vets a list without storing it; the callers store it after a true result. With 3 vertices the
// indices 0 to 2 pass and 3 is refused. An empty list passes.
bool Mesh::checkTriangles(const uint32_t* indices, size_t count) {
  // Bumped before the checks because a refused list also changes the mesh, by removing its old
  // triangles.
  touch();
  if (count % 3 != 0) {
    log::error("Mesh '" + name + "': triangle list of " + std::to_string(count) + " indices is not a multiple of 3");
    indices_.clear();
    return false;
  }
  for (size_t k = 0; k < count; ++k)
    if (indices[k] >= positions_.size()) {
      log::error("Mesh '" + name + "': triangle index " + std::to_string(indices[k]) + " is out of range (" +
                 std::to_string(positions_.size()) + " vertices)");
      indices_.clear();
      return false;
    }
  return true;
}

bool Mesh::setTriangles(std::vector<uint32_t> indices) {
  if (!checkTriangles(indices.data(), indices.size())) return false;
  indices_ = std::move(indices);
  return true;
}

bool Mesh::setTriangles(const uint32_t* indices, size_t count) {
  // This has to come before checkTriangles, which reads through the pointer.
  if (count > 0 && !indices) {
    touch();
    log::error("Mesh '" + name + "': " + std::to_string(count) + " triangle indices without their data");
    indices_.clear();
    return false;
  }
  if (!checkTriangles(indices, count)) return false;
  indices_.assign(indices, indices + count);
  return true;
}

void Mesh::clear() {
  positions_.clear();
  normals_.clear();
  colors_.clear();
  uvs_.clear();
  indices_.clear();
  touch();
}

void Mesh::recalculateNormals() {
  // Summed in place, so a mesh rebuilt every frame reuses its normals' storage.
  std::vector<Vec3>& acc = normals_;
  // Zeroing also resizes the normals to one per vertex. If the triangle list is invalid nothing is
  // added, as its indices could reach outside the arrays.
  acc.assign(positions_.size(), Vec3{});
  if (valid())
    for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
      uint32_t a = indices_[t], b = indices_[t + 1], c = indices_[t + 2];
      // Unnormalised: its length is twice the area, which weights the average.
      Vec3 f = cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
      acc[a] += f;
      acc[b] += f;
      acc[c] += f;
    }
  for (Vec3& v : acc) v = normalize(v);
  touch();
}

// setTriangles checks the same things, but a later setVertices can leave indices dangling, so
// users of the arrays ask again. A mesh without triangles counts as valid.
bool Mesh::valid() const {
  if (indices_.size() % 3 != 0) return false;
  for (uint32_t i : indices_)
    if (i >= positions_.size()) return false;
  return true;
}

Bounds Mesh::bounds() const {
  Bounds b;
  if (positions_.empty()) return b;
  // Seeded from the first vertex, because the default box would distort the result: a lone vertex
  // at x = 5 would give 1 to 5 instead of 5 to 5.
  b.min = b.max = positions_[0];
  for (const Vec3& p : positions_) {
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
  }
  return b;
}

Mesh Mesh::box(Vec3 size) {
  Vec3 h = size * 0.5f;
  Builder b;
  const Vec3 axes[3] = {Vec3::right(), Vec3::up(), Vec3::forward()};
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      Vec3 n = axes[axis] * sign;
      // The next two axes in cyclic order span the face: for x they are y and z. They do not flip
      // with the sign, so the negative faces arrive wound the wrong way and tri() turns them.
      Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
      Vec3 c = scale(n, h);
      Vec3 hu = scale(u, h), hv = scale(v, h);
      // With size (2, 4, 6) the negative x face is centred on (-1, 0, 0), and this corner lies at
      // (-1, -2, -3).
      uint32_t i0 = b.vert(c - hu - hv, n, {0, 1});
      uint32_t i1 = b.vert(c + hu - hv, n, {1, 1});
      uint32_t i2 = b.vert(c + hu + hv, n, {1, 0});
      uint32_t i3 = b.vert(c - hu + hv, n, {0, 0});
      b.quad(i0, i1, i2, i3, n);
    }
  return b.finish("Box");
}

// Rows run from the top pole (phi 0) to the bottom one (phi pi). The default 12 segments and 8
// rings give 9 rows of 13 vertices, 117 in all, and 168 triangles, since the quads touching a pole
// keep only one half.
Mesh Mesh::sphere(float radius, int segments, int rings) {
  radius = positive(radius, 0.5f, "sphere radius");
  segments = atLeast(segments, 3, "sphere segments");
  rings = atLeast(rings, 2, "sphere rings");
  Builder b;
  std::vector<std::vector<uint32_t>> rows;
  for (int r = 0; r <= rings; ++r) {
    float phi = kPi * float(r) / float(rings);
    std::vector<uint32_t> row;
    // The last column repeats the first position with u = 1. Sharing the first vertex instead
    // would run the texture backwards across the final segment.
    for (int s = 0; s <= segments; ++s) {
      float th = 2 * kPi * float(s) / float(segments);
      Vec3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
      row.push_back(b.vert(n * radius, n, {float(s) / float(segments), float(r) / float(rings)}));
    }
    rows.push_back(std::move(row));
  }
  joinRows(b, rows, segments);
  return b.finish("Sphere");
}

Mesh Mesh::cylinder(float radius, float height, int segments) {
  radius = positive(radius, 0.5f, "cylinder radius");
  height = positive(height, 2.0f, "cylinder height");
  segments = atLeast(segments, 3, "cylinder segments");
  Builder b;
  float hh = height * 0.5f;
  std::vector<std::vector<uint32_t>> rows(2);
  for (int s = 0; s <= segments; ++s) {
    float th = 2 * kPi * float(s) / float(segments);
    Vec3 n{std::cos(th), 0, std::sin(th)};
    float u = float(s) / float(segments);
    rows[0].push_back(b.vert(n * radius + Vec3{0, hh, 0}, n, {u, 0}));
    rows[1].push_back(b.vert(n * radius - Vec3{0, hh, 0}, n, {u, 1}));
  }
  joinRows(b, rows, segments);
  // The caps get vertices of their own, because the rim needs a vertical normal here and a
  // sideways one on the wall.
  for (float sign : {1.0f, -1.0f}) {
    Vec3 n{0, sign, 0};
    uint32_t centre = b.vert(n * hh, n, {0.5f, 0.5f});
    uint32_t first = uint32_t(b.p.size());
    for (int s = 0; s < segments; ++s) {
      float th = 2 * kPi * float(s) / float(segments);
      b.vert(Vec3{std::cos(th) * radius, sign * hh, std::sin(th) * radius}, n,
             {0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
    }
    // The modulo closes the fan: with 12 segments the last triangle joins rim vertices 11 and 0.
    for (int s = 0; s < segments; ++s) b.tri(centre, first + uint32_t(s), first + uint32_t((s + 1) % segments), n);
  }
  return b.finish("Cylinder");
}

Mesh Mesh::cone(float radius, float height, int segments) {
  radius = positive(radius, 0.5f, "cone radius");
  height = positive(height, 1.0f, "cone height");
  segments = atLeast(segments, 3, "cone segments");
  Builder b;
  float hh = height * 0.5f;
  // Side normals lean up by the slope: radius over height.
  float lean = radius / height;
  for (int s = 0; s < segments; ++s) {
    float t0 = 2 * kPi * float(s) / float(segments), t1 = 2 * kPi * float(s + 1) / float(segments);
    float tm = 0.5f * (t0 + t1);
    Vec3 r0{std::cos(t0), 0, std::sin(t0)}, r1{std::cos(t1), 0, std::sin(t1)}, rm{std::cos(tm), 0, std::sin(tm)};
    // Each side triangle has its own tip vertex, whose normal points along the middle of the
    // segment. A single shared tip could hold only one direction for the whole cone.
    uint32_t tip = b.vert({0, hh, 0}, rm + Vec3{0, lean, 0}, {0.5f, 0});
    uint32_t a = b.vert(r0 * radius - Vec3{0, hh, 0}, r0 + Vec3{0, lean, 0}, {0, 1});
    uint32_t c = b.vert(r1 * radius - Vec3{0, hh, 0}, r1 + Vec3{0, lean, 0}, {1, 1});
    b.tri(tip, a, c, rm + Vec3{0, lean, 0});
  }
  Vec3 down{0, -1, 0};
  uint32_t centre = b.vert({0, -hh, 0}, down, {0.5f, 0.5f});
  uint32_t first = uint32_t(b.p.size());
  for (int s = 0; s < segments; ++s) {
    float th = 2 * kPi * float(s) / float(segments);
    b.vert(Vec3{std::cos(th) * radius, -hh, std::sin(th) * radius}, down,
           {0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
  }
  for (int s = 0; s < segments; ++s) b.tri(centre, first + uint32_t(s), first + uint32_t((s + 1) % segments), down);
  return b.finish("Cone");
}

// Neighbouring cells share vertices: 2 cells per side make 9 vertices and 8 triangles.
Mesh Mesh::plane(float width, float depth, int cells) {
  width = positive(width, 10.0f, "plane width");
  depth = positive(depth, 10.0f, "plane depth");
  cells = atLeast(cells, 1, "plane cells");
  Builder b;
  Vec3 up = Vec3::up();
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i) {
      float u = float(i) / float(cells), v = float(j) / float(cells);
      b.vert({(u - 0.5f) * width, 0, (v - 0.5f) * depth}, up, {u, 1 - v});
    }
  // Must match the order of the loop above, row by row along x. With 2 cells, at(1, 1) is 4, the
  // centre vertex.
  auto at = [&](int i, int j) { return uint32_t(j * (cells + 1) + i); };
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) b.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), up);
  return b.finish("Plane");
}

Mesh Mesh::capsule(float radius, float height, int segments) {
  radius = positive(radius, 0.5f, "capsule radius");
  height = positive(height, 2.0f, "capsule height");
  segments = atLeast(segments, 3, "capsule segments");
  height = std::max(height, 2 * radius);  // shorter than a sphere is a sphere
  // Half the length of the straight wall: radius 0.5 and height 2 give 0.5. The clamp above keeps
  // it from going negative.
  float offset = height * 0.5f - radius;
  int capRings = std::max(2, segments / 4);
  Builder b;
  std::vector<std::vector<uint32_t>> rows;
  auto addRow = [&](float phi, float yOffset) {
    std::vector<uint32_t> row;
    for (int s = 0; s <= segments; ++s) {
      float th = 2 * kPi * float(s) / float(segments);
      Vec3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
      Vec3 p = n * radius + Vec3{0, yOffset, 0};
      row.push_back(b.vert(p, n, {float(s) / float(segments), 0.5f - p.y / height}));
    }
    rows.push_back(std::move(row));
  };
  // The equator row is added twice, once at each offset, and joining the two makes the straight
  // wall. When the offset is 0 they coincide, and tri() drops that band.
  for (int r = 0; r <= capRings; ++r) addRow(0.5f * kPi * float(r) / float(capRings), offset);
  for (int r = 0; r <= capRings; ++r) addRow(0.5f * kPi * (1 + float(r) / float(capRings)), -offset);
  joinRows(b, rows, segments);
  return b.finish("Capsule");
}

}  // namespace ax

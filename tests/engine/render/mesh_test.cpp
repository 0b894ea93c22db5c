/*
 * Builds meshes from the ready-made shapes and from hand-written vertex and index lists, then
 * checks them by geometry rather than against stored data. The cross product of a triangle's edges
 * gives its facing, and the sum over a closed shape gives its volume, so one reversed triangle is
 * noticed. The remaining tests cover what happens to a mesh over its life: refused input, stale
 * triangles after the vertices change, version numbers, copies, and storage kept from one refill
 * to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/mesh.h"

namespace ax {
namespace {

// The result is not normalised: it points to the side the winding faces, and its length is twice
// the triangle's area. A zero length therefore means a degenerate triangle.
Vec3 faceNormal(const Mesh& m, size_t t) {
  const auto& p = m.vertices();
  const auto& i = m.triangles();
  return cross(p[i[t * 3 + 1]] - p[i[t * 3]], p[i[t * 3 + 2]] - p[i[t * 3]]);
}

// Signed volume by the divergence theorem: positive only when every triangle
// of a closed mesh is wound outward.
float signedVolume(const Mesh& m) {
  const auto& p = m.vertices();
  const auto& i = m.triangles();
  float v = 0;
  // Each term is the signed volume of the tetrahedron between the origin and one triangle;
  // inward-facing ones subtract.
  for (size_t t = 0; t + 2 < i.size(); t += 3) v += dot(p[i[t]], cross(p[i[t + 1]], p[i[t + 2]])) / 6.0f;
  return v;
}

struct PrimitiveCase {
  const char* name;
  // Called inside the test body, so the mesh is built while its own test runs and not when the
  // cases are registered.
  std::function<Mesh()> build;
  Vec3 size;              // expected bounds size
  float volume;           // analytic volume of the smooth shape (0: open surface)
  float volumeTolerance;  // relative, low-poly shapes fall short of the smooth one
};

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, IsWellFormedAndWoundOutward) {
  const PrimitiveCase& c = GetParam();
  Mesh m = c.build();
  ASSERT_TRUE(m.valid());
  ASSERT_GT(m.triangleCount(), 0u);
  ASSERT_TRUE(m.hasNormals());
  ASSERT_TRUE(m.hasUvs());

  for (const Vec3& n : m.normals()) EXPECT_NEAR(length(n), 1.0f, 1e-4f);
  Bounds b = m.bounds();
  EXPECT_TRUE(nearlyEqual(b.size(), c.size, 1e-4f)) << b.size().x << " " << b.size().y << " " << b.size().z;
  EXPECT_TRUE(nearlyEqual(b.center(), Vec3{}, 1e-4f));

  // Every face: its winding agrees with its vertices' normals, and (the shapes
  // being convex and centred) it faces away from the centre.
  const auto& p = m.vertices();
  const auto& idx = m.triangles();
  for (size_t t = 0; t < m.triangleCount(); ++t) {
    Vec3 f = faceNormal(m, t);
    ASSERT_GT(length(f), 0.0f) << "degenerate triangle " << t;
    Vec3 centroid = (p[idx[t * 3]] + p[idx[t * 3 + 1]] + p[idx[t * 3 + 2]]) / 3.0f;
    // Smooth shapes have vertex normals that differ from the face normal, so only the same general
    // side is asked for, not equality.
    for (int k = 0; k < 3; ++k) EXPECT_GT(dot(f, m.normals()[idx[t * 3 + k]]), 0.0f) << "triangle " << t;
    // The flat plane is left out: it passes through the centre, so the dot product would be 0 for
    // a correct face too.
    if (c.volume > 0) {
      EXPECT_GT(dot(f, centroid), 0.0f) << "triangle " << t << " faces inward";
    }
  }
  if (c.volume > 0) {
    float v = signedVolume(m);
    // Flat facets cut inside the curved surface, so the volume may fall short but not exceed the
    // smooth one. For the sphere the floor is 4.18879 * 0.8, about 3.35; the factor 1.0001 only
    // allows for float rounding.
    EXPECT_GT(v, c.volume * (1 - c.volumeTolerance));
    EXPECT_LE(v, c.volume * 1.0001f);
  }
}

// Volumes come from the smooth formulas. The capsule's height of 3 includes both caps, so it is a
// sphere of radius 0.5 (0.5236) plus a cylinder of length 2 (1.5708).
INSTANTIATE_TEST_SUITE_P(
    Builders, PrimitiveTest,
    ::testing::Values(
        PrimitiveCase{"box",
                      [] {
                        return Mesh::box({2, 3, 4});
                      },
                      {2, 3, 4},
                      24,
                      0.0001f},
        PrimitiveCase{"sphere", [] { return Mesh::sphere(1.0f, 12, 8); }, {2, 2, 2}, 4.18879f, 0.2f},
        PrimitiveCase{"cylinder", [] { return Mesh::cylinder(0.5f, 2.0f, 16); }, {1, 2, 1}, 1.570796f, 0.05f},
        PrimitiveCase{"cone", [] { return Mesh::cone(1.0f, 3.0f, 16); }, {2, 3, 2}, 3.14159f, 0.05f},
        PrimitiveCase{"capsule", [] { return Mesh::capsule(0.5f, 3.0f, 16); }, {1, 3, 1}, 0.5236f + 1.5708f, 0.1f},
        PrimitiveCase{"plane", [] { return Mesh::plane(4, 6, 3); }, {4, 0, 6}, 0, 0}),
    [](const ::testing::TestParamInfo<PrimitiveCase>& p) { return std::string(p.param.name); });

TEST(MeshTest, PlaneFacesUpAndBoxHasHardEdges) {
  Mesh plane = Mesh::plane(10, 10, 2);
  // Two segments a side give 3 * 3 vertices and 2 * 2 squares of two triangles each.
  EXPECT_EQ(plane.vertexCount(), 9u);
  EXPECT_EQ(plane.triangleCount(), 8u);
  for (size_t t = 0; t < plane.triangleCount(); ++t) EXPECT_GT(faceNormal(plane, t).y, 0.0f);

  // Hard edges: a box's corners are split so each face keeps its own normal.
  Mesh box = Mesh::box();
  EXPECT_EQ(box.vertexCount(), 24u);
  EXPECT_EQ(box.triangleCount(), 12u);
  std::vector<Vec3> before = box.normals();
  // Recalculating must change nothing here. Were a corner shared by three faces, its normal would
  // become a blend of their directions.
  box.recalculateNormals();
  for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(nearlyEqual(before[i], box.normals()[i]));
}

TEST(MeshTest, RecalculatedNormalsOfAViewFanPointUp) {
  // A fan built the way a view cone is: origin, then points from left to right
  // across the forward direction, triangles (0, k + 1, k + 2).
  Mesh fan;
  std::vector<Vec3> v{{0, 0, 0}};
  const int steps = 10;
  for (int k = 0; k <= steps; ++k) {
    float a = (-45.0f + 90.0f * float(k) / float(steps)) * kDeg2Rad;
    v.push_back(Vec3{std::sin(a), 0, std::cos(a)} * 5.0f);
  }
  std::vector<uint32_t> tris;
  // With the origin and 11 outline points, k runs from 0 to 9 and makes 10 triangles; the last is
  // (0, 10, 11).
  for (uint32_t k = 0; k + 2 < v.size(); ++k) tris.insert(tris.end(), {0, k + 1, k + 2});
  fan.setVertices(v);
  ASSERT_TRUE(fan.setTriangles(tris));
  fan.recalculateNormals();
  ASSERT_TRUE(fan.hasNormals());
  for (const Vec3& n : fan.normals()) EXPECT_TRUE(nearlyEqual(n, Vec3::up())) << n.x << " " << n.y << " " << n.z;
}

TEST(MeshTest, RecalculatedNormalsAreAreaWeightedAtSharedVertices) {
  // Two triangles share vertex 0: a large one facing up, a small one facing -z.
  Mesh m;
  // The edge cross products at vertex 0 are (0, 16, 0) and (0, 0, -1). Adding them unnormalised
  // gives the area weighting; normalising each first would lean the result halfway, towards (0, 1,
  // -1).
  m.setVertices({{0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(m.setTriangles({0, 1, 2, 0, 4, 3}));
  EXPECT_GT(faceNormal(m, 0).y, 0.0f);
  EXPECT_LT(faceNormal(m, 1).z, 0.0f);
  m.recalculateNormals();
  // Areas 8 and 0.5: the shared normal leans 16:1 towards up.
  Vec3 expected = normalize(Vec3{0, 16, -1});
  EXPECT_TRUE(nearlyEqual(m.normals()[0], expected, 1e-4f));
  // Vertices 1 and 4 belong to one triangle each, so they take that face's normal unblended.
  EXPECT_TRUE(nearlyEqual(m.normals()[1], Vec3::up()));
  EXPECT_TRUE(nearlyEqual(m.normals()[4], Vec3{0, 0, -1}));
}

TEST(MeshTest, BadTriangleListsAreRefusedWithAnError) {
  struct Case {
    const char* what;
    std::vector<uint32_t> indices;
  };
  const Case cases[] = {{"out of range", {0, 1, 3}}, {"not whole triangles", {0, 1, 2, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mesh m;
    m.setVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    // A good list goes in first, so the zero count below shows that a refused list also clears the
    // earlier triangles instead of leaving them in place.
    ASSERT_TRUE(m.setTriangles({0, 1, 2}));
    LogCapture capture;
    EXPECT_FALSE(m.setTriangles(c.indices));
    EXPECT_EQ(capture.count(LogLevel::Error), 1u);
    EXPECT_EQ(m.triangleCount(), 0u);
    EXPECT_TRUE(m.valid());
  }
}

TEST(MeshTest, AMeshRefilledEveryFrameKeepsItsStorage) {
  // A view cone: a fan whose outline points move a little from one frame to the next.
  std::vector<Vec3> points(40);
  std::vector<uint32_t> fan;
  for (uint32_t k = 0; k + 2 < points.size(); ++k) fan.insert(fan.end(), {0, k + 1, k + 2});
  Mesh m;
  const Vec3* vertices = nullptr;
  const uint32_t* triangles = nullptr;
  const Vec3* normals = nullptr;
  for (int frame = 0; frame < 5; ++frame) {
    for (size_t k = 1; k < points.size(); ++k) {
      float a = 0.05f * float(k) + 0.01f * float(frame);
      points[k] = {std::sin(a) * 4, 0, std::cos(a) * 4};
    }
    uint32_t before = m.version();
    // Clearing has to keep the capacity. The sizes are the same in each frame, 40 points and 114
    // indices, so after frame 0 the data pointers must not move.
    m.clear();
    m.setVertices(points.data(), points.size());
    ASSERT_TRUE(m.setTriangles(fan.data(), fan.size()));
    m.recalculateNormals();
    EXPECT_NE(m.version(), before);
    EXPECT_EQ(m.vertices(), points);
    EXPECT_EQ(m.triangles(), fan);
    EXPECT_GT(m.normals()[0].y, 0.99f);
    if (frame == 0) {
      vertices = m.vertices().data(), triangles = m.triangles().data(), normals = m.normals().data();
    } else {
      EXPECT_EQ(m.vertices().data(), vertices) << "no new storage, frame " << frame;
      EXPECT_EQ(m.triangles().data(), triangles);
      EXPECT_EQ(m.normals().data(), normals);
    }
  }
}

TEST(MeshTest, CopiedInDataThatIsMissingOrOutOfRangeIsRefusedWithAnError) {
  Mesh m;
  const Vec3 tri[3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  m.setVertices(tri, 3);
  const uint32_t bad[3] = {0, 1, 3};
  LogCapture capture;
  EXPECT_FALSE(m.setTriangles(bad, 3));
  EXPECT_FALSE(m.setTriangles(nullptr, 3));
  EXPECT_EQ(m.triangleCount(), 0u);
  // A null pointer with a nonzero count is the third logged error, and it empties the three
  // vertices set earlier.
  m.setVertices(nullptr, 3);
  EXPECT_EQ(m.vertexCount(), 0u);
  EXPECT_EQ(capture.count(LogLevel::Error), 3u);
  EXPECT_TRUE(m.setTriangles(nullptr, 0)) << "nothing to copy is no fault";
}

TEST(MeshTest, ShrinkingTheVerticesInvalidatesStaleTrianglesAndAttributes) {
  Mesh m = Mesh::box();
  // The box's triangles still refer to its 24 corners, so with two vertices left their indices are
  // out of range.
  m.setVertices({{0, 0, 0}, {1, 0, 0}});
  EXPECT_FALSE(m.valid());  // the renderer skips it instead of reading past the end
  EXPECT_FALSE(m.hasNormals());
  EXPECT_FALSE(m.hasUvs());
  m.recalculateNormals();  // must not touch the stale triangles
  EXPECT_EQ(m.normals().size(), 2u);
}

TEST(MeshTest, EveryChangeMovesTheVersionAndCopiesAreDistinct) {
  Mesh m;
  uint32_t v = m.version();
  // Each call also moves the baseline forward, so it reports only what happened since the previous
  // call. Leaving one out would let an earlier change hide a missing one.
  auto changed = [&] {
    bool moved = m.version() != v;
    v = m.version();
    return moved;
  };
  m.setVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
  EXPECT_TRUE(changed());
  m.setTriangles({0, 1, 2});
  EXPECT_TRUE(changed());
  m.recalculateNormals();
  EXPECT_TRUE(changed());
  m.setColors({Color::white(), Color::white(), Color::white()});
  EXPECT_TRUE(changed());
  m.setUvs({{0, 0}, {0, 1}, {1, 0}});
  EXPECT_TRUE(changed());
  m.clear();
  EXPECT_TRUE(changed());
  EXPECT_EQ(m.vertexCount(), 0u);
  EXPECT_TRUE(m.bounds().empty());

  Mesh a = Mesh::box();
  Mesh b = a;
  // Equal contents do not make equal ids: a copy gets its own.
  EXPECT_NE(a.id(), b.id());
  EXPECT_EQ(a.vertices(), b.vertices());
}

TEST(MeshTest, BadBuilderArgumentsGiveAUsableMeshAndAWarning) {
  LogCapture capture;
  // The radius and both counts are unusable, and each may log its own line, so the check asks for
  // at least one warning.
  Mesh s = Mesh::sphere(-1.0f, 1, 0);
  EXPECT_TRUE(s.valid());
  EXPECT_GT(s.triangleCount(), 0u);
  EXPECT_GE(capture.count(LogLevel::Warning), 1u);
  Mesh c = Mesh::capsule(1.0f, 0.5f, 8);  // shorter than its diameter: a sphere
  EXPECT_NEAR(c.bounds().size().y, 2.0f, 1e-4f);
}

}  // namespace
}  // namespace ax

#pragma once
// Triangle meshes on the CPU side. The renderer keeps its own GPU copy and
// uploads again whenever version() has moved since it last looked.
//
// Winding: a triangle is front-facing when its corners run clockwise as seen
// from outside, so cross(b - a, c - a) points outward in the game's
// left-handed world. recalculateNormals() and the primitive builders follow it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace ax {

/// Axis-aligned box; empty when min > max.
struct Bounds {
  Vec3 min{1, 1, 1};
  Vec3 max{-1, -1, -1};
  /// True for a box around nothing.
  bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return empty() ? Vec3{} : max - min; }
};

class Mesh {
 public:
  Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  Mesh(Mesh&&) noexcept;
  Mesh& operator=(Mesh&&) noexcept;

  std::string name;
  /// Rebuilt most frames (particles, view cones): its sends count as streaming, not as uploads,
  /// since no warm-up can send them ahead.
  bool streamed = false;

  /// Replaces the positions. Normals, colours and uvs of another length are kept but
  /// not drawn until they match again.
  void setVertices(std::vector<Vec3> positions);
  /// Copies count positions into the mesh's own storage, which is kept between calls: a mesh
  /// rebuilt every frame allocates nothing once it has reached its size.
  void setVertices(const Vec3* positions, size_t count);
  /// Replaces the per-vertex normals (empty: none).
  void setNormals(std::vector<Vec3> normals);
  /// Replaces the per-vertex colours, multiplied with the material colour (empty: none).
  void setColors(std::vector<Color> colors);
  /// Replaces the texture coordinates (empty: none).
  void setUvs(std::vector<Vec2> uvs);
  /// Replaces the triangle list (three indices per triangle). A list whose length is not a
  /// multiple of 3, or that names a vertex that does not exist, is refused with an error line
  /// and leaves the mesh without triangles.
  bool setTriangles(std::vector<uint32_t> indices);
  /// Same, copying count indices into the mesh's kept storage.
  bool setTriangles(const uint32_t* indices, size_t count);
  /// Removes every vertex, attribute and triangle (their storage is kept for the next fill).
  void clear();
  /// Area-weighted average of the face normals around each vertex (hard edges need
  /// separate vertices, as the primitives have).
  void recalculateNormals();

  // The arrays as set; uvs have v up (0 at the bottom of the image).
  const std::vector<Vec3>& vertices() const { return positions_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<Vec2>& uvs() const { return uvs_; }
  const std::vector<uint32_t>& triangles() const { return indices_; }
  size_t vertexCount() const { return positions_.size(); }
  size_t triangleCount() const { return indices_.size() / 3; }
  /// True when the attribute has one entry per vertex (only then is it drawn).
  bool hasNormals() const { return !normals_.empty() && normals_.size() == positions_.size(); }
  bool hasColors() const { return !colors_.empty() && colors_.size() == positions_.size(); }
  bool hasUvs() const { return !uvs_.empty() && uvs_.size() == positions_.size(); }
  /// True when every triangle index names an existing vertex (a mesh drawn otherwise is skipped).
  bool valid() const;
  /// Box around the vertices (empty for a mesh without vertices).
  Bounds bounds() const;

  /// Unique per mesh object (copies get their own).
  uint64_t id() const { return id_; }
  /// Bumped by every change; the renderer re-uploads when it differs from its copy.
  uint32_t version() const { return version_; }

  /// Box centred on the origin, one quad of four vertices per face, uvs 0..1 per face.
  static Mesh box(Vec3 size = Vec3::one());
  /// Low-poly UV sphere centred on the origin (segments around, rings from pole to pole).
  static Mesh sphere(float radius = 0.5f, int segments = 12, int rings = 8);
  /// Upright cylinder centred on the origin with capped ends.
  static Mesh cylinder(float radius = 0.5f, float height = 2.0f, int segments = 12);
  /// Upright cone centred on the origin: base at -height/2, tip at +height/2.
  static Mesh cone(float radius = 0.5f, float height = 1.0f, int segments = 12);
  /// Flat ground in the xz plane facing up, centred on the origin, cells per side.
  static Mesh plane(float width = 10.0f, float depth = 10.0f, int cells = 1);
  /// Upright capsule centred on the origin; height includes both caps.
  static Mesh capsule(float radius = 0.5f, float height = 2.0f, int segments = 12);

 private:
  void touch() { ++version_; }
  bool checkTriangles(const uint32_t* indices, size_t count);
  uint64_t id_;
  uint32_t version_ = 1;
  std::vector<Vec3> positions_;
  std::vector<Vec3> normals_;
  std::vector<Color> colors_;
  std::vector<Vec2> uvs_;
  std::vector<uint32_t> indices_;
};

}  // namespace ax

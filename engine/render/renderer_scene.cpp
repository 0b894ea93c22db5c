#include <algorithm>
#include <cmath>
#include <span>

#include "engine/render/renderer_impl.h"

namespace ax {

namespace {

Instance makeInstance(const Mat4& m, Color color) {
  Instance in{m, color, {}};
  Vec3 c0{m.at(0, 0), m.at(1, 0), m.at(2, 0)}, c1{m.at(0, 1), m.at(1, 1), m.at(2, 1)},
      c2{m.at(0, 2), m.at(1, 2), m.at(2, 2)};
  // Cofactor matrix: the inverse transpose up to scale; a mirroring model keeps outward normals.
  float sign = dot(c0, cross(c1, c2)) < 0 ? -1.0f : 1.0f;
  Vec3 cols[3] = {cross(c1, c2) * sign, cross(c2, c0) * sign, cross(c0, c1) * sign};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) in.normalMatrix[c * 3 + r] = cols[c][r];
  return in;
}

bool sameRun(const MeshDraw& a, const MeshDraw& b, const std::vector<MaterialState>& materials) {
  return a.mesh == b.mesh && a.mirrored == b.mirrored && materials[a.material].batch == materials[b.material].batch;
}

}  // namespace

uint32_t Renderer::Impl::internMaterial(const Material& m) {
  MaterialState s;
  s.kind = m.kind;
  s.color = m.color;
  s.edgeColor = m.edgeColor;
  s.edgeWidth = m.edgeWidth;
  s.rimPower = std::max(m.rimPower, 0.01f);
  s.blended = m.blended();
  s.doubleSided = m.doubleSided;
  s.fog = m.fog;
  s.source = m.texture && !m.texture->empty() ? m.texture.get() : nullptr;
  s.sourceVersion = s.source ? s.source->version() : 0;
  // The same material object drawn again: reuse its entry unless it changed meanwhile.
  auto it = materialIndex.find(&m);
  if (it != materialIndex.end() && materials[it->second].sameValues(s)) return it->second;
  s.texture = s.source ? ensureTexture(s.source) : 0;
  uint32_t index = uint32_t(materials.size());
  s.batch = index;
  for (const MaterialState& o : materials)
    if (o.sameBatch(s)) {
      s.batch = o.batch;
      break;
    }
  materials.push_back(s);
  materialIndex[&m] = index;
  return index;
}

int Renderer::Impl::meshVariant(const MaterialState& s) const {
  if (s.forcedVariant >= 0) return s.forcedVariant;
  return (s.texture ? kVariantTexture : 0) | (s.kind == MaterialKind::Outline ? kVariantOutline : 0);
}

// Binds the material's program (with this frame's camera, light and fog) and its values.
bool Renderer::Impl::applyMaterial(const MaterialState& s, bool hasUv) {
  MeshProgram* p = meshProgram(meshVariant(s));
  if (!p) return false;
  gl::UseProgram(p->id);
  if (p->frame != frame) {
    p->frame = frame;
    p->unlit = -1;
    p->fogged = -1;
    gl::UniformMatrix4fv(p->viewProj, 1, GL_FALSE, viewProj.m);
    gl::Uniform3f(p->eye, eye.x, eye.y, eye.z);
    Vec3 toLight = -normalize(light.direction);
    gl::Uniform3f(p->lightDir, toLight.x, toLight.y, toLight.z);
    setColor3(p->fogColor, settings.fogColor);
  }
  const int fogged = settings.fog && s.fog ? 1 : 0;
  if (p->fogged != fogged) {
    p->fogged = fogged;
    if (fogged) setFogRange(p->fogRange);
    else gl::Uniform2f(p->fogRange, 3e38f, 1.0f);
  }
  // Unlit is lit by a full ambient and no sun.
  int unlit = s.kind == MaterialKind::Unlit ? 1 : 0;
  if (p->unlit != unlit) {
    p->unlit = unlit;
    float k = lightOn && !unlit ? std::max(light.intensity, 0.0f) : 0.0f;
    setColor3(p->ambient, unlit ? Color::white() : settings.ambientLight);
    gl::Uniform3f(p->lightColor, light.color.r * k, light.color.g * k, light.color.b * k);
  }
  if (s.texture) {
    gl::ActiveTexture(GL_TEXTURE0 + kMeshUnit);
    gl::BindTexture(GL_TEXTURE_2D, s.texture);
  }
  if (s.kind == MaterialKind::Outline) {
    setColor4(p->edgeColor, s.edgeColor);
    gl::Uniform1f(p->edgeWidth, s.edgeWidth);
    gl::Uniform1f(p->rimPower, s.rimPower);
    gl::Uniform1i(p->hasUv, hasUv);
  }
  return true;
}

void Renderer::Impl::setInstances(GpuMesh& m, size_t first) {
  gl::BindVertexArray(m.vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  for (GLuint i = 0; i < 4; ++i)
    gl::VertexAttribPointer(kModel + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(first * sizeof(Instance) + i * 4 * sizeof(float)));
  gl::VertexAttribPointer(kInstanceColor, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(first * sizeof(Instance) + offsetof(Instance, color)));
  for (GLuint i = 0; i < 3; ++i)
    gl::VertexAttribPointer(
        kNormalMatrix + i, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
        reinterpret_cast<void*>(first * sizeof(Instance) + offsetof(Instance, normalMatrix) + i * 3 * sizeof(float)));
}

void Renderer::Impl::drawInstanced(GpuMesh& m, size_t first, size_t count) {
  setInstances(m, first);
  gl::DrawArraysInstanced(GL_TRIANGLES, 0, m.vertexCount, GLsizei(count));
  ++building.drawCalls;
  building.meshesDrawn += int(count);
}

// Frustum planes (inward normals) from the view-projection matrix.
void Renderer::Impl::frustumPlanes(float planes[6][4]) const {
  const Mat4& m = viewProj;
  for (int i = 0; i < 3; ++i)
    for (int sign = 0; sign < 2; ++sign) {
      float* p = planes[i * 2 + sign];
      float k = sign ? -1.0f : 1.0f;
      for (int c = 0; c < 4; ++c) p[c] = m.at(3, c) + k * m.at(i, c);
      float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (len > 0)
        for (float& v : std::span<float>(p, 4)) v /= len;
    }
}

// Drops draws whose bounding sphere lies wholly outside the view.
void Renderer::Impl::cull(std::vector<MeshDraw>& draws, const float planes[6][4]) {
  size_t kept = 0;
  for (MeshDraw& d : draws) {
    const Mat4& m = d.model;
    Vec3 c = m.transformPoint(d.mesh->center);
    float sx = length(Vec3{m.at(0, 0), m.at(1, 0), m.at(2, 0)});
    float sy = length(Vec3{m.at(0, 1), m.at(1, 1), m.at(2, 1)});
    float sz = length(Vec3{m.at(0, 2), m.at(1, 2), m.at(2, 2)});
    float r = d.mesh->radius * std::max({sx, sy, sz});
    bool inside = true;
    for (int i = 0; i < 6 && inside; ++i)
      inside = planes[i][0] * c.x + planes[i][1] * c.y + planes[i][2] * c.z + planes[i][3] >= -r;
    if (inside) draws[kept++] = d;
  }
  building.culled += int(draws.size() - kept);
  draws.resize(kept);
}

// Orders the frame's draws and lays out their instance matrices: opaque
// draws grouped by material and mesh into runs, the runs front to back, then
// blended ones farthest first.
void Renderer::Impl::plan() {
  // A warm-up draws everything it was given, wherever it is.
  if (!warming) {
    float planes[6][4];
    frustumPlanes(planes);
    cull(opaque, planes);
    cull(blendedMeshes, planes);
  }
  planShadows();
  order.resize(opaque.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // How far each draw reaches when it reaches round the eye (below 0: it does not). Such a
  // surface (the road's long slabs, the sea under everything) has no useful distance.
  reachScratch.resize(opaque.size());
  for (uint32_t i = 0; i < opaque.size(); ++i) {
    const MeshDraw& d = opaque[i];
    const Mat4& m = d.model;
    float scale =
        std::max({length(Vec3{m.at(0, 0), m.at(1, 0), m.at(2, 0)}), length(Vec3{m.at(0, 1), m.at(1, 1), m.at(2, 1)}),
                  length(Vec3{m.at(0, 2), m.at(1, 2), m.at(2, 2)})});
    float reach = d.mesh->radius * scale;
    reachScratch[i] = reach >= distance(m.transformPoint(d.mesh->center), eye) ? reach : -1;
  }
  // Same material and mesh next to each other: each run is one instanced draw, its instances
  // nearest first and those that reach round the eye after them, the smaller first.
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const MeshDraw &x = opaque[a], &y = opaque[b];
    int vx = meshVariant(materials[x.material]), vy = meshVariant(materials[y.material]);
    if (vx != vy) return vx < vy;
    uint32_t bx = materials[x.material].batch, by = materials[y.material].batch;
    if (bx != by) return bx < by;
    if (x.mesh != y.mesh) return x.mesh < y.mesh;
    if (x.mirrored != y.mirrored) return y.mirrored;
    const bool ax = reachScratch[a] >= 0, ay = reachScratch[b] >= 0;
    if (ax != ay) return ay;
    if (ax) return reachScratch[a] < reachScratch[b];
    return x.depth < y.depth;
  });
  orderRunsFrontToBack();
  entries.clear();
  for (uint32_t i = 0; i < blendedMeshes.size(); ++i) entries.push_back({blendedMeshes[i].depth, false, i});
  for (uint32_t i = 0; i < quadDraws.size(); ++i)
    if (quadDraws[i].worldSpace) entries.push_back({quadDraws[i].depth, true, i});
  std::stable_sort(entries.begin(), entries.end(),
                   [](const BlendedEntry& a, const BlendedEntry& b) { return a.depth > b.depth; });
  instances.clear();
  for (uint32_t i : order) instances.push_back(makeInstance(opaque[i].model, materials[opaque[i].material].color));
  for (const BlendedEntry& e : entries)
    if (!e.quads) {
      const MeshDraw& d = blendedMeshes[e.index];
      instances.push_back(makeInstance(d.model, materials[d.material].color));
    }
}

// The runs go front to back, so what lies behind fails the depth test before it is shaded: each
// run at its nearest instance. Those that reach round the eye go last, the smaller first, so the
// road is drawn before the sea it covers; a run holding both kinds is split in two.
void Renderer::Impl::orderRunsFrontToBack() {
  std::vector<OpaqueRun>& runs = runScratch;
  runs.clear();
  for (size_t i = 0; i < order.size();) {
    const bool around = reachScratch[order[i]] >= 0;
    size_t j = i + 1;
    while (j < order.size() && sameRun(opaque[order[j]], opaque[order[i]], materials) &&
           (reachScratch[order[j]] >= 0) == around)
      ++j;
    // Sorted within the run: the first is the nearest, the last reaches farthest.
    runs.push_back({i, j - i, around, around ? reachScratch[order[j - 1]] : opaque[order[i]].depth});
    i = j;
  }
  std::stable_sort(runs.begin(), runs.end(), [](const OpaqueRun& a, const OpaqueRun& b) {
    if (a.around != b.around) return b.around;
    return a.key < b.key;
  });
  std::vector<uint32_t>& sorted = orderScratch;
  sorted.clear();
  for (const OpaqueRun& r : runs)
    sorted.insert(sorted.end(), order.begin() + long(r.first), order.begin() + long(r.first + r.count));
  order.swap(sorted);
}

void Renderer::Impl::drawOpaque() {
  if (opaque.empty()) return;
  const size_t base = 0;
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LESS);
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
  uint32_t currentMaterial = UINT32_MAX;
  for (size_t i = 0; i < order.size();) {
    const MeshDraw& d = opaque[order[i]];
    size_t j = i + 1;
    while (j < order.size() && sameRun(opaque[order[j]], d, materials)) ++j;
    const MaterialState& s = materials[d.material];
    if (d.material != currentMaterial) {
      if (s.doubleSided) gl::Disable(GL_CULL_FACE);
      else gl::Enable(GL_CULL_FACE);
      currentMaterial = d.material;
    }
    gl::FrontFace(d.mirrored ? GL_CCW : GL_CW);
    if (applyMaterial(s, d.mesh->hasUv)) drawInstanced(*d.mesh, base + i, j - i);
    i = j;
  }
  gl::FrontFace(GL_CW);
}

bool Renderer::Impl::drawsSky() const {
  return sky && settings.skybox && settings.skybox->kind == MaterialKind::Skybox;
}

// True when one opaque box fills the whole view (the sea under a camera looking down): no
// pixel is left for the sky. A box's picture is convex, so it covers the screen when the rays
// through the four corners all meet it between the near and far planes, as long as the near
// plane stays clear of it (a box cut open there would show what lies behind it).
bool Renderer::Impl::viewCoveredByABox() const {
  const Mat4 inv = viewProj.inverse();
  const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  Vec3 nearCorner[4], farCorner[4];
  float nearReach = 0;
  for (int i = 0; i < 4; ++i) {
    nearCorner[i] = inv.transformPoint({corners[i][0], corners[i][1], -1});
    farCorner[i] = inv.transformPoint({corners[i][0], corners[i][1], 1});
    nearReach = std::max(nearReach, distance(nearCorner[i], eye));
  }
  // A box that fills the view spans at least its narrower angle: smaller ones are not tried.
  float tanHalf = std::min(std::fabs(1.0f / projection.at(0, 0)), std::fabs(1.0f / projection.at(1, 1)));
  for (const MeshDraw& d : opaque) {
    if (!d.mesh->isBox) continue;
    const Mat4& m = d.model;
    float scale[3];
    for (int c = 0; c < 3; ++c) scale[c] = length(Vec3{m.at(0, c), m.at(1, c), m.at(2, c)});
    if (scale[0] < 1e-6f || scale[1] < 1e-6f || scale[2] < 1e-6f) continue;
    float reach = d.mesh->radius * std::max({scale[0], scale[1], scale[2]});
    if (reach < distance(m.transformPoint(d.mesh->center), eye) * tanHalf * 0.5f) continue;
    const Mat4 toBox = m.inverse();
    const Bounds& b = d.mesh->box;
    // The sphere around the eye that holds the near plane's corners, bounded in box space.
    Vec3 e = toBox.transformPoint(eye);
    bool clear = false;
    for (int k = 0; k < 3 && !clear; ++k)
      clear = e[k] + nearReach / scale[k] < b.min[k] || e[k] - nearReach / scale[k] > b.max[k];
    if (!clear) continue;
    bool all = true;
    for (int i = 0; i < 4 && all; ++i) {
      Vec3 o = toBox.transformPoint(nearCorner[i]), dir = toBox.transformPoint(farCorner[i]) - o;
      float enter = 0, leave = 1;
      for (int k = 0; k < 3 && enter <= leave; ++k) {
        if (std::fabs(dir[k]) < 1e-12f) {
          if (o[k] < b.min[k] || o[k] > b.max[k]) leave = -1;
          continue;
        }
        float t0 = (b.min[k] - o[k]) / dir[k], t1 = (b.max[k] - o[k]) / dir[k];
        enter = std::max(enter, std::min(t0, t1));
        leave = std::min(leave, std::max(t0, t1));
      }
      all = enter <= leave;
    }
    if (all) return true;
  }
  return false;
}

void Renderer::Impl::drawSkyPass() {
  if (!drawsSky()) return;
  const Material& m = *settings.skybox;
  // World direction through each corner of the screen: the view's axes scaled
  // by the frustum's half-extents (view space looks down -z).
  float tx = std::fabs(projection.at(0, 0)) > 1e-6f ? 1.0f / projection.at(0, 0) : 1.0f;
  float ty = std::fabs(projection.at(1, 1)) > 1e-6f ? 1.0f / projection.at(1, 1) : 1.0f;
  Vec3 right{view.at(0, 0), view.at(0, 1), view.at(0, 2)};
  Vec3 up{view.at(1, 0), view.at(1, 1), view.at(1, 2)};
  Vec3 back{view.at(2, 0), view.at(2, 1), view.at(2, 2)};
  Vec3 rx = right * tx, ry = up * ty, rz = -back;
  gl::UseProgram(skyProg.id);
  gl::Uniform3f(skyProg.rayX, rx.x, rx.y, rx.z);
  gl::Uniform3f(skyProg.rayY, ry.x, ry.y, ry.z);
  gl::Uniform3f(skyProg.rayZ, rz.x, rz.y, rz.z);
  setColor3(skyProg.top, m.skyTop);
  setColor3(skyProg.horizon, m.skyHorizon);
  setColor3(skyProg.bottom, m.skyBottom);
  gl::Uniform1f(skyProg.exponent, std::max(m.skyExponent, 0.01f));
  // Drawn after the opaque pass at the far plane: only uncovered pixels pay for it.
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LEQUAL);
  gl::DepthMask(GL_FALSE);
  gl::Disable(GL_CULL_FACE);
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(emptyVao);
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
}

void Renderer::Impl::drawBlended() {
  if (entries.empty()) return;
  const size_t base = opaque.size();
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LEQUAL);
  gl::DepthMask(GL_FALSE);
  gl::Enable(GL_BLEND);
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  enum class Pass { None, Mesh, Quad } pass = Pass::None;
  size_t instance = base;
  for (size_t i = 0; i < entries.size();) {
    const BlendedEntry& e = entries[i];
    if (e.quads) {
      if (pass != Pass::Quad) {
        gl::UseProgram(quadProg.id);
        gl::BindVertexArray(quadVao);
        gl::Disable(GL_CULL_FACE);
        pass = Pass::Quad;
      }
      drawQuadDraw(quadDraws[e.index], viewProj);
      ++i;
      continue;
    }
    pass = Pass::Mesh;
    const MeshDraw& d = blendedMeshes[e.index];
    // Neighbours in depth order with the same mesh and material share a draw.
    size_t j = i + 1;
    while (j < entries.size() && !entries[j].quads && sameRun(blendedMeshes[entries[j].index], d, materials)) ++j;
    const MaterialState& s = materials[d.material];
    size_t count = j - i;
    // A ghost standing on the ground must not flicker against it where their faces meet.
    if (s.kind == MaterialKind::Outline) {
      gl::Enable(GL_POLYGON_OFFSET_FILL);
      gl::PolygonOffset(-1.0f, -2.0f);
    } else {
      gl::Disable(GL_POLYGON_OFFSET_FILL);
    }
    gl::FrontFace(d.mirrored ? GL_CCW : GL_CW);
    if (!applyMaterial(s, d.mesh->hasUv)) {
    } else if (s.doubleSided) {
      // Far side first, then the near side over it.
      gl::Enable(GL_CULL_FACE);
      gl::CullFace(GL_FRONT);
      drawInstanced(*d.mesh, instance, count);
      gl::CullFace(GL_BACK);
      drawInstanced(*d.mesh, instance, count);
      building.meshesDrawn -= int(count);
    } else {
      gl::Enable(GL_CULL_FACE);
      drawInstanced(*d.mesh, instance, count);
    }
    instance += count;
    i = j;
  }
  gl::Disable(GL_POLYGON_OFFSET_FILL);
  gl::FrontFace(GL_CW);
  gl::DepthMask(GL_TRUE);
}

void Renderer::Impl::setFogRange(GLint loc) const {
  gl::Uniform2f(loc, settings.fogEnd, 1.0f / std::max(settings.fogEnd - settings.fogStart, 1e-4f));
}

bool Renderer::Impl::targetHasStencil() const { return passStencil; }

// The scene's passes into the bound target.
void Renderer::Impl::drawScenePasses() {
  beginPass(0);
  drawOpaque();
  endPass();
  beginPass(1);
  drawShadows();
  endPass();
  beginPass(2);
  drawSkyPass();
  endPass();
  beginPass(3);
  drawBlended();
  endPass();
}

void Renderer::Impl::beginPass(int pass) {
#ifdef GL_SAMPLES_PASSED  // not in WebGL 2, which counts none
  if (!countingThisFrame) return;
  GLuint& q = queries[querySet][pass];
  if (!q) gl::GenQueries(1, &q);
  gl::BeginQuery(GL_SAMPLES_PASSED, q);
#else
  (void)pass;
#endif
}

void Renderer::Impl::endPass() {
#ifdef GL_SAMPLES_PASSED
  if (countingThisFrame) gl::EndQuery(GL_SAMPLES_PASSED);
#endif
}

void Renderer::Impl::readSamples(int set) {
  if (!queriesPending[set]) return;
  queriesPending[set] = false;
  GLuint n[kPassCount] = {};
  for (int i = 0; i < kPassCount; ++i)
    if (queries[set][i]) gl::GetQueryObjectuiv(queries[set][i], GL_QUERY_RESULT, &n[i]);
  passSamples = pendingPixels[set];
  passSamples.opaque = n[0];
  passSamples.shadows = n[1];
  passSamples.sky = n[2];
  passSamples.blended = n[3];
  passSamples.overlays = n[4];
}

void Renderer::Impl::destroyQueries() {
  for (auto& set : queries)
    for (GLuint& q : set)
      if (q) {
        gl::DeleteQueries(1, &q);
        q = 0;
      }
  queriesPending[0] = queriesPending[1] = false;
}

}  // namespace ax

/*
 * Keeps the GPU copies of meshes, textures and render targets in step with their CPU originals,
 * and owns the shared buffers and off-screen targets. The ensure calls for meshes, textures and
 * render textures look an object up by id, stamp it with the current frame (and the warm-up's pin)
 * and send data again only when its version or settings changed. evict later reads those stamps to
 * free what has gone unused. uploadStreams sends what was recorded for the frame, and countMemory
 * adds up the sizes noted along the way.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/renderer_impl.h"

namespace ax {

namespace {

// GPU copies nobody drew for this many frames are freed.
constexpr uint64_t kEvictAfterFrames = 300;

// True when the triangles cover the six faces of the mesh's bounds exactly, each facing out:
// seen from outside, the mesh is that box.
bool coversItsBounds(const Mesh& mesh) {
  // Assigns each triangle to one of the six bounding planes, sums the area on each plane and
  // compares the sums with the box's faces. One triangle off the planes or facing inward ends the
  // test.
  Bounds b = mesh.bounds();
  Vec3 size = b.size();
  // A flat or empty mesh has no inside, and a side of zero would put two opposite faces on the
  // same plane.
  if (b.empty() || size.x <= 0 || size.y <= 0 || size.z <= 0) return false;
  const auto& p = mesh.vertices();
  const auto& idx = mesh.triangles();
  float area[6] = {};  // faces -x, +x, -y, +y, -z, +z
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    Vec3 a = p[idx[t]], c1 = p[idx[t + 1]], c2 = p[idx[t + 2]];
    Vec3 n = cross(c1 - a, c2 - a);
    int face = -1;
    for (int axis = 0; axis < 3 && face < 0; ++axis)
      for (int side = 0; side < 2 && face < 0; ++side) {
        float plane = side ? b.max[axis] : b.min[axis];
        // The tolerance grows with the coordinate, as float precision does: 1e-5 up to 1, but 1e-3
        // for a plane at 100.
        float eps = 1e-5f * std::max(1.0f, std::fabs(plane));
        if (std::fabs(a[axis] - plane) < eps && std::fabs(c1[axis] - plane) < eps && std::fabs(c2[axis] - plane) < eps)
          face = axis * 2 + side;
      }
    if (face < 0) return false;
    // Even faces are the minimum sides, whose outward direction is negative. The triangle lies in
    // the plane, so this one component is the whole cross product, twice the triangle's area. A
    // triangle without area gives 0 and fails.
    float outward = (face % 2) ? n[face / 2] : -n[face / 2];
    if (outward <= 0) return false;
    area[face] += outward * 0.5f;
  }
  for (int f = 0; f < 6; ++f) {
    int axis = f / 2;
    // The other two axes span the face: for a 2 x 3 x 4 box the x faces want 3 * 4 = 12, usually
    // two triangles of 6.
    float want = size[(axis + 1) % 3] * size[(axis + 2) % 3];
    if (std::fabs(area[f] - want) > 1e-4f * want) return false;
  }
  return true;
}

// One corner per triangle corner, each with the face normal. The winding gives
// the normal; the mesh's own normals, where they disagree, say which side is out.
void flatten(const Mesh& mesh, std::vector<FlatVertex>& out) {
  // Clearing keeps the vector's storage, so the scratch buffer passed in is reused from mesh to
  // mesh.
  out.clear();
  const auto& p = mesh.vertices();
  const auto& idx = mesh.triangles();
  const bool normals = mesh.hasNormals(), colors = mesh.hasColors(), uvs = mesh.hasUvs();
  out.reserve(idx.size());
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    uint32_t i[3] = {idx[t], idx[t + 1], idx[t + 2]};
    Vec3 n = normalize(cross(p[i[1]] - p[i[0]], p[i[2]] - p[i[0]]));
    if (normals) {
      const auto& vn = mesh.normals();
      // Only the sign matters, so the three normals are summed without normalising. The corner
      // order stays as it was: the flip changes lighting data, not the winding that culling reads.
      if (dot(n, vn[i[0]] + vn[i[1]] + vn[i[2]]) < 0) n = -n;
    }
    for (uint32_t k : i)
      out.push_back({p[k], n, colors ? mesh.colors()[k] : Color::white(), uvs ? mesh.uvs()[k] : Vec2{}});
  }
}

}  // namespace

// GL names mean something only in the context that made them. Once the loader is gone or has moved
// to another generation, deleting them could hit another context's objects, so nothing is freed
// then.
Renderer::Impl::~Impl() {
  // The window (and its context) may already be gone.
  if (!gl::loaded() || gl::generation() != glGeneration) return;
  for (auto& [id, m] : meshes) release(m);
  for (auto& [id, t] : textures) gl::DeleteTextures(1, &t.name);
  for (auto& [id, t] : targets) release(t);
  gl::DeleteTextures(1, &whiteTexture);
  for (const MeshProgram& m : meshProgs)
    if (m.id) gl::DeleteProgram(m.id);
  GLuint progs[] = {skyProg.id, quadProg.id, onePageProg.id, plainProg.id, shadowProg.id, scaleProg};
  for (GLuint p : progs)
    if (p) gl::DeleteProgram(p);
  GLuint vaos[] = {emptyVao, quadVao, shadowVao};
  gl::DeleteVertexArrays(3, vaos);
  GLuint bufs[] = {instanceVbo, quadVbo, shadowCornerVbo, shadowVbo};
  gl::DeleteBuffers(4, bufs);
  destroyScene();
  destroyCapture();
  destroyWarmTarget();
  destroyQueries();
}

// The vertex arrays and buffers the passes share, the white texture, and the largest target the GPU takes.
void Renderer::Impl::initBuffers() {
  // A vertex array with no attributes, since core GL refuses to draw with none bound even when the
  // shader needs no vertex input.
  gl::GenVertexArrays(1, &emptyVao);
  gl::GenBuffers(1, &instanceVbo);
  gl::GenVertexArrays(1, &quadVao);
  gl::GenBuffers(1, &quadVbo);
  gl::BindVertexArray(quadVao);
  gl::BindBuffer(GL_ARRAY_BUFFER, quadVbo);
  // The layout recordQuads and recordOverlay write: position, uv, colour, page. Each attribute
  // pointer captures the buffer bound at that moment, so quadVbo has to be bound first; refilling
  // it later keeps this setup valid.
  const GLsizei stride = 9 * sizeof(float);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
  gl::EnableVertexAttribArray(3);
  gl::VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));

  // The corners of a square from -1 to 1, in triangle strip order, shared by every shadow.
  const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  gl::GenVertexArrays(1, &shadowVao);
  gl::GenBuffers(1, &shadowCornerVbo);
  gl::GenBuffers(1, &shadowVbo);
  gl::BindVertexArray(shadowVao);
  gl::BindBuffer(GL_ARRAY_BUFFER, shadowCornerVbo);
  gl::BufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  gl::BindBuffer(GL_ARRAY_BUFFER, shadowVbo);
  // The divisor of 1 moves these two attributes on once an instance rather than once a vertex;
  // they start at bytes 0 and 16 of a ShadowInstance.
  for (GLuint i = 1; i <= 2; ++i) {
    gl::EnableVertexAttribArray(i);
    gl::VertexAttribDivisor(i, 1);
    gl::VertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance),
                            reinterpret_cast<void*>((i - 1) * 4 * sizeof(float)));
  }
  gl::BindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  gl::GenTextures(1, &whiteTexture);
  gl::BindTexture(GL_TEXTURE_2D, whiteTexture);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // GL's default minifying filter expects mip levels; with a single level the texture would be
  // incomplete and would not sample as white.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  GLint maxTex = 0, maxRb = 0;
  gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  gl::GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRb);
  // A target pairs a colour texture with a depth renderbuffer, so the smaller of the two limits
  // counts.
  maxSize = std::max(64, std::min(maxTex, maxRb));
}

// The deleted names stay in `m`, so the entry must be dropped afterwards.
void Renderer::Impl::release(GpuMesh& m) {
  gl::DeleteVertexArrays(1, &m.vao);
  gl::DeleteBuffers(1, &m.vbo);
}

void Renderer::Impl::release(GpuTarget& t) {
  gl::DeleteFramebuffers(1, &t.fbo);
  gl::DeleteTextures(1, &t.color);
  gl::DeleteRenderbuffers(1, &t.depth);
  t = {};
}

// The framebuffer of a render texture, made (and cleared to transparent) on first use.
GpuTarget* Renderer::Impl::ensureTarget(const Texture& tex) {
  // The first lookup creates an entry of zeros, and a zero fbo is what marks it as not made yet.
  GpuTarget& t = targets[tex.id()];
  t.lastFrame = frame;
  if (warming) t.pin = pinGeneration;
  if (t.fbo && t.width == tex.width() && t.height == tex.height()) return &t;
  if (t.fbo) release(t);
  int w = std::clamp(tex.width(), 1, maxSize), h = std::clamp(tex.height(), 1, maxSize);
  GLint previous = 0;
  // This can run while draws are being recorded, so the framebuffer bound by the caller is put
  // back on both ways out.
  gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  gl::GenTextures(1, &t.color);
  gl::BindTexture(GL_TEXTURE_2D, t.color);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl::GenRenderbuffers(1, &t.depth);
  gl::BindRenderbuffer(GL_RENDERBUFFER, t.depth);
  // Depth and stencil as the scene's own target has: shadows keep off what lies far below them.
  gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  gl::GenFramebuffers(1, &t.fbo);
  gl::BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log::error("Render texture " + std::to_string(w) + "x" + std::to_string(h) + " is incomplete");
    gl::BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    // No entry is left behind, so the next call tries again while ensureTexture shows white in its
    // place. `t` refers into the map and is gone after the erase.
    release(t);
    targets.erase(tex.id());
    return nullptr;
  }
  gl::Viewport(0, 0, w, h);
  gl::ClearColor(0, 0, 0, 0);
  // Storage allocated without data has undefined contents, and the texture may be shown before its
  // camera has drawn.
  gl::Clear(GL_COLOR_BUFFER_BIT);
  gl::BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
  // The size asked for is kept, not the clamped one. With a limit of 4096, a 5000 wide texture is
  // made 4096 wide but still matches the test above next time; storing 4096 would rebuild it on
  // every call.
  t.width = tex.width();
  t.height = tex.height();
  return &t;
}

// Copes with a half-built target, which is how ensureScene uses it after a failure. The zeroed
// names are what later tells that no target exists.
void Renderer::Impl::destroyScene() {
  if (sceneFbo) gl::DeleteFramebuffers(1, &sceneFbo);
  if (sceneColor) gl::DeleteTextures(1, &sceneColor);
  if (sceneDepth) gl::DeleteRenderbuffers(1, &sceneDepth);
  sceneFbo = sceneColor = sceneDepth = 0;
  sceneSize = {};
}

void Renderer::Impl::destroyCapture() {
  if (captureFbo) gl::DeleteFramebuffers(1, &captureFbo);
  if (captureColor) gl::DeleteRenderbuffers(1, &captureColor);
  captureFbo = captureColor = 0;
  captureSize = {};
}

// The size is used as given, so it must be positive and within the GPU's limits. After a rebuild
// the new framebuffer is left bound; when the old one fits, no binding changes.
bool Renderer::Impl::ensureScene(WindowSize s) {
  if (sceneFbo && sceneSize == s) return true;
  destroyScene();
  gl::GenTextures(1, &sceneColor);
  gl::BindTexture(GL_TEXTURE_2D, sceneColor);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.width, s.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::GenRenderbuffers(1, &sceneDepth);
  gl::BindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, s.width, s.height);
  gl::GenFramebuffers(1, &sceneFbo);
  gl::BindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    log::error("Render target " + std::to_string(s.width) + "x" + std::to_string(s.height) + " is incomplete");
    destroyScene();
    return false;
  }
  // Noted only once the framebuffer is known to be complete, so a failed size is not taken for a
  // usable one.
  sceneSize = s;
  return true;
}

bool Renderer::Impl::ensureCapture(WindowSize s) {
  if (captureFbo && captureSize == s) return true;
  destroyCapture();
  // A renderbuffer can be blitted to and read back but not sampled, and the copy has no depth.
  gl::GenRenderbuffers(1, &captureColor);
  gl::BindRenderbuffer(GL_RENDERBUFFER, captureColor);
  gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, s.width, s.height);
  gl::GenFramebuffers(1, &captureFbo);
  gl::BindFramebuffer(GL_FRAMEBUFFER, captureFbo);
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, captureColor);
  if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log::error("Frame copy " + std::to_string(s.width) + "x" + std::to_string(s.height) + " is incomplete");
    destroyCapture();
    return false;
  }
  captureSize = s;
  return true;
}

GpuMesh* Renderer::Impl::ensureMesh(const Mesh& mesh) {
  // The map does not move its elements when it grows, so the pointer returned here stays good
  // while more meshes are recorded. Only erasing the entry, as evict does, ends it.
  GpuMesh& g = meshes[mesh.id()];
  g.lastFrame = frame;
  if (warming) g.pin = pinGeneration;
  if (g.vao && g.version == mesh.version()) return &g;
  // Set before the mesh is checked, so an invalid or empty mesh is not tried again until its
  // version changes.
  g.version = mesh.version();
  if (mesh.streamed) ++counters.streamed;
  else ++counters.uploads;
  // The vertex array is set up once; later versions refill the same buffer, which the attribute
  // pointers still name.
  if (!g.vao) {
    gl::GenVertexArrays(1, &g.vao);
    gl::GenBuffers(1, &g.vbo);
    gl::BindVertexArray(g.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
    const GLsizei stride = sizeof(FlatVertex);
    gl::EnableVertexAttribArray(kPosition);
    gl::VertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    gl::EnableVertexAttribArray(kNormal);
    gl::VertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    gl::EnableVertexAttribArray(kColor);
    gl::VertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    gl::EnableVertexAttribArray(kUv);
    gl::VertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(10 * sizeof(float)));
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // A matrix attribute takes one slot a column, here 4 to 7. The instance slots are enabled and
    // stepped once an instance, but their pointers are not set here.
    for (GLuint i = 0; i < 4; ++i) {
      gl::EnableVertexAttribArray(kModel + i);
      gl::VertexAttribDivisor(kModel + i, 1);
    }
    gl::EnableVertexAttribArray(kInstanceColor);
    gl::VertexAttribDivisor(kInstanceColor, 1);
    for (GLuint i = 0; i < 3; ++i) {
      gl::EnableVertexAttribArray(kNormalMatrix + i);
      gl::VertexAttribDivisor(kNormalMatrix + i, 1);
    }
    gl::BindVertexArray(0);
  }
  // A mesh with nothing to draw still returns an entry, with a count of 0, rather than null.
  g.vertexCount = 0;
  if (!mesh.valid() || mesh.triangles().empty()) return &g;
  flatten(mesh, scratch);
  gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
  gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratch.size() * sizeof(FlatVertex)), scratch.data(), GL_STATIC_DRAW);
  g.vertexCount = GLsizei(scratch.size());
  g.hasUv = mesh.hasUvs();
  Bounds b = mesh.bounds();
  g.center = b.center();
  // Half the box's diagonal reaches every corner from the centre: a 2 x 2 x 1 box has a diagonal
  // of 3 and a radius of 1.5.
  g.radius = length(b.size()) * 0.5f;
  g.box = b;
  g.isBox = coversItsBounds(mesh);
  return &g;
}

namespace {

// The next smaller mip level of w x h pixels of bpp bytes: each side halved (at least 1), each
// pixel the rounded mean of the up to 2x2 it stands for (as ax::halved does for RGBA).
void halve(const uint8_t* src, int w, int h, int bpp, std::vector<uint8_t>& out, int& ow, int& oh) {
  // An odd last row or column is left out: 5 pixels become 2, made from the first 4.
  ow = std::max(1, w / 2);
  oh = std::max(1, h / 2);
  out.resize(size_t(ow) * size_t(oh) * size_t(bpp));
  // A side already 1 wide has no neighbour, so the offset is 0 and the same pixel counts twice. A
  // column of 10 and 21 gives (10 + 10 + 21 + 21 + 2) / 4 = 16; the 2 rounds to nearest.
  const int dx = w > 1 ? bpp : 0, dy = h > 1 ? 1 : 0;
  const size_t stride = size_t(w) * size_t(bpp);
  uint8_t* o = out.data();
  for (int y = 0; y < oh; ++y) {
    const uint8_t* r0 = src + size_t(y) * 2 * stride;
    const uint8_t* r1 = r0 + size_t(dy) * stride;
    for (int x = 0; x < ow; ++x) {
      const size_t a = size_t(x) * 2 * size_t(bpp), b = a + size_t(dx);
      for (int c = 0; c < bpp; ++c) *o++ = uint8_t((r0[a + c] + r0[b + c] + r1[a + c] + r1[b + c] + 2) / 4);
    }
  }
}

GLenum internalFormat(TextureFormat f) { return f == TextureFormat::Rgba8 ? GL_RGBA8 : GL_R8; }
GLenum pixelFormat(TextureFormat f) { return f == TextureFormat::Rgba8 ? GL_RGBA : GL_RED; }

}  // namespace

// Sends the texture's pixels to the bound texture: the rows changed since the GPU's copy when
// only rows changed, all of it otherwise. The mip levels below the first are made here rather
// than by glGenerateMipmap: a software driver builds and compiles a blit shader for that on the
// spot, which cost the boot a third of a second.
void Renderer::Impl::uploadTexture(GpuTexture& g, const Texture& tex, bool wantMips) {
  const std::vector<uint8_t>* data = &tex.pixels();
  TextureFormat f = tex.format();
#ifdef __EMSCRIPTEN__
  // WebGL 2 has no texture swizzle: one-byte pictures go as white with the byte in alpha.
  std::vector<uint8_t> expanded;
  if (f == TextureFormat::Coverage8 && !data->empty()) {
    // Everything starts at 255 and only the alpha byte is replaced, so a coverage of 128 becomes
    // 255, 255, 255, 128.
    expanded.assign(data->size() * 4, 255);
    for (size_t i = 0; i < data->size(); ++i) expanded[i * 4 + 3] = (*data)[i];
    data = &expanded;
    f = TextureFormat::Rgba8;
  }
#endif
  const std::vector<uint8_t>& px = *data;
  const int bpp = bytesPerPixel(f), w = tex.width(), h = tex.height();
  if (px.empty()) {
    // A picture that would not decode: a white pixel in its place, said once by the texture.
    const uint8_t white[4] = {255, 255, 255, 255};
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // Keeps the name, frame stamp and pin while resetting the rest to one white pixel. Recording
    // the version and mip choice stops the upload from being repeated at every use.
    g = GpuTexture{g.name, tex.version(), 1,          1,        1, 1,           TextureFormat::Rgba8,
                   1,      tex.smooth,    tex.repeat, wantMips, 4, g.lastFrame, g.pin};
    return;
  }
  int first = 0, rows = h;
  // Rows can be replaced only inside storage of the same size, format and mip choice. Otherwise
  // the row query is skipped and the whole image goes.
  const bool same = g.levels > 0 && g.width == w && g.height == h && g.format == tex.format() && g.mipmaps == wantMips;
  const bool partial = same && tex.changedRowsSince(g.version, first, rows);
  // Rows are packed without padding. With GL's default alignment of 4, a one-byte image 5 wide
  // would be read as if its rows were 8 bytes apart.
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (partial) {
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, first, w, rows, pixelFormat(f), GL_UNSIGNED_BYTE,
                      px.data() + size_t(first) * size_t(w) * size_t(bpp));
  } else {
    gl::TexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat(f)), w, h, 0, pixelFormat(f), GL_UNSIGNED_BYTE, px.data());
#ifndef __EMSCRIPTEN__
    if (f == TextureFormat::Coverage8) {
      // Sampled as white with the byte in alpha, as an RGBA glyph would be: no shader knows.
      const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
      gl::TexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
#endif
  }
  g.width = w;
  g.height = h;
  // A texture with a coordinate width of 512 sent as 1024 pixels gets 0.5; drawQuadDraw passes the
  // factor on to the shader.
  g.uScale = float(tex.coordinateWidth()) / float(w);
  g.vScale = float(tex.coordinateHeight()) / float(h);
  // The texture's own format, not `f`: the web build may have widened the pixels to RGBA, yet the
  // next comparison and countMemory go by the original kind.
  g.format = tex.format();
  g.mipmaps = wantMips;
  g.levels = 1;
  g.bytes = uint64_t(w) * uint64_t(h) * uint64_t(bpp);
  if (wantMips) {
    // Every level is made again (cheap beside the first), but only its changed rows are sent.
    std::vector<uint8_t> a, b;
    const uint8_t* src = px.data();
    int lw = w, lh = h, lf = first, ll = first + rows - 1;
    // Runs until both sides are 1, as a full chain needs: 8 x 2 gives 4 x 1, 2 x 1 and 1 x 1, four
    // levels with the first.
    while (lw > 1 || lh > 1) {
      int nw = 0, nh = 0;
      // Reads the previous level from `a` (or the original pixels) while writing `b`. Swapping
      // afterwards keeps the source from being overwritten by the next round.
      halve(src, lw, lh, bpp, b, nw, nh);
      std::swap(a, b);
      src = a.data();
      lw = nw;
      lh = nh;
      // Row r feeds row r / 2 one level down. The clamp covers odd heights: of 5 rows with 3 and 4
      // changed, the next level has only rows 0 and 1, so 1 to 2 becomes 1 to 1.
      lf /= 2;
      ll = std::min(ll / 2, lh - 1);
      if (partial)
        gl::TexSubImage2D(GL_TEXTURE_2D, g.levels, 0, lf, lw, ll - lf + 1, pixelFormat(f), GL_UNSIGNED_BYTE,
                          src + size_t(lf) * size_t(lw) * size_t(bpp));
      else
        gl::TexImage2D(GL_TEXTURE_2D, g.levels, GLint(internalFormat(f)), lw, lh, 0, pixelFormat(f), GL_UNSIGNED_BYTE,
                       src);
      g.bytes += uint64_t(lw) * uint64_t(lh) * uint64_t(bpp);
      ++g.levels;
    }
  }
  // Tells GL where the chain ends. Without it a single-level texture could count as incomplete,
  // and levels left from an earlier, longer chain would stay in reach.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, g.levels - 1);
  g.version = tex.version();
  // Resident once: the GPU has it, so pixels the file can give again are let go.
  tex.uploaded();
}

GLuint Renderer::Impl::ensureTexture(const Texture* tex, const GpuTexture** gpu) {
  // Stays null for the white texture and for render targets, which drawQuadDraw reads as a
  // coordinate scale of 1.
  if (gpu) *gpu = nullptr;
  if (!tex || tex->empty()) return whiteTexture;
  if (tex->isRenderTarget()) {
    GpuTarget* t = ensureTarget(*tex);
    return t ? t->color : whiteTexture;
  }
  GpuTexture& g = textures[tex->id()];
  g.lastFrame = frame;
  if (warming) g.pin = pinGeneration;
  const bool fresh = g.name == 0;
  if (fresh) gl::GenTextures(1, &g.name);
  // Any binding below goes to the mesh unit, so the quad page units keep what they had. That unit
  // is left active.
  gl::ActiveTexture(GL_TEXTURE0 + kMeshUnit);
  // Hard pixels never sample below the first level, so they have none.
  const bool wantMips = tex->smooth && tex->mipmaps;
  // A changed mip choice sends the pixels again too, because the levels have to be made or
  // dropped.
  const bool resend = fresh || g.version != tex->version() || g.mipmaps != wantMips;
  if (resend) {
    ++counters.uploads;
    gl::BindTexture(GL_TEXTURE_2D, g.name);
    uploadTexture(g, *tex, wantMips);
  }
  // Filter and wrap are stored in the texture object, so they are set only on a change. A resend
  // sets them regardless: a new texture starts with GL's defaults, which the fields in GpuTexture
  // do not describe.
  if (resend || g.smooth != tex->smooth || g.repeat != tex->repeat) {
    gl::BindTexture(GL_TEXTURE_2D, g.name);
    const bool mips = g.levels > 1;
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      tex->smooth ? (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, tex->smooth ? GL_LINEAR : GL_NEAREST);
    GLint wrap = tex->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.smooth = tex->smooth;
    g.repeat = tex->repeat;
  }
  if (gpu) *gpu = &g;
  return g.name;
}

// Must run after the frame's recording and before its draws, whose ranges count from the start of
// these arrays. An empty array leaves its buffer as it was.
void Renderer::Impl::uploadStreams() {
  if (!instances.empty()) {
    GLsizeiptr bytes = GLsizeiptr(instances.size() * sizeof(Instance));
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // A fresh store each frame (orphaning) so the driver never waits on last frame's draws.
    instanceCapacity = std::max<GLsizeiptr>(bytes, instanceCapacity);
    gl::BufferData(GL_ARRAY_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances.data());
  }
  if (!quadVerts.empty()) {
    GLsizeiptr bytes = GLsizeiptr(quadVerts.size() * sizeof(float));
    gl::BindBuffer(GL_ARRAY_BUFFER, quadVbo);
    // The store keeps the size of the largest upload so far: after a frame of 300 KB, one of 100
    // KB still asks for 300 KB and fills the first part.
    quadCapacity = std::max<GLsizeiptr>(bytes, quadCapacity);
    gl::BufferData(GL_ARRAY_BUFFER, quadCapacity, nullptr, GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, bytes, quadVerts.data());
  }
}

// Adds up what the renderer holds on the GPU now (and keeps the most it ever held).
void Renderer::Impl::countMemory() {
  GpuMemory m;
  for (const auto& [id, t] : textures) {
    if (t.format == TextureFormat::Coverage8) {
      m.coverage += t.bytes;
      ++m.coverageCount;
    } else {
      m.pictures += t.bytes;
      ++m.pictureCount;
    }
  }
  // Colour and depth with stencil: eight bytes a pixel.
  for (const auto& [id, t] : targets) {
    m.renderTextures += uint64_t(t.width) * uint64_t(t.height) * 8;
    ++m.renderTextureCount;
  }
  // The same eight bytes a pixel: a 1280 x 720 scene counts 7,372,800. The frame copy has colour
  // only, hence four.
  if (sceneFbo) m.frameTargets += uint64_t(sceneSize.width) * uint64_t(sceneSize.height) * 8;
  if (captureFbo) m.frameTargets += uint64_t(captureSize.width) * uint64_t(captureSize.height) * 4;
  if (warmFbo) m.frameTargets += 8;
  for (const auto& [id, g] : meshes) {
    m.meshes += uint64_t(g.vertexCount) * sizeof(FlatVertex);
    ++m.meshCount;
  }
  // The eight extra floats are the shadow corner buffer, which is filled once.
  m.streams = uint64_t(instanceCapacity + quadCapacity + shadowCapacity) + 8 * sizeof(float);
  memory = m;
  // The peak is the frame that held the most in all.
  if (m.total() > peakMemory.total()) peakMemory = m;
}

// Resident since the current warm-up: kept whether drawn or not.
bool Renderer::Impl::pinned(uint32_t pin) const { return pinGeneration != 0 && pin == pinGeneration; }

// Sweeps only when the frame number divides by 60, so an unused copy goes 301 to 360 frames after
// its last use. Recorded draws hold pointers to these entries, so it must not run while any are
// still to be drawn. Before the first warm-up the pin generation is 0, which pinned rejects;
// otherwise every entry with the default pin of 0 would be kept for good.
void Renderer::Impl::evict() {
  if (frame % 60 != 0) return;
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (frame - it->second.lastFrame > kEvictAfterFrames && !pinned(it->second.pin)) {
      release(it->second);
      // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures.begin(); it != textures.end();) {
    if (frame - it->second.lastFrame > kEvictAfterFrames && !pinned(it->second.pin)) {
      gl::DeleteTextures(1, &it->second.name);
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = targets.begin(); it != targets.end();) {
    if (frame - it->second.lastFrame > kEvictAfterFrames && !pinned(it->second.pin)) {
      release(it->second);
      it = targets.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace ax

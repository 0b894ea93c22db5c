#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/gl_api.h"
#include "engine/render/render_texture.h"

namespace ax {

namespace {

// Attribute slots shared by the mesh VAOs and the shaders.
constexpr GLuint kPosition = 0, kNormal = 1, kColor = 2, kUv = 3, kModel = 4;  // kModel uses 4..7
constexpr GLuint kInstanceColor = 8, kNormalMatrix = 9;                        // kNormalMatrix uses 9..11

// Texture units: meshes sample unit 0, quads the font page on 1 and the sprite page on 2.
constexpr int kMeshUnit = 0, kPage0Unit = 1, kPage1Unit = 2;

// GPU copies nobody drew for this many frames are freed.
constexpr uint64_t kEvictAfterFrames = 300;

// Meshes reach the GPU flattened: every triangle has its own three corners
// carrying the face normal, so light is worked out once per corner and held
// flat across the face; pixels only pay for colour, texture and fog.
// Both stages are compiled once per variant (see meshVariant) with the
// feature defines put in front; a variant carries only the values it uses.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in mat4 aModel;
layout(location = 8) in vec4 aTint;
layout(location = 9) in mat3 aNormalMatrix;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uAmbient;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
#if FOG || OUTLINE
out vec3 vRel;
#endif
#if OUTLINE
flat out vec3 vNormal;
#endif
flat out vec3 vLightFront;
#if DOUBLE_SIDED
flat out vec3 vLightBack;
#endif
out vec4 vColor;
#if HAS_TEXTURE || OUTLINE
out vec2 vUv;
#endif
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
#if FOG || OUTLINE
  // Relative to the eye keeps fog distances precise far down the track.
  vRel = world.xyz - uEye;
#endif
  // The instance's normal matrix keeps normals perpendicular under non-uniform scale.
  vec3 n = aNormalMatrix * aNormal;
  n *= inversesqrt(max(dot(n, n), 1e-20));
  float d = dot(n, uLightDir);
  vLightFront = uAmbient + uLightColor * max(d, 0.0);
#if DOUBLE_SIDED
  vLightBack = uAmbient + uLightColor * max(-d, 0.0);
#endif
#if OUTLINE
  vNormal = n;
#endif
  vColor = aColor * aTint;
#if HAS_TEXTURE || OUTLINE
  vUv = aUv;
#endif
  gl_Position = uViewProj * world;
}
)";

const char* kMeshFs = R"(
#if FOG || OUTLINE
in vec3 vRel;
#endif
#if OUTLINE
flat in vec3 vNormal;
#endif
flat in vec3 vLightFront;
#if DOUBLE_SIDED
flat in vec3 vLightBack;
#endif
in vec4 vColor;
#if HAS_TEXTURE || OUTLINE
in vec2 vUv;
#endif
uniform sampler2D uTexture;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec4 uEdgeColor;
uniform float uEdgeWidth;
uniform float uRimPower;
uniform bool uHasUv;
out vec4 fragColor;
void main() {
  vec4 base = vColor;
#if HAS_TEXTURE
  base *= texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
#endif
#if DOUBLE_SIDED
  vec3 rgb = base.rgb * (gl_FrontFacing ? vLightFront : vLightBack);
#else
  vec3 rgb = base.rgb * vLightFront;
#endif
  float alpha = base.a;
#if OUTLINE
  vec3 n = gl_FrontFacing ? vNormal : -vNormal;
  float rim = pow(1.0 - abs(dot(n, normalize(vRel))), uRimPower);
  float edge = 0.0;
  if (uHasUv) {
    vec2 d = min(vUv, 1.0 - vUv) / max(fwidth(vUv), vec2(1e-6));
    edge = 1.0 - smoothstep(uEdgeWidth - 0.75, uEdgeWidth + 0.75, min(d.x, d.y));
  }
  float glow = clamp(max(rim * 0.7, edge), 0.0, 1.0);
  rgb = mix(rgb, uEdgeColor.rgb, glow);
  alpha = mix(base.a, uEdgeColor.a, glow);
#endif
#if FOG
  // uFogRange: the fog's end and one over its depth, so a pixel pays a multiply, not a divide.
  float f = clamp((uFogRange.x - length(vRel)) * uFogRange.y, 0.0, 1.0);
  rgb = mix(uFogColor, rgb, f);
#endif
  fragColor = vec4(rgb, alpha);
}
)";

// Shader variants: the software rasterisers we must run on execute both sides
// of a branch, so features are compiled in or out instead of switched.
constexpr int kVariantTexture = 1, kVariantOutline = 2, kVariantFog = 4, kVariantDoubleSided = 8, kVariantCount = 16;

const char* kSkyVs = R"(#version 330 core
uniform vec3 uRayX;
uniform vec3 uRayY;
uniform vec3 uRayZ;
out vec3 vDir;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  // Linear in screen space, so interpolating it is exact.
  vDir = uRayX * p.x + uRayY * p.y + uRayZ;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(#version 330 core
in vec3 vDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform float uExponent;
out vec4 fragColor;
void main() {
  float h = normalize(vDir).y;
  // One power for either half: a software rasteriser would pay for both sides of a branch.
  vec3 c = mix(uHorizon, h >= 0.0 ? uTop : uBottom, pow(abs(h), uExponent));
  fragColor = vec4(c, 1.0);
}
)";

const char* kQuadVs = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aPage;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
out float vPage;
void main() {
  vUv = aUv;
  vColor = aColor;
  vPage = aPage;
  gl_Position = uMvp * vec4(aPosition, 0.0, 1.0);
}
)";

const char* kQuadFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vPage;
uniform sampler2D uPage0;
uniform sampler2D uPage1;
out vec4 fragColor;
void main() {
  // Both pages are sampled so the derivatives stay defined.
  vec4 t = mix(texture(uPage0, vUv), texture(uPage1, vUv), step(0.5, vPage));
  fragColor = vColor * t;
}
)";

// Overlay draws of plain colour (no texture): no fetch at all.
const char* kPlainFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vPage;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

// Overlay draws whose vertices all sample the first page: one texture fetch a pixel, which is
// what a full-screen interface costs on a software rasteriser.
const char* kOnePageFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vPage;
uniform sampler2D uPage0;
out vec4 fragColor;
void main() {
  vec4 c = vColor * texture(uPage0, vUv);
  // Glyph and icon quads are mostly empty: skipping those pixels saves their blend.
  if (c.a < 0.004) discard;
  fragColor = c;
}
)";

// Soft shadows: a quad on the ground per caster whose colour multiplies the
// scene, darkest in the middle. The same quad, lowered, first marks in the
// stencil the pixels whose surface lies well below the shadow's ground (water
// under a track's edge), and the shadow skips them.
const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenter;  // ground point and opacity
layout(location = 2) in vec4 aAxes;    // both half extents as level vectors (x, z)
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec2 uFogRange;
uniform bool uFog;
uniform float uLift;
out vec2 vCorner;
out float vOpacity;
void main() {
  vec3 p = aCenter.xyz + vec3(aAxes.x, 0.0, aAxes.y) * aCorner.x + vec3(aAxes.z, 0.0, aAxes.w) * aCorner.y;
  p.y += uLift;
  float f = 1.0;
  // Fades with the fog the ground it lies on fades into.
  if (uFog) f = clamp((uFogRange.x - length(aCenter.xyz - uEye)) * uFogRange.y, 0.0, 1.0);
  vOpacity = aCenter.w * f;
  vCorner = aCorner;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

const char* kShadowFs = R"(#version 330 core
in vec2 vCorner;
in float vOpacity;
uniform vec3 uTint;
out vec4 fragColor;
void main() {
  // A dark core with a soft rim.
  float k = 1.0 - smoothstep(0.4, 1.0, length(vCorner));
  fragColor = vec4(mix(vec3(1.0), uTint, vOpacity * k), 1.0);
}
)";

// How far below a shadow's ground a surface may lie and still take the shadow,
// and how far above the ground the shadow is drawn.
constexpr float kShadowBand = 0.3f, kShadowLift = 0.04f;

GLuint compile(GLenum type, const char* source, const char* what) {
  GLuint s = gl::CreateShader(type);
  gl::ShaderSource(s, 1, &source, nullptr);
  gl::CompileShader(s);
  GLint ok = 0;
  gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {};
    gl::GetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log::error(std::string("Shader ") + what + " does not compile: " + buf);
    gl::DeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link(const char* vs, const char* fs, const char* what) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, what);
  GLuint f = compile(GL_FRAGMENT_SHADER, fs, what);
  if (!v || !f) {
    if (v) gl::DeleteShader(v);
    if (f) gl::DeleteShader(f);
    return 0;
  }
  GLuint p = gl::CreateProgram();
  gl::AttachShader(p, v);
  gl::AttachShader(p, f);
  gl::LinkProgram(p);
  gl::DeleteShader(v);
  gl::DeleteShader(f);
  GLint ok = 0;
  gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {};
    gl::GetProgramInfoLog(p, sizeof buf, nullptr, buf);
    log::error(std::string("Shader ") + what + " does not link: " + buf);
    gl::DeleteProgram(p);
    return 0;
  }
  return p;
}

struct MeshProgram {
  GLuint id = 0;
  bool failed = false;
  uint64_t frame = 0;  // the frame whose shared uniforms it holds
  int unlit = -1;      // which lighting its ambient and sun uniforms hold
  GLint viewProj, eye, texture, ambient, lightDir, lightColor, fogColor, fogRange, edgeColor, edgeWidth, rimPower,
      hasUv;
};

struct SkyProgram {
  GLuint id = 0;
  GLint rayX, rayY, rayZ, top, horizon, bottom, exponent;
};

struct QuadProgram {
  GLuint id = 0;
  GLint mvp, page0, page1;
};

struct ShadowProgram {
  GLuint id = 0;
  GLint viewProj, eye, fogRange, fog, lift, tint;
};

// Per-instance data of a shadow quad.
struct ShadowInstance {
  float center[4];  // ground point, opacity
  float axes[4];    // first half extent (x, z), second half extent (x, z)
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0;
  uint32_t version = 0;
  GLsizei vertexCount = 0;
  bool hasUv = false;
  Vec3 center;  // bounding sphere in mesh space, for culling
  float radius = 0;
  Bounds box;          // bounds in mesh space
  bool isBox = false;  // its faces are exactly the outward faces of its bounds (a solid box)
  uint64_t lastFrame = 0;
  uint32_t pin = 0;  // the warm-up that keeps it resident
};

// True when the triangles cover the six faces of the mesh's bounds exactly, each facing out:
// seen from outside, the mesh is that box.
bool coversItsBounds(const Mesh& mesh) {
  Bounds b = mesh.bounds();
  Vec3 size = b.size();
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
        float eps = 1e-5f * std::max(1.0f, std::fabs(plane));
        if (std::fabs(a[axis] - plane) < eps && std::fabs(c1[axis] - plane) < eps && std::fabs(c2[axis] - plane) < eps)
          face = axis * 2 + side;
      }
    if (face < 0) return false;
    float outward = (face % 2) ? n[face / 2] : -n[face / 2];
    if (outward <= 0) return false;
    area[face] += outward * 0.5f;
  }
  for (int f = 0; f < 6; ++f) {
    int axis = f / 2;
    float want = size[(axis + 1) % 3] * size[(axis + 2) % 3];
    if (std::fabs(area[f] - want) > 1e-4f * want) return false;
  }
  return true;
}

struct FlatVertex {
  Vec3 position;
  Vec3 normal;
  Color color;
  Vec2 uv;
};
static_assert(sizeof(FlatVertex) == 12 * sizeof(float));

// One corner per triangle corner, each with the face normal. The winding gives
// the normal; the mesh's own normals, where they disagree, say which side is out.
void flatten(const Mesh& mesh, std::vector<FlatVertex>& out) {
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
      if (dot(n, vn[i[0]] + vn[i[1]] + vn[i[2]]) < 0) n = -n;
    }
    for (uint32_t k : i)
      out.push_back({p[k], n, colors ? mesh.colors()[k] : Color::white(), uvs ? mesh.uvs()[k] : Vec2{}});
  }
}

struct GpuTexture {
  GLuint name = 0;
  uint32_t version = 0;
  int levels = 0;  // mip levels sent
  bool smooth = true, repeat = false;
  uint64_t lastFrame = 0;
  uint32_t pin = 0;
};

// A material's values as they were when the draw was recorded.
struct MaterialState {
  MaterialKind kind = MaterialKind::Lit;
  Color color, edgeColor;
  float edgeWidth = 1.5f, rimPower = 2.0f;
  bool blended = false, doubleSided = false, fog = true;
  const Texture* source = nullptr;  // the texture and its version when recorded
  uint32_t sourceVersion = 0;
  GLuint texture = 0;
  uint32_t batch = 0;      // first material of the frame that differs from this one at most in colour
  int forcedVariant = -1;  // a warm-up's stand-in for a shader variant

  bool sameBatch(const MaterialState& o) const {
    return kind == o.kind && edgeColor == o.edgeColor && edgeWidth == o.edgeWidth && rimPower == o.rimPower &&
           blended == o.blended && doubleSided == o.doubleSided && fog == o.fog && source == o.source &&
           sourceVersion == o.sourceVersion && forcedVariant == o.forcedVariant;
  }
  bool sameValues(const MaterialState& o) const { return color == o.color && sameBatch(o); }
};

// Per-instance data: materials that differ only in colour share one draw.
struct Instance {
  Mat4 model;
  Color color;
  float normalMatrix[9];  // columns
};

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

struct MeshDraw {
  GpuMesh* mesh;
  uint32_t material;
  float depth;    // distance from the eye: opaque draws go nearest first, blended ones farthest first
  bool mirrored;  // the model turns the mesh inside out: its winding reads the other way
  Mat4 model;
};

bool sameRun(const MeshDraw& a, const MeshDraw& b, const std::vector<MaterialState>& materials) {
  return a.mesh == b.mesh && a.mirrored == b.mirrored && materials[a.material].batch == materials[b.material].batch;
}

struct QuadDraw {
  GLint first = 0;
  GLsizei count = 0;  // vertices
  GLuint page0 = 0, page1 = 0;
  Mat4 model;
  float depth = 0;
  bool worldSpace = false;
  bool clipped = false;  // screen overlays only
  ScissorRect clip;
  bool onePage = false;  // no vertex samples page 1
};

// What a camera with a target texture draws into.
struct GpuTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  uint64_t lastFrame = 0;
  uint32_t pin = 0;  // the warm-up that keeps it resident
};

// One entry of the blended pass: a mesh draw or a world-space quad draw.
struct BlendedEntry {
  float depth;
  bool quads;
  uint32_t index;
};

void setColor4(GLint loc, Color c) { gl::Uniform4f(loc, c.r, c.g, c.b, c.a); }
void setColor3(GLint loc, Color c) { gl::Uniform3f(loc, c.r, c.g, c.b); }

}  // namespace

Mat4 viewMatrix(Vec3 position, Quat rotation) {
  return Mat4::lookAt(position, position + rotation * Vec3::forward(), rotation * Vec3::up());
}

// What a warm-up builds shader programs for, in the states each is drawn in:
// the opaque variants (no outline look), every blended variant, the sky, the
// shadows, world and screen quads, the interface's one-texture and plain
// overlays (clipped and not), and the scaling of a smaller scene.
constexpr int kOpaqueVariants[] = {0, 1, 4, 5, 8, 9, 12, 13};
constexpr int kWarmOpaque = 0, kWarmBlended = 8, kWarmSky = kWarmBlended + kVariantCount, kWarmShadow = kWarmSky + 1,
              kWarmWorldQuads = kWarmShadow + 1, kWarmScreenQuads = kWarmWorldQuads + 1,
              kWarmOnePage = kWarmScreenQuads + 1, kWarmPlain = kWarmOnePage + 1, kWarmScaling = kWarmPlain + 1,
              kWarmCount = kWarmScaling + 1;
// The shader states warmed per target: the window, and an off-screen target (the smaller
// scene's, whose formats the render textures share).
constexpr int kWindowStates = 0, kOffscreenStates = 1;

struct Renderer::Impl {
  Window* window = nullptr;
  unsigned glGeneration = 0;
  MeshProgram meshProgs[kVariantCount];
  SkyProgram skyProg;
  QuadProgram quadProg;
  QuadProgram onePageProg, plainProg;  // made on the first overlay draw that can use them
  bool onePageFailed = false, plainFailed = false;
  ShadowProgram shadowProg;
  GLuint emptyVao = 0;
  GLuint instanceVbo = 0;
  GLsizeiptr instanceCapacity = 0;
  GLuint quadVao = 0, quadVbo = 0;
  GLsizeiptr quadCapacity = 0;
  GLuint shadowVao = 0, shadowCornerVbo = 0, shadowVbo = 0;
  GLsizeiptr shadowCapacity = 0;
  GLuint whiteTexture = 0;

  // Off-screen target for scenes rendered below the window's size.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  WindowSize sceneSize;
  WindowSize present;  // the window's drawable size at the last frame
  // The window has its own depth (and stencil): same-size scenes are drawn straight into it.
  bool windowHasDepth = false, windowHasStencil = false;
  bool direct = false;  // the last frame went straight into the window
  // A copy of every presented frame, only while frames are kept (screenshots, tests).
  bool keepFrames = false;
  GLuint captureFbo = 0, captureColor = 0;
  WindowSize captureSize;
  GLint maxSize = 4096;

  RenderCounters counters;
  RenderCounters countedAtLastFrame;

  // Warm-ups: what they keep resident, and the shader states built for each
  // target (0: the window, 1: the off-screen target).
  bool warming = false, warmDrew = false;
  bool drawingDirect = false;                        // the last frame or warm-up drew into the window
  bool passStencil = true;                           // the target the passes under way draw into has a stencil
  GLuint warmFbo = 0, warmColor = 0, warmDepth = 0;  // see ensureWarmTarget
  bool warmTargetFailed = false;
  double shaderBudget = -1;
  uint32_t pinGeneration = 0;
  std::array<std::array<bool, kWarmCount>, 2> warmed{};
  Mesh warmMesh;
  Texture warmTexture;
  std::shared_ptr<Material> warmSky = Material::gradientSky(Color::white(), Color::white(), Color::white(), "Warm");

  std::unordered_map<uint64_t, GpuMesh> meshes;
  std::unordered_map<uint64_t, GpuTexture> textures;
  std::unordered_map<uint64_t, GpuTarget> targets;
  uint64_t frame = 0;
  const Texture* textureTarget = nullptr;  // between beginTextureFrame and endTextureFrame
  Color textureClear;

  // Sticky state.
  Mat4 view, projection, viewProj;
  Vec3 eye;
  RenderSettings settings;
  DirectionalLight light;
  bool lightOn = true;

  // Per-frame recording.
  bool inFrame = false;
  bool sky = false;
  bool warnedOutsideFrame = false;
  WindowSize target;
  std::vector<MaterialState> materials;
  std::unordered_map<const Material*, uint32_t> materialIndex;
  std::vector<MeshDraw> opaque, blendedMeshes;
  std::vector<QuadDraw> quadDraws;
  std::vector<float> quadVerts;
  std::vector<Instance> instances;
  std::vector<uint32_t> order;
  std::vector<BlendedEntry> entries;
  std::vector<FlatVertex> scratch;
  std::vector<ShadowBlob> shadows;
  std::vector<ShadowInstance> shadowInstances;
  FrameStats stats, building;

  ~Impl() {
    // The window (and its context) may already be gone.
    if (!gl::loaded() || gl::generation() != glGeneration) return;
    for (auto& [id, m] : meshes) release(m);
    for (auto& [id, t] : textures) gl::DeleteTextures(1, &t.name);
    for (auto& [id, t] : targets) release(t);
    gl::DeleteTextures(1, &whiteTexture);
    for (const MeshProgram& m : meshProgs)
      if (m.id) gl::DeleteProgram(m.id);
    GLuint progs[] = {skyProg.id, quadProg.id, onePageProg.id, plainProg.id, shadowProg.id};
    for (GLuint p : progs)
      if (p) gl::DeleteProgram(p);
    GLuint vaos[] = {emptyVao, quadVao, shadowVao};
    gl::DeleteVertexArrays(3, vaos);
    GLuint bufs[] = {instanceVbo, quadVbo, shadowCornerVbo, shadowVbo};
    gl::DeleteBuffers(4, bufs);
    destroyScene();
    destroyCapture();
    destroyWarmTarget();
  }

  // Builds a program and counts it: no frame after the warm-up should need one.
  GLuint build(const char* vs, const char* fs, const char* what) {
    GLuint p = link(vs, fs, what);
    if (p) ++counters.shaderCompiles;
    return p;
  }

  static void release(GpuMesh& m) {
    gl::DeleteVertexArrays(1, &m.vao);
    gl::DeleteBuffers(1, &m.vbo);
  }

  static void release(GpuTarget& t) {
    gl::DeleteFramebuffers(1, &t.fbo);
    gl::DeleteTextures(1, &t.color);
    gl::DeleteRenderbuffers(1, &t.depth);
    t = {};
  }

  // The framebuffer of a render texture, made (and cleared to transparent) on first use.
  GpuTarget* ensureTarget(const Texture& tex) {
    GpuTarget& t = targets[tex.id()];
    t.lastFrame = frame;
    if (warming) t.pin = pinGeneration;
    if (t.fbo && t.width == tex.width() && t.height == tex.height()) return &t;
    if (t.fbo) release(t);
    int w = std::clamp(tex.width(), 1, maxSize), h = std::clamp(tex.height(), 1, maxSize);
    GLint previous = 0;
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
      release(t);
      targets.erase(tex.id());
      return nullptr;
    }
    gl::Viewport(0, 0, w, h);
    gl::ClearColor(0, 0, 0, 0);
    gl::Clear(GL_COLOR_BUFFER_BIT);
    gl::BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    t.width = tex.width();
    t.height = tex.height();
    return &t;
  }

  bool init() {
    skyProg.id = build(kSkyVs, kSkyFs, "sky");
    quadProg.id = build(kQuadVs, kQuadFs, "quad");
    shadowProg.id = build(kShadowVs, kShadowFs, "shadow");
    if (!meshProgram(kVariantFog) || !skyProg.id || !quadProg.id || !shadowProg.id) return false;
    auto u = [](GLuint p, const char* n) { return gl::GetUniformLocation(p, n); };
    SkyProgram& s = skyProg;
    s.rayX = u(s.id, "uRayX");
    s.rayY = u(s.id, "uRayY");
    s.rayZ = u(s.id, "uRayZ");
    s.top = u(s.id, "uTop");
    s.horizon = u(s.id, "uHorizon");
    s.bottom = u(s.id, "uBottom");
    s.exponent = u(s.id, "uExponent");
    quadProg.mvp = u(quadProg.id, "uMvp");
    quadProg.page0 = u(quadProg.id, "uPage0");
    quadProg.page1 = u(quadProg.id, "uPage1");

    gl::UseProgram(quadProg.id);
    gl::Uniform1i(quadProg.page0, kPage0Unit);
    gl::Uniform1i(quadProg.page1, kPage1Unit);
    gl::UseProgram(0);
    ShadowProgram& sh = shadowProg;
    sh.viewProj = u(sh.id, "uViewProj");
    sh.eye = u(sh.id, "uEye");
    sh.fogRange = u(sh.id, "uFogRange");
    sh.fog = u(sh.id, "uFog");
    sh.lift = u(sh.id, "uLift");
    sh.tint = u(sh.id, "uTint");

    gl::GenVertexArrays(1, &emptyVao);
    gl::GenBuffers(1, &instanceVbo);
    gl::GenVertexArrays(1, &quadVao);
    gl::GenBuffers(1, &quadVbo);
    gl::BindVertexArray(quadVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, quadVbo);
    const GLsizei stride = 9 * sizeof(float);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));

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
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    GLint maxTex = 0, maxRb = 0;
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    gl::GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRb);
    maxSize = std::max(64, std::min(maxTex, maxRb));

    GLint depthBits = 0, stencilBits = 0;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    gl::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                            &stencilBits);
    GLint samples = 0;
    gl::GetIntegerv(GL_SAMPLES, &samples);
    // A multisampled window cannot take a scaled copy; without depth it cannot take the scene.
    windowHasDepth = depthBits >= 16 && samples == 0;
    windowHasStencil = windowHasDepth && stencilBits >= 8;
    gl::GetError();  // drivers that cannot answer for the window leave an error behind

    // The warm-up's stand-ins: one triangle with uvs, and a smooth texture with mipmaps as
    // the game's textures have.
    warmMesh.setVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    warmMesh.setUvs({{0, 0}, {0, 1}, {1, 0}});
    warmMesh.setTriangles({0, 1, 2});
    warmTexture.setPixels(2, 2, std::vector<uint8_t>(16, 255));

    // Clockwise front faces: the meshes' convention (see mesh.h).
    gl::FrontFace(GL_CW);
    gl::CullFace(GL_BACK);
    return gl::GetError() == GL_NO_ERROR;
  }

  void destroyScene() {
    if (sceneFbo) gl::DeleteFramebuffers(1, &sceneFbo);
    if (sceneColor) gl::DeleteTextures(1, &sceneColor);
    if (sceneDepth) gl::DeleteRenderbuffers(1, &sceneDepth);
    sceneFbo = sceneColor = sceneDepth = 0;
    sceneSize = {};
  }

  void destroyCapture() {
    if (captureFbo) gl::DeleteFramebuffers(1, &captureFbo);
    if (captureColor) gl::DeleteRenderbuffers(1, &captureColor);
    captureFbo = captureColor = 0;
    captureSize = {};
  }

  bool ensureScene(WindowSize s) {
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
    sceneSize = s;
    return true;
  }

  bool ensureCapture(WindowSize s) {
    if (captureFbo && captureSize == s) return true;
    destroyCapture();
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

  GpuMesh* ensureMesh(const Mesh& mesh) {
    GpuMesh& g = meshes[mesh.id()];
    g.lastFrame = frame;
    if (warming) g.pin = pinGeneration;
    if (g.vao && g.version == mesh.version()) return &g;
    g.version = mesh.version();
    if (mesh.streamed) ++counters.streamed;
    else ++counters.uploads;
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
    g.vertexCount = 0;
    if (!mesh.valid() || mesh.triangles().empty()) return &g;
    flatten(mesh, scratch);
    gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratch.size() * sizeof(FlatVertex)), scratch.data(), GL_STATIC_DRAW);
    g.vertexCount = GLsizei(scratch.size());
    g.hasUv = mesh.hasUvs();
    Bounds b = mesh.bounds();
    g.center = b.center();
    g.radius = length(b.size()) * 0.5f;
    g.box = b;
    g.isBox = coversItsBounds(mesh);
    return &g;
  }

  // Sends the mip levels below the first to the bound texture, made here rather than by
  // glGenerateMipmap: a software driver builds and compiles a blit shader for that on the spot,
  // which cost the boot a third of a second. Returns the number of levels the texture now has.
  static int uploadMipLevels(const Image& base) {
    auto smaller = [](const Image& m) { return m.width > 1 || m.height > 1 ? halved(m) : Image{}; };
    int level = 1;
    for (Image m = smaller(base); !m.empty(); m = smaller(m))
      gl::TexImage2D(GL_TEXTURE_2D, level++, GL_RGBA8, m.width, m.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, m.rgba.data());
    return level;
  }

  GLuint ensureTexture(const Texture* tex) {
    if (!tex || tex->empty()) return whiteTexture;
    if (tex->isRenderTarget()) {
      GpuTarget* t = ensureTarget(*tex);
      return t ? t->color : whiteTexture;
    }
    GpuTexture& g = textures[tex->id()];
    g.lastFrame = frame;
    if (warming) g.pin = pinGeneration;
    bool fresh = g.name == 0;
    if (fresh) gl::GenTextures(1, &g.name);
    gl::ActiveTexture(GL_TEXTURE0 + kMeshUnit);
    if (fresh || g.version != tex->version()) {
      ++counters.uploads;
      gl::BindTexture(GL_TEXTURE_2D, g.name);
      gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
      gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     tex->pixels().data());
      g.levels = 1;
      g.version = tex->version();
      fresh = true;
    }
    if (fresh || g.smooth != tex->smooth || g.repeat != tex->repeat) {
      gl::BindTexture(GL_TEXTURE_2D, g.name);
      if (tex->smooth && g.levels == 1) g.levels = uploadMipLevels(tex->image());
      // Hard pixels never sample below the first level; the levels a smooth texture needs are
      // made when it first turns smooth.
      gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, tex->smooth ? 1000 : 0);
      gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, tex->smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
      gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, tex->smooth ? GL_LINEAR : GL_NEAREST);
      GLint wrap = tex->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
      gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      g.smooth = tex->smooth;
      g.repeat = tex->repeat;
    }
    return g.name;
  }

  uint32_t internMaterial(const Material& m) {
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

  bool recording(const char* what) {
    if (inFrame) {
      // What a warm-up draws stays resident until the next warm-up that draws something, so the
      // frames that only build shaders keep the scene's resources in place.
      if (warming && !warmDrew) {
        warmDrew = true;
        ++pinGeneration;
      }
      return true;
    }
    if (!warnedOutsideFrame) {
      log::error(std::string("Renderer: ") + what + " outside beginFrame/endFrame is ignored");
      warnedOutsideFrame = true;
    }
    return false;
  }

  int meshVariant(const MaterialState& s) const {
    if (s.forcedVariant >= 0) return s.forcedVariant;
    return (s.texture ? kVariantTexture : 0) | (s.kind == MaterialKind::Outline ? kVariantOutline : 0) |
           (settings.fog && s.fog ? kVariantFog : 0) | (s.doubleSided ? kVariantDoubleSided : 0);
  }

  // The program of a variant, compiled on first use; null when it does not build.
  MeshProgram* meshProgram(int variant) {
    MeshProgram& m = meshProgs[variant];
    if (m.id) return &m;
    if (m.failed) return nullptr;
    auto on = [&](int bit) { return (variant & bit) ? "1\n" : "0\n"; };
    std::string defines = std::string("#version 330 core\n") + "#define HAS_TEXTURE " + on(kVariantTexture) +
                          "#define OUTLINE " + on(kVariantOutline) + "#define FOG " + on(kVariantFog) +
                          "#define DOUBLE_SIDED " + on(kVariantDoubleSided);
    std::string vs = defines + kMeshVs, fs = defines + kMeshFs;
    m.id = build(vs.c_str(), fs.c_str(), "mesh");
    if (!m.id) {
      m.failed = true;
      return nullptr;
    }
    auto u = [&](const char* n) { return gl::GetUniformLocation(m.id, n); };
    m.viewProj = u("uViewProj");
    m.eye = u("uEye");
    m.texture = u("uTexture");
    m.ambient = u("uAmbient");
    m.lightDir = u("uLightDir");
    m.lightColor = u("uLightColor");
    m.fogColor = u("uFogColor");
    m.fogRange = u("uFogRange");
    m.edgeColor = u("uEdgeColor");
    m.edgeWidth = u("uEdgeWidth");
    m.rimPower = u("uRimPower");
    m.hasUv = u("uHasUv");
    gl::UseProgram(m.id);
    gl::Uniform1i(m.texture, kMeshUnit);
    return &m;
  }

  // Binds the material's program (with this frame's camera, light and fog) and its values.
  bool applyMaterial(const MaterialState& s, bool hasUv) {
    MeshProgram* p = meshProgram(meshVariant(s));
    if (!p) return false;
    gl::UseProgram(p->id);
    if (p->frame != frame) {
      p->frame = frame;
      p->unlit = -1;
      gl::UniformMatrix4fv(p->viewProj, 1, GL_FALSE, viewProj.m);
      gl::Uniform3f(p->eye, eye.x, eye.y, eye.z);
      Vec3 toLight = -normalize(light.direction);
      gl::Uniform3f(p->lightDir, toLight.x, toLight.y, toLight.z);
      setColor3(p->fogColor, settings.fogColor);
      setFogRange(p->fogRange);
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

  void setInstances(GpuMesh& m, size_t first) {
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

  void drawInstanced(GpuMesh& m, size_t first, size_t count) {
    setInstances(m, first);
    gl::DrawArraysInstanced(GL_TRIANGLES, 0, m.vertexCount, GLsizei(count));
    ++building.drawCalls;
    building.meshesDrawn += int(count);
  }

  // Orders the frame's draws and lays out their instance matrices: opaque
  // draws grouped by material and mesh first, then blended ones farthest first.
  // Frustum planes (inward normals) from the view-projection matrix.
  void frustumPlanes(float planes[6][4]) const {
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
  void cull(std::vector<MeshDraw>& draws, const float planes[6][4]) {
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

  void plan() {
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
    // Same material and mesh next to each other: each run is one instanced draw.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      const MeshDraw &x = opaque[a], &y = opaque[b];
      int vx = meshVariant(materials[x.material]), vy = meshVariant(materials[y.material]);
      if (vx != vy) return vx < vy;  // fewer program switches
      uint32_t bx = materials[x.material].batch, by = materials[y.material].batch;
      if (bx != by) return bx < by;
      if (x.mesh != y.mesh) return x.mesh < y.mesh;
      if (x.mirrored != y.mirrored) return y.mirrored;
      // Nearest first inside a batch, so hidden pixels fail the depth test before shading.
      return x.depth < y.depth;
    });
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

  // Where the light comes from, the shadows lean away: each blob moves and
  // stretches along the light's level direction by part of its caster's height.
  void planShadows() {
    shadowInstances.clear();
    Vec3 lean;
    if (lightOn && light.intensity > 0) {
      Vec3 d = normalize(light.direction);
      float down = std::max(-d.y, 0.25f);  // a light near the horizon would throw the blob away
      lean = Vec3{d.x, 0, d.z} * (1.0f / down);
    }
    float planes[6][4];
    frustumPlanes(planes);
    for (const ShadowBlob& b : shadows) {
      Vec3 a = Vec3{b.axis.x, 0, b.axis.z};
      float len = length(a);
      a = len > 1e-6f ? a * (1.0f / len) : Vec3{1, 0, 0};
      Vec3 across{-a.z, 0, a.x};
      // Half the caster's height as a lean: the blob centres under the middle of its cast.
      Vec3 shift = lean * (std::max(b.height, 0.0f) * 0.5f);
      float r0 = std::max(b.radii.x, 0.0f) + std::fabs(dot(shift, a)) * 0.5f;
      float r1 = std::max(b.radii.y, 0.0f) + std::fabs(dot(shift, across)) * 0.5f;
      Vec3 c = b.ground + shift * 0.5f;
      float opacity = std::clamp(b.opacity, 0.0f, 1.0f);
      if (r0 <= 0 || r1 <= 0 || opacity <= 0) continue;
      ShadowInstance in{{c.x, c.y, c.z, opacity}, {a.x * r0, a.z * r0, across.x * r1, across.z * r1}};
      if (!warming) {
        // Off-screen blobs are not sent (a sphere around the quad against the view).
        float r = std::max(r0, r1) * 1.42f;
        bool inside = true;
        for (int i = 0; i < 6 && inside; ++i)
          inside = planes[i][0] * c.x + planes[i][1] * c.y + planes[i][2] * c.z + planes[i][3] >= -r;
        if (!inside) continue;
      }
      shadowInstances.push_back(in);
    }
  }

  // The light the ground gets in a shadow, as a fraction of what it gets in the open:
  // the ambient alone against ambient and sun, never quite black and always visible.
  Color shadowTint() const {
    Color amb = settings.ambientLight;
    float sun = 0;
    if (lightOn) sun = std::max(light.intensity, 0.0f) * std::max(-normalize(light.direction).y, 0.0f);
    auto part = [&](float a, float l) { return std::clamp(a / std::max(a + l * sun, 1e-3f), 0.35f, 0.8f); };
    return Color(part(amb.r, light.color.r), part(amb.g, light.color.g), part(amb.b, light.color.b));
  }

  void drawShadows() {
    if (shadowInstances.empty()) return;
    GLsizeiptr bytes = GLsizeiptr(shadowInstances.size() * sizeof(ShadowInstance));
    gl::BindBuffer(GL_ARRAY_BUFFER, shadowVbo);
    shadowCapacity = std::max(bytes, shadowCapacity);
    gl::BufferData(GL_ARRAY_BUFFER, shadowCapacity, nullptr, GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, bytes, shadowInstances.data());
    gl::UseProgram(shadowProg.id);
    gl::UniformMatrix4fv(shadowProg.viewProj, 1, GL_FALSE, viewProj.m);
    gl::Uniform3f(shadowProg.eye, eye.x, eye.y, eye.z);
    setFogRange(shadowProg.fogRange);
    gl::Uniform1i(shadowProg.fog, settings.fog ? 1 : 0);
    setColor3(shadowProg.tint, shadowTint());
    gl::BindVertexArray(shadowVao);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    const GLsizei n = GLsizei(shadowInstances.size());
    const bool stencil = targetHasStencil();
    if (stencil) {
      // Mark where the scene lies below the band under the shadows' ground.
      gl::Enable(GL_STENCIL_TEST);
      gl::StencilMask(0xFF);
      gl::StencilFunc(GL_ALWAYS, 1, 0xFF);
      gl::StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      gl::Disable(GL_BLEND);
      gl::DepthFunc(GL_LESS);
      gl::Uniform1f(shadowProg.lift, -kShadowBand);
      gl::DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, n);
      gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      gl::StencilFunc(GL_EQUAL, 0, 0xFF);
      gl::StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      ++building.drawCalls;
    }
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
    gl::DepthFunc(GL_LEQUAL);
    gl::Uniform1f(shadowProg.lift, kShadowLift);
    gl::DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, n);
    ++building.drawCalls;
    building.shadowsDrawn += int(n);
    if (stencil) gl::Disable(GL_STENCIL_TEST);
    gl::Disable(GL_BLEND);
    gl::DepthMask(GL_TRUE);
  }

  void drawOpaque() {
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

  bool drawsSky() const { return sky && settings.skybox && settings.skybox->kind == MaterialKind::Skybox; }

  // True when one opaque box fills the whole view (the sea under a camera looking down): no
  // pixel is left for the sky. A box's picture is convex, so it covers the screen when the rays
  // through the four corners all meet it between the near and far planes, as long as the near
  // plane stays clear of it (a box cut open there would show what lies behind it).
  bool viewCoveredByABox() const {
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

  void drawSkyPass() {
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

  void bindQuadPages(const QuadDraw& q) {
    gl::ActiveTexture(GL_TEXTURE0 + kPage0Unit);
    gl::BindTexture(GL_TEXTURE_2D, q.page0);
    gl::ActiveTexture(GL_TEXTURE0 + kPage1Unit);
    gl::BindTexture(GL_TEXTURE_2D, q.page1);
  }

  void drawQuadDraw(const QuadDraw& q, const Mat4& projView, const QuadProgram* prog = nullptr) {
    Mat4 mvp = projView * q.model;
    gl::UniformMatrix4fv((prog ? *prog : quadProg).mvp, 1, GL_FALSE, mvp.m);
    bindQuadPages(q);
    gl::DrawArrays(GL_TRIANGLES, q.first, q.count);
    ++building.drawCalls;
  }

  void drawBlended() {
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

  void drawOverlays() {
    bool any = false;
    for (const QuadDraw& q : quadDraws) any = any || !q.worldSpace;
    if (!any) return;
    WindowSize w = window->size();
    Mat4 ortho = Mat4::ortho(0, float(std::max(w.width, 1)), 0, float(std::max(w.height, 1)), -1, 1);
    gl::UseProgram(quadProg.id);
    gl::BindVertexArray(quadVao);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    bool scissorOn = false;
    const QuadProgram* current = &quadProg;
    for (const QuadDraw& q : quadDraws) {
      if (q.worldSpace) continue;
      const QuadProgram* prog = &quadProg;
      if (q.onePage && q.page0 == whiteTexture && overlayProgram(plainProg, plainFailed, kPlainFs)) prog = &plainProg;
      else if (q.onePage && overlayProgram(onePageProg, onePageFailed, kOnePageFs)) prog = &onePageProg;
      if (prog != current) {
        gl::UseProgram(prog->id);
        current = prog;
      }
      if (q.clipped != scissorOn) {
        if (q.clipped) gl::Enable(GL_SCISSOR_TEST);
        else gl::Disable(GL_SCISSOR_TEST);
        scissorOn = q.clipped;
      }
      if (q.clipped) {
        // Overlays are laid out in window pixels; the picture may have more (high-density screens).
        WindowSize px = window->drawableSize();
        float sx = float(px.width) / float(std::max(w.width, 1)), sy = float(px.height) / float(std::max(w.height, 1));
        gl::Scissor(GLint(std::floor(float(q.clip.x) * sx)), GLint(std::floor(float(q.clip.y) * sy)),
                    GLsizei(std::ceil(float(std::max(q.clip.width, 0)) * sx)),
                    GLsizei(std::ceil(float(std::max(q.clip.height, 0)) * sy)));
      }
      drawQuadDraw(q, ortho, prog);
    }
    if (scissorOn) gl::Disable(GL_SCISSOR_TEST);
  }

  // A cheaper overlay program, linked on first use; false (the two-page one draws instead) when it does not build.
  bool overlayProgram(QuadProgram& p, bool& failed, const char* fs) {
    if (p.id) return true;
    if (failed) return false;
    p.id = build(kQuadVs, fs, "overlay");
    if (!p.id) {
      failed = true;
      return false;
    }
    p.mvp = gl::GetUniformLocation(p.id, "uMvp");
    p.page0 = gl::GetUniformLocation(p.id, "uPage0");
    p.page1 = -1;
    gl::UseProgram(p.id);
    if (p.page0 >= 0) gl::Uniform1i(p.page0, kPage0Unit);
    return true;
  }

  void setFogRange(GLint loc) const {
    gl::Uniform2f(loc, settings.fogEnd, 1.0f / std::max(settings.fogEnd - settings.fogStart, 1e-4f));
  }

  bool targetHasStencil() const { return passStencil; }

  // The scene's passes into the bound target.
  void drawScenePasses() {
    drawOpaque();
    drawShadows();
    drawSkyPass();
    drawBlended();
  }

  void clearRecording() {
    materials.clear();
    materialIndex.clear();
    opaque.clear();
    blendedMeshes.clear();
    quadDraws.clear();
    quadVerts.clear();
    shadows.clear();
    sky = false;
  }

  void recordQuads(const QuadList& quads, const Texture& page0, const Texture& page1, const Mat4& model,
                   bool worldSpace) {
    QuadDraw q;
    q.first = GLint(quadVerts.size() / 9);
    q.page0 = ensureTexture(&page0);
    q.page1 = ensureTexture(&page1);
    q.model = model;
    q.worldSpace = worldSpace;
    q.depth = distance(Vec3{model.at(0, 3), model.at(1, 3), model.at(2, 3)}, eye);
    for (const TexturedQuad& t : quads) {
      float page = t.page == QuadPage::SpriteSheet ? 1.0f : 0.0f;
      auto vert = [&](float x, float y, float u, float v) {
        quadVerts.insert(quadVerts.end(), {x, y, u, v, t.color.r, t.color.g, t.color.b, t.color.a, page});
      };
      // Corner order keeps the pair of triangles consistent; quads are never culled.
      vert(t.min.x, t.min.y, t.uvMin.x, t.uvMax.y);
      vert(t.max.x, t.min.y, t.uvMax.x, t.uvMax.y);
      vert(t.max.x, t.max.y, t.uvMax.x, t.uvMin.y);
      vert(t.min.x, t.min.y, t.uvMin.x, t.uvMax.y);
      vert(t.max.x, t.max.y, t.uvMax.x, t.uvMin.y);
      vert(t.min.x, t.max.y, t.uvMin.x, t.uvMin.y);
    }
    q.count = GLsizei(quads.size() * 6);
    building.quadsDrawn += int(quads.size());
    quadDraws.push_back(q);
  }

  void recordOverlay(std::span<const OverlayVertex> vertices, const Texture* page0, const Texture* page1,
                     const ScissorRect* scissor) {
    QuadDraw q;
    q.first = GLint(quadVerts.size() / 9);
    q.count = GLsizei(vertices.size() - vertices.size() % 3);
    q.page0 = ensureTexture(page0);
    q.page1 = ensureTexture(page1);
    q.worldSpace = false;
    if (scissor) {
      q.clipped = true;
      q.clip = *scissor;
    }
    q.onePage = std::none_of(vertices.begin(), vertices.begin() + q.count,
                             [](const OverlayVertex& v) { return v.page >= 0.5f; });
    const float* raw = reinterpret_cast<const float*>(vertices.data());
    quadVerts.insert(quadVerts.end(), raw, raw + size_t(q.count) * 9);
    quadDraws.push_back(q);
  }

  // A warm-up: the recorded draws once through every pass, then the shader
  // states not built yet for this target, one at a time while the budget lasts.
  // Everything lands in the corner pixel, which the next frame clears.
  void warmUp(GLuint fbo, bool scaleLinear) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    plan();
    uploadStreams();
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl::Viewport(0, 0, 1, 1);
    passStencil = drawingDirect ? windowHasStencil : true;
    drawScenePasses();
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    drawOverlays();
    auto inBudget = [&] {
      return shaderBudget < 0 || std::chrono::duration<double>(clock::now() - start).count() < shaderBudget;
    };
    // At least one state per warm-up, so a small budget still gets there.
    auto warmSet = [&](int set, GLuint into, bool intoWindow, bool linear) {
      for (int i = 0; i < kWarmCount; ++i) {
        if (warmed[set][i]) continue;
        passStencil = intoWindow ? windowHasStencil : true;
        warmState(i, into, intoWindow, linear);
        warmed[set][i] = true;
        if (!inBudget()) return false;
      }
      return true;
    };
    bool more = warmSet(drawingDirect ? kWindowStates : kOffscreenStates, fbo, drawingDirect, scaleLinear);
    // Render textures are off-screen targets: with the scene in the window their states are
    // built in a pixel of their own, never in a texture a panel shows.
    if (more && drawingDirect && !targets.empty() && ensureWarmTarget())
      warmSet(kOffscreenStates, warmFbo, false, true);
    clearRecording();
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::BindVertexArray(0);
  }

  // A one-pixel target of the render textures' formats (colour texture, depth and stencil).
  bool ensureWarmTarget() {
    if (warmFbo) return true;
    if (warmTargetFailed) return false;
    gl::GenTextures(1, &warmColor);
    gl::BindTexture(GL_TEXTURE_2D, warmColor);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::GenRenderbuffers(1, &warmDepth);
    gl::BindRenderbuffer(GL_RENDERBUFFER, warmDepth);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1, 1);
    gl::GenFramebuffers(1, &warmFbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, warmFbo);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, warmColor, 0);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, warmDepth);
    bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      log::warning("Renderer: no off-screen pixel to warm the render textures' shader states in");
      destroyWarmTarget();
      warmTargetFailed = true;
    }
    return complete;
  }

  void destroyWarmTarget() {
    if (warmFbo) gl::DeleteFramebuffers(1, &warmFbo);
    if (warmColor) gl::DeleteTextures(1, &warmColor);
    if (warmDepth) gl::DeleteRenderbuffers(1, &warmDepth);
    warmFbo = warmColor = warmDepth = 0;
  }

  // Draws one stand-in in the states the real passes use for shader state i, into fbo (the
  // window's own when intoWindow is set).
  void warmState(int i, GLuint fbo, bool intoWindow, bool scaleLinear) {
    clearRecording();
    if (i == kWarmScaling) {
      if (intoWindow) return;
      gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      gl::BlitFramebuffer(0, 0, 1, 1, 0, 0, 1, 1, GL_COLOR_BUFFER_BIT, scaleLinear ? GL_LINEAR : GL_NEAREST);
      return;
    }
    std::shared_ptr<Material> skybox = settings.skybox;
    if (i < kWarmSky) {
      const bool blended = i >= kWarmBlended;
      const int v = blended ? i - kWarmBlended : kOpaqueVariants[i - kWarmOpaque];
      MaterialState st;
      st.kind = (v & kVariantOutline) ? MaterialKind::Outline : MaterialKind::Lit;
      st.blended = blended;
      st.doubleSided = (v & kVariantDoubleSided) != 0;
      st.fog = (v & kVariantFog) != 0;
      st.forcedVariant = v;
      if (v & kVariantTexture) {
        st.source = &warmTexture;
        st.sourceVersion = warmTexture.version();
        st.texture = ensureTexture(&warmTexture);
      }
      materials.push_back(st);
      MeshDraw draw{ensureMesh(warmMesh), 0, 1.0f, false, Mat4::identity()};
      (blended ? blendedMeshes : opaque).push_back(draw);
    } else if (i == kWarmSky) {
      sky = true;
      settings.skybox = warmSky;
    } else if (i == kWarmShadow) {
      shadows.push_back(ShadowBlob{});
    } else if (i == kWarmOnePage || i == kWarmPlain) {
      const OverlayVertex corner[3] = {{{0, 0}, {0, 0}, Color::white(), 0},
                                       {{1, 0}, {1, 0}, Color::white(), 0},
                                       {{0, 1}, {0, 1}, Color::white(), 0}};
      const Texture* page = i == kWarmOnePage ? &warmTexture : nullptr;
      const ScissorRect clip{0, 0, 1, 1};
      recordOverlay(corner, page, nullptr, nullptr);
      recordOverlay(corner, page, nullptr, &clip);
    } else {
      QuadList quad{{Vec2(0, 0), Vec2(1, 1), Vec2(0, 0), Vec2(1, 1), Color::white(), QuadPage::FontAtlas}};
      recordQuads(quad, warmTexture, warmTexture, Mat4::identity(), i == kWarmWorldQuads);
    }
    plan();
    uploadStreams();
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl::Viewport(0, 0, 1, 1);
    drawScenePasses();
    if (i == kWarmScreenQuads || i == kWarmOnePage || i == kWarmPlain) {
      gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
      drawOverlays();
    }
    settings.skybox = skybox;
  }

  void uploadStreams() {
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
      quadCapacity = std::max<GLsizeiptr>(bytes, quadCapacity);
      gl::BufferData(GL_ARRAY_BUFFER, quadCapacity, nullptr, GL_STREAM_DRAW);
      gl::BufferSubData(GL_ARRAY_BUFFER, 0, bytes, quadVerts.data());
    }
  }

  // Resident since the current warm-up: kept whether drawn or not.
  bool pinned(uint32_t pin) const { return pinGeneration != 0 && pin == pinGeneration; }

  void evict() {
    if (frame % 60 != 0) return;
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (frame - it->second.lastFrame > kEvictAfterFrames && !pinned(it->second.pin)) {
        release(it->second);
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
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

namespace {
// The window whose context's entry points are loaded; a second renderer on it keeps them, so
// GL names made for the first stay valid.
const Window* gContextWindow = nullptr;

bool loadContext(Window& window) {
  if (gl::loaded() && gContextWindow == &window) return true;
  if (!gl::load(&Window::glProcAddress)) {
    log::error("Cannot load the OpenGL functions of the context");
    return false;
  }
  gContextWindow = &window;
  window.onContextRelease([] {
    gl::unload();
    gContextWindow = nullptr;
  });
  return true;
}
}  // namespace

std::unique_ptr<Renderer> Renderer::create(Window& window) {
  if (!loadContext(window)) {
    log::error("Renderer: the window has no OpenGL context");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->window = &window;
  impl->glGeneration = gl::generation();
  if (!impl->init()) {
    log::error("Renderer: cannot set up the OpenGL pipeline");
    return nullptr;
  }
  std::unique_ptr<Renderer> r(new Renderer(std::move(impl)));
  r->setCamera(CameraView{});
  return r;
}

void Renderer::beginFrame(int renderWidth, int renderHeight) {
  Impl& d = *impl_;
  if (d.inFrame) log::warning("Renderer: beginFrame without endFrame; the unfinished frame is dropped");
  d.textureTarget = nullptr;
  WindowSize want{renderWidth, renderHeight};
  if (renderWidth <= 0 || renderHeight <= 0) want = d.window->drawableSize();
  if (want.width > d.maxSize || want.height > d.maxSize) {
    log::warning("Renderer: render size " + std::to_string(want.width) + "x" + std::to_string(want.height) +
                 " is larger than the GPU allows; clamped");
    want.width = std::min(want.width, d.maxSize);
    want.height = std::min(want.height, d.maxSize);
  }
  want.width = std::max(want.width, 1);
  want.height = std::max(want.height, 1);
  d.target = want;
  d.inFrame = true;
  d.warming = false;
  ++d.frame;
  d.building = {};
  d.clearRecording();
}

void Renderer::beginWarmUp(int renderWidth, int renderHeight, double shaderSeconds) {
  beginFrame(renderWidth, renderHeight);
  Impl& d = *impl_;
  d.warming = true;
  d.warmDrew = false;
  d.shaderBudget = shaderSeconds;
}

bool Renderer::shadersReady() const {
  const Impl& d = *impl_;
  auto all = [&](int set) { return std::all_of(d.warmed[set].begin(), d.warmed[set].end(), [](bool b) { return b; }); };
  if (!all(d.drawingDirect ? kWindowStates : kOffscreenStates)) return false;
  // With render textures in use, their states too (unless no target of their kind can be made).
  return !d.drawingDirect || d.targets.empty() || d.warmTargetFailed || all(kOffscreenStates);
}

void Renderer::setCamera(const CameraView& c) {
  float nearClip = c.nearClip > 0 ? c.nearClip : 0.01f;
  float farClip = c.farClip > nearClip ? c.farClip : nearClip + 1000.0f;
  float fov = std::clamp(c.fieldOfView, 1.0f, 179.0f);
  setCameraMatrices(viewMatrix(c.position, c.rotation), Mat4::perspective(fov, aspect(), nearClip, farClip),
                    c.position);
}

void Renderer::setCameraMatrices(const Mat4& view, const Mat4& projection, Vec3 eye) {
  Impl& d = *impl_;
  d.view = view;
  d.projection = projection;
  d.viewProj = projection * view;
  d.eye = eye;
}

void Renderer::setRenderSettings(const RenderSettings& settings) { impl_->settings = settings; }

void Renderer::setLight(const DirectionalLight& light) {
  impl_->light = light;
  impl_->lightOn = true;
}

void Renderer::clearLight() { impl_->lightOn = false; }

void Renderer::drawSky() {
  if (impl_->recording("drawSky")) impl_->sky = true;
}

void Renderer::drawMesh(const Mesh& mesh, const Material& material, const Mat4& model) {
  Impl& d = *impl_;
  if (!d.recording("drawMesh")) return;
  if (material.kind == MaterialKind::Skybox) return;
  GpuMesh* g = d.ensureMesh(mesh);
  if (g->vertexCount == 0) return;
  uint32_t mat = d.internMaterial(material);
  Vec3 origin{model.at(0, 3), model.at(1, 3), model.at(2, 3)};
  Vec3 c0{model.at(0, 0), model.at(1, 0), model.at(2, 0)}, c1{model.at(0, 1), model.at(1, 1), model.at(2, 1)},
      c2{model.at(0, 2), model.at(1, 2), model.at(2, 2)};
  MeshDraw draw{g, mat, distance(origin, d.eye), dot(c0, cross(c1, c2)) < 0, model};
  if (d.materials[mat].blended) d.blendedMeshes.push_back(draw);
  else d.opaque.push_back(draw);
}

void Renderer::drawQuads(const QuadList& quads, const Texture& page0, const Texture& page1, const Mat4& model,
                         bool worldSpace) {
  Impl& d = *impl_;
  if (!d.recording("drawQuads") || quads.empty()) return;
  d.recordQuads(quads, page0, page1, model, worldSpace);
}

void Renderer::drawShadow(const ShadowBlob& blob) {
  Impl& d = *impl_;
  if (!d.recording("drawShadow")) return;
  d.shadows.push_back(blob);
}

void Renderer::drawOverlay(std::span<const OverlayVertex> vertices, const Texture* page0, const Texture* page1,
                           const ScissorRect* scissor) {
  Impl& d = *impl_;
  if (!d.recording("drawOverlay") || vertices.size() < 3) return;
  if (d.textureTarget) return;  // a render texture has no overlays
  d.recordOverlay(vertices, page0, page1, scissor);
}

void Renderer::beginTextureFrame(const RenderTexture& target, Color clear) {
  Impl& d = *impl_;
  if (d.inFrame) {
    log::warning("Renderer: beginTextureFrame inside a frame is ignored");
    return;
  }
  d.inFrame = true;
  d.warming = false;
  d.textureTarget = &target;
  d.textureClear = clear;
  ++d.frame;  // camera uniforms are cached per frame number
  d.clearRecording();
}

void Renderer::endTextureFrame() {
  Impl& d = *impl_;
  if (!d.inFrame || !d.textureTarget) {
    log::warning("Renderer: endTextureFrame without beginTextureFrame");
    return;
  }
  const Texture& target = *d.textureTarget;
  d.inFrame = false;
  d.textureTarget = nullptr;
  GpuTarget* t = d.ensureTarget(target);
  if (!t) return;
  d.plan();
  d.uploadStreams();
  gl::BindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  gl::Viewport(0, 0, std::clamp(t->width, 1, d.maxSize), std::clamp(t->height, 1, d.maxSize));
  gl::ClearColor(d.textureClear.r, d.textureClear.g, d.textureClear.b, d.textureClear.a);
  gl::ClearDepth(1.0);
  gl::DepthMask(GL_TRUE);
  gl::StencilMask(0xFF);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  d.passStencil = true;
  d.drawScenePasses();
  // The window's framebuffer is bound again for whatever draws next.
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::BindVertexArray(0);
}

void Renderer::endFrame() {
  Impl& d = *impl_;
  if (!d.inFrame || d.textureTarget) {
    log::warning("Renderer: endFrame without beginFrame");
    return;
  }
  d.inFrame = false;
  WindowSize windowPixels = d.window->drawableSize();
  windowPixels.width = std::clamp(windowPixels.width, 1, d.maxSize);
  windowPixels.height = std::clamp(windowPixels.height, 1, d.maxSize);
  // At the window's size the scene goes straight into the window; smaller, it is scaled up into it.
  const bool direct = d.windowHasDepth && d.target == windowPixels;
  const bool scaleLinear = !(d.target == windowPixels);
  if (!direct && !d.ensureScene(d.target)) {
    d.warming = false;
    return;
  }
  const GLuint fbo = direct ? 0 : d.sceneFbo;
  d.drawingDirect = direct;
  if (d.warming) {
    d.warmUp(fbo, scaleLinear);
    d.warming = false;
    return;
  }
  d.direct = direct;
  d.present = windowPixels;
  d.plan();
  d.uploadStreams();

  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl::Viewport(0, 0, d.target.width, d.target.height);
  d.passStencil = direct ? d.windowHasStencil : true;
  Color bg = d.settings.background;
  gl::ClearColor(bg.r, bg.g, bg.b, 1.0f);
  gl::ClearDepth(1.0);
  gl::DepthMask(GL_TRUE);
  gl::StencilMask(0xFF);
  // The sky fills every pixel the scene leaves open, so with one the colours need no clearing;
  // and where a box fills the view, nothing is left open for the sky either.
  GLbitfield clear = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  const bool skyDrawn = d.drawsSky() && !d.viewCoveredByABox();
  if (!d.drawsSky()) clear |= GL_COLOR_BUFFER_BIT;
  if (!skyDrawn) d.sky = false;
  d.building.skyDrawn = skyDrawn;
  gl::Clear(clear);
  d.drawScenePasses();

  if (!direct) {
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, d.sceneFbo);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl::BlitFramebuffer(0, 0, d.target.width, d.target.height, 0, 0, windowPixels.width, windowPixels.height,
                        GL_COLOR_BUFFER_BIT, scaleLinear ? GL_LINEAR : GL_NEAREST);
    ++d.building.windowCopies;
  }
  // The overlays go over the scene in the window, at its own resolution.
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::Viewport(0, 0, windowPixels.width, windowPixels.height);
  d.drawOverlays();

  if (d.keepFrames && d.ensureCapture(windowPixels)) {
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, d.captureFbo);
    gl::BlitFramebuffer(0, 0, windowPixels.width, windowPixels.height, 0, 0, windowPixels.width, windowPixels.height,
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    ++d.building.windowCopies;
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::BindVertexArray(0);
  d.window->swap();

  ++d.counters.frames;
  d.stats = d.building;
  d.stats.shaderCompiles = int(d.counters.shaderCompiles - d.countedAtLastFrame.shaderCompiles);
  d.stats.uploads = int(d.counters.uploads - d.countedAtLastFrame.uploads);
  d.stats.streamed = int(d.counters.streamed - d.countedAtLastFrame.streamed);
  d.countedAtLastFrame = d.counters;
  d.evict();
}

void Renderer::finish() { gl::Finish(); }

void Renderer::keepPresentedFrames(bool keep) {
  impl_->keepFrames = keep;
  if (!keep) impl_->destroyCapture();
}

Image Renderer::readPixels() const {
  const Impl& d = *impl_;
  Image img;
  if (!d.keepFrames) {
    log::warning("Renderer: readPixels needs keepPresentedFrames(true) before the frame");
    return img;
  }
  if (!d.captureFbo) return img;
  img.width = d.captureSize.width;
  img.height = d.captureSize.height;
  img.rgba.resize(size_t(img.width) * size_t(img.height) * 4);
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, d.captureFbo);
  gl::ReadBuffer(GL_COLOR_ATTACHMENT0);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL counts rows from the bottom; pictures count them from the top.
  const size_t row = size_t(img.width) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < img.height / 2; ++y) {
    uint8_t* a = img.rgba.data() + size_t(y) * row;
    uint8_t* b = img.rgba.data() + size_t(img.height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return img;
}

WindowSize Renderer::renderSize() const { return impl_->target; }
WindowSize Renderer::presentSize() const { return impl_->present; }
float Renderer::aspect() const { return impl_->window->aspect(); }
const FrameStats& Renderer::lastFrameStats() const { return impl_->stats; }
const RenderCounters& Renderer::counters() const { return impl_->counters; }
bool Renderer::drewDirect() const { return impl_->direct; }
bool Renderer::inFrame() const { return impl_->inFrame; }
Window& Renderer::window() const { return *impl_->window; }

}  // namespace ax

#include <string>

#include "engine/core/log.h"
#include "engine/render/renderer_impl.h"

namespace ax {

namespace {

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
out vec3 vRel;
#if OUTLINE
flat out vec3 vNormal;
#endif
flat out vec3 vLightFront;
flat out vec3 vLightBack;
out vec4 vColor;
#if HAS_TEXTURE || OUTLINE
out vec2 vUv;
#endif
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  // Relative to the eye keeps fog distances precise far down the track.
  vRel = world.xyz - uEye;
  // The instance's normal matrix keeps normals perpendicular under non-uniform scale.
  vec3 n = aNormalMatrix * aNormal;
  n *= inversesqrt(max(dot(n, n), 1e-20));
  float d = dot(n, uLightDir);
  vLightFront = uAmbient + uLightColor * max(d, 0.0);
  vLightBack = uAmbient + uLightColor * max(-d, 0.0);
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
in vec3 vRel;
#if OUTLINE
flat in vec3 vNormal;
#endif
flat in vec3 vLightFront;
flat in vec3 vLightBack;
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
  vec3 rgb = base.rgb * (gl_FrontFacing ? vLightFront : vLightBack);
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
  // uFogRange: the fog's end and one over its depth, so a pixel pays a multiply, not a divide.
  // Without fog the end is out of reach and f is exactly 1.
  float f = clamp((uFogRange.x - length(vRel)) * uFogRange.y, 0.0, 1.0);
  rgb = mix(uFogColor, rgb, f);
  fragColor = vec4(rgb, alpha);
}
)";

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

// A scene drawn below the window's size, brought up to it: a software rasteriser's own scaling
// blit cost more than drawing the scene at full size, one textured triangle a fraction of that.
const char* kScaleVs = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kScaleFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uScale;  // scene pixels a window pixel
out vec4 fragColor;
void main() { fragColor = vec4(texelFetch(uScene, ivec2(gl_FragCoord.xy * uScale), 0).rgb, 1.0); }
)";

const char* kQuadVs = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aPage;
uniform mat4 uMvp;
// Each page's coordinates over what its texture holds now (a font atlas that grew keeps the
// coordinates it handed out): xy for the first page, zw for the second.
uniform vec4 uUvScale;
out vec2 vUv;
out vec4 vColor;
out float vPage;
void main() {
  vUv = aUv * mix(uUvScale.xy, uUvScale.zw, step(0.5, aPage));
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

}  // namespace

// Builds a program and counts it: no frame after the warm-up should need one.
GLuint Renderer::Impl::build(const char* vs, const char* fs, const char* what) {
  GLuint p = link(vs, fs, what);
  if (p) ++counters.shaderCompiles;
  return p;
}

// The sky, quad and shadow programs and the mesh program most draws use, with their uniforms;
// false when one does not build.
bool Renderer::Impl::initPrograms() {
  skyProg.id = build(kSkyVs, kSkyFs, "sky");
  quadProg.id = build(kQuadVs, kQuadFs, "quad");
  shadowProg.id = build(kShadowVs, kShadowFs, "shadow");
  scaleProg = build(kScaleVs, kScaleFs, "scale");
  if (!meshProgram(0) || !skyProg.id || !quadProg.id || !shadowProg.id || !scaleProg) return false;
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
  quadProg.uvScale = u(quadProg.id, "uUvScale");

  gl::UseProgram(scaleProg);
  gl::Uniform1i(u(scaleProg, "uScene"), kMeshUnit);
  scaleRatio = u(scaleProg, "uScale");
  gl::UseProgram(quadProg.id);
  gl::Uniform1i(quadProg.page0, kPage0Unit);
  gl::Uniform1i(quadProg.page1, kPage1Unit);
  gl::Uniform4f(quadProg.uvScale, 1, 1, 1, 1);
  gl::UseProgram(0);
  ShadowProgram& sh = shadowProg;
  sh.viewProj = u(sh.id, "uViewProj");
  sh.eye = u(sh.id, "uEye");
  sh.fogRange = u(sh.id, "uFogRange");
  sh.fog = u(sh.id, "uFog");
  sh.lift = u(sh.id, "uLift");
  sh.tint = u(sh.id, "uTint");
  return true;
}

// The program of a variant, compiled on first use; null when it does not build.
MeshProgram* Renderer::Impl::meshProgram(int variant) {
  MeshProgram& m = meshProgs[variant];
  if (m.id) return &m;
  if (m.failed) return nullptr;
  auto on = [&](int bit) { return (variant & bit) ? "1\n" : "0\n"; };
  std::string defines = std::string("#version 330 core\n") + "#define HAS_TEXTURE " + on(kVariantTexture) +
                        "#define OUTLINE " + on(kVariantOutline);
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

// A cheaper overlay program, linked on first use; false (the two-page one draws instead) when it does not build.
bool Renderer::Impl::overlayProgram(QuadProgram& p, bool& failed, const char* fs) {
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
  p.uvScale = gl::GetUniformLocation(p.id, "uUvScale");
  gl::UseProgram(p.id);
  if (p.page0 >= 0) gl::Uniform1i(p.page0, kPage0Unit);
  gl::Uniform4f(p.uvScale, 1, 1, 1, 1);
  return true;
}

bool Renderer::Impl::plainProgram() { return overlayProgram(plainProg, plainFailed, kPlainFs); }

bool Renderer::Impl::onePageProgram() { return overlayProgram(onePageProg, onePageFailed, kOnePageFs); }

}  // namespace ax

#include <algorithm>
#include <cmath>

#include "engine/render/renderer_impl.h"

namespace ax {

namespace {

// How far below a shadow's ground a surface may lie and still take the shadow,
// and how far above the ground the shadow is drawn.
constexpr float kShadowBand = 0.3f, kShadowLift = 0.04f;

}  // namespace

// Where the light comes from, the shadows lean away: each blob moves and
// stretches along the light's level direction by part of its caster's height.
void Renderer::Impl::planShadows() {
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
Color Renderer::Impl::shadowTint() const {
  Color amb = settings.ambientLight;
  float sun = 0;
  if (lightOn) sun = std::max(light.intensity, 0.0f) * std::max(-normalize(light.direction).y, 0.0f);
  auto part = [&](float a, float l) { return std::clamp(a / std::max(a + l * sun, 1e-3f), 0.35f, 0.8f); };
  return Color(part(amb.r, light.color.r), part(amb.g, light.color.g), part(amb.b, light.color.b));
}

void Renderer::Impl::drawShadows() {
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

}  // namespace ax

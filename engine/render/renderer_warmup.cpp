#include <algorithm>
#include <chrono>

#include "engine/core/log.h"
#include "engine/render/renderer_impl.h"

namespace ax {

// A warm-up: the recorded draws once through every pass, then the shader
// states not built yet for this target, one at a time while the budget lasts.
// Everything lands in the corner pixel, which the next frame clears.
void Renderer::Impl::warmUp(GLuint fbo, bool scaleLinear) {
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
  if (more && drawingDirect && !targets.empty() && ensureWarmTarget()) warmSet(kOffscreenStates, warmFbo, false, true);
  clearRecording();
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::BindVertexArray(0);
}

// A one-pixel target of the render textures' formats (colour texture, depth and stencil).
bool Renderer::Impl::ensureWarmTarget() {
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

void Renderer::Impl::destroyWarmTarget() {
  if (warmFbo) gl::DeleteFramebuffers(1, &warmFbo);
  if (warmColor) gl::DeleteTextures(1, &warmColor);
  if (warmDepth) gl::DeleteRenderbuffers(1, &warmDepth);
  warmFbo = warmColor = warmDepth = 0;
}

// Draws one stand-in in the states the real passes use for shader state i, into fbo (the
// window's own when intoWindow is set).
void Renderer::Impl::warmState(int i, GLuint fbo, bool intoWindow, bool scaleLinear) {
  clearRecording();
  if (i == kWarmScaling) {
    if (intoWindow) return;
    if (scaleLinear && fbo == sceneFbo) {
      scaleSceneToWindow(sceneColor, {1, 1}, {1, 1});
    } else {
      gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      gl::BlitFramebuffer(0, 0, 1, 1, 0, 0, 1, 1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    return;
  }
  std::shared_ptr<Material> skybox = settings.skybox;
  if (i < kWarmSky) {
    const bool blended = i >= kWarmBlended;
    const int v = blended ? i - kWarmBlended : kOpaqueVariants[i - kWarmOpaque];
    MaterialState st;
    st.kind = (v & kVariantOutline) ? MaterialKind::Outline : MaterialKind::Lit;
    st.blended = blended;
    st.doubleSided = (v & kWarmDoubleSided) != 0;
    st.forcedVariant = v & ~kWarmDoubleSided;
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
    const OverlayVertex corner[3] = {
        {{0, 0}, {0, 0}, Color::white(), 0}, {{1, 0}, {1, 0}, Color::white(), 0}, {{0, 1}, {0, 1}, Color::white(), 0}};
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

}  // namespace ax

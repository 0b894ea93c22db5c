/*
 * Collects a frame's draws into lists and draws them with OpenGL only when the frame ends. Window
 * frames and texture frames share these lists: beginning either kind empties them, the draw calls
 * fill them, and the matching end call plans, uploads and draws them, so just one frame can be
 * open at a time. Camera, light and settings lie outside the lists and stay until replaced. A
 * window frame is drawn straight into the window where size and depth buffer allow it, otherwise
 * into a scene texture that is then copied or scaled; overlays follow at the window's resolution.
 * Presenting may be held back, and a copy kept for reading pixels.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/startup.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer_impl.h"

namespace ax {

// The eye looks along the rotated forward axis, and the rotated up axis keeps its roll. Both are
// unit vectors at right angles as long as the rotation is normalized.
Mat4 viewMatrix(Vec3 position, Quat rotation) {
  return Mat4::lookAt(position, position + rotation * Vec3::forward(), rotation * Vec3::up());
}

bool Renderer::Impl::init() {
  if (!initPrograms()) return false;
  initBuffers();

  GLint depthBits = 0, stencilBits = 0;
  // Framebuffer 0 is the window's own. It is asked by the names GL_DEPTH and GL_STENCIL; the
  // GL_..._ATTACHMENT names belong to framebuffer objects.
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
  gl::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencilBits);
  GLint samples = 0;
  gl::GetIntegerv(GL_SAMPLES, &samples);
  // A multisampled window cannot take a scaled copy; without depth it cannot take the scene.
  windowHasDepth = depthBits >= 16 && samples == 0;
  // The stencil counts only together with a usable depth buffer, since without one the scene is
  // not drawn into the window at all.
  windowHasStencil = windowHasDepth && stencilBits >= 8;
  gl::GetError();  // drivers that cannot answer for the window leave an error behind

  // The warm-up's stand-ins: one triangle with uvs, and a smooth texture with mipmaps as
  // the game's textures have.
  warmMesh.setVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
  warmMesh.setUvs({{0, 0}, {0, 1}, {1, 0}});
  warmMesh.setTriangles({0, 1, 2});
  // 2 x 2 pixels of four bytes each make the 16 bytes, all 255: opaque white.
  warmTexture.setPixels(2, 2, std::vector<uint8_t>(16, 255));

  // Clockwise front faces: the meshes' convention (see mesh.h).
  gl::FrontFace(GL_CW);
  gl::CullFace(GL_BACK);
  // The error flag was read once after the window queries, so what they left is not mistaken for a
  // failed setup here. On false, create() hands out no renderer.
  return gl::GetError() == GL_NO_ERROR;
}

// The gate each draw call passes before it records anything. The message names the refused call,
// and the flag keeps a caller that draws outside a frame from filling the log.
bool Renderer::Impl::recording(const char* what) {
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

// Mesh draws name their material by its index, so materials and draws must be emptied together; a
// draw left behind would point at another frame's material.
void Renderer::Impl::clearRecording() {
  materials.clear();
  materialIndex.clear();
  opaque.clear();
  blendedMeshes.clear();
  quadDraws.clear();
  quadVerts.clear();
  shadows.clear();
  sky = false;
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it, and the public header
// need not know that type.
Renderer::~Renderer() = default;

namespace {
// The window whose context's entry points are loaded; a second renderer on it keeps them, so
// GL names made for the first stay valid.
const Window* gContextWindow = nullptr;

// Loads the entry points once per window context. Another window replaces the loaded set and
// becomes the remembered one.
bool loadContext(Window& window) {
  if (gl::loaded() && gContextWindow == &window) return true;
  if (!gl::load(&Window::glProcAddress)) {
    log::error("Cannot load the OpenGL functions of the context");
    return false;
  }
  gContextWindow = &window;
  // When the context goes, its functions go with it. Forgetting the window as well makes the next
  // create() load again, even for a window at the same address.
  window.onContextRelease([] {
    gl::unload();
    gContextWindow = nullptr;
  });
  return true;
}
}  // namespace

// The order matters: init() calls OpenGL and so needs the loaded functions, and setCamera() asks
// the window for its aspect through the finished Impl. The window is kept as a plain pointer and
// must outlive the renderer.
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
  // One side of zero or less is enough to take the whole size from the window: 0 x 720 does not
  // keep the 720.
  if (renderWidth <= 0 || renderHeight <= 0) want = d.window->drawableSize();
  if (want.width > d.maxSize || want.height > d.maxSize) {
    log::warning("Renderer: render size " + std::to_string(want.width) + "x" + std::to_string(want.height) +
                 " is larger than the GPU allows; clamped");
    want.width = std::min(want.width, d.maxSize);
    want.height = std::min(want.height, d.maxSize);
  }
  // A minimized window can report 0 x 0; at least one pixel keeps the viewport and the scene
  // texture valid.
  want.width = std::max(want.width, 1);
  want.height = std::max(want.height, 1);
  d.target = want;
  d.inFrame = true;
  // The flag is reset here, so a warm-up has to be asked for after beginFrame, inside the frame it
  // is meant for.
  d.warming = false;
  ++d.frame;
  d.building = {};
  d.clearRecording();
}

void Renderer::setCamera(const CameraView& c) {
  float nearClip = c.nearClip > 0 ? c.nearClip : 0.01f;
  float farClip = c.farClip > nearClip ? c.farClip : nearClip + 1000.0f;
  float fov = std::clamp(c.fieldOfView, 1.0f, 179.0f);
  setCameraMatrices(viewMatrix(c.position, c.rotation), Mat4::perspective(fov, aspect(), nearClip, farClip),
                    c.position);
}

// Has to come before the meshes of the frame: drawMesh() measures each distance from this eye at
// the moment of recording. The product applies the view first, then the projection.
void Renderer::setCameraMatrices(const Mat4& view, const Mat4& projection, Vec3 eye) {
  Impl& d = *impl_;
  d.view = view;
  d.projection = projection;
  d.viewProj = projection * view;
  d.eye = eye;
}

void Renderer::setRenderSettings(const RenderSettings& settings) { impl_->settings = settings; }

// The light stays on over later frames until clearLight(), as beginning a frame does not touch it.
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
  // The fourth column holds the translation, so the distance runs from the eye to the object's
  // origin, not to the middle of its mesh.
  Vec3 origin{model.at(0, 3), model.at(1, 3), model.at(2, 3)};
  Vec3 c0{model.at(0, 0), model.at(1, 0), model.at(2, 0)}, c1{model.at(0, 1), model.at(1, 1), model.at(2, 1)},
      c2{model.at(0, 2), model.at(1, 2), model.at(2, 2)};
  // The dot product is the determinant of the model's 3 x 3 part. Below zero the model mirrors,
  // which turns the triangles' winding around: a scale of (-1, 1, 1) gives c0 = (-1, 0, 0) and c1
  // x c2 = (1, 0, 0), so -1 and true.
  MeshDraw draw{g, mat, distance(origin, d.eye), dot(c0, cross(c1, c2)) < 0, model};
  if (d.materials[mat].blended) d.blendedMeshes.push_back(draw);
  else d.opaque.push_back(draw);
}

void Renderer::drawQuads(const QuadList& quads, const Texture& page0, const Texture& page1, const Mat4& model,
                         bool worldSpace) {
  Impl& d = *impl_;
  // recording() is asked first, so an empty list outside a frame is still reported, and one inside
  // a warm-up still counts as a draw.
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

// Unlike beginFrame(), this refuses to start inside an open frame, since clearing the shared lists
// would lose what that frame has recorded. The target is kept by pointer and must live until
// endTextureFrame().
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
  // The frame is closed before anything can fail, so a target that cannot be made costs this
  // picture but does not block the next frame.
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
  // glClear obeys the write masks. A pass that left depth or stencil writing off would otherwise
  // keep old values in the buffers.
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
  // A texture frame also sets inFrame, so the target is checked too; such a frame must be closed
  // with endTextureFrame().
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
  // A warm-up ends here and skips everything below, including the swap and the statistics, so
  // these keep describing the last ordinary frame.
  if (d.warming) {
    d.warmUp(fbo, scaleLinear);
    d.warming = false;
    return;
  }
  d.direct = direct;
  d.present = windowPixels;
  d.plan();
  d.uploadStreams();
  d.countingThisFrame = d.countSamples;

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
    if (scaleLinear) {
      d.scaleSceneToWindow(d.sceneColor, d.target, windowPixels);
    } else {
      // The same size (a window without a depth buffer): a plain copy.
      gl::BindFramebuffer(GL_READ_FRAMEBUFFER, d.sceneFbo);
      gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      gl::BlitFramebuffer(0, 0, d.target.width, d.target.height, 0, 0, windowPixels.width, windowPixels.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    ++d.building.windowCopies;
  }
  // The overlays go over the scene in the window, at its own resolution.
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::Viewport(0, 0, windowPixels.width, windowPixels.height);
  d.beginPass(4);
  d.drawOverlays();
  d.endPass();
  if (d.countingThisFrame) {
    // This frame's counts come back with the next one; the last frame's are read now.
    d.pendingPixels[d.querySet] = {0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   uint64_t(d.target.width) * uint64_t(d.target.height),
                                   uint64_t(windowPixels.width) * uint64_t(windowPixels.height)};
    d.queriesPending[d.querySet] = true;
    // Two query sets take turns: a frame that filled set 0 reads set 1, filled the frame before,
    // which is then free for the next one. Reading its own counts at once would make the CPU wait
    // for the GPU.
    d.querySet ^= 1;
    d.readSamples(d.querySet);
    d.countingThisFrame = false;
  }

  // The copy must be taken before the swap, because the back buffer's content is undefined
  // afterwards.
  if (d.keepFrames && d.ensureCapture(windowPixels)) {
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, d.captureFbo);
    gl::BlitFramebuffer(0, 0, windowPixels.width, windowPixels.height, 0, 0, windowPixels.width, windowPixels.height,
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    ++d.building.windowCopies;
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::BindVertexArray(0);
  if (d.holdPresents) d.presentPending = true;
  else d.swap();

  d.stats = d.building;
  // The counters run on for good, so a frame's share is the difference from the last frame end:
  // 120 uploads then and 125 now give 5. Work done between the two frames, such as texture frames,
  // is included.
  d.stats.shaderCompiles = int(d.counters.shaderCompiles - d.countedAtLastFrame.shaderCompiles);
  d.stats.uploads = int(d.counters.uploads - d.countedAtLastFrame.uploads);
  d.stats.streamed = int(d.counters.streamed - d.countedAtLastFrame.streamed);
  d.countedAtLastFrame = d.counters;
  // Eviction waits until the frame is drawn, and memory is counted after it, so the figures show
  // what remains.
  d.evict();
  d.countMemory();
}

void Renderer::Impl::scaleSceneToWindow(GLuint sceneTexture, WindowSize scene, WindowSize windowSize) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::Viewport(0, 0, windowSize.width, windowSize.height);
  // The scene passes may leave any of these states on, and each could hide or alter part of the
  // copy.
  gl::Disable(GL_DEPTH_TEST);
  gl::DepthMask(GL_FALSE);
  gl::Disable(GL_STENCIL_TEST);
  gl::Disable(GL_SCISSOR_TEST);
  gl::Disable(GL_BLEND);
  gl::Disable(GL_CULL_FACE);
  gl::UseProgram(scaleProg);
  gl::Uniform2f(scaleRatio, float(scene.width) / float(windowSize.width),
                float(scene.height) / float(windowSize.height));
  gl::ActiveTexture(GL_TEXTURE0 + kMeshUnit);
  gl::BindTexture(GL_TEXTURE_2D, sceneTexture);
  gl::BindVertexArray(emptyVao);
  // One triangle covers the whole window. No vertex buffer feeds it, so the shader has to make its
  // three corners, yet core OpenGL still demands a bound vertex array.
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
}

// Both ways to the screen end here, the direct one and the held one, so the frame count and the
// time stand for frames shown, not frames drawn.
void Renderer::Impl::swap() {
  window->swap();
  presentPending = false;
  presentedAt = Startup::secondsSinceStart();
  ++counters.frames;
}

void Renderer::finish() { gl::Finish(); }

void Renderer::countSamples(bool on) {
#ifndef GL_SAMPLES_PASSED
  on = false;  // WebGL 2 has no sample counts
#endif
  impl_->countSamples = on;
  if (!on) impl_->destroyQueries();
}

const PassSamples& Renderer::lastSamples() const { return impl_->passSamples; }

// While held, endFrame() only marks its picture as pending. Letting go shows a waiting picture at
// once.
void Renderer::holdPresents(bool hold) {
  impl_->holdPresents = hold;
  if (!hold) present();
}

void Renderer::present() {
  // Without a pending picture nothing is swapped, so a repeated call does not bring up a stale
  // buffer.
  if (impl_->presentPending) impl_->swap();
}

double Renderer::presentedAt() const { return impl_->presentedAt; }

// endFrame() makes the copy, so after switching this on a frame must end before readPixels() has a
// picture. Switching it off drops the copy.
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
  // No frame has been captured yet: the image comes back empty, without a warning.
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
  // Swaps rows from both ends towards the middle. With a height of 5, rows 0 and 4 and rows 1 and
  // 3 change places and row 2 stays; running over the full height would undo the flip.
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
const GpuMemory& Renderer::gpuMemory() const { return impl_->memory; }
const GpuMemory& Renderer::peakGpuMemory() const { return impl_->peakMemory; }

std::string formatGpuMemory(const GpuMemory& now, const GpuMemory& peak) {
  auto mb = [](uint64_t b) { return double(b) / (1024.0 * 1024.0); };
  char buf[400];
  std::string out;
  for (const auto& [name, m] : {std::pair<const char*, const GpuMemory&>{"at the end", now}, {"at the peak", peak}}) {
    // snprintf stops at the buffer's size, so an overlong line is cut short instead of running
    // past the 400 bytes.
    std::snprintf(
        buf, sizeof buf,
        "  renderer memory %s %.1f MB: textures %.1f MB (pictures %.1f in %d, glyphs and masks %.1f in %d, "
        "render textures %.1f in %d, frame targets %.1f), buffers %.1f MB (meshes %.1f in %d, streams %.1f)\n",
        name, mb(m.total()), mb(m.textures()), mb(m.pictures), m.pictureCount, mb(m.coverage), m.coverageCount,
        mb(m.renderTextures), m.renderTextureCount, mb(m.frameTargets), mb(m.buffers()), mb(m.meshes), m.meshCount,
        mb(m.streams));
    out += buf;
  }
  return out;
}
const RenderCounters& Renderer::counters() const { return impl_->counters; }
bool Renderer::drewDirect() const { return impl_->direct; }
bool Renderer::inFrame() const { return impl_->inFrame; }
Window& Renderer::window() const { return *impl_->window; }

}  // namespace ax

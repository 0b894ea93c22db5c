#pragma once
// Draws frames into the window. A scene rendered at the window's size is drawn
// straight into the window's back buffer; a smaller one goes into an
// off-screen target that is scaled into the back buffer. Screen overlays (the
// screen-space quads and the interface's triangles, each clipped to its scissor
// rect) are drawn last, over the scene, at the window's own resolution, in
// call order. Cameras with a target texture draw into it between
// beginTextureFrame and endTextureFrame, before the frame that shows it.
//
// A frame: beginFrame, set camera / settings / light, drawSky, drawMesh,
// drawShadow and drawQuads in any order, endFrame. Draws are recorded and
// submitted at endFrame (opaque batches first, then the shadows, the sky, then
// blended draws farthest first). A material's values and the mesh's GPU copy
// are taken when the draw is recorded, so the caller may change them
// afterwards; a mesh changed twice in one frame is drawn as it was last
// recorded. Draws sharing a mesh and a material look (colours may differ)
// become one instanced draw.
//
// A warm-up (beginWarmUp ... endFrame) is recorded the same way but drawn into
// a single pixel and never presented: behind a loading screen it sends every
// mesh and texture of a scene to the GPU (and keeps them there until the next
// warm-up that draws something), and it builds the shader programs for every
// state they are drawn in, so no later frame stalls on either.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/core/math.h"
#include "engine/platform/window.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/quad.h"
#include "engine/render/render_settings.h"
#include "engine/render/texture.h"

namespace ax {

/// A camera as the renderer sees it; the aspect ratio comes from the window.
struct CameraView {
  Vec3 position;
  Quat rotation;
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
};

/// GL view matrix of a camera at `position` looking along rotation * forward.
Mat4 viewMatrix(Vec3 position, Quat rotation);

/// A corner of an overlay triangle: window pixels from the bottom-left, uv with v down (image
/// rows from the top), straight colour, and which of the draw's two textures it samples (0 or 1).
struct OverlayVertex {
  Vec2 position;
  Vec2 uv;
  Color color;
  float page = 0;
};
static_assert(sizeof(OverlayVertex) == 9 * sizeof(float), "the layout of the overlay vertex stream");

/// Window pixels from the bottom-left that an overlay draw is clipped to.
struct ScissorRect {
  int x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const ScissorRect&) const = default;
};

class RenderTexture;

/// What the last finished frame cost.
struct FrameStats {
  int drawCalls = 0;    // GL draw calls for meshes, shadows and quads
  int meshesDrawn = 0;  // mesh instances submitted
  int culled = 0;       // mesh draws skipped as wholly outside the view
  int quadsDrawn = 0;
  int shadowsDrawn = 0;
  int uploads = 0;         // meshes and textures sent to the GPU new or changed since the last frame
  int streamed = 0;        // sends of streamed meshes (Mesh::streamed), counted apart from uploads
  int shaderCompiles = 0;  // shader programs built since the last frame
  int windowCopies = 0;    // window-sized copies: scaling a smaller scene up, keeping the frame
  bool skyDrawn = false;   // false with no sky, or when one box fills the view and leaves it no pixel
};

/// Totals since the renderer was made.
struct RenderCounters {
  uint64_t frames = 0;  // presented frames
  uint64_t shaderCompiles = 0, uploads = 0, streamed = 0;
};

/// What the renderer holds on the GPU, in bytes, by kind (its own count of what it made).
struct GpuMemory {
  uint64_t pictures = 0;        // RGBA textures (the interface's atlases, portraits, icons), mip levels included
  uint64_t coverage = 0;        // one-byte textures: font glyphs, masks
  uint64_t renderTextures = 0;  // what preview cameras draw into, with their depth
  uint64_t frameTargets = 0;    // the smaller scene's target, the frame kept for read-back, the warm-up's pixel
  uint64_t meshes = 0;          // meshes' vertex buffers
  uint64_t streams = 0;         // buffers filled anew every frame: instances, quads, shadows
  int pictureCount = 0, coverageCount = 0, renderTextureCount = 0, meshCount = 0;

  uint64_t textures() const { return pictures + coverage + renderTextures + frameTargets; }
  uint64_t buffers() const { return meshes + streams; }
  uint64_t total() const { return textures() + buffers(); }
};

/// Samples the passes of one frame shaded (drew after the depth test), counted by occlusion
/// queries, with the pixels they were drawn over.
struct PassSamples {
  uint64_t opaque = 0, shadows = 0, sky = 0, blended = 0, overlays = 0;
  uint64_t scenePixels = 0;   // the scene's target: the window's, or the smaller size it was drawn at
  uint64_t windowPixels = 0;  // what the overlays are drawn over
  /// The opaque pass's samples a pixel: 1 when every pixel it covers is shaded once.
  double opaqueOverdraw() const { return scenePixels ? double(opaque) / double(scenePixels) : 0; }
  /// Every pass's samples over the window's pixels.
  double allOverdraw() const {
    return windowPixels ? double(opaque + shadows + sky + blended + overlays) / double(windowPixels) : 0;
  }
};

/// The renderer's memory as --stats prints it: one line now (at the last frame) and at the peak.
std::string formatGpuMemory(const GpuMemory& now, const GpuMemory& peak);

/// A soft shadow on the ground under a caster.
struct ShadowBlob {
  Vec3 ground;             // below the caster's middle, on the surface the shadow lies on
  Vec3 axis{1, 0, 0};      // direction of the first half extent (kept level)
  Vec2 radii{0.5f, 0.5f};  // half extents along the axis and across it
  float height = 0;        // the caster's height: the shadow leans away from the light by part of it
  float opacity = 0.5f;    // darkness in the middle, 0..1
};

class Renderer {
 public:
  /// Builds the renderer on the window's GL context; null (and an error line) on failure.
  /// The window must outlive the renderer.
  static std::unique_ptr<Renderer> create(Window& window);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Starts a frame drawn at renderWidth x renderHeight (0 or less: the window's drawable size).
  void beginFrame(int renderWidth = 0, int renderHeight = 0);
  /// Sets the camera of this and later frames; aspect = window width / height.
  void setCamera(const CameraView& camera);
  /// Sets the camera from ready-made matrices and the eye position (for fog and sorting).
  void setCameraMatrices(const Mat4& view, const Mat4& projection, Vec3 eye);
  /// Ambient light, fog and sky of this and later frames.
  void setRenderSettings(const RenderSettings& settings);
  /// The directional light of this and later frames.
  void setLight(const DirectionalLight& light);
  /// Lights with ambient only.
  void clearLight();
  /// Draws the settings' skybox behind the scene this frame (nothing without one).
  void drawSky();
  /// Draws a mesh with a material at a model-to-world matrix. Skybox-kind materials are ignored.
  void drawMesh(const Mesh& mesh, const Material& material, const Mat4& model);
  /// Lays a soft shadow on whatever surface lies at the blob's height (not on surfaces far below it).
  void drawShadow(const ShadowBlob& blob);
  /// Draws textured quads. worldSpace: label units through `model` into the world, depth-tested,
  /// blended among the transparent draws. Otherwise screen space: window pixels, origin
  /// bottom-left, drawn over the finished scene in call order.
  void drawQuads(const QuadList& quads, const Texture& page0, const Texture& page1, const Mat4& model, bool worldSpace);
  /// Screen-space triangles (every three vertices one) over the finished scene at window
  /// resolution, in call order with the screen-space quads. The vertices choose between page0 and
  /// page1 (null: plain white; a render texture shows what its camera drew); with a scissor
  /// nothing outside it is touched.
  void drawOverlay(std::span<const OverlayVertex> vertices, const Texture* page0, const Texture* page1,
                   const ScissorRect* scissor = nullptr);
  /// Submits the frame, scales it to the window and presents it (a warm-up is drawn and dropped).
  /// While presents are held the frame is left for present() instead.
  void endFrame();
  /// Holds the presents of later frames for present(), so a loop can finish a frame's drawing
  /// first and show it on its deadline rather than the moment its work ends. Letting go presents
  /// a frame that waits.
  void holdPresents(bool hold);
  /// Shows the frame endFrame left waiting (nothing when none waits).
  void present();
  /// Seconds on the Startup clock at which the last swap returned (negative before the first).
  double presentedAt() const;

  /// Starts a picture for a render texture: the camera, sky, meshes, shadows and world quads
  /// recorded until endTextureFrame go into it (screen overlays are ignored). clear is its background; alpha 0
  /// leaves what the camera does not cover see-through. Not inside beginFrame/endFrame.
  void beginTextureFrame(const RenderTexture& target, Color clear);
  /// Draws what was recorded since beginTextureFrame into the texture; nothing is presented.
  void endTextureFrame();
  /// Waits until the GPU has finished everything submitted.
  void finish();

  /// Starts a warm-up instead of a frame (see the top of this file). Besides what is recorded it
  /// builds the shader programs still missing for any material, the sky, shadows, quads and
  /// overlays, in the states the frame's target needs them (and, once a render texture is in
  /// use, the states of an off-screen target), for up to `shaderSeconds` (no limit: negative).
  void beginWarmUp(int renderWidth = 0, int renderHeight = 0, double shaderSeconds = -1);
  /// True when every shader program is built for the target the last frame or warm-up used (and
  /// for render textures, once one is in use).
  bool shadersReady() const;

  /// Counts the samples each pass of the frames shades from now on (occlusion queries: a little
  /// work a frame, so only when asked, as --stats does). The counts come back a frame late.
  void countSamples(bool on);
  /// The counts of the last frame whose counts have come back (none yet: zeros).
  const PassSamples& lastSamples() const;

  /// Keeps a copy of every presented frame for readPixels (one window-sized copy per frame).
  void keepPresentedFrames(bool keep);
  /// The last presented frame at window resolution, rows from the top; empty (with a warning)
  /// unless frames are kept.
  Image readPixels() const;
  /// Size of the off-screen target of the current (or last) frame.
  WindowSize renderSize() const;
  /// Size frames are presented at (the window's drawable size at the last endFrame).
  WindowSize presentSize() const;
  /// Width / height used for cameras.
  float aspect() const;
  const FrameStats& lastFrameStats() const;
  const RenderCounters& counters() const;
  /// What the renderer holds on the GPU after the last frame, and the most it held after any frame.
  const GpuMemory& gpuMemory() const;
  const GpuMemory& peakGpuMemory() const;
  /// True when the last frame was drawn straight into the window (no off-screen target).
  bool drewDirect() const;
  /// True between beginFrame and endFrame.
  bool inFrame() const;
  Window& window() const;

 private:
  struct Impl;
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ax

#pragma once
// Draws frames into the window: the scene goes into an off-screen target at
// the render resolution, which is then scaled to the window; screen overlays
// are drawn on top at the window's own resolution.
//
// A frame: beginFrame, set camera / settings / light, drawSky, drawMesh and
// drawQuads in any order, endFrame. Draws are recorded and submitted at
// endFrame (opaque batches first, then the sky, then blended draws farthest
// first). A material's values and the mesh's GPU copy are taken when the draw
// is recorded, so the caller may change them afterwards; a mesh changed twice
// in one frame is drawn as it was last recorded. Draws sharing a mesh and a
// material look (colours may differ) become one instanced draw.
#include <cstdint>
#include <memory>
#include <span>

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
  int drawCalls = 0;    // GL draw calls for meshes and quads
  int meshesDrawn = 0;  // mesh instances submitted
  int culled = 0;       // mesh draws skipped as wholly outside the view
  int quadsDrawn = 0;
  int uploads = 0;  // meshes and textures sent to the GPU this frame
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
  /// Submits the frame, scales it to the window and presents it.
  void endFrame();

  /// Starts a picture for a render texture: the camera, sky, meshes and world quads recorded until
  /// endTextureFrame go into it (screen overlays are ignored). clear is its background; alpha 0
  /// leaves what the camera does not cover see-through. Not inside beginFrame/endFrame.
  void beginTextureFrame(const RenderTexture& target, Color clear);
  /// Draws what was recorded since beginTextureFrame into the texture; nothing is presented.
  void endTextureFrame();
  /// Waits until the GPU has finished everything submitted.
  void finish();

  /// The last presented frame at window resolution, rows from the top.
  Image readPixels() const;
  /// Size of the off-screen target of the current (or last) frame.
  WindowSize renderSize() const;
  /// Size frames are presented at (the window's drawable size at the last endFrame).
  WindowSize presentSize() const;
  /// Width / height used for cameras.
  float aspect() const;
  const FrameStats& lastFrameStats() const;
  /// True between beginFrame and endFrame.
  bool inFrame() const;
  Window& window() const;

 private:
  struct Impl;
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ax

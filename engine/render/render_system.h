#pragma once
// The render pass: at the end of every frame it draws the live scene through
// the main camera into the renderer and presents it. Cameras with a target
// texture draw into their textures first. Mesh renderers, particle systems and
// labels on active objects are drawn in hierarchy order (screen labels overlay
// in that order), each camera drawing only the layers of its culling mask; the
// first active light lights the scene. Last come the overlay passes: world
// systems that also implement OverlayPass (the interface) add their screen
// draws, in the order the systems were added.
#include "engine/render/renderer.h"
#include "engine/scene/world.h"

namespace ax {

class Camera;

/// A world system that draws screen overlays over the finished scene every frame.
class OverlayPass {
 public:
  virtual ~OverlayPass() = default;
  /// Records the overlay draws of this frame with the renderer (inside its frame).
  virtual void drawOverlay(World& world, Renderer& renderer) = 0;
};

class RenderSystem : public WorldSystem {
 public:
  /// Draws with a renderer that must outlive the world the system is added to.
  explicit RenderSystem(Renderer& renderer) : renderer_(renderer) {}

  void frameEnd(World& world) override;
  /// Draws and presents one frame of the world's live scene (what frameEnd does).
  void render(World& world);
  Renderer& renderer() const { return renderer_; }

 private:
  void renderToTexture(World& world, Camera& camera);
  Renderer& renderer_;
};

}  // namespace ax

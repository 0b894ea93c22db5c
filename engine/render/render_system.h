#pragma once
// The render pass: at the end of every frame it draws the live scene through
// the main camera into the renderer and presents it. Mesh renderers, particle
// systems and labels on active objects are drawn in hierarchy order (screen
// labels overlay in that order); the first active light lights the scene.
#include "engine/render/renderer.h"
#include "engine/scene/world.h"

namespace ax {

class RenderSystem : public WorldSystem {
 public:
  /// Draws with a renderer that must outlive the world the system is added to.
  explicit RenderSystem(Renderer& renderer) : renderer_(renderer) {}

  void frameEnd(World& world) override;
  /// Draws and presents one frame of the world's live scene (what frameEnd does).
  void render(World& world);
  Renderer& renderer() const { return renderer_; }

 private:
  Renderer& renderer_;
};

}  // namespace ax

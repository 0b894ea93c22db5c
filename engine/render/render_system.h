#pragma once
// The render pass: at the end of every frame it draws the live scene through
// the main camera into the renderer and presents it. Cameras with a target
// texture draw into their textures first. Mesh renderers, shadow casters,
// particle systems and labels on active objects are drawn in hierarchy order
// (world labels among them), each camera drawing only the layers of its
// culling mask; the first active light lights the scene. Then come the overlay
// passes: world systems that also implement OverlayPass (the interface) add
// their screen draws, in the order the systems were added; last, over them,
// the screen-space labels in hierarchy order (the F3 figures).
//
// A warm-up, asked for behind a loading screen or a transition cover, draws
// every object of the world once, active or not, so its meshes and textures
// reach the GPU and its labels' fonts hold every printable character; every
// camera with a target texture draws into it once, and every overlay pass
// records everything it may ever show (hidden screens too). Then, a slice
// each frame, it builds the shader programs still missing.
#include "engine/render/renderer.h"
#include "engine/scene/task.h"
#include "engine/scene/world.h"

namespace ax {

class Camera;

/// A world system that draws screen overlays over the finished scene every frame.
class OverlayPass {
 public:
  virtual ~OverlayPass() = default;
  /// Records the overlay draws of this frame with the renderer (inside its frame).
  virtual void drawOverlay(World& world, Renderer& renderer) = 0;
  /// Inside a warm-up: records one draw of every texture and glyph the pass may ever show, hidden
  /// parts included, so none is sent or built after the loading screen.
  virtual void warmUpOverlay(World& world, Renderer& renderer) = 0;
};

class RenderSystem : public WorldSystem {
 public:
  /// Time a warm-up spends building shader programs in one frame, so a loading screen keeps moving.
  static constexpr double kWarmUpSecondsPerFrame = 0.03;

  /// Draws with a renderer that must outlive the world the system is added to.
  explicit RenderSystem(Renderer& renderer) : renderer_(renderer) {}

  void frameEnd(World& world) override;
  /// Draws and presents one frame of the world's live scene (what frameEnd does).
  void render(World& world);
  Renderer& renderer() const { return renderer_; }

  /// Warms up at the next frame end (see above).
  void requestWarmUp() { warmScene_ = warmShaders_ = true; }
  /// True from a request until the warm-up has built every shader program.
  bool warmingUp() const { return warmShaders_; }
  /// Warms up the current world's render pass and waits until it is done; at once without one
  /// (headless runs). Await it behind the loading screen.
  static Task warmUp();

 private:
  void renderToTexture(World& world, Camera& camera);
  void warmUpFrame(World& world);
  Renderer& renderer_;
  bool warmScene_ = false, warmShaders_ = false;
};

}  // namespace ax

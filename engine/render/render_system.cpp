/*
 * Draws a world at the end of each frame: cameras with a target texture first, then the window
 * picture. Walk goes through the transform tree, passing visible components to the renderer and
 * setting aside what has to wait, namely the light and the screen-space labels. When a warm-up has
 * been requested, extra frames run ahead of the normal ones until the renderer reports its shaders
 * ready.
 */
#include "engine/render/render_system.h"

#include <set>
#include <vector>

#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_init.h"
#include "engine/render/render_settings.h"
#include "engine/render/shadow_caster.h"
#include "engine/render/text_label.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace ax {

namespace {

// Built on first use, so it is ready however early a caller asks for it.
RenderSettings& sceneSettings() {
  static RenderSettings s;
  return s;
}

}  // namespace

void registerRenderSystemResets() {
  // Assigns into the same object, so references obtained from RenderSettings::scene() stay valid
  // across worlds.
  World::onWorldCreated([] { sceneSettings() = RenderSettings{}; });
}

namespace {

// One pass over the tree with its settings and findings. It is filled by position, so the order of
// the first fields must match the braces at each use.
struct Walk {
  enum Mode { Frame, WarmUp, Fonts };
  Renderer& renderer;
  bool world;                // a camera looks at the world: meshes, shadows, particles and world labels are drawn
  bool screenLabels = true;  // screen-space labels overlay the picture (not in a render texture)
  const Camera* camera = nullptr;
  Mode mode = Frame;  // a warm-up also draws inactive objects and disabled components; Fonts only collects
  const Light* light = nullptr;
  std::set<Font*> fonts;
  std::vector<TextLabel*> onTop;  // a frame's screen-space labels, drawn over the interface

  // Depth first, parents before children. In Frame mode an inactive object ends its branch, which
  // is why activeSelf() is enough without asking the ancestors.
  void visit(const Transform* t) {
    const GameObject* go = t->gameObject();
    const bool everything = mode != Frame;
    if (!go || (!go->activeSelf() && !everything)) return;
    // Without a camera there is no layer filter. A layer the camera skips hides only this object's
    // own drawing; its children, light and screen labels are still handled.
    bool seen = world && (!camera || camera->drawsLayer(go->layer()));
    for (const auto& c : go->components()) {
      if (!c->enabled() && !everything) continue;
      Component* p = c.get();
      if (mode == Fonts) {
        if (auto* label = dynamic_cast<TextLabel*>(p)) {
          label->layout();
          if (label->usedFont()) fonts.insert(label->usedFont().get());
        }
      } else if (auto* m = dynamic_cast<MeshRenderer*>(p)) {
        if (seen) m->draw(renderer);
      } else if (auto* sc = dynamic_cast<ShadowCaster*>(p)) {
        if (seen) sc->draw(renderer);
      } else if (auto* label = dynamic_cast<TextLabel*>(p)) {
        if (label->worldSpace) {
          if (seen) label->draw(renderer);
        } else if (screenLabels) {
          // Kept back because the overlay passes have not drawn yet; render() draws these after
          // them.
          if (mode == Frame) onTop.push_back(label);
          else label->draw(renderer);
        }
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(p)) {
        if (seen) ps->draw(renderer);
      } else if (auto* l = dynamic_cast<Light*>(p)) {
        // The first enabled light in tree order wins, whatever its layer.
        if (!light && mode == Frame) light = l;
      }
    }
    for (const Transform* child : t->children()) visit(child);
  }
};

}  // namespace

RenderSettings& RenderSettings::scene() { return sceneSettings(); }

void RenderSystem::frameEnd(World& world) { render(world); }

// The camera must have a target texture, as it is dereferenced unchecked; both callers test it.
void RenderSystem::renderToTexture(World& world, Camera& camera) {
  const RenderTexture& target = *camera.targetTexture;
  bool sky = camera.clearFlags == CameraClear::Skybox;
  renderer_.beginTextureFrame(target, sky ? RenderSettings::scene().background : camera.backgroundColor);
  renderer_.setRenderSettings(RenderSettings::scene());
  renderer_.setCameraMatrices(camera.viewMatrix(), camera.projectionMatrix(), camera.view().position);
  if (sky) renderer_.drawSky();
  // Screen labels are switched off, so `onTop` stays empty and nothing is left to draw after the
  // walk.
  Walk walk{renderer_, true, false, &camera};
  for (const Transform* root : world.roots()) walk.visit(root);
  if (walk.light) renderer_.setLight(walk.light->directional());
  else renderer_.clearLight();
  renderer_.endTextureFrame();
}

// The order is fixed: window size, warm-up, textures, then the window frame, so materials can show
// textures drawn in this same frame.
void RenderSystem::render(World& world) {
  WindowSize native = renderer_.window().drawableSize();
  if (Screen::currentResolution() != Resolution{native.width, native.height})
    Screen::setNativeSize(native.width, native.height);
  if (warmShaders_) warmUpFrame(world);

  for (Camera* c : Camera::live())
    if (c->targetTexture) renderToTexture(world, *c);

  renderer_.beginFrame(Screen::width(), Screen::height());
  renderer_.setRenderSettings(RenderSettings::scene());
  Camera* camera = Camera::main();
  if (camera) {
    renderer_.setCameraMatrices(camera->viewMatrix(), camera->projectionMatrix(), camera->view().position);
    renderer_.drawSky();
  }
  // Without a camera only screen overlays are drawn.
  Walk walk{renderer_, camera != nullptr, true, camera};
  for (const Transform* root : world.roots()) walk.visit(root);
  // The light is only known once the walk is over. Clearing it otherwise keeps one from an earlier
  // pass from carrying over.
  if (walk.light) renderer_.setLight(walk.light->directional());
  else renderer_.clearLight();
  for (const auto& system : world.systems())
    if (auto* pass = dynamic_cast<OverlayPass*>(system.get())) pass->drawOverlay(world, renderer_);
  // Screen-space labels (the F3 figures) lie over the interface too.
  for (TextLabel* label : walk.onTop) label->draw(renderer_);
  renderer_.endFrame();
}

// The scene part runs on the first call only; later calls just open and close a warm-up frame
// until the shaders are ready.
void RenderSystem::warmUpFrame(World& world) {
  if (warmScene_) {
    // Every preview draws once, hidden or not: its framebuffer is made and its states are seen.
    for (Camera* c : world.findObjectsOfType<Camera>(true))
      if (c->targetTexture) renderToTexture(world, *c);
  }
  renderer_.beginWarmUp(Screen::width(), Screen::height(), kWarmUpSecondsPerFrame);
  renderer_.setRenderSettings(RenderSettings::scene());
  if (Camera* camera = Camera::main())
    renderer_.setCameraMatrices(camera->viewMatrix(), camera->projectionMatrix(), camera->view().position);
  if (warmScene_) {
    // Every printable character first, so no text the game writes later grows an atlas mid-run
    // and the atlases are sent once, full.
    Walk fonts{renderer_, true, true, nullptr, Walk::Fonts};
    for (const Transform* root : world.roots()) fonts.visit(root);
    for (Font* f : fonts.fonts)
      for (char32_t c = 32; c < 127; ++c) {
        f->glyph(c, false);
        f->glyph(c, true);
      }
    // The null camera lifts the layer filter, so objects on every layer are drawn once.
    Walk walk{renderer_, true, true, nullptr, Walk::WarmUp};
    for (const Transform* root : world.roots()) walk.visit(root);
    for (const auto& system : world.systems())
      if (auto* pass = dynamic_cast<OverlayPass*>(system.get())) pass->warmUpOverlay(world, renderer_);
    warmScene_ = false;
  }
  renderer_.endFrame();
  if (renderer_.shadersReady()) warmShaders_ = false;
}

// Returns at once when there is no world or no render system. Otherwise it yields each frame,
// since the warm-up only advances when render() runs.
Task RenderSystem::warmUp() {
  World* world = World::current();
  RenderSystem* system = world ? world->system<RenderSystem>() : nullptr;
  if (!system) co_return;
  system->requestWarmUp();
  while (system->warmingUp()) co_await NextFrame{};
}

}  // namespace ax

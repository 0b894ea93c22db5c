#include "engine/render/render_system.h"

#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/text_label.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace ax {

namespace {

RenderSettings& sceneSettings() {
  static RenderSettings s;
  return s;
}

const bool kResetOnNewWorld = [] {
  World::onWorldCreated([] { sceneSettings() = RenderSettings{}; });
  return true;
}();

struct Walk {
  Renderer& renderer;
  bool world;  // a camera looks at the world: meshes, particles and world labels are drawn
  const Light* light = nullptr;

  void visit(const Transform* t) {
    const GameObject* go = t->gameObject();
    if (!go || !go->activeSelf()) return;
    for (const auto& c : go->components()) {
      if (!c->enabled()) continue;
      Component* p = c.get();
      if (auto* m = dynamic_cast<MeshRenderer*>(p)) {
        if (world) m->draw(renderer);
      } else if (auto* label = dynamic_cast<TextLabel*>(p)) {
        if (world || !label->worldSpace) label->draw(renderer);
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(p)) {
        if (world) ps->draw(renderer);
      } else if (auto* l = dynamic_cast<Light*>(p)) {
        if (!light) light = l;
      }
    }
    for (const Transform* child : t->children()) visit(child);
  }
};

}  // namespace

RenderSettings& RenderSettings::scene() {
  (void)kResetOnNewWorld;
  return sceneSettings();
}

void RenderSystem::frameEnd(World& world) { render(world); }

void RenderSystem::render(World& world) {
  WindowSize native = renderer_.window().drawableSize();
  if (Screen::currentResolution() != Resolution{native.width, native.height})
    Screen::setNativeSize(native.width, native.height);

  renderer_.beginFrame(Screen::width(), Screen::height());
  renderer_.setRenderSettings(RenderSettings::scene());
  Camera* camera = Camera::main();
  if (camera) {
    renderer_.setCameraMatrices(camera->viewMatrix(), camera->projectionMatrix(), camera->view().position);
    renderer_.drawSky();
  }
  // Without a camera only screen overlays are drawn.
  Walk walk{renderer_, camera != nullptr};
  for (const Transform* root : world.roots()) walk.visit(root);
  if (walk.light) renderer_.setLight(walk.light->directional());
  else renderer_.clearLight();
  renderer_.endFrame();
}

}  // namespace ax

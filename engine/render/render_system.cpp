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
  bool world;                // a camera looks at the world: meshes, particles and world labels are drawn
  bool screenLabels = true;  // screen-space labels overlay the picture (not in a render texture)
  const Camera* camera = nullptr;
  const Light* light = nullptr;

  void visit(const Transform* t) {
    const GameObject* go = t->gameObject();
    if (!go || !go->activeSelf()) return;
    bool seen = world && (!camera || camera->drawsLayer(go->layer()));
    for (const auto& c : go->components()) {
      if (!c->enabled()) continue;
      Component* p = c.get();
      if (auto* m = dynamic_cast<MeshRenderer*>(p)) {
        if (seen) m->draw(renderer);
      } else if (auto* label = dynamic_cast<TextLabel*>(p)) {
        if (label->worldSpace ? seen : screenLabels) label->draw(renderer);
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(p)) {
        if (seen) ps->draw(renderer);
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

void RenderSystem::renderToTexture(World& world, Camera& camera) {
  const RenderTexture& target = *camera.targetTexture;
  bool sky = camera.clearFlags == CameraClear::Skybox;
  renderer_.beginTextureFrame(target, sky ? RenderSettings::scene().background : camera.backgroundColor);
  renderer_.setRenderSettings(RenderSettings::scene());
  renderer_.setCameraMatrices(camera.viewMatrix(), camera.projectionMatrix(), camera.view().position);
  if (sky) renderer_.drawSky();
  Walk walk{renderer_, true, false, &camera};
  for (const Transform* root : world.roots()) walk.visit(root);
  if (walk.light) renderer_.setLight(walk.light->directional());
  else renderer_.clearLight();
  renderer_.endTextureFrame();
}

void RenderSystem::render(World& world) {
  WindowSize native = renderer_.window().drawableSize();
  if (Screen::currentResolution() != Resolution{native.width, native.height})
    Screen::setNativeSize(native.width, native.height);

  for (Camera* c : world.findObjectsOfType<Camera>())
    if (c->targetTexture && c->isActiveAndEnabled()) renderToTexture(world, *c);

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
  if (walk.light) renderer_.setLight(walk.light->directional());
  else renderer_.clearLight();
  for (const auto& system : world.systems())
    if (auto* pass = dynamic_cast<OverlayPass*>(system.get())) pass->drawOverlay(world, renderer_);
  renderer_.endFrame();
}

}  // namespace ax

/*
 * Makes the renderer's components and asset kinds known to the engine and installs its resets,
 * once per process.
 */
#include "engine/render/render_init.h"

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/shadow_caster.h"
#include "engine/render/text_label.h"
#include "engine/scene/registry.h"

namespace ax {

void initRender() {
  static bool done = false;
  if (done) return;
  // Set before the registrations run, so a repeated or nested call returns without registering
  // anything twice.
  done = true;
  registerComponent<Camera>();
  registerComponent<Light>();
  registerComponent<MeshRenderer>();
  registerComponent<ParticleSystem>();
  registerComponent<ShadowCaster>();
  registerComponent<TextLabel>();
  registerRenderAssetKinds();
  registerTextAssetKinds();
  registerRenderTextureKind();
  registerRenderSystemResets();
  registerCameraResets();
}

}  // namespace ax

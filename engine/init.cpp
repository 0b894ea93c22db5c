/*
 * Runs each module's registration in a fixed order and then tells World the engine is ready; no
 * guard here stops a second call from repeating every step.
 */
#include "engine/init.h"

#include "engine/assets/assets_init.h"
#include "engine/audio/audio_init.h"
#include "engine/physics/physics_init.h"
#include "engine/platform/platform_init.h"
#include "engine/render/render_init.h"
#include "engine/scene/scene_init.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_init.h"

namespace ax {

void initEngine() {
  // core, input and prefs register nothing.
  initScene();
  initAssets();
  initPlatform();
  initPhysics();
  initAudio();
  initRender();
  initUi();
  // Comes last so that readiness is declared only after every module has registered.
  World::markEngineReady();
}

}  // namespace ax

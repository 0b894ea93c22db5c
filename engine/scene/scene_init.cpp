/*
 * Registers the Animator component once; later calls return without doing anything.
 */
#include "engine/scene/scene_init.h"

#include "engine/scene/animator.h"
#include "engine/scene/registry.h"

namespace ax {

void initScene() {
  static bool done = false;
  if (done) return;
  done = true;
  registerComponent<Animator>();
}

}  // namespace ax

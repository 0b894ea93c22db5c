/*
 * Adds the physics component types to the scene registry once; a static flag makes later calls
 * return without registering again.
 */
#include "engine/physics/physics_init.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"

namespace ax {

void initPhysics() {
  static bool done = false;
  if (done) return;
  done = true;
  registerComponent<BoxCollider>();
  registerComponent<SphereCollider>();
  registerComponent<CapsuleCollider>();
  registerComponent<Rigidbody>();
}

}  // namespace ax

/*
 * A static flag, set before the registrations run, keeps them to one run.
 */
#include "engine/assets/assets_init.h"

namespace ax {

void initAssets() {
  static bool done = false;
  if (done) return;
  done = true;
  registerAssetStoreResets();
  registerAnimationKind();
}

}  // namespace ax

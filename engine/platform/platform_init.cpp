/*
 * Runs the platform services' reset registrations once per process; a static flag turns later
 * calls into no-ops.
 */
#include "engine/platform/platform_init.h"

namespace ax {

void initPlatform() {
  static bool done = false;
  if (done) return;
  done = true;
  registerScreenResets();
  registerStartupResets();
  registerApplicationResets();
  registerAdsResets();
  registerSocialResets();
  registerHapticsResets();
}

}  // namespace ax

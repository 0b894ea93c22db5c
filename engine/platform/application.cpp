#include "engine/platform/application.h"

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace ax {

namespace {
bool gQuit = false;

const bool kResetOnNewWorld = [] {
  World::onWorldCreated([] { gQuit = false; });
  return true;
}();
}  // namespace

void Application::quit() {
  (void)kResetOnNewWorld;
  if (gQuit) return;
  gQuit = true;
  log::info("the app was asked to quit");
}

bool Application::quitRequested() { return gQuit; }

}  // namespace ax

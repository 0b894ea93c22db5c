/*
 * Keeps the quit request as a flag to be polled; only the first request is logged, and creating a
 * world clears it.
 */
#include "engine/platform/application.h"

#include "engine/core/log.h"
#include "engine/platform/platform_init.h"
#include "engine/scene/world.h"

namespace ax {

namespace {
bool gQuit = false;

}  // namespace

void registerApplicationResets() {
  World::onWorldCreated([] { gQuit = false; });
}

void Application::quit() {
  if (gQuit) return;
  gQuit = true;
  log::info("the app was asked to quit");
}

bool Application::quitRequested() { return gQuit; }

}  // namespace ax

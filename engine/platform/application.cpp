/*
 * Keeps two pieces of process-wide state: the names the game gives itself, which outlast worlds,
 * and a quit request, which does not. Quitting only raises a flag for other code to poll; nothing
 * here ends the process.
 */
#include "engine/platform/application.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/platform/platform_init.h"
#include "engine/scene/world.h"

namespace ax {

namespace {
bool gQuit = false;

struct Identity {
  std::string dataFolder;
  std::string title;
};
Identity& identity() {
  static Identity named;
  return named;
}

}  // namespace

void Application::setIdentity(std::string dataFolder, std::string title) {
  identity() = {std::move(dataFolder), std::move(title)};
}

const std::string& Application::dataFolderName() { return identity().dataFolder; }

const std::string& Application::title() { return identity().title; }

void registerApplicationResets() {
  // Without this reset, a request made in one world would still read as true in the next.
  World::onWorldCreated([] { gQuit = false; });
}

void Application::quit() {
  if (gQuit) return;
  gQuit = true;
  log::info("the app was asked to quit");
}

bool Application::quitRequested() { return gQuit; }

}  // namespace ax

/*
 * Measures seconds from the program's start and remembers when the current world became
 * interactive. A time of -1 means not yet; a new world restores it, while the clock runs on.
 */
#include "engine/platform/startup.h"

#include <chrono>

#include "engine/platform/platform_init.h"
#include "engine/scene/world.h"

namespace ax {

namespace {
using Clock = std::chrono::steady_clock;
const Clock::time_point kStart = Clock::now();
double gInteractiveAt = -1;

// Each world boots its game anew.
}  // namespace

void registerStartupResets() {
  World::onWorldCreated([] { gInteractiveAt = -1; });
}

double Startup::secondsSinceStart() { return std::chrono::duration<double>(Clock::now() - kStart).count(); }

void Startup::markInteractive() {
  // Raised at 2.5 s and again at 4 s, the time stays 2.5.
  if (gInteractiveAt < 0) gInteractiveAt = secondsSinceStart();
}

bool Startup::interactive() { return gInteractiveAt >= 0; }
double Startup::interactiveAt() { return gInteractiveAt; }

}  // namespace ax

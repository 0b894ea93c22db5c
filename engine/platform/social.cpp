/*
 * Acts out a social service's start-up inside the frame loop. init() only records the request, the
 * callbacks and the frame number, and adds a system to the current world; that system later marks
 * the service initialised, runs the completion and reports visibility changes. Both sides share
 * one static state, which a new world replaces whole, callbacks included.
 */
#include "engine/platform/social.h"

#include <exception>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/platform_init.h"
#include "engine/scene/world.h"

namespace ax {

namespace {

struct SocialState {
  bool requested = false;
  bool initialized = false;
  uint64_t requestFrame = 0;
  std::function<void()> onInitComplete;
  std::function<void(bool)> onVisibility;
  int activations = 0;
  bool systemAdded = false;
};

SocialState& state() {
  static SocialState s;
  return s;
}

}  // namespace

void registerSocialResets() {
  // systemAdded is cleared with the rest: the system was given to the old world, and the new one
  // needs its own.
  World::onWorldCreated([] { state() = SocialState{}; });
}

namespace {

// Keeps an exception thrown by a game's callback out of the frame loop: it is logged and the frame
// goes on.
template <class F>
void safely(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    log::error(std::string("social: the ") + what + " callback failed: " + e.what());
  } catch (...) {
    log::error(std::string("social: the ") + what + " callback failed");
  }
}

class SocialSystem : public WorldSystem {
 public:
  void deliverCallbacks(World&) override {
    SocialState& s = state();
    if (!s.requested) return;
    // Strictly later: a start requested in frame 10 completes in frame 11 at the earliest, even if
    // this step of frame 10 is still to come.
    if (!s.initialized && Time::frameCount() > s.requestFrame) {
      s.initialized = true;
      log::info("social: the service is initialised");
      // A copy is called, so the function stays alive even if the callback leads to a reset of the
      // state.
      if (auto done = s.onInitComplete) safely("initialisation", done);
    }
    if (Input::hiddenChanged())
      if (auto visible = s.onVisibility) safely("visibility", [&] { visible(!Input::hidden()); });
  }
};

}  // namespace

void Social::init(std::function<void()> onInitComplete, std::function<void(bool isShown)> onVisibility) {
  SocialState& s = state();
  if (s.requested) {
    log::warning("social: the service is started already");
    return;
  }
  s.requested = true;
  s.requestFrame = Time::frameCount();
  s.onInitComplete = std::move(onInitComplete);
  s.onVisibility = std::move(onVisibility);
  if (!s.systemAdded)
    if (World* w = World::current()) {
      w->addSystem(std::make_unique<SocialSystem>());
      s.systemAdded = true;
    }
}

bool Social::isInitialized() { return state().initialized; }

void Social::activateApp() {
  SocialState& s = state();
  if (!s.initialized) {
    log::warning("social: the app cannot be activated before the service is initialised");
    return;
  }
  ++s.activations;
  log::info("social: the app is activated");
}

int Social::activations() { return state().activations; }

}  // namespace ax

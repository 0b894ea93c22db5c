#include "engine/platform/haptics.h"

#include <SDL.h>

#include <string>

#include "engine/core/log.h"
#include "engine/platform/platform_init.h"
#include "engine/scene/world.h"

#ifdef __EMSCRIPTEN__
extern "C" void axeway_vibrate(int ms);  // engine/platform/browser_library.js
#endif

namespace ax {
namespace {

struct HapticsState {
  bool enabled = true;
  uint64_t count = 0;
  int lastMs = 0;
  bool subsystemUp = false;
  bool subsystemFailed = false;  // said once; not retried
  SDL_GameController* pad = nullptr;
};

HapticsState& state() {
  static HapticsState s;
  return s;
}

}  // namespace

void registerHapticsResets() {
  World::onWorldCreated([] {
    HapticsState& s = state();
    s.enabled = true;
    s.count = 0;
    s.lastMs = 0;
  });
}

namespace {

// SDL is only touched in a windowed world whose window has started SDL's video; headless runs and
// plain engine tests never reach it.
bool windowExists() {
  World* w = World::current();
  return w && !w->headless() && SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// Gives back the open controller while it is attached, otherwise scans for one; null when none is
// found. The scan runs again at the next pulse, so a controller plugged in later can still be
// picked up.
SDL_GameController* openPad(HapticsState& s) {
  if (s.pad && SDL_GameControllerGetAttached(s.pad)) return s.pad;
  // The old controller was unplugged: its handle is closed before the scan overwrites it, or it
  // would leak.
  if (s.pad) {
    SDL_GameControllerClose(s.pad);
    s.pad = nullptr;
  }
  if (!s.subsystemUp) {
    if (s.subsystemFailed) return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      s.subsystemFailed = true;
      log::warning(std::string("Haptics: no game controller support (") + SDL_GetError() +
                   "); pulses are only counted");
      return nullptr;
    }
    s.subsystemUp = true;
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    if ((s.pad = SDL_GameControllerOpen(i))) {
      const char* name = SDL_GameControllerName(s.pad);
      log::info(std::string("Haptics: rumbling game controller ") + (name ? name : "(unnamed)"));
      break;
    }
  }
  return s.pad;
}

}  // namespace

void Haptics::pulse(int ms) {
  if (ms < 1 || ms > kMaxPulseMs) {
    log::warning("Haptics: a pulse of " + std::to_string(ms) + " ms is refused (1 to " + std::to_string(kMaxPulseMs) +
                 " ms)");
    return;
  }
  HapticsState& s = state();
  if (!s.enabled) return;
  ++s.count;
  s.lastMs = ms;
  if (!windowExists()) return;
#ifdef __EMSCRIPTEN__
  // The phone itself, where its browser lets a page vibrate it.
  axeway_vibrate(ms);
#endif
  if (SDL_GameController* pad = openPad(s))
    // Both motors: a short pulse should be felt whichever motor the pad has.
    SDL_GameControllerRumble(pad, 0xA000, 0xFFFF, static_cast<Uint32>(ms));
}

void Haptics::setEnabled(bool enabled) { state().enabled = enabled; }

bool Haptics::enabled() { return state().enabled; }

uint64_t Haptics::pulseCount() { return state().count; }

int Haptics::lastPulseMs() { return state().lastMs; }

bool Haptics::controllerOpen() { return state().pad != nullptr; }

void Haptics::shutdown() {
  HapticsState& s = state();
  if (s.pad) {
    SDL_GameControllerClose(s.pad);
    s.pad = nullptr;
  }
  // Quits only what openPad started. SDL counts the starts of a subsystem, so a quit without a
  // start could end one that other code holds.
  if (s.subsystemUp) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s.subsystemUp = false;
  }
}

}  // namespace ax

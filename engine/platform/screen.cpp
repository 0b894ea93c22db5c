/*
 * Keeps two sizes, the native one and one the game may set, and answers width() and height() from
 * the set one while it exists. A set width of 0 stands for none; setResolution takes no side below
 * 1, so a real size cannot be mistaken for it.
 */
#include "engine/platform/screen.h"

#include <string>

#include "engine/core/log.h"
#include "engine/platform/platform_init.h"
#include "engine/scene/world.h"

namespace ax {

namespace {
struct ScreenState {
  Resolution native = Screen::kDefaultNative;
  Resolution set;  // 0 x 0: none, the native size is used
  bool fullScreen = true;
};

ScreenState& state() {
  static ScreenState s;
  return s;
}

bool validSide(int v) { return v >= 1 && v <= Screen::kMaxSide; }

// A new world starts at the native size; the native size itself belongs to the display.
}  // namespace

void registerScreenResets() {
  World::onWorldCreated([] {
    state().set = {};
    state().fullScreen = true;
  });
}

// With a native 540x960 and 270x480 set, these give 270 and 480; after resetResolution() they give
// 540 and 960 again.
int Screen::width() { return state().set.width > 0 ? state().set.width : state().native.width; }
int Screen::height() { return state().set.height > 0 ? state().set.height : state().native.height; }
Resolution Screen::currentResolution() { return state().native; }
bool Screen::fullScreen() { return state().fullScreen; }
bool Screen::resolutionSet() { return state().set.width > 0; }

void Screen::setResolution(int w, int h, bool full) {
  if (!validSide(w) || !validSide(h)) {
    log::error("Screen: refused resolution " + std::to_string(w) + "x" + std::to_string(h));
    return;
  }
  state().set = {w, h};
  state().fullScreen = full;
}

// Only the size is dropped; fullScreen() keeps its last value.
void Screen::resetResolution() { state().set = {}; }

void Screen::setNativeSize(int w, int h) {
  if (!validSide(w) || !validSide(h)) {
    log::warning("Screen: ignored native size " + std::to_string(w) + "x" + std::to_string(h));
    return;
  }
  state().native = {w, h};
}

}  // namespace ax

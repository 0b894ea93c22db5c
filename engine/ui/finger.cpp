#include "engine/ui/finger.h"

#include <cstdlib>

#include "engine/core/number_text.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/script_runner.h"
#include "engine/ui/ui_system.h"

namespace ax {

namespace {
// Events fed now reach the game in the next frame the world runs, whether they are fed between
// frames (as a script's steps are) or during one (as a component's are).
uint64_t comingFrame() { return Time::frameCount() + 1; }
}  // namespace

bool Finger::ready() const { return !any_ || lastFrame_ != comingFrame(); }

// The browser's standard library has no float to_chars; this writes the same text.
std::string Finger::number(float value) { return shortestText(value); }

void Finger::write(const std::string& step, const std::string& note) {
  uint64_t frame = comingFrame();
  // The script's steps start before the first frame; each of these steps takes one frame.
  uint64_t idle = any_ ? frame - lastFrame_ - 1 : frame - 1;
  lastFrame_ = frame;
  any_ = true;
  if (!record) return;
  if (idle > 0) record("frames " + std::to_string(idle));
  record(note.empty() ? step : step + "  # " + note);
}

bool Finger::press(World& world, Vec2 reference, const std::string& note) {
  if (down_ || !ready()) return false;
  at_ = reference;
  window_ = ScriptRunner::windowPoint(world, reference);
  Input::feedPointerDown(0, window_);
  down_ = true;
  write("press " + number(reference.x) + " " + number(reference.y), note);
  return true;
}

bool Finger::move(World& world, Vec2 reference) {
  if (!down_ || !ready()) return false;
  at_ = reference;
  window_ = ScriptRunner::windowPoint(world, reference);
  Input::feedPointerMove(0, window_);
  write("move " + number(reference.x) + " " + number(reference.y));
  return true;
}

bool Finger::release() {
  if (!down_ || !ready()) return false;
  // Lifted where it is, as the script's release lifts it where its last step left it.
  Input::feedPointerUp(0, window_);
  down_ = false;
  write("release");
  return true;
}

bool Finger::back() {
  if (!ready()) return false;
  Input::feedBack();
  write("back");
  return true;
}

bool Finger::setHidden(bool hidden) {
  if (!ready()) return false;
  ScriptRunner::feedVisibility(hidden);
  write(hidden ? "hide" : "show");
  return true;
}

void Finger::note(const std::string& text) {
  if (record) record("# " + text);
}

Vec2 Finger::referenceOf(World& world, GameObject* element) {
  UiSystem& ui = UiSystem::of(world);
  ui.layout();
  Vec2 p = UiSystem::centreOf(element);
  float s = ui.scale();
  if (s <= 0) return p;
  return {p.x / s, (Input::screenSize().y - p.y) / s};
}

}  // namespace ax
